/*
 * Renders the chosen reports into an A4 PDF behind the ReportWriter interface. Journal entries are
 * spooled as they arrive, and finish() lays the whole document out twice on one QPdfWriter: first
 * through a PageFlow with no painter, only to count pages, then through a QPainter so each page
 * can print the total. compose() walks the document head, each report's section and the charts
 * after the summary, and hands every Part to the drawPart overload for its type. Each drawPart
 * calls room() and advances y the same way in both passes and paints only when the flow is
 * painting, so both passes break pages at the same points.
 */
#include "pdfreport.h"

#include "celltext.h"
#include "chartdata.h"
#include "charts.h"
#include "journalspool.h"
#include "output.h"
#include "pageflow.h"
#include "reportrows.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// Set as the writer's resolution, so painter coordinates on the page are in 1/300 inch and every
// width and line height below is in those units.
constexpr int Dpi = 300;
constexpr int MarginMm = 15;
constexpr double BodyPoints = 8;
// Used by drawPart for a Table once it has at least WideTable shown columns.
constexpr double WideTablePoints = 6.5; // a table of many columns
constexpr std::size_t WideTable = 8;
constexpr double HeadingPoints = 11;
constexpr double TitlePoints = 15;
constexpr int MostBars = 36;

// Qt's GUI side, on the offscreen platform unless another is asked for: the
// PDF writer needs it for its fonts, and no display may be there. Run from
// cron there is no runtime directory either: the process gets a private one
// (mode 0700, removed at the end) rather than a warning on standard error.
class GuiSide
{
public:
    // Returns at once if an application object already exists, so one made elsewhere is reused and
    // nothing here is owned. Each variable is set only when empty, so a platform or runtime
    // directory already in the environment takes precedence.
    GuiSide()
    {
        if (QGuiApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtime = std::make_unique<QTemporaryDir>();
            // If the temporary directory cannot be made, XDG_RUNTIME_DIR stays unset and Qt starts
            // without it.
            if (runtime->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        }
        // QGuiApplication keeps a reference to argc and pointers into argv, which is why both are
        // members that outlive app.
        app = std::make_unique<QGuiApplication>(argc, argv.data());
    }

private:
    int argc = 1;
    std::array<char, 11> name{"rbu-report"}; // before argv, which points into it
    std::array<char *, 2> argv{name.data(), nullptr};
    // Declared before app, so app is destroyed first and the runtime directory is removed only
    // after the application is gone.
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QGuiApplication> app;
};

// Columns at the shares of the page's width the table gives them.
std::vector<int> columnLefts(const PageFlow &flow, const Table &table)
{
    // Only the columns paperColumns returns get a left edge. Each edge is the running sum of the
    // earlier shares over the total, scaled to the width: shares 1, 2, 1 on a width of 2000 give
    // 0, 500 and 1500.
    const std::vector<const Column *> shown = paperColumns(table);
    double whole = 0;
    for (const Column *c : shown)
        whole += c->share;
    std::vector<int> lefts;
    double at = 0;
    for (const Column *c : shown) {
        lefts.push_back(static_cast<int>(at / whole * flow.width()));
        at += c->share;
    }
    return lefts;
}

// Each total takes one line, with the label and a colon in the left two fifths and the value in
// bold in the rest. room() comes before painting so a line is never split by a page break.
void drawPart(PageFlow &flow, const Totals &totals)
{
    const int labelWidth = flow.width() * 2 / 5;
    for (const Total &t : totals) {
        const int h = flow.lineHeight(BodyPoints);
        flow.room(h);
        if (flow.painting()) {
            QPainter &p = flow.painter();
            p.setPen(Qt::black);
            p.setFont(flow.font(BodyPoints));
            p.drawText(
                QRect(0, flow.y, labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter, t.label + u':');
            p.setFont(flow.font(BodyPoints, true));
            p.drawText(QRect(labelWidth, flow.y, flow.width() - labelWidth, h),
                Qt::AlignLeft | Qt::AlignVCenter, paperText(t.value));
        }
        flow.y += h;
    }
    flow.space(BodyPoints);
}

// Wrapped to the page's width; measured alike when the pages are counted and
// when they are painted.
void drawPart(PageFlow &flow, const Note &note)
{
    constexpr double NotePoints = BodyPoints - 1;
    const int h = flow.lineHeight(NotePoints);
    const QFont font = flow.font(NotePoints);
    // The height comes from the word-wrapped bounding rectangle inside a box 20 lines tall, and is
    // at least one line. QFontMetrics needs no painter, so the counting pass gets the same height.
    const QRect needed = QFontMetrics(font).boundingRect(
        QRect(0, 0, flow.width(), h * 20), Qt::TextWordWrap, note.text);
    const int height = std::max(h, needed.height());
    flow.room(height);
    if (flow.painting()) {
        QPainter &p = flow.painter();
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(
            QRect(0, flow.y, flow.width(), height), Qt::TextWordWrap | Qt::AlignLeft, note.text);
    }
    flow.y += height;
}

// A line to write on for each field, the field's name under it.
void drawPart(PageFlow &flow, const Signatures &signatures)
{
    // Each role gets a row: two lines of space, then the role name bottom-aligned just above the
    // signing lines, with each field's name in smaller type under its line. room(h * 4) keeps the
    // whole row on one page.
    const int h = flow.lineHeight(BodyPoints);
    const int roleWidth = flow.width() / 5;
    // Shares of the width left after the role column. The loop stops at the shorter of fields and
    // shares, so at most three fields are drawn.
    const std::array<double, 3> shares{0.42, 0.25, 0.33};
    flow.space(HeadingPoints);
    for (const QString &role : signatures.roles) {
        flow.room(h * 4);
        flow.y += h * 2;
        if (flow.painting()) {
            QPainter &p = flow.painter();
            p.setFont(flow.font(BodyPoints, true));
            p.setPen(Qt::black);
            p.drawText(QRect(0, flow.y - h, roleWidth, h), Qt::AlignLeft | Qt::AlignBottom, role);
            int left = roleWidth;
            p.setFont(flow.font(BodyPoints - 2));
            for (std::size_t i = 0; i < signatures.fields.size() && i < shares.size(); ++i) {
                const int width = static_cast<int>(shares.at(i) * (flow.width() - roleWidth));
                p.setPen(QPen(Qt::black, 2));
                p.drawLine(left + h / 2, flow.y, left + width - h / 2, flow.y);
                p.drawText(QRect(left, flow.y, width, h), Qt::AlignHCenter | Qt::AlignTop,
                    signatures.fields[i]);
                left += width;
            }
        }
        flow.y += h;
    }
    flow.space(BodyPoints);
}

void drawPart(PageFlow &flow, const Table &table)
{
    const std::vector<int> lefts = columnLefts(flow, table);
    // With eight or more columns, every row of this table uses the smaller size.
    const double points = lefts.size() >= WideTable ? WideTablePoints : BodyPoints;
    walkOnPaper(table,
        {[&flow, points](PaperWalk::Line kind, const QString &text) {
             // Any open table is ended before a caption or no-rows line, so that line is not drawn
             // as a row and does not bring back a header after a page break.
             flow.tableEnds();
             // A caption stays with the table under it.
             if (kind != PaperWalk::Line::NoRows)
                 flow.room(flow.lineHeight(BodyPoints) + flow.lineHeight(points) * 3);
             flow.text(text, BodyPoints, kind == PaperWalk::Line::Caption);
         },
            [&flow, &lefts, points](const QStringList &header, const std::vector<bool> &right) {
                flow.tableStarts(header, lefts, right, points);
            },
            [&flow](
                const QStringList &cells, const std::vector<bool> &) { flow.tableRow(cells); }});
    // Ends the last table walked, so later parts do not repeat its header.
    flow.tableEnds();
    flow.space(BodyPoints);
}

class PdfReport final : public ReportWriter
{
public:
    PdfReport(QString path, const ReportScope &reportScope)
        : file(std::move(path)), scope(reportScope)
    {
    }

    void journal(const JournalEntry &entry) override
    {
        if (scope.wants(Report::Journal))
            spool.append(entry);
    }

    // Any step that fails records a message and returns early, so out.commit() is reached only
    // when writing the PDF, the painter and the spool all succeeded.
    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        ReportFile out(file);
        if (!out.create()) {
            failure = out.failure();
            return;
        }
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(
            QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
        pdf.setResolution(Dpi);
        pdf.setTitle(documentTitle());
        pdf.setCreator(u"rbu-report"_s);
        const QString header = runningHeader(scope, replay);
        // Laid out once to count the pages, then painted.
        PageFlow counting(nullptr, &pdf, header, 0);
        compose(counting, figures, replay);
        QPainter painter;
        // If the painter cannot start on the writer, finish() returns before drawing and before
        // the file is committed.
        if (!painter.begin(&pdf)) {
            failure = file + u": cannot be written"_s;
            return;
        }
        PageFlow flow(&painter, &pdf, header, counting.pages());
        compose(flow, figures, replay);
        // Only the first failure is kept: painter end, then the spool, then the commit.
        if (!painter.end() && failure.isEmpty())
            failure = file + u": cannot be written"_s;
        if (!spool.fine() && failure.isEmpty())
            failure = spool.why();
        if (failure.isEmpty() && !out.commit())
            failure = out.failure();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    // Runs once per pass, so it must lay out the same content both times. The journal rows are
    // read from the spool again on each pass through forEachRow.
    void compose(PageFlow &flow, const Figures &figures, const ReplayResult &replay)
    {
        flow.text(documentTitle(), TitlePoints, true);
        for (const Part &part : documentHead(scope, replay))
            std::visit([&flow](const auto &p) { drawPart(flow, p); }, part);
        // Reports come in the scope's order. Batches and Journal start on a new page, and the
        // charts page follows Summary.
        for (const Report report : scope.reports) {
            // The charts after the summary; the batch tickets and the journal
            // each from a page of their own.
            if (report == Report::Batches || report == Report::Journal)
                flow.pageBreak();
            drawSection(flow, reportSection(report, figures, scope, [this](const RowVisitor &v) {
                spool.forEachRow(v);
            }));
            if (report == Report::Summary)
                drawChartsPage(flow, figures, replay);
        }
    }

    void drawChartsPage(PageFlow &flow, const Figures &figures, const ReplayResult &replay)
    {
        // When chartData returns nothing there is no chart page, so no page break is added either.
        const auto chart = chartData(figures, scope, replay, MostBars);
        if (!chart)
            return;
        flow.pageBreak();
        flow.text(u"Графики"_s, HeadingPoints, true);
        flow.space(BodyPoints);
        drawCharts(flow, *chart);
    }

    static void drawSection(PageFlow &flow, const Section &section)
    {
        flow.space(HeadingPoints);
        // A heading stays with the start of what it heads.
        flow.room(flow.lineHeight(HeadingPoints) + flow.lineHeight(BodyPoints) * 4);
        flow.text(section.heading, HeadingPoints, true);
        flow.space(BodyPoints);
        for (const Part &part : section.parts)
            std::visit([&flow](const auto &p) { drawPart(flow, p); }, part);
    }

    // Declared first, so the GUI application exists before the other members are built and is torn
    // down after them.
    GuiSide gui;
    QString file;
    // A reference: the ReportScope passed to pdfWriter must outlive the writer.
    const ReportScope &scope;
    JournalSpool spool;
    QString failure;
};

} // namespace

std::unique_ptr<ReportWriter> pdfWriter(const QString &file, const ReportScope &scope)
{
    return std::make_unique<PdfReport>(file, scope);
}

} // namespace rbu::report
