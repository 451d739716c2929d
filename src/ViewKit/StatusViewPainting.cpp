/*
 * Draws arcs and single lines of text with the caller's painter, saving its state before changing
 * it and restoring it afterwards, so that one call leaves no pen, brush or font behind for the
 * next. Text goes through PlainText and then through ViewFonts, which fits it to the width of the
 * box. Stroking an arc builds on the path function, and both treat an end at or before the start
 * as nothing to draw.
 */
#include "ViewKit/StatusViewPainting.h"

#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace StatusViewPainting {

QPainterPath arc(const QPointF& centre, double radius, double from, double to) {
    QPainterPath path;
    if (to <= from) return path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts degrees from 3 o'clock counter-clockwise.
    path.arcMoveTo(box, 90 - from * 360);
    // A negative sweep runs clockwise. From 0.25 to 0.5 the path starts at 0 degrees (3 o'clock)
    // and sweeps -90 degrees to 6 o'clock.
    path.arcTo(box, 90 - from * 360, -(to - from) * 360);
    return path;
}

void strokeArc(QPainter& painter, const QPointF& centre, double radius, double from, double to, double width,
               const QColor& colour, Qt::PenCapStyle cap) {
    if (to <= from || width <= 0) return;
    QPen pen(colour, width, Qt::SolidLine, cap);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc(centre, radius, from, to));
    painter.restore();
}

double textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment, const std::source_location& where) {
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Controls are made visible before the text is elided, so that the width measured is that of
    // the characters drawn.
    painter.drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine,
                     ViewFonts::elidedMiddle(PlainText::withVisibleControls(text), font, box.width(), where));
    painter.restore();
}

void drawFitted(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                double minimumScale, Qt::Alignment alignment, const std::source_location& where) {
    const ViewFonts::FittedText fitted =
        ViewFonts::fitted(PlainText::withVisibleControls(text), font, box.width(), minimumScale, where);
    painter.save();
    // The fitted text was measured in the fitted font; in the font passed in it could overrun the
    // box.
    painter.setFont(fitted.font);
    painter.setPen(colour);
    painter.drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine, fitted.text);
    painter.restore();
}

QColor materialColour() {
    return Painting::withOpacity(Theme::surface(), 0.94);
}

}  // namespace StatusViewPainting
