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

#include <initializer_list>

class QPalette;

enum class Appearance { light, dark };

// Text below 18 points (below 14 points when bold) reads at this contrast ratio or more against
// what it is drawn on, in either appearance.
inline constexpr double kSmallTextContrast = 4.5;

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

    // This colour laid over `under` (taken as opaque), in each appearance: the opaque colour seen.
    ThemeColor over(const ThemeColor& under) const;
    // This colour as small text on each of `backdrops` (opaque colours, such as the two ends of a
    // gradient): in each appearance it is laid over them and, where it reads below 4.5:1 against
    // one of them, made darker (on a light backdrop) or lighter (on a dark one) in its own hue,
    // just as far as that takes. A colour that reads already is only made opaque.
    ThemeColor asSmallTextOn(std::initializer_list<ThemeColor> backdrops) const;
    // This colour as small text on `tint` (at its own opacity) laid over the background and over
    // the surface: the ground of a tinted capsule, row or card.
    ThemeColor asSmallTextOnTint(const ThemeColor& tint) const;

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
    // The free, reclaim and review tones as small text: in their own hues, deepened (light) or
    // brightened (dark) just as far as they read at 4.5:1 on the background, the surface and their
    // own light tints over those (up to kToneTextTint). Fills, strokes, symbols and large text
    // keep the tones themselves.
    static ThemeColor freeText();
    static ThemeColor reclaimText();
    static ThemeColor reviewText();
    // The strongest tint of a tone that its text still reads on.
    static constexpr double kToneTextTint = 0.16;
    // Secondary small text that reads at 4.5:1 on the background, the surface, the soft accent and
    // the tones' light tints as well as on plain grounds.
    static ThemeColor secondaryText();
    static ThemeColor categoryFill(DiskCategory category) {
        return ThemeColor(categoryColors(category).fill);
    }
    static ThemeColor categoryInk(DiskCategory category) { return ThemeColor(categoryColors(category).ink); }

    // Whether a text of `pixels` (logical pixels, the unit of every font size here) and `weight`
    // is small text, held to kSmallTextContrast. Large text is 18 typographic points, or 14 bold:
    // 24 and 18.67 pixels at the 96 pixels to the inch that a logical pixel stands for.
    static bool isSmallText(double pixels, int weight);
    // The contrast ratio of two colours as their relative luminances give it, 1 to 21; their
    // opacity is not taken into account.
    static double contrastRatio(const QColor& first, const QColor& second);
    // `text` laid over the opaque `backdrop` and, where it reads below `minimum` against it, made
    // darker (on a light backdrop) or lighter (on a dark one) in its own hue and saturation, to the
    // least change that reads at `minimum`. Opaque.
    static QColor readable(const QColor& text, const QColor& backdrop, double minimum = kSmallTextContrast);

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
