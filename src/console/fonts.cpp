#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace rbu::console
{

QString consoleFontFamily()
{
    static const QString family = [] {
        const QString original = u"MS Sans Serif"_s;
        return QFontDatabase::families().contains(original) ? original : u"Liberation Sans"_s;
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

} // namespace rbu::console
