#include "ViewKit/FocusRing.h"

#include "ViewKit/Painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

namespace FocusRing {

QColor colour(Appearance appearance) {
    return Theme::accent().resolved(appearance);
}

QColor colour() {
    return colour(Theme::appearance());
}

bool shows(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool shows(const QStyleOption* option) {
    return option && (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Painting::strokeInside(painter, shape, kWidth, colour());
    painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, double radius) {
    paint(painter, Painting::roundedRect(rect, std::max(0.0, radius)));
}

double contrast(const QColor& first, const QColor& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace FocusRing
