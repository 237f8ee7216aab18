/*
 * Drives one exercise at the window through an object parented to the window, so it is deleted
 * along with the window. The constructor holds the ticks and the operator's input and queues the
 * briefing. Accepting the briefing begins the session and creates a LiveRun, which goes live at
 * once or when the prelude's Replayer finishes. Declining discards the session and closes the
 * window. LiveRun's finished signal brings up the score dialog, which saves its PDF beside the
 * recording.
 */
#include "exercise/atwindow.h"

#include "exercise/dialogs.h"
#include "exercise/liverun.h"
#include "session/session.h"
#include "window/frmmain.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace rbu::console::exercise
{

namespace
{

class ExerciseAtWindow : public QObject
{
public:
    ExerciseAtWindow(TFrmMain &frm, Session &runOver, std::shared_ptr<const grade::Exercise> given)
        : QObject(&frm),
          window(frm),
          session(runOver),
          exercise(std::move(given)),
          title(frm.windowTitle() + u" — упражнение: "_s + exercise->title)
    {
        // Nothing runs, and the operator's presses wait, until the trainee
        // begins.
        window.holdTicks(true);
        window.holdOperatorInput(true);
        window.setWindowTitle(title);
        // The console closed before the trainee began (its close box, or a
        // signal): nothing was recorded, and no empty recording stays.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            // live is created only in begin, so a quit after the trainee began keeps the
            // recording.
            if (!live)
                session.discard();
        });
        // Queued, so the briefing opens once control is back in the event loop rather than inside
        // the constructor.
        QMetaObject::invokeMethod(
            this, [this] { brief(); }, Qt::QueuedConnection);
    }

private:
    void brief()
    {
        auto *dialog = new BriefingDialog(*exercise, session.recordingName(), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, &ExerciseAtWindow::begin);
        connect(dialog, &QDialog::rejected, this, &ExerciseAtWindow::decline);
        dialog->open();
    }

    void begin()
    {
        const Session::Begun begun = session.begin(window);
        live = std::make_unique<LiveRun>(
            window, exercise, begun.recorder, session.recordingName(), begun.started);
        connect(live.get(), &LiveRun::finished, this, &ExerciseAtWindow::score);
        // With a prelude, the run exists but goes live only when the replay finishes.
        if (begun.prelude)
            connect(begun.prelude, &Replayer::finished, this, &ExerciseAtWindow::goLive);
        else
            goLive();
    }

    // After the prelude, which released the ticks and the operator's input
    // at its end.
    void goLive()
    {
        live->applyStart();
        // If applyStart already ended the run (its end condition held from the start), the holds
        // stay on; otherwise ticks and input are released.
        window.holdTicks(live->over());
        window.holdOperatorInput(live->over());
    }

    void decline()
    {
        session.discard();
        window.close();
    }

    void score(const grade::RunScore &run)
    {
        window.setWindowTitle(title + u" — окончено"_s);
        auto *dialog = new ScoreDialog(exercise, run, pdfBeside(session.recordingName()), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    }

    TFrmMain &window;
    Session &session;
    std::shared_ptr<const grade::Exercise> exercise;
    QString title;
    std::unique_ptr<LiveRun> live;
};

} // namespace

void runAtWindow(
    TFrmMain &window, Session &session, std::shared_ptr<const grade::Exercise> exercise)
{
    // No pointer is kept: the QObject parent set in the constructor owns the object.
    new ExerciseAtWindow(window, session, std::move(exercise));
}

} // namespace rbu::console::exercise
