#pragma once
// The colours behind the map rules' paint values: a MapPaint's role resolved in the current
// appearance for a node's category and the inputs' spotlight colour, and a MapStroke as a pen.
// The three map views paint through these, so a role means the same colour everywhere.
// GUI thread (reads the current appearance).

#include "Map/MapEmphasis.h"

#include <QColor>
#include <QPen>

namespace MapPaintColors {

QColor resolve(const MapPaint& paint, DiskCategory category, const QColor& spotlight);
// Round caps and miter joins (limit 10); the dash, when the stroke has one, starts at phase 0.
QPen pen(const MapStroke& stroke, DiskCategory category, const QColor& spotlight);

}  // namespace MapPaintColors
