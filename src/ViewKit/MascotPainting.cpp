#include "ViewKit/MascotPainting.h"

#include "ViewKit/Theme.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"

#include <QMatrix4x4>
#include <QPainter>

namespace MascotPainting {
namespace {

// The perspective of a tilt: the eye as far from the picture as the picture is wide.
QTransform tiltTransform(const QPointF& centre, double side, double tiltX, double tiltY, double scale) {
    QMatrix4x4 rotation;
    rotation.rotate(static_cast<float>(tiltY), 0, 1, 0);
    rotation.rotate(static_cast<float>(tiltX), 1, 0, 0);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) *
           rotation.toTransform(static_cast<float>(side)) *
           QTransform::fromScale(scale, scale) * QTransform::fromTranslate(centre.x(), centre.y());
}

}  // namespace

void paintBrand(QPainter& painter, const QRectF& square, const BrandPimmoState::Frame& frame,
                const PimmoArtwork& artwork) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Drawn from a picture twice as sharp as needed, so the tilt and lift stay crisp.
    const QImage picture = artwork.image(square.width(), ratio * 2);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(tiltTransform(square.center(), square.width(), frame.tiltX, frame.tiltY, frame.scale), true);
    if (frame.shadowOpacity > 0) {
        Painting::drawShadow(painter, picture, square.topLeft(),
                             Painting::withOpacity(Theme::accent(), frame.shadowOpacity), 6, QPointF(0, 3));
    }
    painter.drawImage(square, picture);
    painter.restore();

    if (frame.pulseShown && frame.pulseOpacity > 0) {
        const double side = 39 * frame.pulseScale;
        const QRectF ring(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
        painter.save();
        painter.setOpacity(painter.opacity() * frame.pulseOpacity);
        // The 2-point border is drawn inside the unscaled circle and scaled with it.
        Painting::strokeInside(painter, Painting::ellipse(ring), 2 * frame.pulseScale,
                               Painting::withOpacity(Theme::reclaim(), 0.68));
        painter.restore();
    }
}

void paintScanning(QPainter& painter, const QRectF& frame, double size, double rotationDegrees,
                   const PimmoArtwork& artwork) {
    const QPointF centre = frame.center();
    const double radius = frame.width() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Track: the frame's circle with a 2-point border inside it.
    Painting::strokeInside(painter, Painting::circle(centre, radius), 2, QColor(Theme::accentSoft()));

    painter.translate(centre);
    painter.rotate(rotationDegrees);  // clockwise on screen
    painter.translate(-centre);

    // Orbit arc: the first 0.22 of the circle's outline, which starts at three o'clock and runs
    // clockwise, stroked on the outline.
    painter.setPen(QPen(QColor(Theme::accent()), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF outline(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.drawArc(outline, 0, -qRound(0.22 * 360 * 16));

    // Orbit dot: on the middle of the track, at the top before turning.
    const QPointF dotCentre(centre.x(), centre.y() - (size + 12) / 2);
    const QPainterPath dot = Painting::circle(dotCentre, 3);
    Painting::drawShadow(painter, dot, Painting::withOpacity(Theme::reclaim(), 0.35), 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Theme::reclaim()));
    painter.drawPath(dot);
    painter.restore();

    artwork.paint(painter, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size));
}

void paintTilted(QPainter& painter, const QRectF& square, double tiltX, double tiltY, const PimmoArtwork& artwork) {
    if (tiltX == 0 && tiltY == 0) {
        artwork.paint(painter, square);
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    paintTilted(painter, square, tiltX, tiltY, tiltedPicture(artwork, square.width(), ratio));
}

QImage tiltedPicture(const PimmoArtwork& artwork, double side, double ratio) {
    return artwork.image(side, ratio * 2);
}

void paintTilted(QPainter& painter, const QRectF& square, double tiltX, double tiltY, const QImage& picture) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(tiltTransform(square.center(), square.width(), tiltX, tiltY, 1), true);
    painter.drawImage(square, picture);
    painter.restore();
}

}  // namespace MascotPainting
