// The pictures of the mimic diagram: the hopper gate open and closed, the
// three pieces of a conveyor belt, and the window icon. Each is drawn pixel
// by pixel so that the colours stay exactly those of the plant's palette.
#pragma once

#include <QImage>

namespace rbu::picgen
{

// 61 x 21: a hopper outlet seen from the front, green walls sloping inward
// towards the bottom, with or without the stream of material through it.
QImage boltOpenPicture();
QImage boltClosePicture();

// 35 x 32: a middle segment of the belt, repeated every 31 pixels along a
// conveyor; its last column and row lie outside the picture controls.
QImage trnsprtPicture();

// 35 x 32: the left end of the belt, the strands wrapped round the pulley.
QImage trnsprtLeftPicture();

// 35 x 31: the right end of the belt, with the drive's spike and the frame's
// edge on the right.
QImage trnsprtRightPicture();

// The window and application icon, `size` 32 or 16: a raised tile with the
// plant's silhouette, in the classic 16-colour palette (Format_Indexed8).
QImage consoleIcon(int size);

} // namespace rbu::picgen
