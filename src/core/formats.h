// Texts the console builds from numbers and times, in the user's locale: the
// journal stamp, the status bar date and time, the readouts, the weight in
// "Загружено ..." lines. Holds the locale and nothing else.
#pragma once

#include <QLocale>
#include <QString>

class QDate;
class QTime;

namespace rbu
{

class Formats
{
public:
    explicit Formats(const QLocale &locale);

    // The locale's long time format, without the time-zone field.
    QString longTime(QTime time) const;
    // The date as "dd.mm.yy".
    static QString shortDate(QDate date);
    // "%<width>.1f" with the locale's decimal separator: 100.0, "  0,0".
    QString fixed1(double value, int width) const;
    // The general floating-point form: 110, 2600, 12,5 — up to 15 significant
    // digits, no grouping, no trailing zeros.
    QString general(double value) const;

    const QString &longTimeFormat() const { return timeFormat; }

private:
    QString withLocaleDecimalPoint(QString number) const;

    QLocale locale;
    QString timeFormat;
    QString decimalPoint;
};

// Removes the time-zone field ('t', outside quoted text) and the blank beside
// it from a QLocale time format.
QString withoutTimeZone(const QString &format);

} // namespace rbu
