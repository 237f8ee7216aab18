/*
 * Maps each named Color to fixed RGB values; clCaptionText and clWhite both give pure white.
 */
#include "drawing/colors.h"

namespace rbu::console
{

QColor toQColor(Color color)
{
    switch (color) {
    case Color::clBtnFace:
        return {212, 208, 200};
    case Color::clBackground:
        return {58, 110, 165};
    case Color::clCaptionText:
        return {255, 255, 255};
    case Color::clLime:
        return {0, 255, 0};
    case Color::clRed:
        return {255, 0, 0};
    case Color::clWhite:
        return {255, 255, 255};
    case Color::clNavy:
        return {0, 0, 128};
    case Color::clBlue:
        return {0, 0, 255};
    case Color::clMoneyGreen:
        return {192, 220, 192};
    }
    // A value outside the listed enumerators gives a default-constructed, invalid QColor.
    return {};
}

} // namespace rbu::console
