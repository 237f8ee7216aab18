// rbu-picgen OUTDIR: draws the console's pictures and icons and writes them
// into OUTDIR under the names the resource file lists.

#include "pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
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
    const Output outputs[] = {
        {u"BoltOpenPicture.jpg"_s, "jpeg", boltOpenPicture},
        {u"BoltClosePicture.jpg"_s, "jpeg", boltClosePicture},
        {u"TrnsprtPicture.bmp"_s, "bmp", trnsprtPicture},
        {u"TrnsprtLeftPicture.bmp"_s, "bmp", trnsprtLeftPicture},
        {u"TrnsprtRightPicture.bmp"_s, "bmp", trnsprtRightPicture},
        {u"rbu-console-32.png"_s, "png", [] { return consoleIcon(32); }},
        {u"rbu-console-16.png"_s, "png", [] { return consoleIcon(16); }},
    };
    bool ok = true;
    for (const Output &output : outputs)
        ok = write(dir, output) && ok;
    return ok ? 0 : 1;
}
