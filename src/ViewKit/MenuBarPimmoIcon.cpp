/*
 * Draws a small face inside a broken ring and serves it as icons. The shapes are laid out in one
 * fixed square, and paint() maps that square onto the target, stroking or filling each shape. The
 * icon engine goes through the same paint(), straight onto Qt's painter or into a fresh pixmap, so
 * each size is drawn from the paths and not stretched from a bitmap. image() and tinted() differ
 * in the engine's colour and the mask flag.
 */
#include "ViewKit/MenuBarPimmoIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QtMath>

#include <vector>

namespace {

struct Shape {
    QPainterPath path;
    double lineWidth = 0;  // 0: filled
};

// The shapes in the 20-point square, y growing downwards. The drawing is specified with the
// origin at the bottom-left and y growing upwards: every y is 20 − y here. Arc angles turn
// counter-clockwise from the positive x axis in both, as QPainterPath's do on screen.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> built = [] {
        const auto flipY = [](double y) { return MenuBarPimmoIcon::kSide - y; };
        // Centred on (10, 10), the ring is its own mirror image and needs no flipY(). Its radius
        // of 7.1 plus half the 2.3 line reaches 8.25, which leaves 1.75 free at each edge.
        const QRectF ring(10 - 7.1, 10 - 7.1, 14.2, 14.2);
        const auto arc = [&](double from, double to) {
            QPainterPath path;
            path.arcMoveTo(ring, from);
            // arcTo() takes a sweep, not an end angle: 262 to 375 sweeps 113 degrees, across the
            // positive x axis to 15. Without the arcMoveTo() before it, a line would join the arc
            // to the path's origin.
            path.arcTo(ring, from, to - from);
            return Shape{path, 2.3};
        };
        const auto eye = [&](double x, double y, double width, double height) {
            QPainterPath path;
            // The given y is the eye's bottom edge while QRectF wants the top: 10.1 + 2.2 = 12.3
            // flips to 7.7.
            path.addEllipse(QRectF(x, flipY(y + height), width, height));
            return Shape{path, 0};
        };
        QPainterPath smile;
        smile.moveTo(8.2, flipY(8.1));
        // The ends flip to 11.9 and the control points to 13.05, so the middle hangs lower on
        // screen.
        smile.cubicTo(9.05, flipY(6.95), 10.95, flipY(6.95), 11.8, flipY(8.1));
        return std::vector<Shape>{arc(20, 132),
                                  arc(147, 247),
                                  arc(262, 375),
                                  eye(6.45, 10.1, 1.7, 2.2),
                                  eye(11.85, 10.1, 1.7, 2.2),
                                  Shape{smile, 1.35}};
    }();
    return built;
}

class MenuBarIconEngine final : public QIconEngine {
public:
    explicit MenuBarIconEngine(QColor colour) : colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The largest square that fits, centred: a 30 by 20 rect gives a side of 20, moved 5 to
        // the right.
        const int side = qMin(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0,
                            side, side);
        MenuBarPimmoIcon::paint(*painter, square, colour_);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, and the shapes leave most of it uncovered.
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), size), mode, state);
        }
        // Set after painting: with a ratio of 2 already in place, the painter would double its
        // coordinates and the square would run off the pixmap.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The copy carries the colour along, and the caller owns it.
    QIconEngine* clone() const override { return new MenuBarIconEngine(*this); }
    QString key() const override { return QStringLiteral("MenuBarPimmoIcon"); }

private:
    QColor colour_;
};

}  // namespace

namespace MenuBarPimmoIcon {

const QIcon& image() {
    static const QIcon icon = [] {
        QIcon made(new MenuBarIconEngine(Qt::black));
        made.setIsMask(true);
        return made;
    }();
    return icon;
}

QIcon tinted(const QColor& colour) {
    return QIcon(new MenuBarIconEngine(colour));
}

void paint(QPainter& painter, const QRectF& target, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // Pen widths scale with the coordinates: in a target 40 wide, the 2.3 line is stroked 4.6
    // wide.
    painter.scale(target.width() / kSide, target.height() / kSide);
    for (const Shape& shape : shapes()) {
        if (shape.lineWidth > 0) {
            painter.setPen(QPen(colour, shape.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
        }
        painter.drawPath(shape.path);
    }
    painter.restore();
}

}  // namespace MenuBarPimmoIcon
