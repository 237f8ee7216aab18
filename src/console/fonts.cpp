#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <system_error>

using namespace Qt::StringLiterals;

namespace rbu::console
{

QString consoleFontFamily()
{
    static const QString family = [] {
        // Looked up by name, which reads the styles of that one family;
        // listing every family would read the styles of all of them.
        const QString original = u"MS Sans Serif"_s;
        return QFontDatabase::styles(original).isEmpty() ? u"Liberation Sans"_s : original;
    }();
    return family;
}

QFont consoleFont(int pixels)
{
    QFont font(consoleFontFamily());
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

FontConfigurationReader::FontConfigurationReader()
{
    try {
        // Qt reads it with the same call when its font database is first
        // used; once read, the call returns at once.
        reader = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt reads it when it first needs it.
    }
}

FontConfigurationReader::~FontConfigurationReader() { wait(); }

void FontConfigurationReader::wait()
{
    if (reader.joinable())
        reader.join();
}

} // namespace rbu::console
