#pragma once
// How every window of a Tavrik process looks, started once, right after the QApplication exists,
// by the application, the widget host and the view gallery alike, so that the gallery's pictures
// are what users see:
// - the bundled fonts: Inter at 13 points for the application and for every widget class a
//   platform theme can give a font of its own (menus, push and tool buttons, check boxes, labels,
//   item views, tool tips …), so that a theme such as qt6ct mixes none of its fonts in;
// - the controls' style (ControlStyle), Return on a focused button (ButtonKeys) and the focus
//   ring only where the keyboard put the focus (FocusRing);
// - the appearance: the one asked for, else the desktop's colour scheme (DesktopColorScheme),
//   else what the desktop's palette shows; set as the application palette in the Theme's
//   colours (so Theme follows it), and followed when the desktop's scheme changes or the
//   platform theme sets a palette of its own.
// A platform theme that sets its fonts or palette once the application runs (qt6ct does) has
// them replaced by the look's again.
// Main thread only.

#include "ViewKit/Theme.h"

#include <QDBusConnection>

#include <optional>
#include <vector>

namespace ApplicationLook {

struct Options {
    // A fixed appearance (a picture asked for in light or dark); none: the desktop's.
    std::optional<Appearance> appearance = std::nullopt;
    // Where the desktop portal is asked; none: the session bus.
    std::optional<QDBusConnection> bus = std::nullopt;
};

void start(const Options& options = {});

// The widget classes a platform theme can set fonts for, by the names Qt's font table uses.
const std::vector<const char*>& themedFontClasses();

}  // namespace ApplicationLook
