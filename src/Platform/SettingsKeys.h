#pragma once

// Every key Tavrik keeps in its settings file, in one place. The "zembrol" prefix of some keys
// is kept as it is: settings files already written use those names.
//
// Classes that own a setting name it through their own constant (for example
// `DiskMapModel::kLastScanPathKey`), which is one of these.
namespace SettingsKeys {

// The scanned folder and the history of scans.
inline constexpr const char* kLastScanPath = "zembrolLastScanPath";
inline constexpr const char* kRecentFolders = "recentScanFolders";
// Per saved scan: the maps a change on disk made stale (the key is this prefix and the scan's root).
inline constexpr const char* kScanCacheStalePrefix = "tavrikScanCacheStale.";

// The first-run guide.
inline constexpr const char* kDidCompleteOnboarding = "zembrolDidCompleteOnboarding";
inline constexpr const char* kOnboardingStep = "zembrolOnboardingStep";

// The main window and the tray.
inline constexpr const char* kExplorerListMode = "zembrolExplorerListMode";
inline constexpr const char* kExplorerOrbitMode = "zembrolExplorerOrbitMode";
inline constexpr const char* kRecommendationsVisible = "zembrolRecommendationsVisible";
inline constexpr const char* kShowMenuBarExtra = "zembrolShowMenuBarExtra";
inline constexpr const char* kReduceMotion = "tavrikReduceMotion";

// The tools.
inline constexpr const char* kDailyTrackingEnabled = "tavrikDailyTrackingEnabled";
inline constexpr const char* kAIStorageCustomLocations = "tavrikAIStorageCustomLocations";

// Crash reports and updates.
inline constexpr const char* kLastHandledCrashReportDate = "tavrikLastHandledCrashReportDate";
inline constexpr const char* kAutomaticallyChecksForUpdates = "tavrikAutomaticallyChecksForUpdates";
inline constexpr const char* kAutomaticallyDownloadsUpdates = "tavrikAutomaticallyDownloadsUpdates";
inline constexpr const char* kLastUpdateCheckDate = "tavrikLastUpdateCheckDate";

}  // namespace SettingsKeys
