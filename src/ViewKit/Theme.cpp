/*
 * Resolves two-valued colours for the current appearance and adjusts text colours until they read
 * on their backdrops. The appearance is one atomic value: the notifier sets it from the
 * application palette, when created and at each palette change, and colours resolved without an
 * explicit appearance read it. Derived text colours are worked out for light and dark together, so
 * they can be kept for good and need no recalculation when the appearance changes.
 */
#include "ViewKit/Theme.h"

#include "ViewKit/Painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<Appearance> currentAppearance{Appearance::light};

QColor fromRgb(const Rgb& rgb, double opacity) {
    // Opacities are multiplied together by withOpacity and are not limited there, so they are
    // clamped here.
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(std::clamp(opacity, 0.0, 1.0)));
}

}  // namespace

QColor ThemeColor::resolved(Appearance appearance) const {
    return fromRgb(appearance == Appearance::dark ? value_.dark : value_.light, opacity_);
}

QColor ThemeColor::resolved() const {
    return resolved(Theme::appearance());
}

namespace {

Rgb toRgb(const QColor& colour) {
    return {colour.redF(), colour.greenF(), colour.blueF()};
}

double luminance(const QColor& colour) {
    // Of the colour as it is drawn, eight bits a channel.
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

}  // namespace

ThemeColor ThemeColor::over(const ThemeColor& under) const {
    const auto appearance = [&](Appearance which) {
        return toRgb(Painting::laidOver(resolved(which), under.resolved(which)));
    };
    return ThemeColor({appearance(Appearance::light), appearance(Appearance::dark)});
}

ThemeColor ThemeColor::asSmallTextOn(std::initializer_list<ThemeColor> backdrops) const {
    const auto appearance = [&](Appearance which) {
        QColor colour = resolved(which);
        // Each backdrop's result is the input for the next, and the first pass makes it opaque.
        // The backdrops should lie on the same side, all light or all dark within one appearance,
        // because a later step in the opposite direction could undo an earlier one.
        for (const ThemeColor& backdrop : backdrops) colour = Theme::readable(colour, backdrop.resolved(which));
        return toRgb(colour);
    };
    return ThemeColor({appearance(Appearance::light), appearance(Appearance::dark)});
}

namespace {

ThemeColor asToneText(const ThemeColor& tone) {
    const ThemeColor tint = tone.withOpacity(Theme::kToneTextTint);
    return tone.asSmallTextOn({Theme::background(), Theme::surface(), tint.over(Theme::background()),
                               tint.over(Theme::surface())});
}

}  // namespace

ThemeColor Theme::freeText() {
    // Computed once, on first use; both appearances are inside the value.
    static const ThemeColor text = asToneText(free());
    return text;
}

ThemeColor Theme::reclaimText() {
    static const ThemeColor text = asToneText(reclaim());
    return text;
}

ThemeColor Theme::reviewText() {
    static const ThemeColor text = asToneText(review());
    return text;
}

ThemeColor Theme::secondaryText() {
    static const ThemeColor text = [] {
        const auto tinted = [](const ThemeColor& tone) { return tone.withOpacity(kToneTextTint).over(background()); };
        return secondary().asSmallTextOn({background(), surface(), accentSoft(), tinted(accent()), tinted(free()),
                                          tinted(reclaim()), tinted(review())});
    }();
    return text;
}

ThemeColor ThemeColor::asSmallTextOnTint(const ThemeColor& tint) const {
    return asSmallTextOn({tint.over(Theme::background()), tint.over(Theme::surface())});
}

bool Theme::isSmallText(double pixels, int weight) {
    constexpr double kPixelsPerPoint = 96.0 / 72.0;
    // A 20-pixel text is small at normal weight (below 24) but large in bold (above 18.67). A text
    // exactly at the limit counts as large.
    return pixels < (weight >= QFont::Bold ? 14 : 18) * kPixelsPerPoint;
}

double Theme::contrastRatio(const QColor& first, const QColor& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    // Ordered by luminance, so the arguments may be swapped. White and black give 1.05 / 0.05 =
    // 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Theme::readable(const QColor& text, const QColor& backdrop, double minimum) {
    const QColor shown = Painting::laidOver(text, backdrop);
    if (contrastRatio(shown, backdrop) >= minimum) return shown;
    // Towards black on a backdrop black reads better against, else towards white.
    const bool darken = contrastRatio(Qt::black, backdrop) >= contrastRatio(Qt::white, backdrop);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    shown.getHslF(&hue, &saturation, &lightness);
    // Qt reports a hue of -1 for greys; zero saturation keeps them grey at whatever lightness is
    // tried.
    if (hue < 0) {
        hue = 0;
        saturation = 0;
    }
    const auto at = [&](double value) {
        return QColor::fromHslF(hue, saturation, float(std::clamp(value, 0.0, 1.0))).toRgb();
    };
    // A little above the minimum, so that the eight-bit colour drawn keeps to it.
    const auto reads = [&](double value) { return contrastRatio(at(value), backdrop) >= minimum + 0.02; };
    // The lightness nearest the colour's own that reads: `far` reads, `near` does not.
    double near = lightness;
    double far = darken ? 0.0 : 1.0;
    // Black or white is the most this direction offers, so it is returned even when it falls
    // short. At the default minimum it does not: the contrasts of black and white with one
    // backdrop multiply to 21, so the better is at least 4.58, above the 4.52 asked for.
    if (!reads(far)) return at(far);
    // Halving 24 times narrows the range to less than a ten-millionth, far finer than an eight-bit
    // channel. Returning `far` gives the end that is known to read.
    for (int step = 0; step < 24; ++step) {
        const double middle = (near + far) / 2;
        (reads(middle) ? far : near) = middle;
    }
    return at(far);
}

Theme::Theme(QObject* parent) : QObject(parent) {
    update();
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

Theme& Theme::instance() {
    // Owned by the application object, which deletes it. The first call belongs on the main
    // thread, where the parent lives.
    static Theme* theme = new Theme(QCoreApplication::instance());
    return *theme;
}

Appearance Theme::appearance() {
    // Relaxed order is enough, since no other data is published along with this value.
    return currentAppearance.load(std::memory_order_relaxed);
}

Appearance Theme::appearanceFor(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                                : Appearance::light;
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, so the receiver is
    // checked as well as the type. The event is passed on, not consumed.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        update();
    return QObject::eventFilter(watched, event);
}

void Theme::update() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const Appearance next = appearanceFor(QGuiApplication::palette());
    // The exchange returns the previous value, so a palette change that stays within the same
    // appearance sends no signal.
    if (currentAppearance.exchange(next) != next) emit appearanceChanged(next);
}

// The theme's meta-object code is compiled with it, not with the rest of the toolkit's, so that
// a binary drawing with the theme alone (the widget plug-in) does not link every toolkit object.
#include "moc_Theme.cpp"
