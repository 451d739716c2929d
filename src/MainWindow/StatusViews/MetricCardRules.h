#pragma once
// The metric card's plain rules: the percent badge text, the symbol badge's reveal scale, and the
// orbit decoration's presence and angle. Pure; any thread.

#include <QString>

#include <optional>

namespace MetricCardRules {

// "0%" for exactly 0, "<1%" below 0.01 (negatives too), else the rounded whole percent.
QString percentText(double fraction);
// The symbol badge waits small while a revealing card has no figure yet ("—").
double badgeScale(bool animateReveal, const QString& value);
// The orbit decoration is drawn on cards at least this wide.
inline constexpr double kOrbitMinimumWidth = 285;
inline bool showsOrbit(double width) {
    return width >= kOrbitMinimumWidth;
}
// Degrees clockwise: swung forward while hovered (unless motion is reduced).
double orbitAngle(bool hovering, bool reduceMotion);
// The satellite shows only for a present, non-zero share.
double satelliteOpacity(std::optional<double> fraction);

}  // namespace MetricCardRules
