#pragma once
// Screens of the offscreen platform for the window scenes: a laptop's or a small monitor's, at
// its scale, with a panel along its top (a dock, a tray, a desktop's top bar) that takes part of
// the screen from the windows. The platform is told the screens through its configuration file,
// which has no word for a panel: each screen's free area is set once the application runs.
//
//     view-gallery --screen 1280x720@1.5+28 OUTDIR       the gallery's window scenes there
//     expectPassesOnScreens(screens, "…")                a test's child process on such screens

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace Gallery {

// A screen in logical pixels (what a 1366 by 768 screen at 150 % offers is 910 by 512 at 1.5),
// with a panel of `panel` logical pixels along its top.
struct ScreenSpec {
    QString name;
    int width = 0;
    int height = 0;
    double pixelRatio = 1;
    int panel = 0;
};

// A screen written as its device pixels, its scale and its panel in device pixels:
// "1366x768", "1280x720@1.5", "1280x720@1.5+28". None for anything else.
std::optional<ScreenSpec> parseScreen(const QString& text, const QString& name = QStringLiteral("screen"));

// The offscreen platform's configuration for `screens`, side by side from the left; each keeps its
// panel for `applyPanels`.
QByteArray offscreenConfiguration(const std::vector<ScreenSpec>& screens);

// Once the application runs on the offscreen platform with a configuration file: takes each
// screen's panel out of its free area, as a desktop's panel does.
void applyPanels();

}  // namespace Gallery
