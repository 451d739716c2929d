#include "ViewKit/PimmoMascot.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PimmoArtwork.h"

#include <QPainter>
#include <QtMath>

PimmoMascot::PimmoMascot(double size, QWidget* parent) : PimmoMascot(size, PimmoArtwork::shared(), parent) {}

PimmoMascot::PimmoMascot(double size, const PimmoArtwork& artwork, QWidget* parent)
    : QWidget(parent), size_(size), artwork_(artwork) {
    AccessibleItems::setHidden(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PimmoMascot::setMascotSize(double size) {
    if (size == size_) return;
    size_ = size;
    updateGeometry();
    update();
}

QSize PimmoMascot::sizeHint() const {
    const int side = qCeil(size_);
    return {side, side};
}

void PimmoMascot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame(QRectF(rect()).center() - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
    artwork_.paint(painter, frame);
}
