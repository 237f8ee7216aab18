// The pictures of the mimic diagram as the window loads them from its
// resources: formats, sizes, the bitmaps' bit depth, and the pixels that make
// each picture what it is.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace
{

// Qt resource paths, marked by the ":/" prefix, so the pictures come from the resources built into
// the program rather than from the disk.
const QString boltOpen = u":/pictures/BoltOpenPicture.jpg"_s;
const QString boltClose = u":/pictures/BoltClosePicture.jpg"_s;
const QString trnsprt = u":/pictures/TrnsprtPicture.bmp"_s;
const QString trnsprtLeft = u":/pictures/TrnsprtLeftPicture.bmp"_s;
const QString trnsprtRight = u":/pictures/TrnsprtRightPicture.bmp"_s;
const QString icon32 = u":/icons/rbu-console-32.png"_s;
const QString icon16 = u":/icons/rbu-console-16.png"_s;

// Named colours of the pictures.
const QColor wallGreen(20, 138, 71);
const QColor streamGreen(137, 195, 167);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);
// The two belt grounds differ by one in each channel; exact comparisons tell the middle and left
// pieces from the right piece.
const QColor beltGround(194, 194, 194);
const QColor beltEndGround(195, 195, 195);
const QColor teal(10, 98, 114);
const QColor pulleyGrey(98, 98, 98);
const QColor tileFace(192, 192, 192);
const QColor darkGrey(128, 128, 128);

// JPEG keeps flat colours only approximately; the bitmaps and the icons are
// lossless.
constexpr int jpegTolerance = 20;

// Builds a little-endian unsigned value from size bytes at offset: the loop starts at the last
// byte and shifts each earlier byte in below it, so bytes 0x18 0x00 give 24. bitmapsAre24Bit
// checks for 54 bytes before reading.
quint32 littleEndian(const QByteArray &bytes, qsizetype offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(offset + i));
    return value;
}

// On failure the reader's error goes to the log, and the null image is returned for the caller's
// checks to fail on.
QImage load(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        qWarning("%s: %s", qPrintable(path), qPrintable(reader.errorString()));
    return image;
}

// Red, green and blue must each be within tolerance, inclusive; alpha is ignored, and a tolerance
// of 0 means an exact match.
bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Each _data slot builds the rows that the test of the same name reads back with QFETCH.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void loads_data();
    void loads();
    void bitmapsAre24Bit_data();
    void bitmapsAre24Bit();
    void keyPixels_data();
    void keyPixels();
    void gateWallsSlopeInward_data();
    void gateWallsSlopeInward();
    void pulleySpansTheGapBetweenTheStrands_data();
    void pulleySpansTheGapBetweenTheStrands();
    void edgeLines_data();
    void edgeLines();
    void iconsUseSixteenColours_data();
    void iconsUseSixteenColours();
};

void TestPictures::loads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    // The format names are the lower-case ones QImageReader reports.
    QTest::newRow("BoltOpenPicture") << boltOpen << "jpeg"_ba << QSize(61, 21);
    QTest::newRow("BoltClosePicture") << boltClose << "jpeg"_ba << QSize(61, 21);
    QTest::newRow("TrnsprtPicture") << trnsprt << "bmp"_ba << QSize(35, 32);
    QTest::newRow("TrnsprtLeftPicture") << trnsprtLeft << "bmp"_ba << QSize(35, 32);
    // The right end of the belt is one row shorter than the other two pieces.
    QTest::newRow("TrnsprtRightPicture") << trnsprtRight << "bmp"_ba << QSize(35, 31);
    QTest::newRow("icon 32") << icon32 << "png"_ba << QSize(32, 32);
    QTest::newRow("icon 16") << icon16 << "png"_ba << QSize(16, 16);
}

void TestPictures::loads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QVERIFY(QFile::exists(path));
    // Qt's image decoders can come as plugins; a missing one is reported as such rather than as a
    // failed read.
    QVERIFY2(
        QImageReader::supportedImageFormats().contains(format), "no image plugin for the format");
    QImageReader reader(path);
    // The content decides the format, not the name.
    reader.setDecideFormatFromContent(true);
    // format() peeks at the start of the file to decide, before any decoding.
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void TestPictures::bitmapsAre24Bit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("TrnsprtPicture") << trnsprt << 35 << 32;
    QTest::newRow("TrnsprtLeftPicture") << trnsprtLeft << 35 << 32;
    QTest::newRow("TrnsprtRightPicture") << trnsprtRight << 35 << 31;
}

// Read from the file's own headers, not from what the decoder makes of it.
void TestPictures::bitmapsAre24Bit()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A Windows bitmap starts with "BM"; 54 bytes hold the 14-byte file header and the 40-byte
    // info header read below.
    QVERIFY(bytes.startsWith("BM"));
    QVERIFY(bytes.size() >= 54);
    QCOMPARE(littleEndian(bytes, 14, 4), 40u); // BITMAPINFOHEADER
    QCOMPARE(littleEndian(bytes, 18, 4), quint32(width));
    // A top-down file stores a negative height, whose unsigned reading can never equal the
    // expected one.
    QCOMPARE(littleEndian(bytes, 22, 4), quint32(height)); // bottom-up rows
    QCOMPARE(littleEndian(bytes, 28, 2), 24u); // bits per pixel
    QCOMPARE(littleEndian(bytes, 30, 4), 0u); // uncompressed
    // Rows of 24-bit pixels padded to four bytes, after the headers.
    const quint32 stride = (quint32(width) * 3 + 3) / 4 * 4;
    // The pixel data starts at the offset stored at byte 10; at width 35 a row takes 105 bytes,
    // padded to 108, so 32 rows must end the file exactly at offset + 3456, with nothing after
    // them.
    const quint32 offset = littleEndian(bytes, 10, 4);
    QCOMPARE(quint32(bytes.size()), offset + stride * quint32(height));
}

void TestPictures::keyPixels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");
    // The tolerance defaults to 0, an exact match, for the lossless bitmaps and icons; the JPEG
    // rows pass jpegTolerance.
    const auto row = [](const char *what, const QString &path, QPoint p, const QColor &expected,
                         int tolerance = 0) {
        // The row name uses only the file name after the last slash.
        QTest::addRow("%s %s (%d,%d)", qPrintable(path.section(u'/', -1)), what, p.x(), p.y())
            << path << p << expected << tolerance;
    };

    // Both gate pictures share the walls and the white field; only the stream tells them apart.
    for (const QString &gate : {boltOpen, boltClose}) {
        row("left wall at the bottom", gate, {3, 19}, wallGreen, jpegTolerance);
        row("left wall's inner foot", gate, {8, 20}, wallGreen, jpegTolerance);
        row("right wall at the bottom", gate, {57, 19}, wallGreen, jpegTolerance);
        row("right wall's inner foot", gate, {52, 20}, wallGreen, jpegTolerance);
        row("field, upper left", gate, {12, 5}, white, jpegTolerance);
        row("field, upper right", gate, {48, 5}, white, jpegTolerance);
        row("field, lower left", gate, {25, 17}, white, jpegTolerance);
        row("field, lower right", gate, {45, 17}, white, jpegTolerance);
    }
    row("stream at the top", boltOpen, {30, 3}, streamGreen, jpegTolerance);
    row("stream, left part", boltOpen, {23, 2}, streamGreen, jpegTolerance);
    row("stream, right part", boltOpen, {38, 3}, streamGreen, jpegTolerance);
    row("stream narrowing", boltOpen, {34, 13}, streamGreen, jpegTolerance);
    row("no stream at the top", boltClose, {30, 3}, white, jpegTolerance);
    row("no stream lower down", boltClose, {34, 13}, white, jpegTolerance);

    // The middle of the belt.
    row("ground", trnsprt, {2, 12}, beltGround);
    row("ground right of the pulley", trnsprt, {30, 15}, beltGround);
    // Stops at x = 33, because the last column is white across the strands.
    for (const int x : {0, 20, 33}) {
        // Each strand is four rows thick, rows 3 to 6 and 24 to 27, with ground on the row either
        // side of it.
        row("upper strand, top row", trnsprt, {x, 3}, teal);
        row("upper strand, bottom row", trnsprt, {x, 6}, teal);
        row("lower strand, top row", trnsprt, {x, 24}, teal);
        row("lower strand, bottom row", trnsprt, {x, 27}, teal);
        row("above the upper strand", trnsprt, {x, 2}, beltGround);
        row("below the upper strand", trnsprt, {x, 7}, beltGround);
        row("above the lower strand", trnsprt, {x, 23}, beltGround);
        row("below the lower strand", trnsprt, {x, 28}, beltGround);
    }
    row("tick above, left column", trnsprt, {16, 1}, teal);
    row("tick above, right column", trnsprt, {17, 2}, teal);
    row("left of the tick above", trnsprt, {15, 1}, beltGround);
    row("right of the tick above", trnsprt, {18, 1}, beltGround);
    row("tick below, left column", trnsprt, {16, 29}, teal);
    row("tick below, right column", trnsprt, {17, 28}, teal);
    row("pulley's rim, left", trnsprt, {6, 15}, pulleyGrey);
    row("pulley's rim, right", trnsprt, {26, 15}, pulleyGrey);
    row("pulley's rim, top", trnsprt, {16, 7}, pulleyGrey);
    row("pulley's rim, bottom", trnsprt, {16, 23}, pulleyGrey);
    row("last column", trnsprt, {34, 10}, white);
    row("last row", trnsprt, {10, 31}, white);
    row("last column across the strand", trnsprt, {34, 4}, white);

    // The left end.
    row("ground", trnsprtLeft, {30, 15}, beltGround);
    row("upper strand from the right", trnsprtLeft, {30, 3}, teal);
    row("upper strand at the right edge", trnsprtLeft, {34, 6}, teal);
    row("lower strand from the right", trnsprtLeft, {30, 27}, teal);
    row("lower strand at the right edge", trnsprtLeft, {34, 24}, teal);
    row("wrap round the left of the pulley, outer", trnsprtLeft, {2, 15}, teal);
    row("wrap round the left of the pulley, inner", trnsprtLeft, {5, 15}, teal);
    row("wrap, upper bend", trnsprtLeft, {4, 9}, teal);
    row("wrap, lower bend", trnsprtLeft, {4, 21}, teal);
    row("outside the wrap", trnsprtLeft, {1, 15}, beltGround);
    row("pulley inside the wrap", trnsprtLeft, {6, 15}, pulleyGrey);
    row("nothing wraps the right of the pulley", trnsprtLeft, {28, 15}, beltGround);
    row("tick above", trnsprtLeft, {16, 1}, teal);
    row("tick below", trnsprtLeft, {17, 29}, teal);
    // The stubs at the left edge are matched within 24 per channel rather than exactly.
    row("upper stub at the left edge", trnsprtLeft, {0, 4}, QColor(166, 166, 166), 24);
    row("lower stub at the left edge", trnsprtLeft, {0, 26}, QColor(166, 166, 166), 24);

    // The right end.
    row("ground", trnsprtRight, {2, 12}, beltEndGround);
    row("upper strand from the left", trnsprtRight, {0, 3}, teal);
    row("upper strand, bottom row", trnsprtRight, {0, 6}, teal);
    row("lower strand from the left", trnsprtRight, {0, 24}, teal);
    row("lower strand, bottom row", trnsprtRight, {0, 27}, teal);
    row("wrap round the right of the pulley", trnsprtRight, {30, 15}, teal);
    row("wrap, inner", trnsprtRight, {27, 15}, teal);
    row("pulley inside the wrap", trnsprtRight, {26, 15}, pulleyGrey);
    row("nothing wraps the left of the pulley", trnsprtRight, {4, 15}, beltEndGround);
    // The spike reaches x = 33 on the pulley's centre row, with ground two rows above its point.
    row("spike", trnsprtRight, {31, 15}, teal);
    row("spike's point", trnsprtRight, {33, 15}, teal);
    row("beside the spike's point", trnsprtRight, {33, 13}, beltEndGround);
    row("tick above", trnsprtRight, {16, 1}, teal);
    row("tick below", trnsprtRight, {17, 28}, teal);
    // The right piece has 31 rows, so row 30 is its last, and it shows ground instead of the
    // middle piece's white last row.
    row("last row is ground", trnsprtRight, {10, 30}, beltEndGround);

    // The icons: a raised light-grey tile, the plant in dark grey.
    row("highlight, top left", icon32, {0, 0}, white);
    row("highlight, left edge", icon32, {0, 20}, white);
    row("edge, bottom right", icon32, {31, 31}, black);
    row("shadow, right", icon32, {30, 15}, darkGrey);
    row("face, top left", icon32, {4, 4}, tileFace);
    row("face above the incline", icon32, {8, 14}, tileFace);
    row("incline", icon32, {6, 23}, darkGrey);
    row("building", icon32, {15, 20}, darkGrey);
    row("silo 1", icon32, {21, 8}, darkGrey);
    row("between the silos", icon32, {24, 10}, tileFace);
    row("silo 2", icon32, {26, 8}, darkGrey);
    row("above the silos", icon32, {22, 2}, tileFace);
    row("highlight, top left", icon16, {0, 0}, white);
    row("edge, bottom right", icon16, {15, 15}, black);
    row("face, top left", icon16, {3, 3}, tileFace);
    row("incline", icon16, {3, 10}, darkGrey);
    row("building", icon16, {5, 10}, darkGrey);
    row("silo 1", icon16, {8, 5}, darkGrey);
    row("between the silos", icon16, {10, 5}, tileFace);
    row("silo 2", icon16, {12, 5}, darkGrey);
}

void TestPictures::keyPixels()
{
    QFETCH(QString, path);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);
    const QImage image = load(path);
    // Makes a table entry that falls off the image fail as such before its colour is read.
    QVERIFY(image.rect().contains(pixel));
    const QColor actual = image.pixelColor(pixel);
    QVERIFY2(near(actual, expected, tolerance),
        qPrintable(
            u"%1, expected %2 within %3"_s.arg(actual.name(), expected.name()).arg(tolerance)));
}

void TestPictures::gateWallsSlopeInward_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("open") << boltOpen;
    QTest::newRow("closed") << boltClose;
}

// Each wall is about two pixels wide at the top edge and about eleven at the
// bottom edge.
void TestPictures::gateWallsSlopeInward()
{
    QFETCH(QString, path);
    const QImage image = load(path);
    // Counts pixels in from one side of row y until one with green above 200, as in the white
    // field's 255; if none is found the width is the whole image width.
    const auto wallWidth = [&](int y, bool fromLeft) {
        int width = 0;
        for (int i = 0; i < image.width(); ++i) {
            const int x = fromLeft ? i : image.width() - 1 - i;
            if (image.pixelColor(x, y).green() > 200) // white field or the stream
                break;
            ++width;
        }
        return width;
    };
    for (const bool fromLeft : {true, false}) {
        const int top = wallWidth(0, fromLeft);
        const int bottom = wallWidth(image.height() - 1, fromLeft);
        // One pixel either way around two at the top and eleven at the bottom.
        QVERIFY2(top >= 1 && top <= 3, qPrintable(u"top %1"_s.arg(top)));
        QVERIFY2(bottom >= 10 && bottom <= 12, qPrintable(u"bottom %1"_s.arg(bottom)));
        // Moving down, a wall may never be narrower than on the row above.
        for (int y = 1; y < image.height(); ++y)
            QVERIFY(wallWidth(y, fromLeft) >= wallWidth(y - 1, fromLeft));
    }
}

void TestPictures::pulleySpansTheGapBetweenTheStrands_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("ground");
    QTest::newRow("middle") << trnsprt << beltGround;
    QTest::newRow("left end") << trnsprtLeft << beltGround;
    QTest::newRow("right end") << trnsprtRight << beltEndGround;
}

// About 21 pixels wide and 17 high round (16, 15), filling the gap between
// the strands; every piece of the belt has it at the same place.
void TestPictures::pulleySpansTheGapBetweenTheStrands()
{
    QFETCH(QString, path);
    QFETCH(QColor, ground);
    const QImage image = load(path);
    // Anything that is neither this piece's ground nor the strand teal counts as pulley, by exact
    // colour.
    const auto isPulley = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c != ground && c != teal;
    };
    // Each scan goes out from (16,15) along its row or column until the next pixel is not pulley,
    // stopping at the image border.
    int left = 16;
    while (left > 0 && isPulley(left - 1, 15))
        --left;
    int right = 16;
    while (right < image.width() - 1 && isPulley(right + 1, 15))
        ++right;
    int top = 15;
    while (top > 0 && isPulley(16, top - 1))
        --top;
    int bottom = 15;
    while (bottom < image.height() - 1 && isPulley(16, bottom + 1))
        ++bottom;
    // 6 to 26 is 21 pixels wide and 7 to 23 is 17 high; on the left end, the wrap's teal at (5,15)
    // is what ends the scan.
    QCOMPARE(left, 6);
    QCOMPARE(right, 26);
    QCOMPARE(top, 7);
    QCOMPARE(bottom, 23);
    // Three dark spokes and three light openings.
    int dark = 0;
    int light = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const int v = image.pixelColor(x, y).value();
            dark += (isPulley(x, y) && v < 60) ? 1 : 0;
            light += (isPulley(x, y) && v > 200) ? 1 : 0;
        }
    }
    QVERIFY(dark >= 15);
    QVERIFY(light >= 30);
    // The centre pixel itself must be dark.
    QVERIFY(image.pixelColor(16, 15).value() < 60);
}

void TestPictures::edgeLines_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("column");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("middle: last column white") << trnsprt << true << 34 << white;
    QTest::newRow("middle: last row white") << trnsprt << false << 31 << white;
    QTest::newRow("right end: black line at the right") << trnsprtRight << true << 34 << black;
}

void TestPictures::edgeLines()
{
    QFETCH(QString, path);
    QFETCH(bool, column);
    QFETCH(int, index);
    QFETCH(QColor, expected);
    const QImage image = load(path);
    // A column runs the image's height, a row its width.
    const int length = column ? image.height() : image.width();
    for (int i = 0; i < length; ++i) {
        const QPoint p = column ? QPoint(index, i) : QPoint(i, index);
        QCOMPARE(image.pixelColor(p), expected);
    }
    // Only the one line: the one next to it is part of the picture.
    const QPoint inside = column ? QPoint(index - 1, 12) : QPoint(2, index - 1);
    // For a column the neighbour checked is the one to its left at row 12; for a row, the one
    // above it at column 2.
    QVERIFY(image.pixelColor(inside) != expected);
}

void TestPictures::iconsUseSixteenColours_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("32") << icon32;
    QTest::newRow("16") << icon16;
}

void TestPictures::iconsUseSixteenColours()
{
    QFETCH(QString, path);
    // The sixteen colours listed; no icon pixel may have any other.
    const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
        qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255),
        qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // Converting to Format_RGB32 makes pixel() return opaque values comparable with those qRgb
    // builds, whatever format the PNG is stored in; a failed load stays null and fails the next
    // check.
    const QImage image = load(path).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(palette.contains(image.pixel(x, y)),
                qPrintable(u"(%1,%2) %3"_s.arg(x).arg(y).arg(image.pixelColor(x, y).name())));
    }
}

// Runs the slots under a QCoreApplication; loading and reading images needs no window.
QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
