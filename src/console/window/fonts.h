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

// Reads the system's font configuration (fontconfig: its files and caches),
// as Qt does when its font database is first used; once read, Qt's call
// returns at once. Done aside (WorkAside) while the window system is being
// opened, which needs no fonts, and waited for before anything asks for a
// font: a font looked up meanwhile would read the configuration a second time.
void readFontConfiguration();

} // namespace rbu::console
