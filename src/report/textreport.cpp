// The reports as plain text: the head with the period and the recordings,
// then each report under its heading, its tables in aligned columns.
#include "celltext.h"
#include "journalspool.h"
#include "reportrows.h"
#include "writers.h"

#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// A table's columns padded to their widest cell and two blanks apart; the
// last column is not padded. The widths are taken from the first rows: a
// journal of a million lines is written as it is read.
class AlignedRows
{
public:
    explicit AlignedRows(std::function<void(const QString &)> writeOut) : out(std::move(writeOut))
    {
    }

    void add(QStringList cells)
    {
        if (widths.empty() || held.size() < RowsMeasured) {
            measure(cells);
            held.push_back(std::move(cells));
            return;
        }
        releaseHeld();
        out(line(cells));
    }

    void finish() { releaseHeld(); }

private:
    static constexpr std::size_t RowsMeasured = 1000;

    void measure(const QStringList &cells)
    {
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(cells.size())), 0);
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[static_cast<std::size_t>(i)]
                = std::max(widths[static_cast<std::size_t>(i)], cells[i].size());
    }

    void releaseHeld()
    {
        for (const QStringList &cells : held)
            out(line(cells));
        held.clear();
    }

    QString line(const QStringList &cells) const
    {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += i + 1 < cells.size()
                ? cells[i].leftJustified(widths[static_cast<std::size_t>(i)]) + u"  "_s
                : cells[i];
        return text + u'\n';
    }

    std::function<void(const QString &)> out;
    std::vector<qsizetype> widths;
    std::vector<QStringList> held;
};

class TextReport final : public ReportWriter
{
public:
    TextReport(std::FILE *output, const ReportScope &reportScope) : out(output), scope(reportScope)
    {
    }

    void journal(const JournalEntry &entry) override
    {
        if (scope.wants(Report::Journal))
            spool.append(entry);
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        writeSection(headSection(scope, replay));
        for (const Report report : scope.reports)
            writeSection(reportSection(
                report, figures, scope, [this](const RowVisitor &v) { spool.forEachRow(v); }));
        flushPending();
        if (std::fflush(out) != 0 && error == 0)
            error = errno;
        if (!spool.fine() && failure.isEmpty())
            failure = spool.why();
    }

    bool fine() const override { return error == 0 && failure.isEmpty(); }
    QString why() const override
    {
        return failure.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : failure;
    }

private:
    void writeSection(const Section &section)
    {
        write((section.report ? u"\n"_s : QString()) + section.heading + u'\n');
        for (const Part &part : section.parts)
            std::visit([this](const auto &p) { writePart(p); }, part);
    }

    void writePart(const Totals &totals)
    {
        for (const Total &t : totals)
            write(t.label + u": "_s + paperText(t.value) + u'\n');
    }

    void writePart(const Note &note) { write(note.text + u'\n'); }

    void writePart(const Table &table)
    {
        std::optional<AlignedRows> rows;
        walkOnPaper(table,
            {[this, &rows](PaperWalk::Line, const QString &text) {
                 if (rows)
                     rows->finish();
                 write(text + u'\n');
             },
                [this, &rows](const QStringList &header) {
                    if (rows)
                        rows->finish();
                    rows.emplace([this](const QString &text) { write(text); });
                    rows->add(header);
                },
                [&rows](const QStringList &cells) { rows->add(cells); }});
        if (rows)
            rows->finish();
    }

    void write(const QString &text)
    {
        const auto room = static_cast<std::size_t>(toUtf8.requiredSpace(text.size()));
        const std::size_t used = pending.size();
        pending.resize(used + room);
        char *end = toUtf8.appendToBuffer(pending.data() + used, text);
        pending.resize(static_cast<std::size_t>(end - pending.data()));
        if (pending.size() >= FlushAt)
            flushPending();
    }

    void flushPending()
    {
        if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size() && error == 0)
            error = errno;
        pending.clear();
    }

    std::FILE *out;
    const ReportScope &scope;
    JournalSpool spool;
    QStringEncoder toUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    static constexpr std::size_t FlushAt = std::size_t{1} << 16;
    std::vector<char> pending;
    int error = 0;
    QString failure;
};

} // namespace

std::unique_ptr<ReportWriter> textWriter(std::FILE *out, const ReportScope &scope)
{
    return std::make_unique<TextReport>(out, scope);
}

} // namespace rbu::report
