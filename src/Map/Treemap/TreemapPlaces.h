#pragma once
// The places of the treemap's tiles in its kept pictures, and how a frame copies a picture around
// or within them: a tile's place is its drawn rectangle, rounded; the pixels a place covers whole
// are copied one to one, its straight sides with the part of them it covers as opacity, and only
// its rounded corners through a clip. QtGui only; reads only, so any thread.

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <vector>

class QPainter;

namespace TreemapPlaces {

// A tile's place: a rounded rectangle.
struct Place {
    QRectF rect;
    double radius = 0;
};

// How a rounded place meets the device pixels at a density: the pixels it covers whole, the
// pixels along its straight sides that it covers in part (each side's by the same fraction),
// and the squares of its rounded corners.
struct PlacePixels {
    QRegion whole;
    struct Side {
        QRect pixels;
        double covered = 0;
    };
    std::vector<Side> sides;
    // Each corner's square, and the place's shape there: a rounded rectangle of the place's
    // corner, no larger than the place, reaching well past the square (the place's whole shape
    // when it is too small for its corners to stand apart). A clip of the whole shape would cost
    // every row the place spans.
    struct Corner {
        QRect square;
        QPainterPath shape;
    };
    std::vector<Corner> corners;
    // Every pixel it touches.
    QRegion touched;
};

// How `place` meets the device pixels at `ratio`.
PlacePixels pixelsOf(const Place& place, double ratio);

// The part of `picture` (drawn at the painter's density, its top-left at the view's) within
// `area` (its pixels) that lies inside the places `within` (all of it when there are none) and
// outside the places `without`, which lie each inside one of `within` or apart from them; the
// places' rims come out antialiased. Places of one list never overlap (sibling tiles). The
// pixels the places cover whole or leave whole are copied one to one, a place's straight sides
// with the part of them it covers as opacity, and only its rounded corners through a clip: a
// clip costs every row it spans. Of the pixels it would copy whole, those `laid` already (laid
// over a tile's body as the body was drawn) are left as they are.
void drawPicturePart(QPainter& painter, const QImage& picture, const std::vector<Place>& within,
                     const std::vector<Place>& without, const QRect& area, const QRegion& laid = {});

// The pixels of a picture at `ratio` that what is drawn within `rect` may touch, its
// antialiasing included.
QRegion picturePixels(const QRectF& rect, double ratio);

}  // namespace TreemapPlaces
