/*
 * Lays the grading out as an A4 PDF built in memory, then hands the bytes to saveWhole in one
 * piece. writePdf makes sure a Qt GUI application exists, sets up a QPdfWriter on a QBuffer at Dpi
 * with fixed margins, and wraps the painter in a Page. Page keeps the running y position in device
 * pixels and starts a new page whenever a block would pass the bottom. Each run then gets its own
 * page or pages from drawRun, and drawClass adds the class table after them. All sizes are given
 * in points and turned into pixels by pixels().
 */
#include "pdfsheet.h"

#include "grader.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

// Every coordinate here is in device pixels at this resolution, and writePdf gives the writer the
// same value, so the two must agree.
constexpr int Dpi = 300;
constexpr double PointsPerInch = 72.0;
constexpr int MarginMm = 15;
constexpr int SmallPoints = 7;
constexpr int BodyPoints = 8;
constexpr int HeadingPoints = 11;
constexpr int TitlePoints = 15;
const QString FontFamily = u"DejaVu Sans"_s;
const QColor PassColor(0x20, 0x80, 0x40);
const QColor FailColor(0xd0, 0x20, 0x20);
const QColor RuleColor(0xa0, 0xa0, 0xa0);

// Qt's GUI side, on the offscreen platform unless another is asked for: the
// PDF writer needs it for its fonts, and no display may be there.
class GuiSide
{
public:
    // The application is made only when none exists yet, and the offscreen platform only when the
    // environment names none; otherwise app stays empty and the existing application is left
    // alone.
    GuiSide()
    {
        if (!QGuiApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv.data());
        }
    }

private:
    // QGuiApplication keeps referring to argc and argv for its whole life, so they are members
    // that outlive app.
    int argc = 1;
    std::array<char, 10> name{"rbu-grade"}; // before argv, which points into it
    std::array<char *, 2> argv{name.data(), nullptr};
    // Declared last so it is destroyed first, while name and argv are still there.
    std::unique_ptr<QGuiApplication> app;
};

// For example, 8 points at 300 dpi is 8 × 300 / 72 = 33.3, which rounds to 33 pixels.
int pixels(double points) { return static_cast<int>(std::lround(points * Dpi / PointsPerInch)); }

// Where the next line goes, down the page; a new page when it is full.
class Page
{
public:
    // Width and bottom are the printable area in pixels, taken once from the viewport, and y
    // starts at the top of it.
    Page(QPdfWriter &pdf, QPainter &p)
        : writer(pdf), painter(p), width(p.viewport().width()), bottom(p.viewport().height())
    {
    }

    static QFont font(int points, bool bold = false)
    {
        QFont f(FontFamily);
        f.setPixelSize(pixels(points));
        f.setBold(bold);
        return f;
    }
    // Line spacing is 1.35 times the size, so 8 points gives pixels(10.8) = 45.
    static int lineHeight(int points) { return pixels(points * 1.35); }

    // A block taller than a whole page still breaks only once, then runs over the bottom.
    void room(int height)
    {
        if (y + height > bottom)
            newPage();
    }
    void newPage()
    {
        writer.newPage();
        y = 0;
    }

    // The text is measured wrapped to the page width first, in a box 100 lines tall so the measure
    // is not cut short. That height decides the page break, and y then moves by at least one line,
    // so an empty string still takes a line.
    void text(const QString &line, int points, bool bold = false, const QColor &color = Qt::black)
    {
        painter.setFont(font(points, bold));
        const QRect bounds = painter.boundingRect(
            QRect(0, 0, width, 100 * lineHeight(points)), Qt::TextWordWrap, line);
        room(bounds.height());
        painter.setPen(color);
        painter.drawText(QRect(0, y, width, bounds.height()), Qt::TextWordWrap, line);
        y += std::max(bounds.height(), lineHeight(points));
    }

    // A row of cells that wrap within their columns; the row as tall as its
    // tallest cell.
    void row(const QStringList &cells, const std::vector<double> &shares, bool bold = false)
    {
        // Two passes: the first measures every cell at its column width less a 3-point gap, the
        // second draws them all at the tallest height, since the page break depends on that
        // height. shares needs an entry for each cell, or at() throws.
        painter.setFont(font(BodyPoints, bold));
        std::vector<QRect> boxes;
        int left = 0;
        int height = lineHeight(BodyPoints);
        const int gap = pixels(3);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Columns are fractions of the width: on A4 with 15 mm margins the width is about 2126
            // pixels, so a share of 0.22 is 467.
            const int w = static_cast<int>(shares.at(std::size_t(i)) * width);
            const QRect bounds = painter.boundingRect(
                QRect(left, 0, w - gap, 100 * height), Qt::TextWordWrap, cells[i]);
            height = std::max(height, bounds.height());
            boxes.emplace_back(left, 0, w - gap, 0);
            left += w;
        }
        // Room for the cells plus the 1-point gap, the rule and the point below it.
        room(height + pixels(2));
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            QRect box = boxes.at(std::size_t(i));
            box.moveTop(y);
            box.setHeight(height);
            painter.drawText(box, Qt::TextWordWrap, cells[i]);
        }
        y += height + pixels(1);
        painter.setPen(QPen(RuleColor, 1));
        painter.drawLine(0, y, width, y);
        y += pixels(1);
    }

    // Half a line of the given size.
    void space(int points) { y += lineHeight(points) / 2; }

    // Public, because drawTimeline draws with the painter directly and moves y itself.
    QPdfWriter &writer;
    QPainter &painter;
    int width;
    int bottom;
    int y = 0;
};

// The run from its start to where grading stopped, each mistake a red mark
// numbered as in the list below it.
void drawTimeline(Page &page, const RunScore &run, const std::vector<Mistake> &mistakes)
{
    QPainter &p = page.painter;
    // The whole strip, 46 points, is kept on one page. The axis lies 22 points down, mistake marks
    // stand above it and the scale labels below.
    const int height = pixels(46);
    page.room(height);
    const int left = pixels(10);
    const int right = page.width - pixels(10);
    const int axis = page.y + pixels(22);
    const qint64 from = run.start.ms;
    // A run of zero length still gets a span of 1 ms, so xOf never divides by zero.
    const qint64 to = std::max(run.end.ms, from + 1);
    const auto xOf = [&](qint64 ms) {
        // Moments outside the run are drawn at its ends.
        const qint64 clipped = std::clamp(ms, from, to);
        return left
            + static_cast<int>(static_cast<double>(clipped - from) / static_cast<double>(to - from)
                * (right - left));
    };
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(left, axis, right, axis);
    p.setFont(Page::font(SmallPoints));
    const int labelHeight = Page::lineHeight(SmallPoints);
    // A scale mark every so many seconds, some ten across the line.
    const std::array<qint64, 9> steps{1, 5, 10, 15, 30, 60, 120, 300, 600};
    // The first step that gives at most ten intervals is chosen. For a 95 s run, 95 and 19 are too
    // many at 1 s and 5 s, and 9 at 10 s fits, so marks stand at 0 to 90 s. Past 6000 s the 600 s
    // step is kept whatever the count.
    qint64 step = steps.back() * 1000;
    for (const qint64 s : steps)
        if ((to - from) / (s * 1000) <= 10) {
            step = s * 1000;
            break;
        }
    for (qint64 ms = 0; ms <= to - from; ms += step) {
        const int x = xOf(from + ms);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(x, axis, x, axis + pixels(3));
        p.drawText(QRect(x - pixels(20), axis + pixels(4), pixels(40), labelHeight),
            Qt::AlignHCenter | Qt::AlignTop,
            secondsText(static_cast<double>(ms) / 1000.0) + u" с"_s);
    }
    // The start's clock time is shown under the left end; the next call puts the end's clock time
    // under the right end.
    p.drawText(QRect(left, axis + pixels(4) + labelHeight, right - left, labelHeight),
        Qt::AlignLeft | Qt::AlignTop, run.start.wall.toString(u"HH:mm:ss"_s));
    p.drawText(QRect(left, axis + pixels(4) + labelHeight, right - left, labelHeight),
        Qt::AlignRight | Qt::AlignTop, run.end.wall.toString(u"HH:mm:ss"_s));
    int n = 0;
    int lastX = -1;
    int level = 0;
    for (const Mistake &m : mistakes) {
        const int x = xOf(m.at.ms);
        // Marks close together are stacked.
        level = (lastX >= 0 && x - lastX < pixels(9)) ? level + 1 : 0;
        lastX = x;
        const int top = axis - pixels(6) - level * pixels(7);
        p.setPen(QPen(FailColor, 3));
        p.drawLine(x, axis, x, top + pixels(5));
        p.setBrush(FailColor);
        p.drawEllipse(QPoint(x, top + pixels(2)), pixels(3), pixels(3));
        p.setPen(Qt::white);
        p.setFont(Page::font(SmallPoints - 2, true));
        p.drawText(QRect(x - pixels(3), top - pixels(1), pixels(6), pixels(6)), Qt::AlignCenter,
            QString::number(++n));
        p.setFont(Page::font(SmallPoints));
    }
    // The brush is reset so later shapes are not filled.
    p.setBrush(Qt::NoBrush);
    // The strip was drawn outside Page::text, so y is moved on by hand.
    page.y += height;
}

void drawRun(Page &page, const Grading &g, const RunScore &run)
{
    const Exercise &e = g.exercise;
    page.text(u"Лист оценки: "_s + e.title, TitlePoints, true);
    page.text(
        u"Упражнение %1, редакция %2 (%3)"_s.arg(e.id).arg(e.revision).arg(e.path), BodyPoints + 1);
    page.text(u"Запись: "_s + run.file, BodyPoints + 1, true);
    page.text(
        u"Начало %1; оценено до %2: %3"_s.arg(
            run.start.wall.toString(u"dd.MM.yyyy HH:mm:ss"_s), momentText(run.end), run.endReason),
        BodyPoints + 1);
    if (!run.note.isEmpty())
        page.text(u"Замечание: "_s + run.note, BodyPoints + 1, false, FailColor);
    page.space(BodyPoints);

    // An expert column is added only when the grading has an expert run. Both share sets add up to
    // 1.0.
    const bool expert = g.expert.has_value();
    const std::vector<double> shares = expert
        ? std::vector<double>{0.22, 0.17, 0.2, 0.09, 0.16, 0.16}
        : std::vector<double>{0.26, 0.22, 0.25, 0.09, 0.18};
    QStringList header{u"Критерий"_s, u"Измерено"_s, u"Цель"_s, u"Баллы"_s};
    if (expert)
        header << u"Эталон"_s;
    header << u"Момент"_s;
    page.row(header, shares, true);
    for (const CriterionScore &s : run.criteria) {
        const Criterion &c = *s.criterion;
        QStringList cells{c.title + u"\n"_s + c.id + (c.critical ? u" · критический"_s : QString()),
            s.measured, s.target,
            amountText(s.points) + u" из "_s + amountText(c.points)
                + (s.failed() ? u"\nне выполнен"_s : QString())};
        if (expert) {
            const CriterionScore *x = g.expertOf(s);
            // An empty cell when the expert run has no score for this criterion keeps the columns
            // lined up.
            cells << (x ? x->measured + u", "_s + amountText(x->points) + u" б."_s : QString());
        }
        cells << momentText(s.at);
        page.row(cells, shares);
    }
    page.space(BodyPoints);
    // A failed critical criterion is named in preference to a low score.
    const QString verdict = run.passed ? u"СДАНО"_s
        : run.criticalFailed.isEmpty()
        ? u"НЕ СДАНО: меньше проходного балла"_s
        : u"НЕ СДАНО: не выполнен критический критерий "_s + run.criticalFailed.join(u", "_s);
    page.text(u"Итого %1 из %2 баллов (%3 %), оценка %4"_s.arg(
                  amountText(run.total), amountText(run.max), amountText(run.percent), run.mark),
        HeadingPoints, true);
    page.text(verdict, HeadingPoints, true, run.passed ? PassColor : FailColor);
    page.space(HeadingPoints);

    const std::vector<Mistake> mistakes = run.mistakes();
    // The heading and the time line are kept together, so the heading is not left alone at the
    // foot of a page.
    page.room(Page::lineHeight(HeadingPoints) + pixels(46));
    page.text(u"Ход выполнения"_s, HeadingPoints, true);
    drawTimeline(page, run, mistakes);
    if (mistakes.empty()) {
        page.text(u"Ошибок нет."_s, BodyPoints);
        return;
    }
    int n = 0;
    for (const Mistake &m : mistakes) {
        page.text(
            u"%1. %2  [%3] %4"_s.arg(++n).arg(momentText(m.at), m.criterion, m.what), BodyPoints);
        // Under each mistake, in small grey text, the command that replays the recording from that
        // moment.
        page.text(u"     повтор: "_s + replayCommand(run.file, m.at), SmallPoints, false,
            QColor(0x40, 0x40, 0x40));
    }
}

// One row per graded run, then a row for each recording that could not be graded, with its score
// cells left empty, and the expert run last if there is one.
void drawClass(Page &page, const Grading &g)
{
    page.text(u"Класс: "_s + g.exercise.title, TitlePoints, true);
    page.space(BodyPoints);
    const std::vector<double> shares{0.3, 0.15, 0.1, 0.1, 0.35};
    page.row({u"Запись"_s, u"Баллы"_s, u"%"_s, u"Оценка"_s, u"Итог"_s}, shares, true);
    const auto row = [&page, &shares](const QString &name, const RunScore &run) {
        page.row({name, amountText(run.total) + u" из "_s + amountText(run.max),
                     amountText(run.percent), run.mark,
                     run.passed ? u"сдано"_s
                                : u"не сдано"_s
                             + (run.criticalFailed.isEmpty()
                                     ? QString()
                                     : u": "_s + run.criticalFailed.join(u", "_s))},
            shares);
    };
    for (const RunScore &run : g.runs)
        row(run.name, run);
    for (const RecordingProblem &p : g.problems)
        page.row({p.path, {}, {}, {}, u"не оценена: "_s + p.what}, shares);
    if (g.expert)
        row(u"эталон: "_s + g.expert->name, *g.expert);
}

} // namespace

std::optional<QString> writePdf(const QString &file, const Grading &grading)
{
    // Must exist before the writer touches fonts, and lasts until the function returns.
    const GuiSide gui;
    // The PDF is built in memory and the file is written only after drawing ends, so a failure
    // here leaves no file behind.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(
            QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
        pdf.setResolution(Dpi);
        pdf.setTitle(u"Лист оценки: "_s + grading.exercise.title);
        pdf.setCreator(u"rbu-grade"_s);
        QPainter painter;
        if (!painter.begin(&pdf))
            return file + u": the PDF cannot be drawn"_s;
        Page page(pdf, painter);
        bool first = true;
        for (const RunScore &run : grading.runs) {
            // std::exchange hands back the old value, so only the first run starts on the current
            // page and each later run starts a new one.
            if (!std::exchange(first, false))
                page.newPage();
            drawRun(page, grading, run);
        }
        // The table is drawn when one is asked for, or when there are no runs, so the sheet is
        // never blank. It gets a new page only if a run has already been drawn.
        if (grading.classTable || grading.runs.empty()) {
            if (!first)
                page.newPage();
            drawClass(page, grading);
        }
        if (!painter.end())
            return file + u": the PDF cannot be drawn"_s;
    }
    // The inner scope has closed the painter and the writer before the buffer's bytes are taken.
    return saveWhole(file, out.data());
}

} // namespace rbu::grade
