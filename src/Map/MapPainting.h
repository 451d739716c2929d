#pragma once
// Drawing the map views share: a highlighted name on one line (the orbit list, the treemap and
// the explorer list), soft shadows and thin edges of rounded rectangles. Any thread, on QImages.

#include "Map/SearchHighlightedName.h"
#include "ViewKit/KeptPictures.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <source_location>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace MapPainting {

// A highlighted name on one line of `width`: the text (shortened in the middle when it does not
// fit) and, per character, whether it belongs to a match. The ellipsis is never marked.
std::pair<QString, std::vector<bool>> highlightedLine(
    const std::vector<HighlightRun>& runs, const QFont& font, double width,
    const std::source_location& where = std::source_location::current());

// The runs on one line of `width` from `baselineLeft` (shortened in the middle when they do not
// fit): plain runs in `plain`, matched runs in `matched`.
void paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                          const QPointF& baselineLeft, double width, const QColor& plain, const QColor& matched,
                          const std::source_location& where = std::source_location::current());

// A soft shadow around the rounded rectangle `rect` of corner `cornerRadius`, moved by `offset`:
// thin rings fading outward like a Gaussian blur of standard deviation radius / 2. Only the
// outside is drawn (the shape itself covers its inside), so it costs its outline, not its area,
// and needs no picture: a map of hundreds of tiles repaints its shadows cheaply.
// `area`, when not empty, bounds what the painter shows (a band of a picture), as below; there
// the rings are written pixel by pixel where fillRoundedEdgesDirectly can.
void paintSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                     double radius, const QPointF& offset = {}, const QRectF& area = {});

// The rounded rectangle as far as it shows within the rows of `area` (and a little more), cut
// straight past them: a fill costs only those rows, where the rasterizer walks every row a
// shape spans, shown or not. Where the rows cross only its straight middle it is a plain
// rectangle; all of it when `area` is empty.
QPainterPath roundedRectWithin(const QRectF& rect, double cornerRadius, const QRectF& area);

// Soft shadows drawn again and again alike (a hovered tile's, every frame while it lifts and
// leans): each is drawn once, at full strength, into a picture kept by its shape (size, corner,
// where it falls within a device pixel), colour, radius, offset and density, and then copied in
// place with the painter's opacity, along its rim only (the shape's inside is clear of it). The
// last few pictures are kept. Under a transform other than a scale and a move it is drawn as
// paintSoftShadow draws it. Several threads may paint at once (bands of one picture); none waits
// for another's drawing of a picture (a thread missing one draws it itself: KeptPictures), so a
// caller that wants it drawn once paints it before its bands start.
class SoftShadowPictures {
public:
    void paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour, double radius,
               const QPointF& offset = {});

private:
    // A shadow's rim in pieces, each a picture of its own and where it lies, in device pixels
    // from the shadow's first pixel.
    struct Piece {
        QRect pixels;
        QImage image;
    };
    using Rim = std::vector<Piece>;
    // A handful of shapes live at once (a tile lifting, another settling).
    KeptPictures<Rim> pictures_{4};
};

// The rounded rectangle filled with `brush` (only the band of `width` just inside its edge when
// `width` is above 0), as far as it shows within the rows of `area` (all of it when empty). On
// an upright painter its rows are cut at device rows where they cross only its straight sides,
// and filled there as plain rectangles: the pixels an outline's fill would give, to rounding.
void fillRoundedRect(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& brush,
                     double width = 0, const QRectF& area = {});

// The band of `width` just inside the rounded rectangle's edge, filled with `brush`: one fill of
// two outlines (even-odd), which costs far less than stroking the outline; a band a pixel wide
// is a hairline, unless `area` is given (a band of a picture drawn on several threads).
void fillRoundedEdge(QPainter& painter, const QRectF& rect, double cornerRadius, double width,
                     const QBrush& brush, const QRectF& area = {});

// A band just inside a rounded rectangle's edge, as fillRoundedEdge fills it: `width` wide (all
// of the shape when it is no more than twice that wide or high), of one colour.
struct RoundedEdge {
    QRectF rect;
    double cornerRadius = 0;
    double width = 1;
    QColor colour;
};

// The bands, each laid over the ones before, written pixel by pixel straight into the picture
// the painter draws on, each pixel by the share of it the band covers, its corners cut into
// short lines as the rasterizer cuts arcs: the rasterizer's fills give the same to a level or
// two, but cost a setup per fill and every row an outline spans (a tile's two edges are four
// outlines and four thin rectangles). Only on a picture of premultiplied 32-bit pixels,
// through a painter that only scales (alike both ways) and moves, with no clip, at full opacity,
// laying over; otherwise nothing is drawn and the answer is false.
bool fillRoundedEdgesDirectly(QPainter& painter, const std::vector<RoundedEdge>& edges);

}  // namespace MapPainting
