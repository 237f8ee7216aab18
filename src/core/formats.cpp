#include "formats.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>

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

namespace
{

// The quoted text at `i` (which holds the opening quote) as QLocale reads it:
// "''" is a quote, inside quotes as outside. Moves `i` past the closing quote.
QString readQuoted(QStringView format, qsizetype &i)
{
    ++i;
    if (i == format.size())
        return {};
    if (format[i] == u'\'') {
        ++i;
        return u"'"_s;
    }
    QString text;
    while (i < format.size()) {
        if (format[i] != u'\'') {
            text += format[i++];
        } else if (i + 1 < format.size() && format[i + 1] == u'\'') {
            text += u'\'';
            i += 2;
        } else {
            break;
        }
    }
    if (i < format.size())
        ++i;
    return text;
}

qsizetype repeatCount(QStringView format, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < format.size() && format[j] == format[i])
        ++j;
    return j - i;
}

// Whether the format shows an AM/PM designator, which makes 'h' a 12-hour field.
bool hasAmPm(QStringView format)
{
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'') {
            readQuoted(format, i);
            continue;
        }
        if (format[i] == u'a' || format[i] == u'A')
            return true;
        ++i;
    }
    return false;
}

// Times that try every field: each hour, minutes and seconds with one and two
// digits, both halves of the day.
constexpr std::array<int, 10> SampleHours{0, 1, 9, 10, 11, 12, 13, 21, 22, 23};
constexpr std::array<int, 3> SampleMinuteSeconds{0, 9 * 60 + 5, 3599};

} // namespace

TimeFormat::TimeFormat(const QLocale &loc, const QString &fmt) : locale(loc), format(fmt)
{
    // The locale's digits: 0 to 9 as it writes them, the rest put together.
    std::array<QString, 10> digit;
    for (int n = 0; n < 10; ++n)
        digit[static_cast<std::size_t>(n)] = locale.toString(QTime(0, n), u"m"_s);
    for (std::size_t n = 0; n < 60; ++n) {
        oneDigit[n] = n < 10 ? digit[n] : digit[n / 10] + digit[n % 10];
        twoDigits[n] = digit[n / 10] + digit[n % 10];
    }
    fallback = !compile(locale, format);
    // What QLocale itself makes of the format is the rule; a format read
    // otherwise here is left to it.
    for (const int hour : SampleHours) {
        for (const int rest : SampleMinuteSeconds) {
            const int seconds = hour * 3600 + rest;
            QString built;
            append(built, seconds);
            if (built != locale.toString(QTime::fromMSecsSinceStartOfDay(seconds * 1000), format)) {
                fallback = true;
                return;
            }
        }
    }
}

bool TimeFormat::compile(const QLocale &loc, const QString &fmt)
{
    const bool twelveHour = hasAmPm(fmt);
    auto literal = [this](const QString &text) {
        if (!parts.empty())
            if (auto *last = std::get_if<Literal>(&parts.back())) {
                last->text += text;
                return;
            }
        parts.emplace_back(Literal{text});
    };
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c == u'\'') {
            literal(readQuoted(fmt, i));
            continue;
        }
        const qsizetype repeat = repeatCount(fmt, i);
        const bool two = repeat >= 2;
        switch (c.unicode()) {
        case u'h':
            parts.emplace_back(Number{twelveHour ? Unit::Hour12 : Unit::Hour24, two});
            i += two ? 2 : 1;
            break;
        case u'H':
            parts.emplace_back(Number{Unit::Hour24, two});
            i += two ? 2 : 1;
            break;
        case u'm':
            parts.emplace_back(Number{Unit::Minute, two});
            i += two ? 2 : 1;
            break;
        case u's':
            parts.emplace_back(Number{Unit::Second, two});
            i += two ? 2 : 1;
            break;
        case u'a':
        case u'A': {
            const qsizetype length
                = i + 1 < fmt.size() && (fmt[i + 1] == u'p' || fmt[i + 1] == u'P') ? 2 : 1;
            const QString field = fmt.sliced(i, length);
            parts.emplace_back(
                AmPm{loc.toString(QTime(0, 0), field), loc.toString(QTime(12, 0), field)});
            i += length;
            break;
        }
        case u'z':
        case u't':
            return false; // milliseconds and zones: not in a stamp
        default:
            literal(QString(repeat, c));
            i += repeat;
            break;
        }
    }
    return true;
}

void TimeFormat::append(QString &out, int seconds) const
{
    if (fallback) {
        out += locale.toString(QTime::fromMSecsSinceStartOfDay(seconds * 1000), format);
        return;
    }
    // Put together on the stack and appended in one go.
    std::array<QChar, 128> buffer;
    const qsizetype length = write(buffer, seconds);
    if (length >= 0) {
        out.append(buffer.data(), length);
        return;
    }
    for (const Part &part : parts)
        out += text(part, seconds);
}

const QString &TimeFormat::text(const Part &part, int seconds) const
{
    const int hour = seconds / 3600;
    if (const auto *literal = std::get_if<Literal>(&part))
        return literal->text;
    if (const auto *n = std::get_if<Number>(&part)) {
        int value = 0;
        switch (n->unit) {
        case Unit::Hour24:
            value = hour;
            break;
        case Unit::Hour12:
            value = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
            break;
        case Unit::Minute:
            value = seconds / 60 % 60;
            break;
        case Unit::Second:
            value = seconds % 60;
            break;
        }
        const auto index = static_cast<std::size_t>(value);
        return n->twoDigits ? twoDigits[index] : oneDigit[index];
    }
    const auto &ampm = std::get<AmPm>(part);
    return hour < 12 ? ampm.am : ampm.pm;
}

qsizetype TimeFormat::write(std::span<QChar> out, int seconds) const
{
    if (fallback)
        return -1;
    qsizetype length = 0;
    for (const Part &part : parts) {
        const QString &piece = text(part, seconds);
        if (length + piece.size() > qsizetype(out.size()))
            return -1;
        std::copy(piece.cbegin(), piece.cend(), out.begin() + length);
        length += piece.size();
    }
    return length;
}

bool replaceText(QString &current, QStringView text)
{
    if (current.size() == text.size()) {
        if (std::equal(text.begin(), text.end(), current.cbegin()))
            return false;
        std::copy(text.begin(), text.end(), current.data());
        return true;
    }
    current = text.toString();
    return true;
}

Formats::Formats(const QLocale &loc)
    : locale(loc),
      timeFormat(withoutTimeZone(loc.timeFormat(QLocale::LongFormat))),
      compiledTime(loc, timeFormat),
      decimalPoint(loc.decimalPoint())
{
}

QString Formats::longTime(QTime time) const
{
    QString out;
    appendLongTime(out, time);
    return out;
}

namespace
{
int secondsOfDay(QTime time) { return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0; }
} // namespace

void Formats::appendLongTime(QString &out, QTime time) const
{
    compiledTime.append(out, secondsOfDay(time));
}

qsizetype Formats::writeLongTime(std::span<QChar> out, QTime time) const
{
    return compiledTime.write(out, secondsOfDay(time));
}

QString Formats::longTimeByLocale(QTime time) const { return locale.toString(time, timeFormat); }

QString Formats::shortDate(QDate date) { return date.toString(u"dd.MM.yy"_s); }

QString Formats::withLocaleDecimalPoint(QString number) const
{
    if (decimalPoint != u".")
        number.replace(u'.', decimalPoint);
    return number;
}

QString Formats::fixed1(double value, int width) const
{
    QString out;
    appendFixed1(out, value, width);
    return out;
}

namespace
{

// Whole numbers below this are written exactly by both forms without an
// exponent (15 significant digits).
constexpr double LargestPlainWhole = 1e15;

// Below this many tenths the product value * 10 is off the exact one by far
// less than the margin to a tie that integer rounding needs.
constexpr double LargestQuickTenths = 1e9;

// "%.1f" of `value`, correctly rounded, for the values a readout shows:
// weights are whole kilograms and most levels lie far from a tie of two
// tenths, which integer arithmetic settles. Anything else (a tie, a huge
// number) fails, and QString::number writes it as it always did.
std::to_chars_result fixed1Digits(char *first, char *last, double value)
{
    const double tenths = value * 10;
    const double nearest = std::nearbyint(tenths);
    const bool farFromTie = std::abs(std::abs(tenths - nearest) - 0.5) > 1e-6;
    if (!(value >= 0 && tenths < LargestQuickTenths && farFromTie) || last - first < 4)
        return {first, std::errc::value_too_large};
    const auto whole = static_cast<long long>(nearest);
    auto [end, ec] = std::to_chars(first, last - 2, whole / 10);
    if (ec != std::errc())
        return {end, ec};
    *end++ = '.';
    *end++ = static_cast<char>('0' + whole % 10);
    return {end, std::errc()};
}

} // namespace

void Formats::appendFixed1(QString &out, double value, int width) const
{
    std::array<QChar, 64> text;
    const qsizetype length = writeFixed1(text, value, width);
    if (length >= 0)
        out.append(text.data(), length);
    else // nothing a scale or a bunker shows; QString knows how to write it
        out += withLocaleDecimalPoint(QString::number(value, 'f', 1)).rightJustified(width, u' ');
}

qsizetype Formats::writeFixed1(std::span<QChar> out, double value, int width) const
{
    std::array<char, 32> digits{};
    if (!std::isfinite(value) || std::signbit(value))
        return -1;
    const auto [end, ec] = fixed1Digits(digits.begin(), digits.end(), value);
    const qsizetype length = end - digits.begin() - 1 + decimalPoint.size();
    const qsizetype padding = std::max<qsizetype>(width - length, 0);
    if (ec != std::errc() || padding + length > qsizetype(out.size()))
        return -1;
    auto at = std::fill_n(out.begin(), padding, QChar(u' '));
    for (const char *c = digits.begin(); c != end; ++c) {
        if (*c == '.')
            at = std::copy(decimalPoint.cbegin(), decimalPoint.cend(), at);
        else
            *at++ = QLatin1Char(*c);
    }
    return at - out.begin();
}

QString Formats::general(double value) const
{
    // A whole number of kilograms, as every dose is: its digits.
    if (value >= 0 && value < LargestPlainWhole && !std::signbit(value)
        && value == std::floor(value))
        return QString::number(static_cast<long long>(value));
    return withLocaleDecimalPoint(QString::number(value, 'g', 15));
}

} // namespace rbu
