#pragma once
// The explorer status line's choice of readout and its texts. The line shows one readout at a
// time, the first that applies: a previewed recommendation, a previewed large file, the map item
// under the pointer, the "selected items are elsewhere" notice, the cleanup focus, the category
// focus, or the owner's summary text. Pure; any thread.

#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class StatusReadout { recommendation, largeFile, hover, elsewhere, cleanup, category, mapped };

// What the owner passes; the hovered node comes from MapHoverState.
struct ExplorerStatusInputs {
    bool showHover = false;
    std::optional<Recommendation> spotlightRecommendation;
    std::optional<LargeFile> spotlightLargeFile;
    bool showCleanup = false;
    int selectedCleanupCount = 0;
    int visibleCleanupCount = 0;
    int64_t selectedCleanupBytes = 0;
    std::optional<DiskCategory> selectedCategory;
    bool categoryIsPreview = false;
    int64_t focusedCategoryBytes = 0;
    int64_t viewBytes = 0;
    QString mappedText;
    std::optional<QString> detailText;
    std::optional<QString> detailHelp;
    // A third line of the summary: what of the map is not followed as files change.
    std::optional<QString> unfollowedText;
};

StatusReadout chooseStatusReadout(const ExplorerStatusInputs& inputs, bool hasHoverNode);

// The texts of a pill: two lines, its tooltip and its accessibility label. The first line of a
// name-bearing readout is the name itself (shown verbatim).
struct StatusReadoutTexts {
    QString first;
    QString second;
    QString help;
    QString accessibility;
};

// The texts of `readout` (not `mapped`, whose texts are the owner's). `hoverNode` is needed for
// `hover` only.
StatusReadoutTexts statusReadoutTexts(StatusReadout readout, const ExplorerStatusInputs& inputs,
                                      const DiskNode* hoverNode);

// Readouts 1 to 3 are capped at this content width (padding excluded).
inline constexpr double kStatusPreviewMaxWidth = 225;
