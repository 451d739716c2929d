#pragma once
// What the first-run guide's access page shows: the Full Disk Access section by the latest probe
// result and whether a check runs, and the Photos and Music rows by their authorization status.
// The guide's access card draws these; nothing here is stored. Pure functions, thread-safe.

#include <optional>
#include <string>

#include "Platform/MediaLibraryAccess.h"
#include "Scanning/FullDiskAccess.h"
#include "Scanning/PlatformWords.h"

namespace OnboardingAccessRules {

enum class Tone { secondary, reclaim };

// The first button of the Full Disk Access row: the prominent settings link after a refusal, the
// plain review link where nothing could be verified.
enum class SettingsButton { openSettings, reviewSettings };

inline constexpr const char* kFullDiskAccessTitle = "Full Disk Access";
inline constexpr const char* kOpenSettings = PlatformWords::kOpenSettings.data();
inline constexpr const char* kReviewSettings = "Review access settings";
inline constexpr const char* kShowApplication = PlatformWords::kShowTavrikInFileManager.data();
inline constexpr const char* kCheckAgain = "Check again";
// Shown under the buttons when "Review access settings" finds no settings to open.
inline constexpr const char* kNoPrivacySettings =
    "This computer has no privacy settings for Tavrik to open: your file permissions decide what Tavrik can "
    "read. Folders it can’t read appear in the scan details.";

// Shown under the buttons when "Show Tavrik in File Manager" finds no file manager: the first
// part, the program's path, the second.
inline constexpr const char* kNoFileManagerLead = PlatformWords::kNoFileManagerHere.data();
inline constexpr const char* kProgramIsAt = " Tavrik’s program is at ";

struct FullDiskAccessSection {
    std::string description;
    std::string statusLabel;
    std::string statusSymbol;
    Tone tone = Tone::secondary;
    // None: no button row at all (access verified).
    std::optional<SettingsButton> buttons;
    bool operator==(const FullDiskAccessSection&) const = default;
};

// A check in progress chooses the texts; the button row follows the last result even then.
FullDiskAccessSection fullDiskAccess(FullDiskAccessState state, bool isChecking);

struct LibraryRow {
    std::string title;
    std::string symbol;
    std::string statusLine;
    enum class Control { granted, allow, openSettings } control = Control::openSettings;
    // The button's title, or the accessible name of the granted checkmark.
    std::string controlText;
    bool operator==(const LibraryRow&) const = default;
};

// Any status outside the five known ones counts as access off.
LibraryRow photos(MediaAuthorization status);
// Limited has no meaning for the media library and counts as access off.
LibraryRow music(MediaAuthorization status);

}  // namespace OnboardingAccessRules
