// An exercise's run at the window, graded as it happens: every click, tick
// and instructor's set the window takes goes to the grader as rbu-grade
// hands it the same event from the run's recording (grade::GradedRun), so
// the score at the end is the one rbu-grade gives that recording. It sets
// the start conditions and fires the exercise's events (at a second from
// the start, or the first time a condition holds) through the window's own
// set, each with its note as a comment in the recording. When the graded
// span ends (end_when, or the time limit passed) the window's ticks stop
// and the operator's input is held, and the score is told.
#pragma once

#include "gradedrun.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace rbu::console
{

class TFrmMain;
class Recorder;

namespace exercise
{

class LiveRun : public QObject
{
    Q_OBJECT

public:
    // The run starts now, at `started` on the wall clock and the window's
    // monotonic clock as it stands: t = 0. `recorder`: where the events'
    // notes go and whose lines the moments name (none: nowhere). `recording`:
    // the recording's name as the score sheet gives it.
    LiveRun(TFrmMain &frm, std::shared_ptr<const grade::Exercise> graded, Recorder *recordedBy,
        QString recording, const QDateTime &started);

    // The start conditions set, after the prelude if there is one; from now
    // on the events fire.
    void applyStart();

    bool over() const { return ended; }
    // The time since the start on the run's clock, as the grader has it.
    double seconds() const { return run.seconds(); }

signals:
    // Once, as the graded span ends: the window's ticks are stopped and the
    // operator's input held by then.
    void finished(const grade::RunScore &score);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void heard(sim::ScriptEvent event);
    void refused(grade::Press::Kind kind, const QString &name);
    void shown();
    void fireDueEvents();
    bool due(const grade::ExerciseEvent &event) const;
    void fire(const grade::ExerciseEvent &event);
    void end();
    long long line() const;

    QPointer<TFrmMain> window;
    std::shared_ptr<const grade::Exercise> exercise;
    QPointer<Recorder> recorder;
    QString recordingName;
    grade::GradedRun run;
    Monotonic startup;
    // The event the window is taking, told before it runs, and the journal
    // lines it wrote: graded once the window shows it.
    std::optional<sim::ScriptEvent> pending;
    QStringList journal;
    std::vector<bool> fired; // by the exercise's events
    bool startApplied = false;
    bool firing = false;
    bool ended = false;
};

} // namespace exercise
} // namespace rbu::console
