#include "ViewKit/DressedToolButton.h"

#include "ViewKit/FocusRing.h"

#include <QPainter>

namespace {

// The radius of every button's panel, which the ring follows.
constexpr double kRadius = 6;

}  // namespace

DressedToolButton::DressedToolButton(QWidget* parent) : QToolButton(parent) {}

void DressedToolButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!FocusRing::shows(this)) return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5), kRadius);
}
