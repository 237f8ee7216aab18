// The reports as plain text: the title, then each report under its heading,
// its tables in aligned columns, numbers to the right.
#include "celltext.h"
#include "reportrows.h"
#include "spool.h"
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
// last column is not padded unless it holds numbers. The widths are taken
// from the first rows: a journal of a million lines is written as it is read.
class AlignedRows
{
public:
    // rightAligned marks, by column index, which columns hold numbers; writeOut receives each
    // finished line.
    AlignedRows(std::function<void(const QString &)> writeOut, std::vector<bool> rightAligned)
        : out(std::move(writeOut)), right(std::move(rightAligned))
    {
    }

    // The first RowsMeasured rows are held and widen the columns. Every later row first releases
    // the held rows, then is written at once with the widths as they stand.
    void add(QStringList cells)
    {
        if (held.size() < RowsMeasured) {
            measure(cells);
            held.push_back(std::move(cells));
            return;
        }
        // A later row wider than the measured widths is not cut: its cell pushes the rest of the
        // line to the right.
        releaseHeld();
        out(line(cells));
    }

    // Must be called after the last row, or a table of up to RowsMeasured rows would never be
    // written.
    void finish() { releaseHeld(); }

private:
    static constexpr std::size_t RowsMeasured = 1000;

    void measure(const QStringList &cells)
    {
        // Widths only grow: rows a|bbb and cc|b give widths 2 and 3.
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
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            const qsizetype width = widths[at];
            // A left-aligned last column is left unpadded, so lines carry no trailing blanks.
            if (at < right.size() && right[at])
                text += cells[i].rightJustified(width);
            else
                text += i + 1 < cells.size() ? cells[i].leftJustified(width) : cells[i];
            if (i + 1 < cells.size())
                text += u"  "_s;
        }
        return text + u'\n';
    }

    std::function<void(const QString &)> out;
    std::vector<bool> right;
    std::vector<qsizetype> widths;
    std::vector<QStringList> held;
};

// The blanks a signer writes on.
QString blank(qsizetype width) { return QString(width, u'_'); }

class TextReport final : public ReportWriter
{
public:
    TextReport(std::FILE *output, const ReportScope &reportScope) : out(output), scope(reportScope)
    {
    }

    // A month's journal is a million lines: each is set in its columns as it
    // comes (the stamp's width is fixed) and kept as UTF-8 until the journal's
    // place in the document, its stamp made once a tick.
    void journal(const JournalEntry &entry) override
    {
        // Journal lines are spooled only when the journal was asked for, so other reports cost no
        // writes to the temporary file.
        if (!scope.wants(Report::Journal))
            return;
        // The stamp text is remade only when the time changes, so consecutive lines of one tick
        // reuse it. stamped covers the first line, whose time could equal the initial stampMs of
        // 0.
        if (entry.when.utcMs != stampMs || !stamped) {
            stampMs = entry.when.utcMs;
            stamp = entry.when.characters();
            stamped = true;
        }
        // The buffer is grown by an upper bound (stamp, marker, gap, the encoder's worst case for
        // the message, newline), filled in place, then trimmed to what was actually written.
        const auto room = static_cast<std::size_t>(toUtf8.requiredSpace(entry.message.size()));
        std::vector<char> &buffer = journalLines.buffer;
        const std::size_t used = buffer.size();
        buffer.resize(used + stamp.size() + 1 + StampGap.size() + room + 1);
        char *at = std::copy(stamp.cbegin(), stamp.cend(), buffer.data() + used);
        *at++ = entry.beforeFirstTick ? '*' : ' ';
        at = std::copy(StampGap.begin(), StampGap.end(), at);
        at = toUtf8.appendToBuffer(at, entry.message);
        *at++ = '\n';
        buffer.resize(static_cast<std::size_t>(at - buffer.data()));
        // Sent to the temporary file once 64 KiB have gathered, so memory stays bounded over a
        // month's journal.
        journalLines.flushAt(FlushAt);
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        // The title, the head, then the requested reports in the scope's order. The journal's
        // section gets no row source because writeJournal copies the spooled lines instead.
        write(documentTitle() + u'\n');
        for (const Part &part : documentHead(scope, replay))
            std::visit([this](const auto &p) { writePart(p); }, part);
        for (const Report report : scope.reports)
            writeSection(reportSection(report, figures, scope, {}));
        // Pending text is written before the fflush, so the stream holds the whole document; only
        // the first errno is kept.
        flushPending();
        if (std::fflush(out) != 0 && error == 0)
            error = errno;
        if (!journalLines.fine() && failure.isEmpty())
            failure = journalLines.why();
    }

    bool fine() const override { return error == 0 && failure.isEmpty(); }
    QString why() const override
    {
        return failure.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : failure;
    }

private:
    void writeSection(const Section &section)
    {
        write(u'\n' + section.heading + u'\n');
        for (const Part &part : section.parts) {
            const auto *table = std::get_if<Table>(&part);
            // Only the journal's table is replaced by the spooled lines; the section's notes are
            // written as usual.
            if (section.report == Report::Journal && table)
                writeJournal(*table);
            else
                std::visit([this](const auto &p) { writePart(p); }, part);
        }
    }

    // The journal's lines as they were set while the replay went, under the
    // journal table's header row.
    void writeJournal(const Table &table)
    {
        const std::vector<const Column *> columns = paperColumns(table);
        // Counts bytes already written to the file as well as buffered ones, so a journal flushed
        // to its file is not taken as empty.
        if (journalLines.empty()) {
            write(table.whenEmpty + u'\n');
            return;
        }
        // The first label is padded to the width of a stamp, its marker and the gap, so the
        // message label sits above the messages.
        constexpr auto StampWidth
            = static_cast<qsizetype>(Moment::Text{}.size() + 1 + StampGap.size());
        write(columns.front()->label.leftJustified(StampWidth) + columns.back()->label + u'\n');
        // The spool's bytes go straight to the stream, so pending text must go out first to keep
        // the header above the lines.
        flushPending();
        journalLines.copyTo([this](const char *bytes, std::size_t size) {
            if (std::fwrite(bytes, 1, size, out) != size && error == 0)
                error = errno;
        });
    }

    void writePart(const Totals &totals)
    {
        for (const Total &t : totals)
            write(t.label + u": "_s + paperText(t.value) + u'\n');
    }

    void writePart(const Note &note) { write(note.text + u'\n'); }

    void writePart(const Signatures &signatures)
    {
        // Fixed widths for the name and signature blanks; each caption below is padded by the same
        // width plus the two-blank gap so that it sits under its blank.
        constexpr qsizetype Name = 28;
        constexpr qsizetype Signature = 16;
        const QString date = u"«____» ______________ 20____ г."_s;
        qsizetype roleWidth = 0;
        for (const QString &role : signatures.roles)
            roleWidth = std::max(roleWidth, role.size());
        QStringList under;
        for (const QString &field : signatures.fields)
            under << u'(' + field + u')';
        for (const QString &role : signatures.roles) {
            write(u'\n' + role.leftJustified(roleWidth) + u"  "_s + blank(Name) + u"  "_s
                + blank(Signature) + u"  "_s + date + u'\n');
            // value() yields an empty string for a missing field, so with fewer than three fields
            // those captions are simply left out.
            write(QString(roleWidth + 2, u' ') + under.value(0).leftJustified(Name + 2)
                + under.value(1).leftJustified(Signature + 2) + under.value(2) + u'\n');
        }
    }

    void writePart(const Table &table)
    {
        // An aligned block lasts from a header row to the next caption or other line, or to the
        // table's end, and each block measures its own widths.
        std::optional<AlignedRows> rows;
        walkOnPaper(table,
            {[this, &rows](PaperWalk::Line kind, const QString &text) {
                 if (rows)
                     rows->finish();
                 write(text + (kind == PaperWalk::Line::Caption ? u":\n"_s : u"\n"_s));
             },
                [this, &rows](const QStringList &header, const std::vector<bool> &right) {
                    if (rows)
                        rows->finish();
                    rows.emplace([this](const QString &text) { write(text); }, right);
                    rows->add(header);
                },
                [&rows](
                    const QStringList &cells, const std::vector<bool> &) { rows->add(cells); }});
        if (rows)
            rows->finish();
    }

    // Encodes into pending with room for the worst case, then trims. Text reaches the stream only
    // in writes of at least 64 KiB or at an explicit flush.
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
        // Only the errno of the first failed write is kept.
        if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size() && error == 0)
            error = errno;
        pending.clear();
    }

    static constexpr std::string_view StampGap = "  ";

    std::FILE *out;
    const ReportScope &scope;
    ByteSpool journalLines{QStringLiteral("journal")};
    Moment::Text stamp{};
    bool stamped = false;
    qint64 stampMs = 0;
    // Stateless, so each piece of text is encoded on its own, and one encoder serves both the
    // journal spool and the pending output.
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
