// What the diagram looks like, pixel by pixel where it matters: every picture
// and outline shown at its own size from its control's top-left corner,
// clipped and not stretched; telling points of the outlines; the gate pictures
// and motor colours following the plant; the level bars; the status bar.
#include "windowtest.h"

#include "drawing/outlines.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/statusbar.h"
#include "window/build.h"
#include "window/layout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::addPictureRows;
using rbu::test::rgb;
using rbu::test::uncovered;
using rbu::test::WindowFixture;

namespace
{

// The JPEG gate pictures decode the same every time, but their colours are
// not exact RGB values.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb c) { return u"%1,%2,%3"_s.arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

} // namespace

class WindowPictures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture = std::make_unique<WindowFixture>();
        QVERIFY(fixture->showWholeDiagram());
    }
    void cleanup() { fixture.reset(); }

    void picturesShownAsTheyAre_data();
    void picturesShownAsTheyAre();
    void outlinePixels_data();
    void outlinePixels();
    void gatePictures();
    void motorTurnsLime_data();
    void motorTurnsLime();
    void levelBarFollowsLevel();
    void statusBarLooks();

private:
    QRgb pixelAt(const QImage &diagram, QPoint p) const { return diagram.pixel(p); }

    std::unique_ptr<WindowFixture> fixture;
};

void WindowPictures::picturesShownAsTheyAre_data() { addPictureRows(); }

// Wherever a picture control shows, the diagram shows its picture's pixel at
// the same offset from the control's corner. A gate picture hidden at start
// is shown for this (and its partner on the same spot hidden).
void WindowPictures::picturesShownAsTheyAre()
{
    QFETCH(QString, name);
    auto *picture = fixture->find<Picture>(name);
    if (!picture->isVisible())
        fixture->showInPlaceOfPartner(picture);
    const QImage diagram = fixture->grabDiagram();
    const QImage expected = picture->picture().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!expected.isNull());
    const QRegion visible = uncovered(picture);
    QVERIFY(!visible.isEmpty());
    for (const QRect &r : visible) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint at = picture->mapTo(fixture->client(), QPoint(x, y));
                QVERIFY2(diagram.pixel(at) == expected.pixel(x, y),
                    qPrintable(u"(%1,%2): %3 for %4"_s.arg(x).arg(y).arg(
                        describe(diagram.pixel(at)), describe(expected.pixel(x, y)))));
            }
        }
    }
}

void WindowPictures::outlinePixels_data()
{
    QTest::addColumn<QPoint>("point"); // on the diagram
    QTest::addColumn<Color>("color");
    using enum Color;
    // Cement bunker 1: its walls beside the level area, inside and edge.
    QTest::newRow("bunker 1 left wall") << QPoint(2, 117) << clRed;
    QTest::newRow("bunker 1 inside the left wall") << QPoint(3, 117) << clBackground;
    QTest::newRow("bunker 1 right wall") << QPoint(74, 117) << clRed;
    QTest::newRow("bunker 1 cone") << QPoint(8, 164) << clBackground;
    // The chutes and the feeder trough under the bunkers.
    QTest::newRow("trough top edge") << QPoint(122, 227) << clRed;
    QTest::newRow("inside the trough") << QPoint(122, 237) << clBackground;
    QTest::newRow("inside the right chute") << QPoint(102, 217) << clBackground;
    QTest::newRow("beside the right chute") << QPoint(162, 207) << clBtnFace;
    // Pipes and funnel over the water dispenser, cut off by the surface.
    QTest::newRow("funnel divider") << QPoint(317, 253) << clRed;
    QTest::newRow("inside the funnel") << QPoint(307, 253) << clBackground;
    QTest::newRow("right pipe at the surface's edge") << QPoint(374, 230) << clBackground;
    // The sand bin.
    QTest::newRow("sand bin top edge") << QPoint(751, 197) << clRed;
    QTest::newRow("inside the sand bin") << QPoint(751, 247) << clBackground;
    QTest::newRow("beside the sand bin") << QPoint(696, 257) << clBtnFace;
    // The mixer between its first two inlets.
    QTest::newRow("mixer top edge") << QPoint(273, 392) << clRed;
    QTest::newRow("inside the mixer") << QPoint(273, 402) << clBackground;
    QTest::newRow("above the mixer") << QPoint(273, 387) << clBtnFace;
    // The cement weigh hopper: the seam and the cone.
    QTest::newRow("hopper seam") << QPoint(186, 337) << clRed;
    QTest::newRow("inside the hopper") << QPoint(186, 330) << clBackground;
    QTest::newRow("inside the hopper's cone") << QPoint(186, 350) << clBackground;
    QTest::newRow("beside the hopper's cone") << QPoint(149, 350) << clBtnFace;
}

void WindowPictures::outlinePixels()
{
    QFETCH(QPoint, point);
    QFETCH(Color, color);
    const QRgb actual = fixture->grabDiagram().pixel(point);
    QVERIFY2(actual == rgb(color), qPrintable(describe(actual)));
}

// A gate shows open with the stream of material through it, closed without.
void WindowPictures::gatePictures()
{
    // Inside the stream of the open picture, at its offset 30, 3.
    const QRgb stream = qRgb(137, 195, 167);
    const QPoint bunker1Gate(2 + 5 + 30, 77 + 98 + 3);
    const QPoint bunker2Gate(2 + 81 + 5 + 30, 77 + 98 + 3);
    QImage diagram = fixture->grabDiagram();
    QVERIFY2(near(diagram.pixel(bunker1Gate), stream, 40),
        qPrintable(describe(diagram.pixel(bunker1Gate))));
    QVERIFY2(near(diagram.pixel(bunker2Gate), rgb(Color::clWhite), 40),
        qPrintable(describe(diagram.pixel(bunker2Gate))));
    fixture->click(u"CmntBunk2LavelPanel"_s);
    diagram = fixture->grabDiagram();
    QVERIFY(near(diagram.pixel(bunker1Gate), rgb(Color::clWhite), 40));
    QVERIFY(near(diagram.pixel(bunker2Gate), stream, 40));
}

void WindowPictures::motorTurnsLime_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("motor");
    QTest::newRow("cement feeder M1") << u"CementStartPanel"_s << u"MotorM1Panel"_s;
    QTest::newRow("water pump M2") << u"WaterStartPanel"_s << u"MotorM2Panel"_s;
    QTest::newRow("weighing conveyor M7") << u"WeightTrnsprtStartPanel"_s << u"MotorM7Panel"_s;
    QTest::newRow("collecting conveyor M6") << u"WeightTrnsprtStartPanel"_s << u"MotorM6Panel"_s;
}

// A motor's circle and base show the desktop colour while it stands and turn
// lime at the end of the tick after it starts.
void WindowPictures::motorTurnsLime()
{
    QFETCH(QString, start);
    QFETCH(QString, motor);
    QWidget *panel = fixture->find(motor);
    const QPoint circle = panel->mapTo(fixture->client(), QPoint(5, 18));
    const QPoint base = panel->mapTo(fixture->client(), QPoint(16, 34));
    QCOMPARE(fixture->grabDiagram().pixel(circle), rgb(Color::clBackground));
    QCOMPARE(fixture->grabDiagram().pixel(base), rgb(Color::clBackground));
    fixture->click(start);
    QCOMPARE(fixture->grabDiagram().pixel(circle), rgb(Color::clBackground));
    fixture->tick();
    QCOMPARE(fixture->grabDiagram().pixel(circle), rgb(Color::clLime));
    QCOMPARE(fixture->grabDiagram().pixel(base), rgb(Color::clLime));
    // The pen stays red and the number white on the desktop colour.
    QCOMPARE(fixture->grabDiagram().pixel(panel->mapTo(fixture->client(), QPoint(0, 18))),
        rgb(Color::clRed));
}

// Bunker 1 drains while cement fills: its bar grows down from the top.
void WindowPictures::levelBarFollowsLevel()
{
    const QPoint area(2 + 3, 77 + 1); // bunker 1's level area on the diagram
    QImage diagram = fixture->grabDiagram();
    QCOMPARE(diagram.pixel(area + QPoint(5, 0)), rgb(Color::clMoneyGreen));
    QCOMPARE(diagram.pixel(area + QPoint(5, 78)), rgb(Color::clMoneyGreen));
    fixture->click(u"CementStartPanel"_s);
    fixture->tick(3);
    diagram = fixture->grabDiagram();
    QCOMPARE(diagram.pixel(area + QPoint(5, 5)), rgb(Color::clBtnFace));
    QCOMPARE(diagram.pixel(area + QPoint(5, 6)), rgb(Color::clMoneyGreen));
    QCOMPARE(diagram.pixel(area + QPoint(5, 78)), rgb(Color::clMoneyGreen));
    // Below the area, the bunker's cone.
    QCOMPARE(diagram.pixel(area + QPoint(5, 81)), rgb(Color::clBackground));
}

void WindowPictures::statusBarLooks()
{
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // White ground between the panels, and the navy date text in panel 4.
    QCOMPARE(image.pixel(144, 10), rgb(Color::clWhite));
    bool navy = false;
    const QRect date = bar->panelRect(4);
    for (int y = date.top(); y <= date.bottom() && !navy; ++y)
        for (int x = date.left(); x <= date.right() && !navy; ++x)
            navy = image.pixel(x, y) == rgb(Color::clNavy);
    QVERIFY(navy);
}

QTEST_MAIN(WindowPictures)
#include "tst_windowpictures.moc"
