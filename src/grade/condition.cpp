/*
 * Parses and evaluates the exercise conditions described in condition.h. Parsing splits the
 * written text at each " and " outside double quotes, then splits each part at its first run of
 * operator characters into expression, operator and value. The expression is checked by querying a
 * console built and started once, and the kind of value it returns decides whether the wanted
 * value is kept as a number or as printed text. Evaluation queries the live console for each term:
 * numbers are compared numerically, other kinds by their printed form, and `t` against the elapsed
 * seconds.
 */
#include "condition.h"

#include "query.h"
#include "scenario.h"

#include <array>
#include <cmath>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

// Looked up by the exact text of the whole operator run, so a run such as "=<" or "===" matches no
// entry and is refused; the order of the entries therefore does not matter.
constexpr std::array<std::pair<QStringView, Comparison>, 6> Operators{{
    {u"==", Comparison::Equal},
    {u"!=", Comparison::NotEqual},
    {u"<=", Comparison::LessOrEqual},
    {u">=", Comparison::GreaterOrEqual},
    {u"<", Comparison::Less},
    {u">", Comparison::Greater},
}};

// These characters end the expression, so any of them inside an expression name would cut the name
// there.
bool isOperatorCharacter(QChar c) { return c == u'=' || c == u'!' || c == u'<' || c == u'>'; }

// A console as it stands at the start: what `get` reads there, and the kind
// of each value, is what it reads at any later moment.
const ConsoleCore &startedConsole()
{
    // A function-local static, so the console is built and FormCreate runs once, on the first
    // parse, and every later parse reuses it.
    struct Started {
        ConsoleCore console{QLocale::c(), Monotonic{0}};
        Started() { console.FormCreate(); }
    };
    static const Started started;
    return started.console;
}

// An int is returned as it is and a Weight as its kg; any other kind gives nullopt, which
// parseTerm and holds read as "compare by printed text".
std::optional<double> number(const Value &value)
{
    if (const auto *n = std::get_if<int>(&value))
        return *n;
    if (const auto *w = std::get_if<Weight>(&value))
        return w->kg;
    return std::nullopt;
}

// A text in double quotes with \" and \\ inside, as `get` prints one.
bool isQuotedText(QStringView text)
{
    // Worked example: the 6 characters "a\"b" pass, because the backslash at index 2 skips the
    // escaped quote at index 3; the 4 characters "a\" fail, because that backslash would escape
    // the closing quote.
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return false;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text[i] == u'"')
            return false;
        if (text[i] == u'\\') {
            if (i + 1 >= text.size() - 1)
                return false;
            ++i;
        }
    }
    return true;
}

// The values `get` may print for a value of this kind, for a message; none
// for a text, whose values are any quoted text.
QStringList choices(const Value &kind)
{
    // Every enumerator is listed by casting each int from 0 up to the last one, clMoneyGreen or
    // bvRaised.
    QStringList names;
    if (std::holds_alternative<bool>(kind))
        names << u"true"_s << u"false"_s;
    else if (std::holds_alternative<Color>(kind))
        for (int c = 0; c <= static_cast<int>(Color::clMoneyGreen); ++c)
            names << colorName(static_cast<Color>(c));
    else if (std::holds_alternative<Bevel>(kind))
        for (int b = 0; b <= static_cast<int>(Bevel::bvRaised); ++b)
            names << bevelName(static_cast<Bevel>(b));
    return names;
}

// Only reached for non-numeric kinds, so any kind that is not bool, text or colour is named a
// bevel.
QString kindName(const Value &kind)
{
    if (std::holds_alternative<bool>(kind))
        return u"true or false"_s;
    if (std::holds_alternative<QString>(kind))
        return u"a text"_s;
    if (std::holds_alternative<Color>(kind))
        return u"a colour"_s;
    return u"a bevel"_s;
}

// Splits at each " and " outside a text in double quotes.
QList<QStringView> conjuncts(QStringView text)
{
    QList<QStringView> parts;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Inside quotes, a backslash skips the next character, so an escaped \" does not end the
        // quoted text.
        if (text[i] == u'\\' && quoted) {
            ++i;
            continue;
        }
        if (text[i] == u'"')
            quoted = !quoted;
        // "and" must have whitespace on both sides, so words like "band" or "andy" are not split.
        // Example: in "a==1 and b==2", i=4 is the space and text[8] is the space after "and". The
        // part "a==1" is taken, from becomes 9, and i+=4 plus the loop's ++ resumes at 9.
        if (!quoted && text[i].isSpace() && text.sliced(i + 1).startsWith(u"and")
            && i + 4 < text.size() && text[i + 4].isSpace()) {
            parts << text.sliced(from, i - from);
            from = i + 5;
            i += 4;
        }
    }
    // The last part is always added, so a text without " and " gives one part; an empty part is
    // later refused by parseTerm.
    parts << text.sliced(from);
    return parts;
}

} // namespace

std::variant<Condition, QString> Condition::parse(QStringView text)
{
    Condition c;
    c.written = text.trimmed().toString();
    // The parts are views into c.written, which is not changed during the loop. The first term
    // that fails makes the whole condition fail with that term's reason.
    for (const QStringView part : conjuncts(c.written)) {
        auto term = parseTerm(part);
        if (const auto *why = std::get_if<QString>(&term))
            return *why;
        c.terms.push_back(std::get<Term>(std::move(term)));
    }
    return c;
}

bool Condition::holds(const ConsoleCore &console, double seconds) const
{
    // A parsed condition always has at least one term, so all_of never holds vacuously here.
    return std::all_of(terms.begin(), terms.end(),
        [&console, seconds](const Term &t) { return t.holds(console, seconds); });
}

std::variant<Condition::Term, QString> Condition::parseTerm(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype at = 0;
    // Example: in "PlumpCount[1] >= 1", at stops at 14 and after at 16, giving expression
    // "PlumpCount[1]", operator ">=" and value "1". Operator characters later in the value stay
    // part of the value.
    while (at < trimmed.size() && !isOperatorCharacter(trimmed[at]))
        ++at;
    qsizetype after = at;
    while (after < trimmed.size() && isOperatorCharacter(trimmed[after]))
        ++after;
    const QStringView expression = trimmed.first(at).trimmed();
    const QStringView opText = trimmed.sliced(at, after - at);
    const QStringView valueText = trimmed.sliced(after).trimmed();
    const QString quotedText = u"\""_s + sim::printable(trimmed) + u"\": "_s;
    if (expression.isEmpty() || opText.isEmpty() || valueText.isEmpty())
        return quotedText + u"not EXPR OP VALUE"_s;

    Term c;
    const auto op = std::find_if(Operators.begin(), Operators.end(),
        [opText](const auto &known) { return known.first == opText; });
    if (op == Operators.end())
        return quotedText + u"no operator "_s + sim::printable(opText)
            + u" (one of == != < <= > >=)"_s;
    c.op = op->second;

    std::optional<Value> kind;
    // `t` is given a numeric kind so it takes the number path; the expression stays empty, which
    // is how holds recognises `t`.
    if (expression == u"t") {
        kind = Weight{0};
    } else {
        // Only the kind of the queried value is used here; the value itself is read afresh from
        // the live console in holds.
        kind = query(startedConsole(), expression);
        if (!kind)
            return quotedText + sim::printable(expression) + u" is nothing that get reads"_s;
        c.expression = expression.toString();
    }
    if (number(*kind)) {
        bool ok = false;
        const double wanted = valueText.toDouble(&ok);
        if (!ok || !std::isfinite(wanted))
            return quotedText + sim::printable(valueText) + u" is no number"_s;
        c.wanted = wanted;
        return c;
    }
    if (c.op != Comparison::Equal && c.op != Comparison::NotEqual)
        return quotedText + sim::printable(opText) + u" orders numbers only, and "_s
            + sim::printable(expression) + u" is "_s + kindName(*kind);
    const QStringList allowed = choices(*kind);
    // A bool, colour or bevel must be one of its names exactly; a text must be quoted as
    // isQuotedText accepts it. It is stored as written, to be matched against formatValue's
    // output.
    const bool fits
        = allowed.isEmpty() ? isQuotedText(valueText) : allowed.contains(valueText.toString());
    if (!fits)
        return quotedText + sim::printable(valueText) + u" is not "_s + kindName(*kind)
            + (allowed.isEmpty() ? u" in double quotes"_s : u" ("_s + allowed.join(u' ') + u')');
    c.wanted = valueText.toString();
    return c;
}

bool Condition::Term::compare(double value) const
{
    // Only called for numeric terms, where parseTerm stored a double; the return after the switch
    // is reached only for a value outside the enum.
    const double w = std::get<double>(wanted);
    switch (op) {
    case Comparison::Equal:
        return value == w;
    case Comparison::NotEqual:
        return value != w;
    case Comparison::Less:
        return value < w;
    case Comparison::LessOrEqual:
        return value <= w;
    case Comparison::Greater:
        return value > w;
    case Comparison::GreaterOrEqual:
        return value >= w;
    }
    return false;
}

bool Condition::Term::holds(const ConsoleCore &console, double seconds) const
{
    if (expression.isEmpty())
        return compare(seconds);
    const auto value = query(console, expression);
    // If a name no longer reads, the term is false instead of failing.
    if (!value)
        return false;
    if (const auto n = number(*value))
        return compare(*n);
    // Here op is Equal or NotEqual, because parseTerm refuses the ordering operators for kinds
    // that are not numbers.
    const bool equal = sim::formatValue(*value) == std::get<QString>(wanted);
    return op == Comparison::Equal ? equal : !equal;
}

} // namespace rbu::grade
