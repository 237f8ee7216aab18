// A condition of an exercise on the console's state, `EXPR OP VALUE`: EXPR is
// anything rbu-sim's `get` reads (`BatchCount`, `CmntLavel[1]`,
// `CementWghtHeadPanel.Caption`) or `t`, the seconds since the start; OP one
// of == != < <= > >=; VALUE as `get` prints such a value (a number, true or
// false, a colour or bevel name, a text in double quotes). Numbers compare by
// value and may be ordered; every other kind of value only by == and !=.
// Several such comparisons joined by `and` hold when all of them hold
// ("PlumpCount[1] >= 1 and CementWghtOpenImage.Visible == false").
#pragma once

#include "console.h"

#include <QString>

#include <variant>
#include <vector>

namespace rbu::grade
{

enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

class Condition
{
public:
    // The condition, or why it is none. Checks EXPR against a console just
    // started, so that a name `get` does not read is refused before any
    // recording is graded.
    static std::variant<Condition, QString> parse(QStringView text);

    // Whether it holds on `console`, `seconds` after the start.
    bool holds(const ConsoleCore &console, double seconds) const;
    const QString &text() const { return written; }

private:
    struct Term {
        QString expression; // empty: `t`
        Comparison op = Comparison::Equal;
        // A number for numeric values; otherwise the value as `get` prints it.
        std::variant<double, QString> wanted;
        bool holds(const ConsoleCore &console, double seconds) const;
        bool compare(double value) const;
    };
    static std::variant<Term, QString> parseTerm(QStringView text);

    Condition() = default;

    QString written; // as the exercise wrote it, for the score sheet
    std::vector<Term> terms;
};

} // namespace rbu::grade
