// What grading a run gives: for each criterion the figure measured, the
// points and the moment the row refers to, the mistakes on the run's time
// line, and the total, the mark and whether the run passed.
#pragma once

#include "exercise.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace rbu::grade
{

// A moment of a run, where a debrief can go: the time since the start on the
// console's monotonic clock, the console's clock then, and the recording's
// line of the event that happened then (0: the start).
struct Moment {
    qint64 ms = 0;
    QDateTime wall;
    long long line = 0;
    double seconds() const { return static_cast<double>(ms) / 1000.0; }
    // A moment later than this one with no event between: the same line.
    Moment later(qint64 atMs) const { return {atMs, wall.addMSecs(atMs - ms), line}; }
};

struct Mistake {
    Moment at;
    QString criterion; // its id
    QString what; // in Russian
};

struct CriterionScore {
    const Criterion *criterion = nullptr;
    double points = 0;
    QString measured; // what was measured, in Russian
    std::optional<double> figure; // the same as a number, in the target's unit
    QString target; // what was asked
    Moment at;
    std::vector<Mistake> mistakes;
    // A criterion fails when it earns no points.
    bool failed() const { return points <= 0; }
};

struct RunScore {
    QString file;
    QString name; // the file's name without .rbu: the trainee in a class
    std::vector<CriterionScore> criteria;
    double total = 0;
    double max = 0;
    double percent = 0;
    QString mark;
    bool passed = false;
    QStringList criticalFailed; // ids
    Moment start;
    Moment end; // where grading stopped
    QString endReason; // in Russian
    QString note; // a recording cut short: where
    // Every criterion's mistakes in time order.
    std::vector<Mistake> mistakes() const;
};

} // namespace rbu::grade
