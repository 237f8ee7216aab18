#include "session/recorder.h"

#include "events.h"
#include "recording.h"
#include "version.h"
#include "widgets/panel.h"
#include "window/frmmain.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

// Shown in the status bar's first panel while a file cannot be written.
const QString WriteFaultNotice = u"Сбой записи в файл"_s;

// A click the console did not take: a comment, which a replay passes over.
QString notDeliveredLine(const QString &name)
{
    return u"# not delivered: click "_s + name + u'\n';
}

bool isLeftButton(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

SessionFile::SessionFile(AppendFile f, QObject *parent) : QObject(parent), file(std::move(f)) { }

void SessionFile::write(const QString &lines) { report(file.append(lines.toUtf8())); }

void SessionFile::sync() { report(file.sync()); }

void SessionFile::report(bool written)
{
    if (failed == !written)
        return;
    failed = !written;
    emit failingChanged(failed);
}

Recorder::Recorder(AppendFile f, TFrmMain &window, const QDateTime &started)
    : SessionFile(std::move(f), &window), startup(window.core().state().CurMonotonic)
{
    writeHeader(window, started);
    sync();
    // Who pressed from outside the window, on the line before the click.
    connect(&window, &TFrmMain::pressedFrom, this, [this](const QString &, const QString &origin) {
        write(u"# pressed by "_s + origin + u'\n');
    });
    // A press the panel did not take, as a mouse click on it is recorded.
    connect(&window, &TFrmMain::pressRefusedFrom, this,
        [this](const QString &name, const QString &origin) {
            write(u"# pressed by "_s + origin + u'\n' + notDeliveredLine(name));
        });
    connect(&window, &TFrmMain::clickDelivered, this,
        [this](const QString &name) { write(u"click "_s + name + u'\n'); });
    connect(&window, &TFrmMain::doubleClickDelivered, this,
        [this](const QString &name) { write(u"dblclick "_s + name + u'\n'); });
    // An instructor's start condition or event, as the runner reads it.
    connect(&window, &TFrmMain::fieldSet, this,
        [this](const QString &field, int value) { write(u"set %1 %2\n"_s.arg(field).arg(value)); });
    connect(&window, &TFrmMain::ticking, this, [this](const ClockReading &reading) {
        write(sim::tickAtLine({reading.wall, reading.monotonic - startup}) + u'\n');
        sync();
    });
    watchRefusedClicks(window);
}

void Recorder::writeHeader(const TFrmMain &window, const QDateTime &started)
{
    QString header = u"# A session at rbu-console %1, recorded as it happened.\n"
                     "# Replay: rbu-sim FILE, or rbu-console --replay FILE.\n"_s.arg(
                         QString::fromLatin1(rbu::version));
    // The user's locale may take its time format from another locale than
    // the one it is named after; the replay goes by the name.
    const QLocale &locale = window.textLocale();
    const QLocale named(locale.name());
    if (named.timeFormat(QLocale::LongFormat) != locale.timeFormat(QLocale::LongFormat)
        || named.decimalPoint() != locale.decimalPoint())
        header
            += u"# The locale's formats differ from those of %1: stamps may replay otherwise.\n"_s
                   .arg(locale.name());
    write(header + sim::startAtLine(started, locale) + u'\n');
}

// A disabled panel takes no click, so the window never hears of it: watch
// the mouse on the panels themselves.
void Recorder::watchRefusedClicks(TFrmMain &window)
{
    for (Panel *panel : window.findChildren<Panel *>())
        if (isClickTarget(panel->objectName()))
            panel->installEventFilter(this);
}

bool Recorder::eventFilter(QObject *watched, QEvent *event)
{
    auto *panel = qobject_cast<Panel *>(watched);
    if (!panel || panel->isEnabled())
        return false;
    if (event->type() == QEvent::MouseButtonPress && isLeftButton(event)) {
        pressedWhileDisabled = panel;
    } else if (event->type() == QEvent::MouseButtonRelease && isLeftButton(event)
        && pressedWhileDisabled == panel) {
        pressedWhileDisabled.clear();
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (panel->rect().contains(at))
            write(notDeliveredLine(panel->objectName()));
    }
    return false;
}

JournalCopy::JournalCopy(AppendFile f, TFrmMain &window, const QDateTime &started)
    : SessionFile(std::move(f), &window)
{
    write(u"# Пуск консоли: "_s + started.toString(u"dd.MM.yyyy HH:mm:ss"_s) + u" UTC"_s
        + rbu::sim::utcOffsetText(started.offsetFromUtc()) + u'\n');
    connect(&window, &TFrmMain::journalShown, this,
        [this](const QStringList &lines) { write(lines.join(u'\n') + u'\n'); });
    // What the tick before wrote is on the disk by the next one.
    connect(&window, &TFrmMain::ticking, this, [this] { sync(); });
}

void noticeWriteFaults(TFrmMain &window, const std::vector<SessionFile *> &files)
{
    const auto show = [&window, files] {
        const bool anyFailing = std::any_of(
            files.begin(), files.end(), [](const SessionFile *f) { return f->failing(); });
        window.showNotice(anyFailing ? WriteFaultNotice : QString());
    };
    for (SessionFile *file : files)
        QObject::connect(file, &SessionFile::failingChanged, &window, show);
    // The first lines went to the files before anyone listened.
    if (std::any_of(files.begin(), files.end(), [](const SessionFile *f) { return f->failing(); }))
        show();
}

} // namespace rbu::console
