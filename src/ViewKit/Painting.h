#pragma once
// Drawing helpers the painted views share: rounded and capsule shapes, borders drawn inside a
// shape's bounds, dash patterns given in points, and soft shadows. Sizes are logical pixels;
// everything draws at the painter's device pixel ratio. Any thread that paints into a QImage.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <initializer_list>

class QPainter;
class QTransform;

namespace Painting {

// `colour` with its alpha multiplied by `opacity` (0…1).
QColor withOpacity(const QColor& colour, double opacity);
// The colour `t` (0…1) of the way from `from` to `to`, alpha included.
QColor blended(const QColor& from, const QColor& to, double t);
// `top` at its own opacity laid over the opaque `under`: the opaque colour seen.
QColor laidOver(const QColor& top, const QColor& under);

// The shift, in device pixels, that moves the origin of `deviceTransform` on to the next whole
// device pixel (none where it lies on one): a view whose kept pictures are copied pixel for pixel
// is drawn from there, so that no copied part's edge comes out half covered.
QPointF toWholeDevicePixel(const QTransform& deviceTransform);

QPainterPath roundedRect(const QRectF& rect, double radius);
// A rounded rectangle whose ends are half circles (radius: half the shorter side).
QPainterPath capsule(const QRectF& rect);
QPainterPath ellipse(const QRectF& rect);
QPainterPath circle(const QPointF& centre, double radius);

// A pen of `width` whose dashes and gaps are `dashPoints` logical pixels long (Qt measures
// dashes in pen widths), with flat ends so that the lengths hold.
QPen dashedPen(const QColor& colour, double width, std::initializer_list<double> dashPoints,
               double dashOffsetPoints = 0);

// The band of `width` just inside `shape`'s outline (a border "stroked inside its bounds"),
// filled with `brush`; the shape's outside stays untouched. A pen, when given, strokes that band
// instead (for dashes). Rectangles, rounded rectangles and ellipses as the helpers above build
// them get their band from their inset, without stroking and cutting paths (animation frames draw
// dozens of these).
QPainterPath insideBand(const QPainterPath& shape, double width);
void strokeInside(QPainter& painter, const QPainterPath& shape, double width, const QBrush& brush);
void strokeInside(QPainter& painter, const QPainterPath& shape, const QPen& pen);
// The outline strokeInside fills for `pen`, dashes and all, to be filled with the pen's brush.
// A painter dashes a pen only where its clip lets it see, and starts the dashes anew past what
// it skipped: a picture drawn in bands would show the dashes broken at every band's edge.
QPainterPath insideStroke(const QPainterPath& shape, const QPen& pen);
// The same for a shape many rows tall (a card): a hairline down a tall edge is hundreds of short
// spans, which the raster engine hands to its thread pool a few hundred at a time, one hand-over
// per batch; drawn in bands of a few dozen device rows, each band is blended right away. Pens
// wider than a device pixel are stroked in one go.
void strokeInsideInBands(QPainter& painter, const QPainterPath& shape, const QPen& pen);

// The area `pen` covers when it strokes `shape`, for a solid pen with mitred joins along one
// closed polygon: the band between the polygon moved out and in by half the pen's width, filled
// odd-even. That is the area QPainterPathStroker gives, but far cheaper to fill: the stroker's
// outline overlaps itself at every joint, and a large polygon of many short edges (an arc) then
// costs more to stroke than to fill. Any other shape or pen, or a polygon whose moved outlines
// would turn back on themselves (edges shorter than the width at a sharp turn), is stroked by
// QPainterPathStroker.
QPainterPath strokeArea(const QPainterPath& shape, const QPen& pen);
// `painter` strokes `shape` with `pen` by filling strokeArea() (antialiased as the painter is).
void strokeFast(QPainter& painter, const QPainterPath& shape, const QPen& pen);

// A soft shadow of `shape`: its silhouette filled with `colour`, blurred with a Gaussian of
// standard deviation radius / 2 and moved by `offset`. The blurred image is cached by shape,
// colour at full opacity, radius and device pixel ratio, and drawn with the colour's opacity:
// repeated frames cost one blit, also while the shadow fades in or out.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& colour, double radius,
                const QPointF& offset = {});
// The same at `ratio` device pixels a point, for a painter whose device has no ratio of its own
// and whose transform maps points to device pixels (a band of a window's pixels).
void drawShadow(QPainter& painter, double ratio, const QPainterPath& shape, const QColor& colour, double radius,
                const QPointF& offset = {});
// The same for an image's alpha (a picture's own silhouette), drawn as if the image sat with
// its top-left corner at `topLeft` in logical pixels.
void drawShadow(QPainter& painter, const QImage& silhouette, const QPointF& topLeft, const QColor& colour,
                double radius, const QPointF& offset = {});
// Threads drawing one shadow at once never wait for each other: each that misses it works it out
// itself, and the first one kept serves.
//
// Works out the shadow drawShadow() draws for `shape` (in a painter's coordinates at `ratio`) on
// a pool thread, started now, so that the frame that draws it finds it done or under way.
void prepareShadow(const QPainterPath& shape, const QColor& colour, double radius, double ratio);
// Makes sure drawShadow() finds that shadow kept, for a caller about to draw it on several threads
// at once (the bands of a frame), which would each work it out: one prepareShadow() started and
// not yet begun is done here, one under way waited for (but on a pool thread, which works the
// shadow out again rather than wait).
void keepShadow(const QPainterPath& shape, const QColor& colour, double radius, double ratio);
// Forgets the shadows worked out so far (as on a first hover).
void clearShadows();

// Small shapes drawn again and again alike (a list row's swatch): painted once per `key`, device
// pixel ratio, opacity and spot within a device pixel into a little image, then copied in place.
// A copy costs a fraction of rasterizing the shapes and, unlike the fill of a shape with many
// antialiased spans, is never split over the raster thread pool. `paint` draws around the logical
// point (0, 0), within `radius`; `key` must name everything the picture shows, its colours too.
// Under a rotating or shearing transform the shapes are simply drawn.
void drawCachedPicture(QPainter& painter, const QPointF& centre, double radius, const QString& key,
                       const std::function<void(QPainter&)>& paint);

// Blurs the alpha of an ARGB32-premultiplied or Alpha8 image in place: three box blurs that
// together approximate a Gaussian of standard deviation `sigma` device pixels.
void blurAlpha(QImage& image, double sigma);

}  // namespace Painting
