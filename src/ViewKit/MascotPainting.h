#pragma once
// Drawing of the two animated mascots from their state, shared by the widgets and by anything
// that paints a mascot into its own picture. Both draw around a square frame and may reach a
// little outside it (the pulse ring, the shadows, the orbit dot), by at most the bleed given
// here. GUI thread only.

#include "ViewKit/BrandPimmoState.h"

#include <QImage>
#include <QRectF>

class PimmoArtwork;
class QPainter;

namespace MascotPainting {

// How far the top-bar mascot's pulse ring and hover shadow reach outside its 38-point square.
inline constexpr double kBrandBleed = 10;
// How far the scanning mascot's orbit arc and dot (with its shadow) reach outside its frame.
inline constexpr double kScanningBleed = 5;

// The top-bar mascot in its 38-point `square`: tilted in perspective, lifted, with its
// shadow, and the pulse ring over it.
void paintBrand(QPainter& painter, const QRectF& square, const BrandPimmoState::Frame& frame,
                const PimmoArtwork& artwork);

// The scanning mascot in a frame of side `size` + 14: track, orbit arc and dot turned
// clockwise by `rotationDegrees`, the mascot of `size` in the middle.
void paintScanning(QPainter& painter, const QRectF& frame, double size, double rotationDegrees,
                   const PimmoArtwork& artwork);

// The mascot in `square`, leaning `tiltX` degrees about the horizontal axis and then `tiltY`
// about the vertical one, in the same perspective as the top-bar mascot.
void paintTilted(QPainter& painter, const QRectF& square, double tiltX, double tiltY, const PimmoArtwork& artwork);
// The same from `picture` (the artwork's image of the square's side at twice the painter's
// pixel ratio), leaning by any amount; on any thread, for a picture drawn on the pool.
void paintTilted(QPainter& painter, const QRectF& square, double tiltX, double tiltY, const QImage& picture);
// The artwork's image paintTilted() draws from, for a square of side `side` at `ratio`.
QImage tiltedPicture(const PimmoArtwork& artwork, double side, double ratio);

}  // namespace MascotPainting
