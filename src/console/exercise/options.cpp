/*
 * Turns the exercise option into a parsed exercise and the deferred session it needs. A read error
 * becomes SessionRefused with status 2. The exercise id is cleaned into a file name stamped with
 * the start time, and sessionFor pairs that name with the exercise's prelude, both encoded for the
 * file system.
 */
#include "exercise/options.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace rbu::console::exercise
{

namespace
{

constexpr int BadUsage = 2;

bool safeInFileName(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'.' || c == u'_' || c == u'-';
}

} // namespace

std::shared_ptr<const grade::Exercise> fromCommandLine(
    const QCommandLineParser &parser, const Options &options)
{
    if (!parser.isSet(options.exercise))
        return nullptr;
    const QString path = parser.value(options.exercise);
    auto read = grade::readExercise(path);
    if (const auto *error = std::get_if<grade::ExerciseError>(&read))
        throw SessionRefused(error->message(path), BadUsage);
    return std::make_shared<const grade::Exercise>(std::get<grade::Exercise>(std::move(read)));
}

QString defaultRecordingName(const QString &id, const QDateTime &started)
{
    QString name;
    // "Bunker change/1" becomes "Bunker-change-1"; a leading "." or "-" is then stripped, so "--x"
    // becomes "x".
    for (const QChar c : id)
        name += safeInFileName(c) ? c : u'-';
    // Never a hidden file, nor a name that begins like an option.
    while (name.startsWith(u'.') || name.startsWith(u'-'))
        name.remove(0, 1);
    // An id made only of dots and dashes, such as "...", strips to nothing and falls back to
    // "exercise".
    if (name.isEmpty())
        name = u"exercise"_s;
    return name + u'-' + started.toString(u"yyyy-MM-dd'T'HH-mm-ss"_s) + u".rbu"_s;
}

DeferredStart sessionFor(const grade::Exercise &exercise, const QDateTime &started)
{
    return {QFile::encodeName(defaultRecordingName(exercise.id, started)),
        QFile::encodeName(exercise.start.prelude)};
}

} // namespace rbu::console::exercise
