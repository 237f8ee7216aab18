// An exercise: what the trainee is told, how long it runs, what is graded and
// how the points make a mark. Written as TOML (format "rbu-exercise/1"):
//
//     format = "rbu-exercise/1"
//     id = "manual-cement-dose"
//     revision = 1
//     title = "Ручная доза цемента"
//     briefing = """..."""
//     time_limit_s = 120
//     end_when = "CementBoltOutPanel.Enabled == false"
//
//     [[criterion]]
//     id = "dose"
//     title = "Доза цемента"
//     kind = "deviation"
//     points = 40
//     critical = true
//     dispenser = 1
//     target_kg = 110
//     tolerance_kg = 5
//
//     [start]
//     prelude = "warm.rbu"
//     set = { "CmntLavel[1]" = 30 }
//
//     [[event]]
//     at_s = 60                       # or when = "CONDITION"
//     set = { "CmntLavel[2]" = 5 }
//     note = "..."
//
//     [grading]
//     pass_percent = 70
//     grades = [ { min = 90, mark = "5" }, { min = 0, mark = "2" } ]
//
// Every field is checked when the file is read; an error names its line.
#pragma once

#include "condition.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace rbu::grade
{

// A press of the operator's, as a step or a forbidden action names it.
struct Press {
    enum class Kind { Click, DoubleClick, NotDelivered };
    Kind kind = Kind::Click;
    QString name; // none for NotDelivered: any press a panel does not take
    QString text() const;
};

// From each empty bunker ("НЕТ ЦЕМЕНТА") to the operator's cement start on a
// bunker with cement.
struct AlarmResponse {
    enum class Aggregate { Worst, Mean };
    double targetS = 0;
    double limitS = 0;
    Aggregate aggregate = Aggregate::Worst;
};

// The steps in this order, within the time, once `after` holds (a condition,
// or a journal line that contains a text).
struct Sequence {
    std::variant<QString, Condition> after; // a journal text, or a condition
    std::vector<Press> steps;
    double withinS = 0;
};

struct Reach {
    Condition condition;
    double withinS = 0;
};

struct Forbidden {
    std::vector<Press> actions;
    double penalty = 0;
};

// Every manual dose of a dispenser, in kilograms weighed.
struct Deviation {
    int dispenser = 1;
    double targetKg = 0;
    double toleranceKg = 0;
};

// The share of the graded time the condition holds.
struct Keep {
    Condition condition;
    double minFraction = 0;
};

using Rule = std::variant<AlarmResponse, Sequence, Reach, Forbidden, Deviation, Keep>;

struct Criterion {
    QString id;
    QString title;
    QString kind; // as written: alarm_response, sequence, ...
    double points = 0;
    bool critical = false;
    Rule rule;
};

// A field an instructor sets, as the runner's `set FIELD VALUE` does.
struct Setting {
    QString field;
    int value = 0;
    QString command() const; // "set CmntLavel[1] 30"
};

// How the plant starts: a recording played first (`prelude`, its path as
// found from the exercise's folder), then the fields set.
struct StartConditions {
    QString prelude;
    std::vector<Setting> settings;
};

// An event of the exercise: at a second from the start, or the first time a
// condition holds, the fields set and a note for the instructor.
struct ExerciseEvent {
    std::variant<double, Condition> trigger; // at_s, or when
    std::vector<Setting> settings;
    QString note;
    long long line = 0; // where the file writes it
};

struct Grade {
    double min = 0; // percent
    QString mark;
};

struct Exercise {
    QString path; // as named on the command line
    QString id;
    qint64 revision = 0;
    QString title;
    QString briefing;
    double timeLimitS = 0;
    std::optional<Condition> endWhen;
    StartConditions start;
    std::vector<ExerciseEvent> events;
    std::vector<Criterion> criteria;
    double passPercent = 0;
    std::vector<Grade> grades; // highest min first

    double maxPoints() const;
    // The mark for a share of the points; the lowest mark for a run that
    // failed a critical criterion.
    QString mark(double percent, bool criticalFailed) const;
};

struct ExerciseError {
    long long line = 0; // 0: the file as a whole
    QString what;
    // "exercise.toml:23: WHAT"
    QString message(const QString &path) const;
};

// Reads and checks an exercise file.
std::variant<Exercise, ExerciseError> readExercise(const QString &path);
// The same from the file's text (for tests).
std::variant<Exercise, ExerciseError> parseExercise(const QByteArray &text, const QString &path);

} // namespace rbu::grade
