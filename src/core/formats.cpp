#include "formats.h"

#include <QDate>
#include <QTime>

namespace rbu
{

using namespace Qt::StringLiterals;

QString withoutTimeZone(const QString &format)
{
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u't') {
            // Drop the field and the blank that separated it from the time.
            if (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            else if (i + 1 < format.size() && format.at(i + 1).isSpace())
                ++i;
            continue;
        }
        out.append(c);
    }
    return out.trimmed();
}

Formats::Formats(const QLocale &loc)
    : locale(loc),
      timeFormat(withoutTimeZone(loc.timeFormat(QLocale::LongFormat))),
      decimalPoint(loc.decimalPoint())
{
}

QString Formats::longTime(QTime time) const { return locale.toString(time, timeFormat); }

QString Formats::shortDate(QDate date) { return date.toString(u"dd.MM.yy"_s); }

QString Formats::withLocaleDecimalPoint(QString number) const
{
    if (decimalPoint != u".")
        number.replace(u'.', decimalPoint);
    return number;
}

QString Formats::fixed1(double value, int width) const
{
    return withLocaleDecimalPoint(QString::number(value, 'f', 1)).rightJustified(width, u' ');
}

QString Formats::general(double value) const
{
    return withLocaleDecimalPoint(QString::number(value, 'g', 15));
}

} // namespace rbu
