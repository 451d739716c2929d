#pragma once
// The metrics row's plain rules: the safe, review and unmapped cards, the accounting of the
// volume's space the map does not cover, the unmapped-space explanation and whether the
// capacity overview row is present. Inputs are the model's published values of one moment.

#include <cstdint>
#include <optional>
#include <string>

#include "Scanning/VolumeSpace.h"

namespace MetricsRowRules {

struct Inputs {
    std::optional<VolumeSpace> displayedVolume;
    // Bytes of the mapped root: the snapshot's, else the running scan's preview; none without either.
    std::optional<int64_t> mappedRootBytes;
    bool hasSnapshot = false;
    int64_t snapshotRootBytes = 0;
    bool isScanning = false;
    bool wasScanStopped = false;
    bool isShowingCachedScan = false;
    bool mapsStartupDisk = false;
    bool mapsHomeFolder = false;
};

// The mapped files add up to more than the volume reports as used.
bool hasAccountingMismatch(const Inputs& in);
// Used space not covered by the map; none without a usable volume and root, or on a mismatch.
std::optional<int64_t> unmappedBytes(const Inputs& in);
std::string unmappedText(const Inputs& in);
std::string unmappedDetail(const Inputs& in);
std::optional<double> unmappedFraction(const Inputs& in);
std::string unmappedTitle(const Inputs& in);
std::string unmappedExplanation(const Inputs& in);
// The capacity overview row shows under the cards.
bool showsCapacityOverview(const Inputs& in);

struct RecommendationCard {
    std::string title;
    std::string value;
    std::string detail;
    bool isInteractive = false;
    std::optional<double> orbitFraction;
};
// The safe ("Safe to remove") or review ("Needs review") card from its kind's bytes and count
// ("1 item", "3 items").
RecommendationCard recommendationCard(bool safe, const Inputs& in, int64_t bytes, int64_t count);

}  // namespace MetricsRowRules
