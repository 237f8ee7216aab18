// The recordings rbu-grade reads: found on the command line (files, or a
// folder of *.rbu files: a class), each replayed through rbu-sim's runner
// and graded as it goes, after every click and tick, by the facts and the
// state of the console.
#pragma once

#include "score.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace rbu::grade
{

struct Recording {
    QString path;
    QString name; // the file's name without .rbu
};

// A recording's path or name without its ".rbu", if it ends so.
QString withoutRecordingSuffix(const QString &path);
// What the sheet calls a recording: its file's name without ".rbu".
QString recordingName(const QString &path);

// A recording that could not be graded: unreadable, no recording, or
// stopping at a malformed line.
struct RecordingProblem {
    QString path;
    QString what; // in Russian, for the sheet
    QString message; // in English, for standard error
};

struct FoundRecordings {
    std::vector<Recording> recordings; // in the order named, a folder's by name
    std::vector<RecordingProblem> problems; // arguments that are nothing to read
    bool classFolder = false; // a folder was named
};

FoundRecordings findRecordings(const QStringList &arguments);

// Grades one recording. A recording that a crash cut short is graded up to
// its cut, and its score says where.
std::variant<RunScore, RecordingProblem> gradeRecording(
    const Exercise &exercise, const Recording &recording);

} // namespace rbu::grade
