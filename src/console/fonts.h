// The console's fonts: every text of the window is bold, at a character height
// given in pixels. The face is "MS Sans Serif" where the system has it, else
// "Liberation Sans", whose letters are about as wide.
#pragma once

#include <QFont>
#include <QString>

namespace rbu::console
{

QString consoleFontFamily();
QFont consoleFont(int pixels);

} // namespace rbu::console
