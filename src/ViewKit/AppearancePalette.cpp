#include "ViewKit/AppearancePalette.h"

#include "ViewKit/Painting.h"

namespace AppearancePalette {

QPalette make(Appearance appearance) {
    const auto colour = [appearance](const ThemeColor& themeColour) {
        return themeColour.resolved(appearance);
    };
    const QColor background = colour(Theme::background());
    const QColor surface = colour(Theme::surface());
    const QColor ink = colour(Theme::ink());
    const QColor secondary = colour(Theme::secondary());
    const QColor border = colour(Theme::border());
    const QColor accent = colour(Theme::accent());

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? Painting::withOpacity(ink, 0.4) : ink;
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, background);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, surface);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::ToolTipBase, surface);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::Highlight, disabled ? border : accent);
        palette.setColor(group, QPalette::HighlightedText, colour(Theme::surface()));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::Light, surface.lighter(110));
        palette.setColor(group, QPalette::Midlight, surface);
        palette.setColor(group, QPalette::Mid, border);
        palette.setColor(group, QPalette::Dark, border.darker(120));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    return palette;
}

}  // namespace AppearancePalette
