// The reports' headings are the lines of the window's "Отчеты" memo (spelt
// right on paper, where the memo has misprints), and the recipe they count by
// is the one the window's recipe line shows as loaded: taken from the window's
// layout, so that neither drifts from the window.
#include "figures.h"
#include "window/layout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu::report;
namespace layout = rbu::console::layout;

class TestReportHeadings : public QObject
{
    Q_OBJECT

private slots:
    void headings_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("memoLine");
        QTest::addColumn<QStringList>("misprints"); // in the memo, and as paper spells them
        // The memo: a title, a rule, two lines of text, "Список отчетов :",
        // then the four reports.
        QTest::newRow("journal") << int(Report::Journal) << 5 << QStringList{};
        QTest::newRow("alarms") << int(Report::Alarms) << 6 << QStringList{};
        QTest::newRow("consumption") << int(Report::Consumption) << 7
                                     << QStringList{u"асходованных"_s, u"израсходованных"_s,
                                            u"компонетов"_s, u"компонентов"_s};
        QTest::newRow("recipes") << int(Report::Recipes) << 8 << QStringList{};
    }

    // The memo's line without its closing " ." or ".", spelt right.
    void headings()
    {
        QFETCH(int, report);
        QFETCH(int, memoLine);
        QFETCH(QStringList, misprints);
        const layout::Item *memo = layout::find(u"ReportMemo");
        QVERIFY(memo);
        QVERIFY(std::cmp_greater(memo->lines.size(), memoLine));
        QString line = memo->lines[static_cast<std::size_t>(memoLine)].text.toString();
        QVERIFY(line.endsWith(u'.'));
        line.chop(1);
        for (qsizetype i = 0; i + 1 < misprints.size(); i += 2) {
            QVERIFY2(line.contains(misprints[i]), qPrintable(misprints[i]));
            line.replace(misprints[i], misprints[i + 1]);
        }
        QCOMPARE(heading(static_cast<Report>(report)), line.trimmed());
    }

    void loadedRecipe()
    {
        const layout::Item *recipeLine = layout::find(u"NameRecipePanel");
        QVERIFY(recipeLine);
        QCOMPARE(recipeLine->captionText.toString(),
            u"Загружен рецепт :   "_s + rbu::report::loadedRecipe());
    }
};

QTEST_GUILESS_MAIN(TestReportHeadings)
#include "tst_reportheadings.moc"
