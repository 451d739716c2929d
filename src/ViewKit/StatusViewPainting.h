#pragma once
// Drawing pieces the status views share: arcs measured as fractions of a turn from 12 o'clock
// clockwise, one-line texts (elided in the middle or shrunk to fit), and the window material
// behind cards and capsules. Sizes are logical pixels. GUI thread only.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <source_location>

class QPainter;

namespace StatusViewPainting {

// The stretch of the circle (`centre`, `radius`) from `from` to `to` of a turn, clockwise from 12.
QPainterPath arc(const QPointF& centre, double radius, double from, double to);
void strokeArc(QPainter& painter, const QPointF& centre, double radius, double from, double to, double width,
               const QColor& colour, Qt::PenCapStyle cap = Qt::FlatCap);

// One line of text in `box`, elided in the middle when it does not fit.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
              const std::source_location& where = std::source_location::current());
// One line shrunk down to `minimumScale` of its size before it is elided.
void drawFitted(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                double minimumScale, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                const std::source_location& where = std::source_location::current());
double textWidth(const QString& text, const QFont& font);

// The regular material: the surface colour, slightly translucent, with a hairline of light.
QColor materialColour();

}  // namespace StatusViewPainting
