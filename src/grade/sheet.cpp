// The score sheets as text, CSV and JSON.
#include "sheet.h"
#include "csv.h"

#include "grader.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

// Time of day only, to the second; the date is dropped, since the sheet names a moment by its run
// seconds beside it.
QString clock(const Moment &at) { return at.wall.toString(u"HH:mm:ss"_s); }

// Title first, then id and kind in parentheses, with the critical marker appended inside them only
// for critical criteria; otherwise %4 is an empty string and the parentheses close after the kind.
QString criterionHeading(const Criterion &c)
{
    return u"%1 (%2, %3%4)"_s.arg(
        c.title, c.id, c.kind, c.critical ? u", критический"_s : QString());
}

// Awarded points against the criterion's maximum, both formatted by amountText.
QString pointsOf(const CriterionScore &s)
{
    return u"%1 из %2"_s.arg(amountText(s.points), amountText(s.criterion->points));
}

// A passed run wins first; otherwise the failed critical criteria are named, comma-joined, before
// the below-pass-mark reason, so a run failing both ways is reported by its critical failures.
QString verdict(const RunScore &run)
{
    if (run.passed)
        return u"сдано"_s;
    if (!run.criticalFailed.isEmpty())
        return u"не сдано: не выполнен критический критерий "_s + run.criticalFailed.join(u", "_s);
    return u"не сдано: меньше проходного балла"_s;
}

QString totalText(const RunScore &run)
{
    return u"%1 из %2 баллов (%3 %)"_s.arg(
        amountText(run.total), amountText(run.max), amountText(run.percent));
}

// The expert's side of a criterion line: what the expert measured and the points the expert earned
// on it.
QString expertText(const CriterionScore &s)
{
    return s.measured + u", "_s + amountText(s.points) + u" б."_s;
}

// Appends one recording's sheet to out: exercise, recording, start and the moment grading ended
// with its reason, then every criterion numbered from 1, the total and verdict, and the mistakes
// each with a replay command; it returns early after the no-mistakes line.
void sheet(QString &out, const Grading &g, const RunScore &run)
{
    const Exercise &e = g.exercise;
    // The first arg fills %1 and %2 with title and id; the chained arg then fills the remaining %3
    // with the revision.
    out += u"Упражнение: %1 (%2, редакция %3)\n"_s.arg(e.title, e.id).arg(e.revision);
    out += u"Запись: %1\n"_s.arg(run.file);
    // The start carries its full date, while the end goes through momentText as run seconds and
    // clock.
    out += u"Начало %1; оценено до %2: %3\n"_s.arg(
        run.start.wall.toString(u"dd.MM.yyyy HH:mm:ss"_s), momentText(run.end), run.endReason);
    if (!run.note.isEmpty())
        out += u"Замечание: "_s + run.note + u'\n';
    out += u'\n';
    int n = 0;
    for (const CriterionScore &s : run.criteria) {
        // Numbers are right-aligned to width 2 so " 1." through "99." line up; the pre-increment
        // makes numbering start at 1.
        out += u"%1. %2\n"_s.arg(++n, 2).arg(criterionHeading(*s.criterion));
        out += u"    измерено: %1; цель: %2\n"_s.arg(s.measured, s.target);
        out += u"    баллы: "_s + pointsOf(s);
        // Expert figures appear only when an expert run was graded and scored this same criterion;
        // expertOf returns null otherwise.
        if (const CriterionScore *expert = g.expertOf(s))
            out += u"; эталон: "_s + expertText(*expert);
        out += u"\n    момент: "_s + momentText(s.at) + u'\n';
    }
    out += u"\nИтого: %1, оценка %2 — %3\n"_s.arg(totalText(run), run.mark, verdict(run));
    // mistakes() is taken once into a local, since both the empty test and the loop use it.
    const std::vector<Mistake> mistakes = run.mistakes();
    if (mistakes.empty()) {
        out += u"Ошибок нет.\n"_s;
        return;
    }
    out += u"Ошибки на оси времени:\n"_s;
    for (const Mistake &m : mistakes) {
        out += u"  %1  [%2] %3\n"_s.arg(momentText(m.at), m.criterion, m.what);
        out += u"      повтор до этого момента: "_s + replayCommand(run.file, m.at) + u'\n';
    }
}

// One row per trainee run, then an expert row; the name column is as wide as the longest run name,
// and at least 8 characters.
void classTable(QString &out, const Grading &g)
{
    int width = 8;
    for (const RunScore &run : g.runs)
        width = std::max(width, static_cast<int>(run.name.size()));
    // A negative field width in QString::arg pads on the right, so each column is left-aligned; 7
    // and 6 match the header words below.
    const auto row = [&out, width](const QString &name, const RunScore &run) {
        out += u"  %1  %2  %3  %4\n"_s.arg(name, -width)
                   .arg(amountText(run.percent) + u" %"_s, -7)
                   .arg(run.mark, -6)
                   .arg(run.passed ? u"сдано"_s : u"не сдано"_s);
    };
    // Only trainee runs are counted in both the total and the passed count; the expert row is
    // extra.
    qsizetype passed = 0;
    for (const RunScore &run : g.runs)
        passed += run.passed ? 1 : 0;
    out += u"Класс: оценено записей %1, сдали %2\n"_s.arg(g.runs.size()).arg(passed);
    out += u"  %1  %2  %3  %4\n"_s.arg(u"Запись"_s, -width)
               .arg(u"Баллы"_s, -7)
               .arg(u"Оценка"_s, -6)
               .arg(u"Итог"_s);
    for (const RunScore &run : g.runs)
        row(run.name, run);
    // The expert row uses a fixed label rather than the expert run's name, and comes after every
    // trainee.
    if (g.expert)
        row(u"эталон"_s, *g.expert);
}

// Up to 12 significant digits in the shorter of fixed or scientific form: 12.5 gives "12.5",
// 0.00001 gives "1e-05"; an absent value becomes an empty CSV field.
QString number(std::optional<double> value)
{
    return value ? QString::number(*value, 'g', 12) : QString();
}

QString yesNo(bool value) { return value ? u"yes"_s : u"no"_s; }

// criteria.csv: a header row, then one row per criterion of each trainee run, then the expert
// run's rows; each row's 19 fields must stay in the header's order.
QString criteriaCsv(const Grading &g)
{
    QString out = rbu::sim::csvLine({u"recording"_s, u"name"_s, u"role"_s, u"criterion"_s,
        u"title"_s, u"kind"_s, u"critical"_s, u"points"_s, u"max_points"_s, u"failed"_s,
        u"measured"_s, u"figure"_s, u"target"_s, u"t_s"_s, u"clock"_s, u"line"_s,
        u"expert_measured"_s, u"expert_figure"_s, u"expert_points"_s});
    const auto rows = [&out, &g](const RunScore &run, const QString &role) {
        for (const CriterionScore &s : run.criteria) {
            // Only trainee rows get expert columns; the expert's own rows leave those three fields
            // empty instead of comparing the expert with itself.
            const CriterionScore *expert = role == u"trainee" ? g.expertOf(s) : nullptr;
            out += rbu::sim::csvLine({run.file, run.name, role, s.criterion->id, s.criterion->title,
                s.criterion->kind, yesNo(s.criterion->critical), number(s.points),
                number(s.criterion->points), yesNo(s.failed()), s.measured, number(s.figure),
                s.target, number(s.at.seconds()), clock(s.at), QString::number(s.at.line),
                expert ? expert->measured : QString(), expert ? number(expert->figure) : QString(),
                expert ? number(expert->points) : QString()});
        }
    };
    for (const RunScore &run : g.runs)
        rows(run, u"trainee"_s);
    if (g.expert)
        rows(*g.expert, u"expert"_s);
    return out;
}

// class.csv: one row per graded trainee, then one per recording that could not be graded, then the
// expert; each row has the header's 13 fields.
QString classCsv(const Grading &g)
{
    QString out = rbu::sim::csvLine({u"recording"_s, u"name"_s, u"role"_s, u"graded"_s, u"total"_s,
        u"max_points"_s, u"percent"_s, u"mark"_s, u"passed"_s, u"failed_critical"_s, u"end_s"_s,
        u"end_reason"_s, u"note"_s});
    const auto row = [&out](const RunScore &run, const QString &role) {
        // Failed critical ids are space-joined so they stay within one field without adding
        // commas.
        out += rbu::sim::csvLine({run.file, run.name, role, u"yes"_s, number(run.total),
            number(run.max), number(run.percent), run.mark, yesNo(run.passed),
            run.criticalFailed.join(u' '), number(run.end.seconds()), run.endReason, run.note});
    };
    for (const RunScore &run : g.runs)
        row(run, u"trainee"_s);
    // A recording that was not graded keeps its path, is marked graded=no and passed=no, and
    // carries its problem text in the note column; all other fields stay empty.
    for (const RecordingProblem &p : g.problems)
        out += rbu::sim::csvLine(
            {p.path, {}, u"trainee"_s, u"no"_s, {}, {}, {}, {}, u"no"_s, {}, {}, {}, p.what});
    if (g.expert)
        row(*g.expert, u"expert"_s);
    return out;
}

// Run seconds, the full ISO date-time with milliseconds, and the moment's line.
QJsonObject momentJson(const Moment &at)
{
    return {{u"t_s"_s, at.seconds()}, {u"clock"_s, at.wall.toString(Qt::ISODateWithMs)},
        {u"line"_s, at.line}};
}

// An absent figure becomes JSON null rather than a missing key, so every criterion object has the
// same keys.
QJsonValue figureJson(std::optional<double> figure)
{
    return figure ? QJsonValue(*figure) : QJsonValue(QJsonValue::Null);
}

// withExpert is false for the expert's own run, so its criteria gain no expert object pointing
// back at themselves.
QJsonObject runJson(const Grading &g, const RunScore &run, bool withExpert)
{
    QJsonArray criteria;
    for (const CriterionScore &s : run.criteria) {
        QJsonObject c{{u"id"_s, s.criterion->id}, {u"title"_s, s.criterion->title},
            {u"kind"_s, s.criterion->kind}, {u"critical"_s, s.criterion->critical},
            {u"points"_s, s.points}, {u"max_points"_s, s.criterion->points},
            {u"failed"_s, s.failed()}, {u"measured"_s, s.measured},
            {u"figure"_s, figureJson(s.figure)}, {u"target"_s, s.target},
            {u"moment"_s, momentJson(s.at)}};
        // The expert key is present only when the expert scored this criterion.
        if (const CriterionScore *expert = withExpert ? g.expertOf(s) : nullptr)
            c.insert(u"expert"_s,
                QJsonObject{{u"measured"_s, expert->measured},
                    {u"figure"_s, figureJson(expert->figure)}, {u"points"_s, expert->points}});
        criteria.append(c);
    }
    QJsonArray mistakes;
    for (const Mistake &m : run.mistakes())
        mistakes.append(QJsonObject{{u"criterion"_s, m.criterion}, {u"what"_s, m.what},
            {u"moment"_s, momentJson(m.at)}, {u"replay"_s, replayCommand(run.file, m.at)}});
    return {{u"recording"_s, run.file}, {u"name"_s, run.name}, {u"total"_s, run.total},
        {u"max_points"_s, run.max}, {u"percent"_s, run.percent}, {u"mark"_s, run.mark},
        {u"passed"_s, run.passed},
        {u"failed_critical"_s, QJsonArray::fromStringList(run.criticalFailed)},
        {u"start"_s, momentJson(run.start)}, {u"end"_s, momentJson(run.end)},
        {u"end_reason"_s, run.endReason}, {u"note"_s, run.note}, {u"criteria"_s, criteria},
        {u"mistakes"_s, mistakes}};
}

} // namespace

// Matches by Criterion pointer, not by id, so trainee and expert scores must refer to the same
// Criterion objects; the first match in the expert's list is returned, and null when there is no
// expert or no match.
const CriterionScore *Grading::expertOf(const CriterionScore &score) const
{
    if (!expert)
        return nullptr;
    for (const CriterionScore &s : expert->criteria)
        if (s.criterion == score.criterion)
            return &s;
    return nullptr;
}

// Unbuffered: Qt's QSaveFile (6.4) commits a buffered file whose last flush
// failed on a full disk, leaving it empty; unbuffered, the failing write is
// seen and the commit refused.
std::optional<QString> saveWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // or a refused commit returns the path with Qt's error text, and the file before stays in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(bytes) != bytes.size() || !file.commit())
        return path + u": "_s + file.errorString();
    return std::nullopt;
}

// The recording is single-quoted for a POSIX shell and the moment given in seconds with up to
// three decimals.
QString replayCommand(const QString &file, const Moment &at)
{
    QString quoted = file;
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so any file name
    // survives the shell's quoting.
    quoted.replace(u'\'', u"'\\''"_s);
    // To the millisecond, so that the tick of the moment is played and the
    // one after it is not.
    QString seconds = QString::number(at.ms / 1000);
    // For 119250 ms: "119", then ".250", then the trailing zero is chopped, giving "119.25";
    // 119000 ms skips the fraction and gives "119". A non-zero fraction has a non-zero digit, so
    // the chopping never reaches the dot.
    if (const qint64 fraction = at.ms % 1000; fraction != 0) {
        // Zero-padded to three digits so 5 ms becomes ".005", not ".5".
        seconds += u'.' + u"%1"_s.arg(fraction, 3, 10, QChar(u'0'));
        while (seconds.endsWith(u'0'))
            seconds.chop(1);
    }
    return u"rbu-console --replay '%1' --until %2"_s.arg(quoted, seconds);
}

QString momentText(const Moment &at)
{
    return u"t = %1 с, %2"_s.arg(secondsText(at.seconds()), clock(at));
}

// Sheets are separated by one blank line; the list of recordings not graded follows, then the
// class table when the grading asks for it.
QString textSheets(const Grading &g)
{
    QString out;
    for (const RunScore &run : g.runs) {
        if (!out.isEmpty())
            out += u'\n';
        sheet(out, g, run);
    }
    if (!g.problems.empty()) {
        if (!out.isEmpty())
            out += u'\n';
        for (const RecordingProblem &p : g.problems)
            out += u"Не оценена: %1: %2\n"_s.arg(p.path, p.what);
    }
    if (g.classTable) {
        // The table is always preceded by a newline, even when nothing came before it.
        out += u'\n';
        classTable(out, g);
    }
    return out;
}

// The folder is made with its parents first; criteria.csv is written before class.csv, and a
// failure on the first returns before the second is tried, so class.csv then keeps its earlier
// contents.
std::optional<QString> writeCsv(const QString &folder, const Grading &g)
{
    if (!QDir().mkpath(folder))
        return u"cannot make the folder "_s + folder;
    const QDir dir(folder);
    if (auto why = saveWhole(dir.filePath(u"criteria.csv"_s), criteriaCsv(g).toUtf8()))
        return why;
    return saveWhole(dir.filePath(u"class.csv"_s), classCsv(g).toUtf8());
}

std::optional<QString> writeJson(const QString &file, const Grading &g)
{
    const Exercise &e = g.exercise;
    QJsonArray runs;
    for (const RunScore &run : g.runs)
        runs.append(runJson(g, run, true));
    QJsonArray problems;
    for (const RecordingProblem &p : g.problems)
        problems.append(QJsonObject{{u"recording"_s, p.path}, {u"what"_s, p.what}});
    // A format tag, the exercise, every graded recording with its expert comparisons, the list not
    // graded, and the expert run; a default QJsonValue is JSON null, so the expert key is null
    // when no expert was graded.
    const QJsonObject root{{u"format"_s, u"rbu-grade/1"_s},
        {u"exercise"_s,
            QJsonObject{{u"path"_s, e.path}, {u"id"_s, e.id}, {u"revision"_s, e.revision},
                {u"title"_s, e.title}, {u"max_points"_s, e.maxPoints()},
                {u"pass_percent"_s, e.passPercent}}},
        {u"recordings"_s, runs}, {u"not_graded"_s, problems},
        {u"expert"_s, g.expert ? QJsonValue(runJson(g, *g.expert, false)) : QJsonValue()}};
    return saveWhole(file, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace rbu::grade
