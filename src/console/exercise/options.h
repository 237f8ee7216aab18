// The option that runs a training exercise at the window, --exercise FILE:
// the exercise read and checked as rbu-grade reads it, before the window
// opens, and the session it asks for (its recording and prelude).
#pragma once

#include "exercise.h"
#include "session/session.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>

#include <memory>

namespace rbu::console::exercise
{

struct Options {
    QList<QCommandLineOption> all() const { return {exercise}; }

    QCommandLineOption exercise{u"exercise"_qs,
        u"Run the training exercise <file> (an exercise of rbu-grade(1)): its briefing first, "
        "then its start conditions and events, graded as it goes, and its score sheet at the "
        "end. Recorded to --record <file>, or to ID-DATE-TIME.rbu in the current folder."_qs,
        u"file"_qs};
};

// The exercise the command line names, or none. One that cannot be read or
// has an error stops the start with rbu-grade's message (FILE:LINE: WHAT)
// and status 2: SessionRefused.
std::shared_ptr<const grade::Exercise> fromCommandLine(
    const QCommandLineParser &parser, const Options &options);

// Where a run is recorded when --record names no file: in the current
// folder, after the exercise's id (only letters, digits, '.', '_' and '-'
// of it) and the local time the console started:
// "manual-bunker-change-2026-12-18T08-00-00.rbu".
QString defaultRecordingName(const QString &id, const QDateTime &started);

// The session the exercise asks for: its recording, unless --record names
// one, and its prelude.
DeferredStart sessionFor(const grade::Exercise &exercise, const QDateTime &started);

} // namespace rbu::console::exercise
