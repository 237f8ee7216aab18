// The score sheets of one grading: a sheet a recording, the class table when
// a folder (a class) or several recordings were graded, the expert's figures
// beside each criterion. Written as text, CSV, JSON (here, QtCore only) and
// PDF (pdfsheet.h, QtGui). Every file is written whole or not at all: a
// file that cannot be written leaves the one before it in place.
#pragma once

#include "recordings.h"

#include <optional>

namespace rbu::grade
{

struct Grading {
    const Exercise &exercise;
    std::vector<RunScore> runs; // in the order named
    std::vector<RecordingProblem> problems; // recordings not graded
    std::optional<RunScore> expert;
    bool classTable = false;

    // The expert's score of the same criterion, if an expert was graded.
    const CriterionScore *expertOf(const CriterionScore &score) const;
};

// The command that replays a run to a moment in the window, for a debrief.
QString replayCommand(const QString &file, const Moment &at);
// A moment as the sheet names it: "t = 119 с, 08:02:00".
QString momentText(const Moment &at);

// Writes a file whole, or leaves the one before in place: an error text, or
// none.
std::optional<QString> saveWhole(const QString &path, const QByteArray &bytes);

QString textSheets(const Grading &grading);
// DIR/criteria.csv (one row a recording and criterion) and DIR/class.csv (one
// row a recording, the expert's among them). An error text, or none.
std::optional<QString> writeCsv(const QString &folder, const Grading &grading);
std::optional<QString> writeJson(const QString &file, const Grading &grading);

} // namespace rbu::grade
