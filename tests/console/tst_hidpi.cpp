// The window on a screen with two device pixels to a logical pixel
// (QT_SCALE_FACTOR=2, set before the application starts): the layout in
// logical pixels is the one of an ordinary screen, and what the console draws
// itself stays sharp: every pixel of an outline or a picture a 2 x 2 block of
// exactly its colour, every bevel line two device pixels of exactly its
// colour, nothing blended with its neighbours.
#include "windowtest.h"

#include "display.h"
#include "drawing/outlines.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "window/build.h"
#include "window/layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::addPictureRows;
using rbu::test::rgb;
using rbu::test::uncovered;
using rbu::test::WindowPerRow;

namespace
{

constexpr int Ratio = 2;

QString describe(QRgb c) { return u"%1,%2,%3"_s.arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// Whether the device pixels of logical pixel `at` in `shown` are all
// `expected`; says which is not otherwise.
QString blockDiffers(const QImage &shown, QPoint at, QRgb expected)
{
    for (int dy = 0; dy < Ratio; ++dy)
        for (int dx = 0; dx < Ratio; ++dx) {
            const QRgb device = shown.pixel(at.x() * Ratio + dx, at.y() * Ratio + dy);
            if (device != expected)
                return u"(%1,%2)+(%3,%4): %5 for %6"_s.arg(at.x()).arg(at.y()).arg(dx).arg(dy).arg(
                    describe(device), describe(expected));
        }
    return {};
}

// The columns a panel's caption may take, with a pixel to spare each side;
// none for a panel without a caption shown.
std::pair<int, int> captionColumns(const Panel &panel)
{
    if (panel.caption().isEmpty() || !panel.captionShown())
        return {1, 0};
    const int advance = QFontMetrics(panel.font()).horizontalAdvance(panel.caption());
    const QRect client = panel.clientRect();
    const int left = panel.alignment() == layout::Alignment::taLeftJustify
        ? client.left()
        : client.left() + (client.width() - advance) / 2;
    return {left - 2, left + advance + 2};
}

} // namespace

class HiDpi : public QObject
{
    Q_OBJECT

public:
    // Before the application object exists, whatever the test's environment
    // says: the scale factor is read once, at start-up.
    static void initMain() { qputenv("QT_SCALE_FACTOR", "2"); }

private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), qreal(Ratio)); }
    void init()
    {
        if (fixture.renew())
            QVERIFY(fixture->showWholeDiagram());
    }
    void cleanup() { fixture.release(); }
    void cleanupTestCase() { fixture.reset(); }

    void layoutInLogicalPixels_data();
    void layoutInLogicalPixels();
    void alignedPanelsInLogicalPixels_data();
    void alignedPanelsInLogicalPixels();
    void diagramInDevicePixels();
    void picturesAsBlocks_data();
    void picturesAsBlocks();
    void outlineEdgeIsSharp();
    void bevelLinesAreTwoDevicePixels_data();
    void bevelLinesAreTwoDevicePixels();
    void scalingAtOtherRatios();
    void pictureDrawnAtTheTargetsRatio();

private:
    // The rows of these only look at the window as it is first shown.
    WindowPerRow fixture{
        "layoutInLogicalPixels", "alignedPanelsInLogicalPixels", "bevelLinesAreTwoDevicePixels"};
};

void HiDpi::layoutInLogicalPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("laidOut");
    for (const layout::Item &item : layout::components()) {
        const bool placed = layout::isWindowed(item.kind) || layout::isGraphic(item.kind);
        if (!placed || item.kind == layout::Kind::StatusBar || item.align != layout::Align::alNone)
            continue;
        // The level bars' height and top follow the bunker levels.
        if (const auto c = componentByName(item.name); c && hasProperty(*c, Property::Height))
            continue;
        QTest::newRow(qPrintable(item.name.toString()))
            << item.name.toString() << QRect(item.left, item.top, item.width, item.height);
    }
}

// Every component where the table puts it, in logical pixels, as on an
// ordinary screen.
void HiDpi::layoutInLogicalPixels()
{
    QFETCH(QString, name);
    QFETCH(QRect, laidOut);
    const QWidget *w = fixture->find(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), laidOut);
}

void HiDpi::alignedPanelsInLogicalPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("laidOut");
    // Stacked in their parents' client areas, inside two one-pixel bevels.
    QTest::newRow("top of the dosing panel") << u"DosatorHeadPanel"_s << QRect(2, 2, 160, 20);
    QTest::newRow("under it") << u"StartingPanel"_s << QRect(2, 22, 160, 20);
    QTest::newRow("from the bottom") << u"HeadSumPlumpPanel"_s << QRect(2, 128, 160, 21);
    QTest::newRow("the rest of the client area") << u"MemoJournal"_s << QRect(2, 22, 416, 147);
    QTest::newRow("status bar height") << u"StatusBar"_s << QRect();
}

void HiDpi::alignedPanelsInLogicalPixels()
{
    QFETCH(QString, name);
    QFETCH(QRect, laidOut);
    const QWidget *w = fixture->find(name);
    QVERIFY(w);
    if (laidOut.isNull())
        QCOMPARE(w->height(), 18);
    else
        QCOMPARE(w->geometry(), laidOut);
}

// The diagram keeps its laid-out size and is drawn at twice as many pixels.
void HiDpi::diagramInDevicePixels()
{
    QCOMPARE(fixture->client()->size(), QSize(915, 586));
    const QImage diagram = fixture->grabDiagram();
    QCOMPARE(diagram.devicePixelRatio(), qreal(Ratio));
    QCOMPARE(diagram.size(), QSize(915, 586) * Ratio);
}

void HiDpi::picturesAsBlocks_data() { addPictureRows(); }

// Wherever a picture control shows, every pixel of its picture (the gate
// and conveyor pictures and the outlines alike) is a 2 x 2 block of exactly
// that pixel's colour: no smoothing, nothing of the neighbours. A gate
// picture hidden at start is shown for this, its partner hidden.
void HiDpi::picturesAsBlocks()
{
    QFETCH(QString, name);
    auto *picture = fixture->find<Picture>(name);
    QVERIFY(picture);
    if (!picture->isVisible())
        fixture->showInPlaceOfPartner(picture);
    const QImage diagram = fixture->grabDiagram();
    const QImage source = picture->picture().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!source.isNull());
    const QRegion visible = uncovered(picture);
    QVERIFY(!visible.isEmpty());
    for (const QRect &r : visible)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QString differs = blockDiffers(
                    diagram, picture->mapTo(fixture->client(), QPoint(x, y)), source.pixel(x, y));
                QVERIFY2(differs.isEmpty(), qPrintable(differs));
            }
}

// The right wall of cement bunker 1: a red column one logical pixel wide,
// two device pixels of pure red, with the desktop colour of the inside right
// beside it, unblended.
void HiDpi::outlineEdgeIsSharp()
{
    const QImage diagram = fixture->grabDiagram();
    const auto *bunker = fixture->find<Picture>(u"CementBunk1Image"_s);
    for (int y = 10; y < 80; y += 7) {
        const QPoint wall = bunker->mapTo(fixture->client(), QPoint(72, y));
        const QPoint inside = bunker->mapTo(fixture->client(), QPoint(71, y));
        QString differs = blockDiffers(diagram, wall, rgb(Color::clRed));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        differs = blockDiffers(diagram, inside, rgb(Color::clBackground));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void HiDpi::bevelLinesAreTwoDevicePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("raised, width 2") << u"StartingPanel"_s;
    QTest::newRow("lowered, width 2") << u"StopPanel"_s;
    QTest::newRow("outer raised, inner lowered") << u"DosatorPanel"_s;
    QTest::newRow("readout") << u"CementWeightPanel"_s;
    QTest::newRow("batch counter") << u"PlumpSumPanel"_s;
}

// Every pixel of a panel's bevel rings, drawn as on an ordinary screen, is
// a 2 x 2 block of the grab at twice the scale: each one-pixel line is two
// device pixels wide, in its own colour, where it belongs. A caption taller
// than the space between the bevels runs over them; the columns it may take
// are left out.
void HiDpi::bevelLinesAreTwoDevicePixels()
{
    QFETCH(QString, name);
    auto *panel = fixture->find<Panel>(name);
    QVERIFY(panel);
    const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), panel->size() * Ratio);

    const QRgb unpainted = qRgb(255, 0, 255);
    QImage rings(panel->size(), QImage::Format_RGB32);
    rings.fill(unpainted);
    {
        QPainter painter(&rings);
        const QRect inside
            = drawBevel(painter, rings.rect(), panel->bevelOuter(), panel->bevelWidth());
        drawBevel(painter, inside, panel->bevelInner(), panel->bevelWidth());
    }
    const auto [textFrom, textTo] = captionColumns(*panel);
    int ringPixels = 0;
    for (int y = 0; y < rings.height(); ++y)
        for (int x = 0; x < rings.width(); ++x) {
            if (rings.pixel(x, y) == unpainted || (x >= textFrom && x <= textTo))
                continue;
            ++ringPixels;
            const QString differs = blockDiffers(shown, QPoint(x, y), rings.pixel(x, y));
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
    QVERIFY(ringPixels > 0);
}

// At three device pixels to a pixel every pixel is a 3 x 3 block; at one and
// a half, the picture takes one and a half times its size, its ratio set,
// and the middle of a wide field of one colour keeps that colour exactly.
void HiDpi::scalingAtOtherRatios()
{
    const QImage outline = drawOutline(Outline::MixerImage);
    const QImage three = scalePicture(outline, 3);
    QCOMPARE(three.size(), outline.size() * 3);
    QCOMPARE(three.devicePixelRatio(), 3.0);
    for (int y = 0; y < three.height(); ++y)
        for (int x = 0; x < three.width(); ++x)
            QCOMPARE(three.pixel(x, y), outline.pixel(x / 3, y / 3));

    const QImage half = scalePicture(outline, 1.5);
    QCOMPARE(half.size(), QSize(354, 122));
    QCOMPARE(half.devicePixelRatio(), 1.5);
    // The mixer's inside around (100, 40) and the ground at (100, 5).
    QCOMPARE(half.pixel(150, 60), outline.pixel(100, 40));
    QCOMPARE(half.pixel(150, 7), outline.pixel(100, 5));
    QCOMPARE(outline.pixel(100, 40), rgb(Color::clBackground));

    QCOMPARE(scalePicture(outline, 1).size(), outline.size());
}

// A picture control paints its picture scaled for where the paint goes: into
// an image of one and a half device pixels to a pixel, exactly what
// scalePicture() makes for that ratio.
void HiDpi::pictureDrawnAtTheTargetsRatio()
{
    auto *mixer = fixture->find<Picture>(u"MixerImage"_s);
    const QImage expected
        = scalePicture(mixer->picture(), 1.5).convertToFormat(QImage::Format_RGB32);
    QImage target(expected.size(), QImage::Format_RGB32);
    target.setDevicePixelRatio(1.5);
    target.fill(qRgb(255, 0, 255));
    mixer->render(&target);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            QVERIFY2(target.pixel(x, y) == expected.pixel(x, y),
                qPrintable(u"(%1,%2): %3 for %4"_s.arg(x).arg(y).arg(
                    describe(target.pixel(x, y)), describe(expected.pixel(x, y)))));
}

QTEST_MAIN(HiDpi)
#include "tst_hidpi.moc"
