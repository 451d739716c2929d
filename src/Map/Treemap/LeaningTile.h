#pragma once
// A tile leaning under the pointer: its body (a gradient with the even washes taken into its
// stops), the pointer's glow and its edges, drawn two ways that give the same picture. With a
// QPainter, the body's and the glow's brushes are laid flat (leaning with the tile near where
// they matter) and clipped to the leaning outline, and the edges are hairlines in perspective:
// over a tile filling the view the clip and the clipped fills cost every pixel several passes.
// Rasterized, every device pixel the tile covers is shaded once: its place on the flat tile
// through the inverse of the lean, the outline's and the edges' coverage from its distances to
// them, the gradients' values there, all laid over the pixel in one go.
//
// Any thread; colours come resolved, nothing reads the theme.

#include <QBrush>
#include <QImage>
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QRegion>
#include <QTransform>

class QPainter;

namespace LeaningTile {

// The affine transform that agrees with the perspective `transform` at `point` and near it.
QTransform locallyAffine(const QTransform& transform, const QPointF& point);

struct Glow {
    // Where the pointer is over the flat tile, and how far the glow reaches.
    QPointF centre;
    double radius = 0;
    // The white's opacity at the centre and halfway out; it fades to clear at the radius.
    double inner = 0;
    double middle = 0;
};

struct Edge {
    // Within the tile's rectangle inset by `inset` (points, keeping the tile's corner radius):
    // a band of `width` points just inside it.
    double inset = 0;
    double width = 0;
    QColor colour;
};

struct Look {
    // The tile flat, and how it leans (in the coordinates it is painted in).
    QRectF rect;
    double cornerRadius = 0;
    QTransform lean;
    // The body's gradient from the flat rectangle's top-left corner to its bottom-right one.
    QColor from;
    QColor to;
    bool glows = false;
    Glow glow;
    // The inner edge and then the outer one, over the body and the glow; the outer one lies
    // along the outline (its inset is 0).
    bool hasEdges = false;
    Edge inner;
    Edge outer;
};

// The glow's gradient, flat, and the square it is other than clear in.
QRadialGradient glowGradient(const Glow& glow);
QRectF glowReach(const Glow& glow);

// The outline of the tile leaning.
QPainterPath outline(const Look& look);

// Clips `painter` to the leaning outline within `area` (the painter's coordinates; all of the
// outline when empty).
void clipToOutline(QPainter& painter, const Look& look, const QRectF& area);

// Fills `brush` laid out flat, leaning with the tile around `anchor`, over what the clip lets
// through of the leaning outline. `reach`, when not empty, bounds where the brush is other than
// clear (flat).
void fillFlat(QPainter& painter, const Look& look, QBrush brush, const QPointF& anchor, const QRectF& reach = {});

// The band just inside `rect` leaning as the tile does, `width` points wide, as hairlines of a
// device pixel side by side (`ratio` device pixels a point).
void drawEdge(QPainter& painter, const Look& look, const QRectF& rect, double width, const QBrush& brush,
              double ratio);

// Draws the look with the painter's fills and hairlines.
void paint(QPainter& painter, const Look& look, const QRectF& area, double ratio);

// Whether rasterize() can draw on what `painter` draws on: a picture of 32 bits a pixel,
// antialiased, unclipped, drawing over, scaled and moved only.
bool rasterizes(const QPainter& painter);

// A picture laid over the tile as it is drawn: each of `pixels` (the picture's own) of `picture`
// over the pixel it falls on, as drawImage() lays it, the picture's top-left at the painter's
// origin and its pixels the painter's device pixels. A row is laid while the tile's row is
// fresh, rather than in a pass of its own over the whole area afterwards.
struct Overlay {
    const QImage* picture = nullptr;
    QRegion pixels;
};

// Whether rasterize() can lay `overlay` over the tile on `painter` (a painter rasterizes()
// takes): its picture's pixels must be the device's, moved by whole pixels only.
bool laysOver(const QPainter& painter, const Overlay& overlay);

// Draws the look into the painter's picture a pixel at a time, as paint() draws it (to a level
// or two on the edges; upright, its edges as fills of their bands draw them), then `overlay`
// over it where given and laysOver() allows, within the painter's clip; returns whether it laid
// the overlay. The painter must be one rasterizes() takes.
bool rasterize(QPainter& painter, const Look& look, const Overlay* overlay = nullptr);

// rasterize() when the painter allows it, else paint() (which lays no overlay); whether the
// overlay was laid.
bool draw(QPainter& painter, const Look& look, const QRectF& area, double ratio, const Overlay* overlay = nullptr);

}  // namespace LeaningTile
