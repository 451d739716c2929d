#pragma once
// The seven categories of measured items. A category's title is its saved form and its
// display text. The palette gives each a fill and an ink colour for light and dark.

#include <array>
#include <optional>
#include <string_view>

enum class DiskCategory { agent, files, build, safe, system, docker, models };

inline constexpr std::array<DiskCategory, 7> kAllDiskCategories = {
    DiskCategory::agent, DiskCategory::files,  DiskCategory::build, DiskCategory::safe,
    DiskCategory::system, DiskCategory::docker, DiskCategory::models};

// "Agent history", "Your files", …
std::string_view title(DiskCategory category);
// Exact, case-sensitive match of a title; none otherwise.
std::optional<DiskCategory> diskCategoryFromTitle(std::string_view title);

// sRGB components as fractions of 1.
struct Rgb {
    double red, green, blue;
};
// A colour with a value for each appearance; views resolve it when they draw.
struct AdaptiveColor {
    Rgb light, dark;
};
struct CategoryColors {
    AdaptiveColor fill, ink;
};
const CategoryColors& categoryColors(DiskCategory category);
