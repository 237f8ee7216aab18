// rbu-picgen OUTDIR: draws the console's pictures and icons and writes them
// into OUTDIR under the names the resource file lists; the icons, at every
// size the desktop's icon theme asks for, go to OUTDIR/icons.

#include "pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QList>
#include <QSaveFile>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

struct Output {
    QString fileName;
    QByteArray format;
    std::function<QImage()> draw;
};

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The bit count of a BMP file, from its info header (offset 28, two bytes,
// little-endian), or 0 if the file is no BMP.
int bmpBitsPerPixel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM"))
        return 0;
    return static_cast<unsigned char>(header[28]) | (static_cast<unsigned char>(header[29]) << 8);
}

bool write(const QDir &dir, const Output &output)
{
    const QString path = dir.filePath(output.fileName);
    QImageWriter writer(path, output.format);
    // The gates are JPEG; keep their flat colours as close as JPEG allows.
    if (output.format == "jpeg")
        writer.setQuality(100);
    if (!writer.write(output.draw())) {
        err() << path << u": "_s << writer.errorString() << Qt::endl;
        return false;
    }
    // The conveyor pictures must stay 24-bit bitmaps.
    if (output.format == "bmp" && bmpBitsPerPixel(path) != 24) {
        err() << path << u": not written with 24 bits per pixel"_s << Qt::endl;
        return false;
    }
    return true;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        err() << path << u": "_s << file.errorString() << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err() << u"usage: rbu-picgen OUTDIR"_s << Qt::endl;
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err() << dir.path() << u": cannot create the directory"_s << Qt::endl;
        return 1;
    }

    using namespace rbu::picgen;
    QList<Output> outputs = {
        {u"BoltOpenPicture.jpg"_s, "jpeg", boltOpenPicture},
        {u"BoltClosePicture.jpg"_s, "jpeg", boltClosePicture},
        {u"TrnsprtPicture.bmp"_s, "bmp", trnsprtPicture},
        {u"TrnsprtLeftPicture.bmp"_s, "bmp", trnsprtLeftPicture},
        {u"TrnsprtRightPicture.bmp"_s, "bmp", trnsprtRightPicture},
    };
    // The window uses the 16 and 32 pixel icons; the desktop's icon theme
    // takes all of them, and the SVG where it wants a scalable one.
    for (const int size : iconSizes)
        outputs.append(
            {u"icons/rbu-console-%1.png"_s.arg(size), "png", [size] { return consoleIcon(size); }});
    if (!QDir().mkpath(dir.filePath(u"icons"_s))) {
        err() << dir.filePath(u"icons"_s) << u": cannot create the directory"_s << Qt::endl;
        return 1;
    }
    bool ok = true;
    for (const Output &output : outputs)
        ok = write(dir, output) && ok;
    ok = writeText(dir.filePath(u"icons/rbu-console.svg"_s), consoleIconSvg()) && ok;
    return ok ? 0 : 1;
}
