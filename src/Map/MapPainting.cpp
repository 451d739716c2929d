#include "Map/MapPainting.h"

#include "App/Theme.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "ViewKit/Painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace MapPainting {

double paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                            const QPointF& baselineLeft, double width, const QColor& plain,
                            const QColor& matched) {
    const auto [text, marks] = OrbitMapView::highlightedLine(runs, font, width);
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
        x += metrics.horizontalAdvance(part);
        start = end;
    }
    return x - baselineLeft.x();
}

void paintScanIndicator(QPainter& painter, const QRectF& square, double turn) {
    const double side = std::min(square.width(), square.height());
    const QPointF centre = square.center();
    const double radius = side / 2 - side * 0.12;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Painting::withOpacity(Theme::accent(), 0.25), std::max(1.5, side * 0.08)));
    painter.drawEllipse(centre, radius, radius);
    const double angle = turn * 2 * std::numbers::pi;
    const QPointF dot(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Theme::accent()));
    painter.drawEllipse(dot, side * 0.12, side * 0.12);
    painter.restore();
}

}  // namespace MapPainting
