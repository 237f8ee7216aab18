// One run of an exercise graded as its events come, whoever plays them: a
// recording replayed through rbu-sim's runner (recordings.cpp), or the
// console at the window running the exercise (rbu-console --exercise). It
// turns each event the console has taken into what the grader sees: the
// moment on the run's clock, the press, the plant's facts since the event
// before, the journal lines the event wrote.
#pragma once

#include "grader.h"
#include "scenario.h"

namespace rbu::grade
{

class GradedRun
{
public:
    explicit GradedRun(const Exercise &graded) : grader(graded) { }

    // The run starts: the console as it stands before the run's first event;
    // the facts it recorded until now are not the run's. `wall`: the clock
    // at the start; `line`: the recording's line that starts the run.
    void start(const ConsoleCore &console, const QDateTime &wall, long long line);
    bool started() const { return isStarted; }

    // An event the console has taken (a click, a double-click, a tick, an
    // instructor's set), with the journal lines it wrote; a tick's monotonic
    // reading counted from the run's start. `line`: the recording's line
    // that holds the event.
    void taken(const ConsoleCore &console, const sim::ScriptEvent &event,
        const QStringList &journal, long long line);
    // A press the console did not take, at the latest tick's moment.
    void refused(const ConsoleCore &console, Press::Kind kind, const QString &name, long long line);

    // Whether the graded span is over: later events change nothing.
    bool over() const { return grader.over(); }
    // The time since the start on the run's clock: the latest tick's.
    double seconds() const { return static_cast<double>(currentMs) / 1000.0; }
    // The score: where the graded span ended, or the latest event if it has
    // not.
    RunScore finish() { return grader.finish(last); }

private:
    void report(const ConsoleCore &console, const Moment &now, const PressEvent *press,
        const QStringList &journal);

    Grader grader;
    bool isStarted = false;
    std::uint64_t cursor = 0;
    qint64 currentMs = 0;
    QDateTime currentWall;
    Moment last;
};

} // namespace rbu::grade
