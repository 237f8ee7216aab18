#include "session/recorder.h"

#include "recording.h"
#include "version.h"
#include "window/frmmain.h"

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

} // namespace

SessionFile::SessionFile(AppendFile f, QObject *parent) : QObject(parent), file(std::move(f)) { }

void SessionFile::write(const QString &text)
{
    lineCount += text.count(u'\n');
    report(file.append(text.toUtf8()));
}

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
    // A click of the mouse that the panel did not take.
    connect(&window, &TFrmMain::clickRefused, this,
        [this](const QString &name) { write(notDeliveredLine(name)); });
}

void Recorder::remark(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    write(u"# "_s + line.simplified() + u'\n');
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
