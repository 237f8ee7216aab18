// The reports as CSV files, one a report: UTF-8, comma-separated, a header
// row, kilograms with a point.
#include "writers.h"

#include "output.h"

#include <QDir>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// A field quoted where a reader could take it wrong: a comma, a quote, a line
// end, or a blank at either end (some journal lines end in one).
QString field(const QString &text)
{
    const bool plain = !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r') && text.trimmed() == text;
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString row(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << field(f);
    return quoted.join(u',') + u'\n';
}

class CsvReport final : public ReportWriter
{
public:
    CsvReport(const QString &dir, const ReportScope &reportScope) : folder(dir), scope(reportScope)
    {
    }

    bool open()
    {
        if (!QDir().mkpath(folder)) {
            failure = u"cannot make the folder "_s + folder;
            return false;
        }
        if (scope.wants(Report::Journal)) {
            journalFile = files.add(QDir(folder).filePath(u"journal.csv"_s));
            if (!journalFile) {
                failure = files.failure();
                return false;
            }
            writeJournal(row({u"date"_s, u"time"_s, u"message"_s, u"before_first_tick"_s}));
        }
        return true;
    }

    void journal(const JournalEntry &entry) override
    {
        if (!journalFile)
            return;
        const QString when = entry.when.text();
        writeJournal(row({when.first(8), when.sliced(9), entry.message.toString(),
            entry.beforeFirstTick ? u"true"_s : u"false"_s}));
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        (void)replay;
        if (scope.wants(Report::Alarms))
            saveAlarms(figures);
        if (scope.wants(Report::Consumption))
            save(u"consumption.csv"_s, consumptionCsv(figures.total));
        if (scope.wants(Report::Recipes))
            save(u"recipes.csv"_s, recipesCsv(figures));
        // Every file in place, or none.
        if (failure.isEmpty() && !files.commitAll())
            failure = files.failure();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    // Row by row: a month has thousands of alarms.
    void saveAlarms(const Figures &figures)
    {
        ReportFile *file = files.add(QDir(folder).filePath(u"alarms.csv"_s));
        if (!file) {
            if (failure.isEmpty())
                failure = files.failure();
            return;
        }
        const auto put = [file](const QString &text) { file->write(text.toUtf8()); };
        put(row({u"alarm"_s, u"bunker"_s, u"began"_s, u"ended"_s, u"seconds"_s, u"open"_s}));
        forEachAlarmIn(figures, scope.period, [&put](const Alarm &a) {
            put(row({u"НЕТ ЦЕМЕНТА"_s, QString::number(a.bunker), a.began.text(),
                a.ended ? a.ended->text() : QString(), QString::number(a.seconds()),
                a.ended ? u"false"_s : u"true"_s}));
        });
    }

    static QString consumptionCsv(const PlantFigures &f)
    {
        QString text = row({u"channel"_s, u"component"_s, u"doses"_s, u"kg"_s});
        for (std::size_t i = 0; i < DispenserCount; ++i)
            text += row({QString::number(i + 1), componentName(i),
                QString::number(f.dispensers.at(i).doses), kgText(f.dispensers.at(i).kg)});
        return text;
    }

    static QString recipesCsv(const Figures &figures)
    {
        QString text = row({u"recipe"_s, u"batches"_s, u"loads"_s, u"channel"_s, u"component"_s,
            u"doses"_s, u"kg"_s, u"kg_per_batch"_s});
        for (const auto &[recipe, f] : figures.recipes)
            for (std::size_t i = 0; i < DispenserCount; ++i) {
                const DispenserFigures &d = f.dispensers.at(i);
                text += row({recipe, QString::number(f.batches), QString::number(f.loads),
                    QString::number(i + 1), componentName(i), QString::number(d.doses),
                    kgText(d.kg),
                    f.batches > 0 ? kgText(d.kg / static_cast<double>(f.batches)) : QString()});
            }
        return text;
    }

    // A failed write is found when the files are put in place.
    void writeJournal(const QString &text) { journalFile->write(text.toUtf8()); }

    void save(const QString &name, const QString &text)
    {
        if (ReportFile *file = files.add(QDir(folder).filePath(name)))
            file->write(text.toUtf8());
        else if (failure.isEmpty())
            failure = files.failure();
    }

    QString folder;
    const ReportScope &scope;
    ReportFiles files;
    ReportFile *journalFile = nullptr;
    QString failure;
};

} // namespace

std::variant<std::unique_ptr<ReportWriter>, QString> csvWriter(
    const QString &folder, const ReportScope &scope)
{
    auto writer = std::make_unique<CsvReport>(folder, scope);
    if (!writer->open())
        return writer->why();
    return std::unique_ptr<ReportWriter>(std::move(writer));
}

} // namespace rbu::report
