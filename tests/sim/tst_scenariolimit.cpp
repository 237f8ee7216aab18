// The runner's bound on the ticks of a run, which the fuzzer sets so that a
// script asking for 2147483647 ticks ends at once: a tick command that would
// pass the bound stops the run before any of its ticks, with the line named.
#include "scenario.h"

#include <QTest>

#include <cstdio>
#include <memory>
#include <sstream>

using namespace Qt::StringLiterals;

namespace
{

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

QByteArray contents(std::FILE *file)
{
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return "cannot read the output back";
    QByteArray text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.append(static_cast<char>(c));
    std::fseek(file, 0, SEEK_END); // the runner writes on after what was read
    return text;
}

} // namespace

class TestScenarioLimit : public QObject
{
    Q_OBJECT

private slots:
    void limit_data();
    void limit();
};

void TestScenarioLimit::limit_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<long long>("errorLine"); // 0: no error
    QTest::addColumn<QString>("clockAfter");

    QTest::newRow("up to the limit")
        << "tick 2999\ntick\n"_ba << qint64{3000} << 0LL << u"  Время :08:50:00"_s;
    QTest::newRow("one past the limit, none of its ticks run")
        << "tick 2000\n\ntick 1001\n"_ba << qint64{3000} << 3LL << u"  Время :08:33:20"_s;
    QTest::newRow("the largest count, refused at once")
        << "tick\ntick 2147483647\n"_ba << qint64{10} << 2LL << u"  Время :08:00:01"_s;
    QTest::newRow("advance is not a tick")
        << "advance 2147483647\ntick 10\n"_ba << qint64{10} << 0LL << u"  Время :04:31:33"_s;
}

void TestScenarioLimit::limit()
{
    QFETCH(QByteArray, script);
    QFETCH(qint64, limit);
    QFETCH(long long, errorLine);
    QFETCH(QString, clockAfter);

    const File out(std::tmpfile());
    QVERIFY(out);
    rbu::sim::ScenarioRunner runner(
        QDateTime(QDate(2026, 12, 15), QTime(8, 0)), QLocale(u"ru_RU"_s), out.get());
    runner.limitTicks(limit);
    std::istringstream in(script.toStdString());
    const auto error = runner.run(in);
    if (errorLine == 0) {
        QVERIFY(!error);
    } else {
        QVERIFY(error);
        QCOMPARE(error->line, errorLine);
        QCOMPARE(error->what, u"more than %1 ticks in all"_s.arg(limit));
    }

    QCOMPARE(contents(out.get()), QByteArray());
    QVERIFY(!runner.execute(u"get StatusBar.Panels[5].Text"));
    QCOMPARE(contents(out.get()),
        (u"StatusBar.Panels[5].Text = \""_s + clockAfter + u"\"\n"_s).toUtf8());
}

QTEST_GUILESS_MAIN(TestScenarioLimit)
#include "tst_scenariolimit.moc"
