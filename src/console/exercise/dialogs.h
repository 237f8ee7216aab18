// The two dialogs of an exercise at the window: the briefing before it
// begins, and the score sheet when it is over. Both are modal, take the
// keyboard with the focus on their main button, and tell a screen reader
// what they are about.
#pragma once

#include "score.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace rbu::console::exercise
{

// The exercise's title, briefing and time, and where the run is recorded.
// "Начать" (the default button, Enter) accepts: the exercise begins. Escape,
// "Выйти" or the close box rejects: the console closes and records nothing.
class BriefingDialog : public QDialog
{
    Q_OBJECT

public:
    BriefingDialog(const grade::Exercise &exercise, const QString &recording, QWidget *parent);
};

// The score sheet of the run, the text rbu-grade prints for its recording,
// with "Сохранить PDF" (the sheet as rbu-grade --pdf draws it, written
// whole beside the recording) and "Закрыть" (the default button; Escape and
// the close box too).
class ScoreDialog : public QDialog
{
    Q_OBJECT

public:
    ScoreDialog(std::shared_ptr<const grade::Exercise> graded, grade::RunScore score,
        QString pdfFile, QWidget *parent);

    const QString &sheetText() const { return sheet; }
    const QString &pdfFile() const { return pdf; }
    // Writes the PDF; on a failure the file there before stays. Says how it
    // went below the sheet, and returns whether it was written.
    bool savePdf();

private:
    std::shared_ptr<const grade::Exercise> exercise;
    grade::RunScore run;
    QString pdf;
    QString sheet;
    QLabel *status = nullptr;
};

// The PDF's name beside a recording: "run.rbu" gives "run.pdf".
QString pdfBeside(const QString &recording);

} // namespace rbu::console::exercise
