#include "Map/MapPainting.h"

#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MapPainting {

std::pair<QString, std::vector<bool>> highlightedLine(const std::vector<HighlightRun>& runs, const QFont& font,
                                                      double width) {
    QString full;
    std::vector<bool> matched;
    for (const HighlightRun& run : runs) {
        const QString text = PlainText::forLabel(run.text);
        full += text;
        matched.insert(matched.end(), static_cast<size_t>(text.size()), run.matched);
    }
    const QString elided = ViewFonts::elidedMiddle(full, font, width);
    if (elided == full) return {full, matched};
    // The elided text keeps a head and a tail of the name around "…"; each keeps its marks.
    const qsizetype ellipsis = elided.indexOf(QChar(0x2026));
    if (ellipsis < 0) return {elided, std::vector<bool>(static_cast<size_t>(elided.size()), false)};
    const qsizetype head = ellipsis;
    const qsizetype tail = elided.size() - ellipsis - 1;
    std::vector<bool> marks(matched.begin(), matched.begin() + head);
    marks.push_back(false);
    marks.insert(marks.end(), matched.end() - tail, matched.end());
    return {elided, marks};
}

void paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                          const QPointF& baselineLeft, double width, const QColor& plain, const QColor& matched) {
    const auto [text, marks] = highlightedLine(runs, font, width);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    double x = baselineLeft.x();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        const bool mark = marks[static_cast<size_t>(start)];
        while (end < text.size() && marks[static_cast<size_t>(end)] == mark)
            ++end;
        const QString part = text.mid(start, end - start);
        painter.setPen(mark ? matched : plain);
        painter.drawText(QPointF(x, baselineLeft.y()), part);
        start = end;
        if (start < text.size()) x += metrics.horizontalAdvance(part);
    }
}

void paintSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                     double radius, const QPointF& offset) {
    if (colour.alpha() == 0 || radius <= 0 || rect.isEmpty()) return;
    const double sigma = radius / 2;
    const int rings = std::max(2, static_cast<int>(std::ceil(radius)));
    const QRectF moved = rect.translated(offset);
    for (int i = 0; i < rings; ++i) {
        const double d = i + 1;
        const double weight = 0.5 * std::exp(-((d - 0.5) * (d - 0.5)) / (2 * sigma * sigma));
        fillRoundedEdge(painter, moved.adjusted(-d, -d, d, d), cornerRadius + d, 1,
                        Painting::withOpacity(colour, weight));
    }
}

void fillRoundedEdge(QPainter& painter, const QRectF& rect, double cornerRadius, double width,
                     const QBrush& brush) {
    if (width <= 0 || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (width <= 1) {
        // A hairline is drawn along the band's middle by the rasterizer's line drawing, which costs
        // a fraction of a fill.
        painter.setPen(QPen(brush, width));
        painter.setBrush(Qt::NoBrush);
        const double half = width / 2;
        painter.drawPath(Painting::roundedRect(rect.adjusted(half, half, -half, -half),
                                               std::max(0.0, cornerRadius - half)));
    } else {
        QPainterPath band = Painting::roundedRect(rect, cornerRadius);
        const QRectF inner = rect.adjusted(width, width, -width, -width);
        if (inner.width() > 0 && inner.height() > 0)
            band.addPath(Painting::roundedRect(inner, std::max(0.0, cornerRadius - width)).toReversed());
        // The inner outline runs the other way round, so the band stays a band under either fill
        // rule (a perspective transform, as for a leaning tile, does not keep the even-odd rule).
        band.setFillRule(Qt::OddEvenFill);
        painter.fillPath(band, brush);
    }
    painter.restore();
}

}  // namespace MapPainting
