// The pictures of the mimic diagram: the hopper gate open and closed, the
// three pieces of a conveyor belt, and the window icon. Each is drawn pixel
// by pixel so that the colours stay exactly those of the plant's palette.
#pragma once

#include <QByteArray>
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

// The window and application icon, `size` pixels a side (16 or more): a
// raised tile with the plant's silhouette, in the classic 16-colour palette
// (Format_Indexed8). From 32 pixels up it is the detailed design, below it
// the simplified one; each is drawn cell for pixel at its own size.
QImage consoleIcon(int size);

// The sizes the icon is kept at: those of the desktop's icon theme.
inline constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The detailed design as a scalable SVG picture, 32 units a side: the same
// rectangles and gallery band the large PNG icons are drawn from.
QByteArray consoleIconSvg();

} // namespace rbu::picgen
