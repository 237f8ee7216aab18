#include "window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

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

void readFontConfiguration() { FcInit(); }

} // namespace rbu::console
