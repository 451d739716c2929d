#pragma once
// Drawing the treemap and the explorer list share: a highlighted name on one line, and the
// small scan indicator (a ring with a dot) shown where a scan is still looking. GUI thread only.

#include "Map/SearchHighlightedName.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace MapPainting {

// The runs on one line of `width` from `baselineLeft` (shortened in the middle when they do not
// fit): plain runs in `plain`, matched runs in `matched`. Returns the width drawn.
double paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                            const QPointF& baselineLeft, double width, const QColor& plain,
                            const QColor& matched);

// A ring of the square's side with the orbiting dot at `turn` (fractions of a turn from twelve
// o'clock, clockwise).
void paintScanIndicator(QPainter& painter, const QRectF& square, double turn = 0.125);

}  // namespace MapPainting
