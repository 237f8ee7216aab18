// The console's fonts: every text of the window is bold, at a character height
// given in pixels. The face is "MS Sans Serif" where the system has it, else
// "Liberation Sans", whose letters are about as wide.
#pragma once

#include <QFont>
#include <QString>

#include <thread>

namespace rbu::console
{

QString consoleFontFamily();
QFont consoleFont(int pixels);

// Reads the system's font configuration (fontconfig: its files and caches)
// on a thread of its own while the window system is being opened, which
// needs no fonts. The window's first text would otherwise read it on the
// way to the first frame. Destroyed (or wait() called) before anything asks
// for a font: a font looked up meanwhile would read the configuration a
// second time.
class FontConfigurationReader
{
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader &) = delete;
    FontConfigurationReader &operator=(const FontConfigurationReader &) = delete;

    void wait();

private:
    std::thread reader;
};

} // namespace rbu::console
