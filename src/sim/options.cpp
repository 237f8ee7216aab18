/*
 * Turns the text of rbu-sim's start-time and locale options into Qt values, reporting the reason
 * when the text names no valid time or locale.
 */
#include "options.h"

#include <QRegularExpression>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

std::variant<QDateTime, QString> parseStart(const QString &text)
{
    // Anchored to the very end: a "$" would let a trailing newline through.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        u"(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?"_s));
    const QRegularExpressionMatch m = form.match(text);
    // The same hint is returned both when the pattern fails and when the fields name no real date
    // or time, such as month 13 or hour 25.
    QString expected = u" (expected YYYY-MM-DDTHH:MM:SS[.zzz])"_s;
    if (!m.hasMatch())
        return expected;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
        m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
    if (!date.isValid() || !time.isValid())
        return expected;
    QDateTime start(date, time);
    // A local time that the zone skips comes back from Qt either invalid or shifted, so comparing
    // the time read back catches both cases.
    if (!start.isValid() || start.time() != time)
        return u" (the local clock skips that time)"_s;
    return start;
}

std::optional<QLocale> parseLocale(const QString &name)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(u"[A-Za-z]{2,3}([_-][A-Za-z0-9]+)*"_s));
    // Checked first because neither name fits the pattern, and a real C locale would also fail the
    // language check below.
    if (name == u"C" || name == u"POSIX")
        return QLocale::c();
    if (!form.match(name).hasMatch())
        return std::nullopt;
    QLocale locale(name);
    // Qt falls back to the C locale for a name it does not know, so a C language here means the
    // name was rejected.
    if (locale.language() == QLocale::C)
        return std::nullopt;
    return locale;
}

} // namespace rbu::sim
