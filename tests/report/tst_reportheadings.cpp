// The reports' headings are the lines of the window's "Отчеты" memo, and the
// recipe they count by is the one the window's recipe line shows as loaded:
// taken from the window's layout, so that neither drifts from the window.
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
        // The memo: a title, a rule, two lines of text, "Список отчетов :",
        // then the four reports.
        QTest::newRow("journal") << int(Report::Journal) << 5;
        QTest::newRow("alarms") << int(Report::Alarms) << 6;
        QTest::newRow("consumption") << int(Report::Consumption) << 7;
        QTest::newRow("recipes") << int(Report::Recipes) << 8;
    }

    // The memo's line without its closing " ." or ".".
    void headings()
    {
        QFETCH(int, report);
        QFETCH(int, memoLine);
        const layout::Item *memo = layout::find(u"ReportMemo");
        QVERIFY(memo);
        QVERIFY(std::cmp_greater(memo->lines.size(), memoLine));
        QString line = memo->lines[static_cast<std::size_t>(memoLine)].text.toString();
        QVERIFY(line.endsWith(u'.'));
        line.chop(1);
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
