#include "ViewKit/ProminentButton.h"

#include "ViewKit/Painting.h"
#include "ViewKit/SymbolCatalog.h"

#include <QPainter>
#include <QPushButton>
#include <QVariant>

namespace {

// Where the mark is kept: the tint's light and dark values as two colours.
constexpr const char* kTintProperty = "tavrikProminentTint";

Rgb rgbOf(const QColor& colour) { return {colour.redF(), colour.greenF(), colour.blueF()}; }

}  // namespace

namespace ProminentButton {

void mark(QPushButton* button, const ThemeColor& tint) {
    button->setProperty(kTintProperty, QVariantList{tint.resolved(Appearance::light), tint.resolved(Appearance::dark)});
    button->update();
}

void unmark(QPushButton* button) {
    button->setProperty(kTintProperty, QVariant());
    button->update();
}

std::optional<ThemeColor> tint(const QWidget* widget) {
    if (!widget) return std::nullopt;
    const QVariantList values = widget->property(kTintProperty).toList();
    if (values.size() != 2) return std::nullopt;
    return Theme::adaptive(rgbOf(values[0].value<QColor>()), rgbOf(values[1].value<QColor>()));
}

QColor contentColour() { return Theme::surface().resolved(); }

void setSymbol(QPushButton* button, const QString& name, int fontWeight) {
    button->setIcon(SymbolCatalog::qicon(name, Theme::surface(), Theme::surface().withOpacity(0.7), fontWeight));
}

QColor fill(const ThemeColor& tint, bool hovered, bool pressed) {
    // A tint too pale for the title is deepened in its own hue just as far as the title reads.
    const QColor base = Theme::readable(tint.resolved(), contentColour());
    const QColor ink = Theme::ink();
    if (pressed) return Painting::blended(base, ink, 0.16);
    if (hovered) return Painting::blended(base, ink, 0.08);
    return base;
}

void paintFill(QPainter& painter, const QRectF& rect, double radius, const ThemeColor& tint, bool hovered,
               bool pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(rect, radius), fill(tint, hovered, pressed));
    painter.restore();
}

}  // namespace ProminentButton
