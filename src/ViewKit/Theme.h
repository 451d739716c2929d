#pragma once
// The application's colour palette. Every colour has a light and a dark value
// (`ThemeColor`); which one is drawn follows the current appearance, decided from the
// application palette's window colour (a dark window colour means the dark appearance) and
// decided again whenever the application palette changes. `Theme::instance()` announces those
// changes so widgets that cache colours (style sheets, palettes) can refresh; widgets that
// resolve colours while painting need nothing. Colour values are plain data and may be used
// on any thread; the appearance is read atomically; the notifier lives on the main thread.

#include "ViewKit/ThemePalette.h"
#include "Scanning/DiskCategory.h"

#include <QColor>
#include <QObject>

class QPalette;

enum class Appearance { light, dark };

// A colour that follows the appearance it is drawn in, fully opaque unless made translucent.
class ThemeColor {
public:
    constexpr explicit ThemeColor(AdaptiveColor value, double opacity = 1) : value_(value), opacity_(opacity) {}

    QColor resolved(Appearance appearance) const;
    // The value for the current appearance.
    QColor resolved() const;
    operator QColor() const { return resolved(); }  // NOLINT: drawn where a QColor is expected
    const AdaptiveColor& value() const { return value_; }
    // The same colour at `opacity` times its own opacity, in either appearance.
    constexpr ThemeColor withOpacity(double opacity) const { return ThemeColor(value_, opacity_ * opacity); }
    double opacity() const { return opacity_; }

private:
    AdaptiveColor value_;
    double opacity_;
};

class Theme : public QObject {
    Q_OBJECT
public:
    // The notifier, created on first use as a child of the application object (which must
    // exist), watching application palette changes from then on.
    static Theme& instance();

    static ThemeColor adaptive(Rgb light, Rgb dark) { return ThemeColor({light, dark}); }

    static constexpr ThemeColor background() { return ThemeColor(ThemePalette::background); }
    static constexpr ThemeColor surface() { return ThemeColor(ThemePalette::surface); }
    static constexpr ThemeColor border() { return ThemeColor(ThemePalette::border); }
    static constexpr ThemeColor secondary() { return ThemeColor(ThemePalette::secondary); }
    static constexpr ThemeColor ink() { return ThemeColor(ThemePalette::ink); }
    static constexpr ThemeColor accent() { return ThemeColor(ThemePalette::accent); }
    static constexpr ThemeColor accentSoft() { return ThemeColor(ThemePalette::accentSoft); }
    static constexpr ThemeColor orbitOutside() { return ThemeColor(ThemePalette::orbitOutside); }
    static constexpr ThemeColor free() { return ThemeColor(ThemePalette::free); }
    static constexpr ThemeColor reclaim() { return ThemeColor(ThemePalette::reclaim); }
    static constexpr ThemeColor review() { return ThemeColor(ThemePalette::review); }
    static ThemeColor categoryFill(DiskCategory category) {
        return ThemeColor(categoryColors(category).fill);
    }
    static ThemeColor categoryInk(DiskCategory category) { return ThemeColor(categoryColors(category).ink); }

    // Light until the notifier has read the application palette.
    static Appearance appearance();
    // Dark when the palette's window colour is dark (lightness below one half), else light.
    static Appearance appearanceFor(const QPalette& palette);

signals:
    void appearanceChanged(Appearance appearance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Theme(QObject* parent);
    void update();
};
