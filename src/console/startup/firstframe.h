// Start-up measurement: with RBU_REPORT_FIRST_FRAME set, a window says on
// standard output when its first frame has been drawn and handed to the
// window system ("first frame"). The start-up benchmark runs the console and
// a bare window this way; without the variable nothing is watched.
#pragma once

class QWidget;

namespace rbu::console
{

void reportFirstFrameIfAsked(QWidget &window);

} // namespace rbu::console
