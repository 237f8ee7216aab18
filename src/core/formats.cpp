#include "formats.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace rbu
{

using namespace Qt::StringLiterals;

namespace
{

// A time format as a list of fields (runs of one letter: "HH", "AP", "t") and
// the literal text between them (separators, brackets, quoted words).
struct FormatPart {
    QString text;
    bool field = false;
};

QList<FormatPart> splitFormat(const QString &format)
{
    QList<FormatPart> parts;
    bool quoted = false;
    for (const QChar c : format) {
        const bool field = !quoted && c.isLetter() && c.unicode() < 128;
        if (c == u'\'')
            quoted = !quoted;
        const bool extendsLast = !parts.isEmpty() && parts.back().field == field
            && (!field || parts.back().text.back() == c);
        if (extendsLast)
            parts.back().text += c;
        else
            parts.append({QString(c), field});
    }
    return parts;
}

// Blanks, separators and brackets only: nothing a reader needs once the field
// they framed is gone.
bool onlyFraming(const QString &literal)
{
    return std::all_of(literal.cbegin(), literal.cend(),
        [](QChar c) { return c != u'\'' && (c.isSpace() || c.isPunct()); });
}

} // namespace

QString withoutTimeZone(const QString &format)
{
    QList<FormatPart> parts = splitFormat(format);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].field || parts[i].text.front() != u't')
            continue;
        const bool literalBefore = i > 0 && !parts[i - 1].field && onlyFraming(parts[i - 1].text);
        const bool literalAfter
            = i + 1 < parts.size() && !parts[i + 1].field && onlyFraming(parts[i + 1].text);
        const bool fieldBefore = i > 0 && (parts[i - 1].field || i > 1);
        const bool fieldAfter
            = i + 1 < parts.size() && (parts[i + 1].field || i + 2 < parts.size());
        // Between two fields the zone's framing gives way to one blank;
        // at either end it goes with the zone.
        qsizetype first = literalBefore ? i - 1 : i;
        qsizetype last = literalAfter ? i + 1 : i;
        const bool between = fieldBefore && fieldAfter && literalBefore && literalAfter;
        parts.remove(first, last - first + 1);
        if (between)
            parts.insert(first, {u" "_s, false});
        i = first;
    }
    QString out;
    for (const FormatPart &part : parts)
        out += part.text;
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
