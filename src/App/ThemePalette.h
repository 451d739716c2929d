#pragma once
// The colour values of the shared palette as plain data. Views resolve an AdaptiveColor for
// the current appearance (Theme, in the application shell).

#include "Scanning/DiskCategory.h"

namespace ThemePalette {

inline constexpr AdaptiveColor secondary{{0.43, 0.41, 0.51}, {0.73, 0.69, 0.8}};
inline constexpr AdaptiveColor background{{0.968, 0.96, 0.989}, {0.08, 0.067, 0.125}};
inline constexpr AdaptiveColor border{{0.872, 0.851, 0.926}, {0.23, 0.19, 0.315}};
inline constexpr AdaptiveColor reclaim{{0.18, 0.57, 0.48}, {0.35, 0.8, 0.68}};
inline constexpr AdaptiveColor review{{0.76, 0.43, 0.1}, {1.0, 0.68, 0.34}};
inline constexpr AdaptiveColor accent{{0.43, 0.31, 0.76}, {0.78, 0.67, 1.0}};

}  // namespace ThemePalette
