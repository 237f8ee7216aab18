// Texts the console builds from numbers and times, in the user's locale: the
// journal stamp, the status bar date and time, the readouts, the weight in
// "Загружено ..." lines. Holds the locale and what it takes apart of it once.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <variant>
#include <vector>

class QDate;
class QTime;

namespace rbu
{

// Sets `current` to `text` in place where the length is the same, so that a
// text rewritten every tick (a readout, the clock) keeps its room and
// allocates nothing. Whether it changed.
bool replaceText(QString &current, QStringView text);

// The locale's long time format (without its time-zone field) taken apart once
// into literal text and fields, with the text of every value a field can show
// read from the locale in advance: building a time is then a few appends. A
// format with a field this does not know (milliseconds, say) is left to QLocale.
class TimeFormat
{
public:
    TimeFormat(const QLocale &loc, const QString &fmt);

    // Appends the time of day, `seconds` after midnight (0..86399).
    void append(QString &out, int seconds) const;
    // Writes it to `out`; the length written, or -1 where it does not fit.
    qsizetype write(std::span<QChar> out, int seconds) const;
    bool compiled() const { return !fallback; }

private:
    struct Literal {
        QString text;
    };
    enum class Unit { Hour24, Hour12, Minute, Second };
    struct Number {
        Unit unit;
        bool twoDigits;
    };
    struct AmPm {
        QString am;
        QString pm;
    };
    using Part = std::variant<Literal, Number, AmPm>;

    bool compile(const QLocale &loc, const QString &fmt);
    const QString &text(const Part &part, int seconds) const;

    std::vector<Part> parts;
    // The locale's digits for 0..59, without and with a leading zero.
    std::array<QString, 60> oneDigit;
    std::array<QString, 60> twoDigits;
    bool fallback = false;
    QLocale locale;
    QString format;
};

class Formats
{
public:
    explicit Formats(const QLocale &locale);

    // The locale's long time format, without the time-zone field.
    QString longTime(QTime time) const;
    // The same, appended to `out` (no allocation where `out` has room).
    void appendLongTime(QString &out, QTime time) const;
    // The same written to `out`: the length, or -1 where it does not fit.
    qsizetype writeLongTime(std::span<QChar> out, QTime time) const;
    // The same through QLocale at every call: what longTime must agree with.
    QString longTimeByLocale(QTime time) const;
    // The date as "dd.mm.yy".
    static QString shortDate(QDate date);
    // "%<width>.1f" with the locale's decimal separator: 100.0, "  0,0".
    QString fixed1(double value, int width) const;
    // The same, appended to `out`.
    void appendFixed1(QString &out, double value, int width) const;
    // The same written to `out`: the length, or -1 where it does not fit.
    qsizetype writeFixed1(std::span<QChar> out, double value, int width) const;
    // The general floating-point form: 110, 2600, 12,5 — up to 15 significant
    // digits, no grouping, no trailing zeros.
    QString general(double value) const;

    // Whether the long time format was taken apart (else QLocale builds it).
    bool longTimeTakenApart() const { return compiledTime.compiled(); }

private:
    QString withLocaleDecimalPoint(QString number) const;

    QLocale locale;
    QString timeFormat;
    TimeFormat compiledTime;
    QString decimalPoint;
};

// Removes the time-zone field ('t', outside quoted text) and the blank beside
// it from a QLocale time format.
QString withoutTimeZone(const QString &format);

} // namespace rbu
