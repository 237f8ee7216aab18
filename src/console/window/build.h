// Builds the main window's components from the layout table: creates each one
// under its parent with its object name, places it (aligned panels stacked in
// their parent's client area), gives it its caption, hint, colours, font,
// bevels, picture and initial state, and stacks every parent's children:
// graphic controls first, windowed ones above them, later ones above earlier.
// Binds no events.
#pragma once

#include "window/layout.h"

#include <QIcon>
#include <QImage>

class QMainWindow;
class QWidget;

namespace rbu::console
{

// `client` is the window's client area, the parent of the top-level diagram
// components; the status bar, the timer and the menu go to `window` itself.
void buildComponents(QMainWindow &window, QWidget &client);

// The pictures the layout names, from the resources.
QImage loadPicture(layout::PictureFile picture);
// The window's icon, also the application's.
QIcon consoleIcon();

// Registers the pictures with the resource system; the console's library
// calls it before it needs them.
void initResources();

} // namespace rbu::console
