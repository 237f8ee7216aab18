// The console's named colours as RGB, in one place. The three system colours
// are fixed here so that every machine shows the diagram the same: a light
// button face, a blue desktop under the white name plates, white readouts.
#pragma once

#include "display.h"

#include <QColor>

namespace rbu::console
{

QColor toQColor(Color color);

} // namespace rbu::console
