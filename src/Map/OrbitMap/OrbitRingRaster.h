#pragma once
// How a ring slice is drawn, two ways that give the same picture: with a QPainter (a slice on
// the move, lifted or fading), and all slices at rest at once, rasterized a device pixel at a
// time on the pool's threads. The painter's antialiased filler costs most of a large ring's
// picture: hundreds of tall thin fills, each scan-converted over the slice's whole height. The
// rasterizer instead finds the few slices near each pixel by its angle, and their coverage from
// the pixel's distances to the ring's circles and to the slices' edges, the way the painter's
// filler measures the area a straight edge leaves in a pixel.
//
// Any thread; colours come resolved, nothing reads the theme.

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;

namespace OrbitRingRaster {

// A slice at its place in the diameter × diameter square of the ring.
struct Slice {
    // The span drawn, as fractions of the turn.
    double start = 0;
    double end = 0;
    double opacity = 1;
    // The category's fill (a gentle top-to-bottom gradient across the ring) and ink (the outer
    // band), the inner band's colour and the outline.
    QColor fill;
    QColor ink;
    QColor innerBand;
    QPen outline;
};

// A slice a couple of points wide along the outer edge is all outline: its shading and bands
// would not show, so it is drawn as flat fill and outline only.
bool isSliver(const Slice& slice, double diameter);

// Draws `slice` whose outline is `body` (the slice's OrbitSector from 0.52 to 1 of the radius).
void paint(QPainter& painter, const Slice& slice, const QPainterPath& body, double diameter);

// Whether the rasterizer draws `slices` as paint() does one after another: it takes solid
// outlines only, and spans in ring order (none starting or ending before the one before it).
bool rasterizes(const std::vector<Slice>& slices);

// The slices, in order, drawn into a clear picture of the square (ceil(diameter × ratio) device
// pixels a side) at `ratio`, in bands of rows on the pool's threads, started at once. The
// returned function draws the bands no thread has taken yet and waits for the rest; call it once.
// The slices must be rasterizable.
std::function<QImage()> start(std::vector<Slice> slices, double diameter, double ratio);
// A span of the turn, as fractions of it.
struct Span {
    double start = 0;
    double end = 0;
};

// A picture under or around another, and the pixel of it where the other's top-left one lies.
struct Backdrop {
    QImage image;
    QPoint origin;
};

// The same for a picture of `pixels` device pixels whose top-left corner lies at `topLeft` in
// the square's coordinates (a picture of part of the ring, or of slices moved by -topLeft),
// drawn over `under` when given. When `only` holds spans, only the pixels within them (and as
// far past them as an outline and its antialiasing reach) are drawn; the others are
// `elsewhere`'s. The backdrops are read, not copied, while the picture is drawn: they must not
// be drawn into meanwhile.
std::function<QImage()> start(std::vector<Slice> slices, double diameter, double ratio, const QSize& pixels,
                              const QPointF& topLeft, const Backdrop& under, const std::vector<Span>& only,
                              const Backdrop& elsewhere);

}  // namespace OrbitRingRaster
