/*
 * Translates categories to their titles and back, and looks up their colours. The reverse lookup
 * compares against the results of the forward one, so both directions follow a title changed in
 * the switch, while text saved with the old title stops matching.
 */
#include "Scanning/DiskCategory.h"

std::string_view title(DiskCategory category) {
    switch (category) {
        case DiskCategory::agent: return "Agent history";
        case DiskCategory::files: return "Your files";
        case DiskCategory::build: return "Build output";
        case DiskCategory::safe: return "Safe to clear";
        case DiskCategory::system: return "System & apps";
        case DiskCategory::docker: return "Docker";
        case DiskCategory::models: return "AI models";
    }
    // Reached when the value is none of the enumerators, for instance after a cast from a wrong
    // number.
    return "Your files";
}

std::optional<DiskCategory> diskCategoryFromTitle(std::string_view text) {
    for (DiskCategory category : kAllDiskCategories) {
        if (title(category) == text) return category;
    }
    return std::nullopt;
}

const CategoryColors& categoryColors(DiskCategory category) {
    // In light appearance the fill is the pale tint and the ink the deep shade; dark swaps them.
    static const std::array<CategoryColors, 7> palette = {{
        {{{0.86, 0.83, 0.98}, {0.25, 0.19, 0.42}}, {{0.27, 0.22, 0.57}, {0.84, 0.77, 1.00}}},  // agent
        {{{0.95, 0.90, 0.81}, {0.36, 0.27, 0.17}}, {{0.42, 0.32, 0.19}, {1.00, 0.86, 0.62}}},  // files
        {{{0.82, 0.89, 0.97}, {0.18, 0.31, 0.45}}, {{0.17, 0.35, 0.53}, {0.70, 0.86, 1.00}}},  // build
        {{{0.82, 0.94, 0.87}, {0.15, 0.36, 0.27}}, {{0.12, 0.39, 0.27}, {0.64, 0.93, 0.75}}},  // safe
        {{{0.90, 0.90, 0.89}, {0.30, 0.31, 0.34}}, {{0.30, 0.31, 0.29}, {0.82, 0.83, 0.86}}},  // system
        {{{0.82, 0.92, 0.94}, {0.15, 0.33, 0.37}}, {{0.15, 0.36, 0.41}, {0.65, 0.89, 0.93}}},  // docker
        {{{0.98, 0.86, 0.89}, {0.40, 0.21, 0.28}}, {{0.48, 0.19, 0.30}, {1.00, 0.74, 0.82}}},  // models
    }};
    // The enum value is the row number, so rows must keep the enum's declaration order: `build`
    // has value 2 and takes the third row.
    return palette[static_cast<size_t>(category)];
}
