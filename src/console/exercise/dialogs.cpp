/*
 * Builds the exercise's two dialogs from an exercise and a run score, using plain-text labels and
 * object and accessible names on each widget. The score dialog renders the sheet text once in its
 * constructor, from a Grading that holds only this run. savePdf builds the same Grading again to
 * write the PDF and reports the result in the status label. pdfBeside derives the PDF's path from
 * the recording's name.
 */
#include "exercise/dialogs.h"

#include "grader.h"
#include "pdfsheet.h"
#include "recordings.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace rbu::console::exercise
{

namespace
{

constexpr int SecondsPerMinute = 60;
constexpr int BriefingWidth = 560;
constexpr int SheetColumns = 100;
constexpr int SheetRows = 26;
constexpr double TitleScale = 1.3;

// "4 мин", "1 мин 30 с", "45 с".
QString durationText(double seconds)
{
    // Truncated to whole seconds for the minute forms: 90.7 gives "1 мин 30 с", 240 gives "4 мин".
    // Under a minute, secondsText keeps the fraction, so 45 gives "45 с".
    const auto whole = static_cast<qint64>(seconds);
    if (whole < SecondsPerMinute || whole % SecondsPerMinute != 0) {
        if (whole < SecondsPerMinute)
            return grade::secondsText(seconds) + u" с"_s;
        return u"%1 мин %2 с"_s.arg(whole / SecondsPerMinute).arg(whole % SecondsPerMinute);
    }
    return u"%1 мин"_s.arg(whole / SecondsPerMinute);
}

// A briefing as the file breaks its lines, flowed into the dialog's width:
// a blank line keeps a paragraph apart.
QString flowed(const QString &text)
{
    // Single line breaks become spaces and runs of blanks collapse. "a\nb\n\nc" becomes the
    // paragraphs "a b" and "c", joined again by a blank line.
    QStringList paragraphs = text.trimmed().split(u"\n\n"_s, Qt::SkipEmptyParts);
    for (QString &paragraph : paragraphs)
        paragraph = paragraph.simplified();
    return paragraphs.join(u"\n\n"_s);
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text, so characters in a briefing or score that look like markup are shown as written
    // and never taken for rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    // TitleScale enlarges the label's own point size: 10 pt becomes 13 pt.
    bold.setPointSizeF(bold.pointSizeF() * TitleScale);
    label->setFont(bold);
    return label;
}

QString verdictText(const grade::RunScore &run)
{
    // Reads as the mark, the pass or fail word, then the total and the maximum, both formatted by
    // grade::amountText.
    return u"Оценка %1 — %2: %3 из %4 баллов"_s.arg(run.mark,
        run.passed ? u"сдано"_s : u"не сдано"_s, grade::amountText(run.total),
        grade::amountText(run.max));
}

} // namespace

QString pdfBeside(const QString &recording)
{
    // Whatever suffix grade::withoutRecordingSuffix strips from the recording's name, ".pdf" takes
    // its place.
    return grade::withoutRecordingSuffix(recording) + u".pdf"_s;
}

BriefingDialog::BriefingDialog(
    const grade::Exercise &exercise, const QString &recording, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"BriefingDialog"_s);
    setWindowTitle(u"Упражнение"_s);
    setModal(true);
    const QString briefing = flowed(exercise.briefing);
    setAccessibleName(u"Упражнение: "_s + exercise.title);
    // simplified collapses the paragraph breaks, so a screen reader gets the briefing as one run
    // of text.
    setAccessibleDescription(briefing.simplified());

    auto *layout = new QVBoxLayout(this);
    QLabel *title = titleLabel(exercise.title, this);
    title->setObjectName(u"ExerciseTitle"_s);
    layout->addWidget(title);
    QLabel *text = wrappedLabel(briefing, this);
    text->setObjectName(u"ExerciseBriefing"_s);
    // A word-wrapped QLabel may otherwise be squeezed into a narrow, tall column; this keeps the
    // briefing readable.
    text->setMinimumWidth(BriefingWidth);
    layout->addWidget(text);
    QLabel *terms
        = wrappedLabel(u"Время на упражнение: %1. Сеанс записывается в файл %2 и "
                       "оценивается по записи."_s.arg(durationText(exercise.timeLimitS), recording),
            this);
    terms->setObjectName(u"ExerciseTerms"_s);
    layout->addWidget(terms);
    layout->addWidget(wrappedLabel(u"Enter — начать, Esc — выйти без записи."_s, this));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *begin = buttons->addButton(u"Начать"_s, QDialogButtonBox::AcceptRole);
    begin->setObjectName(u"BeginButton"_s);
    begin->setAccessibleDescription(u"Начать упражнение: пойдёт время и запись"_s);
    QPushButton *quit = buttons->addButton(u"Выйти"_s, QDialogButtonBox::RejectRole);
    quit->setObjectName(u"QuitButton"_s);
    quit->setAccessibleDescription(u"Закрыть пульт, ничего не записав"_s);
    // As the default button, Begin is the one Enter presses; Escape rejects through the button
    // box's reject role.
    begin->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    begin->setFocus();
}

ScoreDialog::ScoreDialog(std::shared_ptr<const grade::Exercise> graded, grade::RunScore score,
    QString pdfFile, QWidget *parent)
    : QDialog(parent), exercise(std::move(graded)), run(std::move(score)), pdf(std::move(pdfFile))
{
    setObjectName(u"ScoreDialog"_s);
    setWindowTitle(u"Оценка упражнения"_s);
    setModal(true);
    // Only this run is graded, with the other members left empty; the text is kept in sheet for
    // sheetText.
    const grade::Grading grading{*exercise, {run}, {}, {}, false};
    sheet = grade::textSheets(grading);
    const QString verdict = verdictText(run);
    setAccessibleName(u"Оценка упражнения: "_s + exercise->title);
    setAccessibleDescription(verdict);

    auto *layout = new QVBoxLayout(this);
    QLabel *heading = titleLabel(verdict, this);
    heading->setObjectName(u"ScoreVerdict"_s);
    layout->addWidget(heading);
    auto *text = new QPlainTextEdit(sheet, this);
    text->setObjectName(u"ScoreSheet"_s);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long line (a condition, a replay command) wraps on the screen; the
    // text copied stays the sheet's.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAccessibleName(u"Лист оценки"_s);
    const QFontMetrics metrics(text->font());
    // Sized in the fixed font: 100 widths of '0' by 26 line spacings. At 8 px per digit and 16 px
    // per line, that is 800 by 416 px.
    text->setMinimumSize(
        metrics.horizontalAdvance(u'0') * SheetColumns, metrics.lineSpacing() * SheetRows);
    layout->addWidget(text);
    status = wrappedLabel(u"Лист можно сохранить в PDF: "_s + pdf, this);
    status->setObjectName(u"SaveStatus"_s);
    status->setAccessibleName(u"Сохранение листа"_s);
    layout->addWidget(status);

    // The sheet's own action first, the close last, where the eye ends.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(u"Сохранить PDF"_s, this);
    save->setObjectName(u"SavePdfButton"_s);
    save->setAccessibleDescription(u"Сохранить лист оценки в файл "_s + pdf);
    // Without this, the save button would become the default while it has focus, and Enter would
    // write the PDF instead of closing the dialog.
    save->setAutoDefault(false);
    buttons->addWidget(save);
    auto *close = new QPushButton(u"Закрыть"_s, this);
    close->setObjectName(u"CloseButton"_s);
    close->setDefault(true);
    buttons->addWidget(close);
    connect(save, &QPushButton::clicked, this, &ScoreDialog::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    close->setFocus();
}

bool ScoreDialog::savePdf()
{
    const grade::Grading grading{*exercise, {run}, {}, {}, false};
    // Checked before writing, because a failed write then says the earlier file was left
    // untouched, and that is only true when there was one.
    const bool before = QFileInfo::exists(pdf);
    // An error message comes back only on failure; an empty result means the file was written.
    if (const auto why = grade::writePdf(pdf, grading)) {
        status->setText(
            u"Лист не сохранён: "_s + *why + (before ? u". Прежний файл не тронут."_s : QString()));
        return false;
    }
    status->setText(u"Лист сохранён: "_s + pdf);
    return true;
}

} // namespace rbu::console::exercise
