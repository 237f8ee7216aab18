#include "session/session.h"

#include "session/recorder.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

constexpr int BadUsage = 2;
constexpr double SlowestReplay = 0.1;
constexpr double FastestReplay = 100;

// What an optional holds, moved out; the optional is left empty.
template <typename T> T takeOut(std::optional<T> &held)
{
    T value = std::move(held).value();
    held.reset();
    return value;
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "rbu-console: %s\n", what.toUtf8().constData());
    std::exit(BadUsage);
}

AppendFile openOrFail(const QString &path, AppendFile::Existing existing, const QString &purpose)
{
    auto opened = AppendFile::open(path, existing);
    if (auto *why = std::get_if<QString>(&opened)) {
        if (*why == u"it exists already" && existing == AppendFile::Existing::Refuse)
            fail(u"%1 %2: it exists already; --record-overwrite replaces it"_s.arg(purpose, path));
        fail(u"%1 %2: %3"_s.arg(purpose, path, *why));
    }
    return std::move(std::get<AppendFile>(opened));
}

double speedOrFail(const QString &text)
{
    if (text == u"max")
        return Replayer::AsFastAsPossible;
    bool ok = false;
    const double speed = QLocale::c().toDouble(text, &ok);
    if (!ok || !(speed >= SlowestReplay && speed <= FastestReplay))
        fail(u"bad --speed value: %1 (expected 0.1 to 100, or max)"_s.arg(text));
    return speed;
}

} // namespace

QList<QCommandLineOption> SessionOptions::all() const
{
    return {record, recordOverwrite, journal, replay, speed};
}

Session Session::fromCommandLine(const QCommandLineParser &parser, const SessionOptions &options)
{
    Session session;
    const QString recordPath = parser.value(options.record);
    const QString journalPath = parser.value(options.journal);
    const QString replayPath = parser.value(options.replay);
    if (parser.isSet(options.recordOverwrite) && !parser.isSet(options.record))
        fail(u"--record-overwrite without --record"_s);
    if (parser.isSet(options.speed) && !parser.isSet(options.replay))
        fail(u"--speed without --replay"_s);
    if (parser.isSet(options.record) && parser.isSet(options.journal)
        && (recordPath == journalPath || sameFile(recordPath, journalPath)))
        fail(u"--record and --journal name the same file: "_s + recordPath);
    if (parser.isSet(options.record) && parser.isSet(options.replay)
        && (recordPath == replayPath || sameFile(recordPath, replayPath)))
        fail(u"--record and --replay name the same file: "_s + recordPath);

    // The script first: a recording must not empty the file it is read from.
    if (parser.isSet(options.replay)) {
        session.speed = parser.isSet(options.speed) ? speedOrFail(parser.value(options.speed)) : 1;
        auto loaded = loadScript(replayPath);
        if (const auto *why = std::get_if<QString>(&loaded))
            fail(*why);
        session.script = std::move(std::get<LoadedScript>(loaded));
        session.scriptName = QFileInfo(replayPath).fileName();
    }
    if (parser.isSet(options.record))
        session.recordFile = openOrFail(recordPath,
            parser.isSet(options.recordOverwrite) ? AppendFile::Existing::Replace
                                                  : AppendFile::Existing::Refuse,
            u"cannot record to"_s);
    if (parser.isSet(options.journal))
        session.journalFile = openOrFail(
            journalPath, AppendFile::Existing::Append, u"cannot write the journal to"_s);
    return session;
}

Clock Session::clock() const { return script ? replayClock.clock() : systemClock(); }

QLocale Session::locale() const { return script ? script->locale : QLocale::system(); }

void Session::attach(TFrmMain &window)
{
    const QDateTime started = QDateTime::currentDateTime();
    std::vector<SessionFile *> files;
    // The session files and the replayer are owned by the window.
    if (recordFile)
        files.push_back(new Recorder(takeOut(recordFile), window, started));
    if (journalFile)
        files.push_back(new JournalCopy(takeOut(journalFile), window, started));
    noticeWriteFaults(window, files);
    if (script) {
        auto *replayer = new Replayer(takeOut(script), speed, scriptName, replayClock, window);
        QMetaObject::invokeMethod(replayer, &Replayer::start, Qt::QueuedConnection);
    }
}

} // namespace rbu::console
