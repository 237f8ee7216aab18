// One real window on an X server (run under Xvfb): what reaches the screen,
// read back from the screen. Catches what rendering a widget on demand cannot:
// a change the window never repaints, a window that never gets exposed.
#include "session/replay.h"
#include "widgets/panel.h"
#include "windowtest.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::console::TFrmMain;
using rbu::test::rgb;
using rbu::test::WindowFixture;

class RealWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manualCementDoseOnScreen();
    void replayHoldsOffTheRealMouse();

private:
    // The screen's pixel at a point of the diagram.
    QRgb onScreen(WindowFixture &fixture, QPoint diagramPoint) const;
    // Whether the screen shows what the widget draws now, wherever it shows.
    bool screenShows(WindowFixture &fixture, const QString &name) const;
};

void RealWindow::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server; run under xvfb-run with QT_QPA_PLATFORM=xcb");
}

QRgb RealWindow::onScreen(WindowFixture &fixture, QPoint diagramPoint) const
{
    const QPoint global = fixture.client()->mapToGlobal(diagramPoint);
    QScreen *screen = fixture.window().screen();
    const QPoint local = global - screen->geometry().topLeft();
    const QImage shot = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    return shot.pixel(0, 0);
}

bool RealWindow::screenShows(WindowFixture &fixture, const QString &name) const
{
    QWidget *w = fixture.find(name);
    QScreen *screen = fixture.window().screen();
    const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = w->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    const QImage shown = screen->grabWindow(0, origin.x(), origin.y(), w->width(), w->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    for (const QRect &r : w->visibleRegion())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shown.pixel(x, y) != drawn.pixel(x, y))
                    return false;
    return true;
}

void RealWindow::manualCementDoseOnScreen()
{
    WindowFixture fixture;
    TFrmMain &window = fixture.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    const QPoint motorM1(2 + 5, 77 + 144 + 18); // inside M1's circle
    const QPoint levelTop(2 + 3 + 5, 77 + 1 + 2); // near the top of bunker 1's level area
    QTRY_COMPARE(onScreen(fixture, motorM1), rgb(Color::clBackground));
    QCOMPARE(onScreen(fixture, levelTop), rgb(Color::clMoneyGreen));

    fixture.click(u"CementStartPanel"_s);
    fixture.tick(3);
    // Level 73 of 79: the bar's top edge is 6 pixels down.
    QTRY_COMPARE(onScreen(fixture, motorM1), rgb(Color::clLime));
    QTRY_COMPARE(onScreen(fixture, levelTop), rgb(Color::clBtnFace));
    QCOMPARE(onScreen(fixture, levelTop + QPoint(0, 10)), rgb(Color::clMoneyGreen));

    // Every panel the dose changed shows its new caption and bevels; so do the
    // bunker readouts after a change of bunker.
    fixture.click(u"CmntBunk2LavelPanel"_s);
    for (const QString &name : {u"CementStartPanel"_s, u"CementStopPanel"_s, u"StartingPanel"_s,
             u"CementWeightPanel"_s, u"CmntBunk1LavelPanel"_s, u"CmntBunk2LavelPanel"_s,
             u"MotorM1Panel"_s, u"CementBunk2Panel"_s, u"RegimPanel"_s})
        QTRY_VERIFY2(screenShows(fixture, name), qPrintable(name));
}

// The X server's own mouse, moved and clicked by xdotool: while a script
// plays, a click on the common start does nothing; once it has ended, the
// same click starts the automatic cycle. The title the server holds says
// that the window replays.
void RealWindow::replayHoldsOffTheRealMouse()
{
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (xdotool.isEmpty())
        QSKIP("needs xdotool (scripts/setup.sh installs it)");
    const auto xdo = [&xdotool](const QStringList &args) {
        QProcess process;
        process.start(xdotool, args);
        process.waitForFinished(10'000);
        return process.readAllStandardOutput().trimmed();
    };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ticks.rbu"_s);
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("tick 3\n");
    script.close();
    auto loaded = console::loadScript(QFile::encodeName(path), path);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));

    console::ReplayClock clock;
    TFrmMain window(clock.clock(), nullptr, QLocale::system());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *replayer = new console::Replayer(
        std::move(std::get<console::LoadedScript>(loaded)), 1, u"ticks.rbu"_s, clock, window);
    QSignalSpy finished(replayer, &console::Replayer::finished);
    replayer->start();

    QTRY_VERIFY(QString::fromUtf8(xdo({u"getwindowname"_s, QString::number(window.winId())}))
                    .contains(u"воспроизведение: ticks.rbu"_s));
    const auto *common = window.findChild<console::Panel *>(u"StartingPanel"_s);
    QVERIFY(common && common->isEnabled());
    const QPoint at = common->mapToGlobal(common->rect().center());
    xdo({u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y())});
    const auto clickCommonStart = [&] {
        xdo({u"click"_s, u"1"_s});
        QTest::qWait(300); // the server's events reach the window
    };
    clickCommonStart();
    QVERIFY(replayer->playing());
    QCOMPARE(window.core().state().AutoRegim, false);

    QVERIFY(finished.wait(10'000));
    clickCommonStart();
    QTRY_COMPARE(window.core().state().AutoRegim, true);
}

QTEST_MAIN(RealWindow)
#include "tst_realwindow.moc"
