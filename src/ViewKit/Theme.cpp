#include "ViewKit/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<Appearance> currentAppearance{Appearance::light};

QColor fromRgb(const Rgb& rgb, double opacity) {
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(std::clamp(opacity, 0.0, 1.0)));
}

}  // namespace

QColor ThemeColor::resolved(Appearance appearance) const {
    return fromRgb(appearance == Appearance::dark ? value_.dark : value_.light, opacity_);
}

QColor ThemeColor::resolved() const {
    return resolved(Theme::appearance());
}

Theme::Theme(QObject* parent) : QObject(parent) {
    update();
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

Theme& Theme::instance() {
    static Theme* theme = new Theme(QCoreApplication::instance());
    return *theme;
}

Appearance Theme::appearance() {
    return currentAppearance.load(std::memory_order_relaxed);
}

Appearance Theme::appearanceFor(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                                : Appearance::light;
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        update();
    return QObject::eventFilter(watched, event);
}

void Theme::update() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const Appearance next = appearanceFor(QGuiApplication::palette());
    if (currentAppearance.exchange(next) != next) emit appearanceChanged(next);
}

// The theme's meta-object code is compiled with it, not with the rest of the toolkit's, so that
// a binary drawing with the theme alone (the widget plug-in) does not link every toolkit object.
#include "moc_Theme.cpp"
