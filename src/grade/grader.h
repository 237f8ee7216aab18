// Grades one run of an exercise as it happens: fed the console after the
// start and after every click and tick, each criterion watches what it
// measures (the plant's facts, the operator's presses, conditions on the
// console's state) until the graded span ends, when `end_when` first holds
// or the time limit passes.
#pragma once

#include "score.h"

#include <QStringList>

#include <memory>
#include <span>

namespace rbu::grade
{

// A press of the operator's: taken by the console or not.
struct PressEvent {
    Press::Kind kind = Press::Kind::Click; // Click or DoubleClick
    QString name;
    bool delivered = true;
};

// What one criterion sees of each event.
struct Observation {
    const ConsoleCore &console;
    const Moment &now;
    const Moment &previous; // the event before (the start for the first)
    const PressEvent *press = nullptr; // none for a tick and the start
    std::span<const Fact> facts; // the plant's facts of this event
    const QStringList &journal; // the journal lines this event wrote
};

class Judge
{
public:
    Judge() = default;
    Judge(const Judge &) = delete;
    Judge &operator=(const Judge &) = delete;
    virtual ~Judge() = default;
    virtual void observe(const Observation &seen) = 0;
    virtual CriterionScore finish(const Moment &end) = 0;
};

class Grader
{
public:
    explicit Grader(const Exercise &graded);
    Grader(const Grader &) = delete;
    Grader &operator=(const Grader &) = delete;
    ~Grader();

    // The console as the run starts, before any event.
    void start(const ConsoleCore &console, const Moment &at);
    // An event the console has taken (a press not delivered included).
    void event(const ConsoleCore &console, const Moment &at, const PressEvent *press,
        std::span<const Fact> facts, const QStringList &journal);
    // Whether the graded span is over: later events change nothing.
    bool over() const { return ended.has_value(); }
    // The run ended (its recording did) at `last`.
    RunScore finish(const Moment &last);

private:
    void observe(const Observation &seen);
    void endAt(const Moment &at, const QString &why);

    const Exercise &exercise;
    std::vector<std::unique_ptr<Judge>> judges;
    Moment begun;
    Moment previous;
    std::optional<Moment> ended;
    QString endReason;
};

// Seconds as the sheet writes them: "12.3", "120".
QString secondsText(double seconds);
// Points and other amounts: at most one decimal, no trailing zero.
QString amountText(double value);

} // namespace rbu::grade
