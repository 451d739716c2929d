#pragma once
// The records of one AI storage scan: the storage kinds, the known tools' identifiers, the
// measurement status of a location, the measured locations grouped by tool and the snapshot
// that carries them from the scanner to the model and its views. Plain immutable values,
// copied freely between threads; none of them is saved (the tracked-folder record, the one
// that is, lives in AIStorageCustomLocation.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Timestamp.h"
#include "Platform/Trash.h"
#include "Scanning/FileTreeFingerprint.h"

// What a location holds. The title is shown to the user and is the saved form of a tracked
// folder's kind.
enum class AIStorageKind { models, cache, logs, conversations, workspace, appData };

inline constexpr std::array<AIStorageKind, 6> kAllAIStorageKinds = {
    AIStorageKind::models,        AIStorageKind::cache,     AIStorageKind::logs,
    AIStorageKind::conversations, AIStorageKind::workspace, AIStorageKind::appData};

// "Models", "Cache", "Logs", "Conversations", "Workspace data", "App data".
std::string_view title(AIStorageKind kind);
// Exact, case-sensitive match of a title; none otherwise ("cache" and "workspace" are none).
std::optional<AIStorageKind> aiStorageKindFromTitle(std::string_view title);

// A known AI tool. The raw value is the case name and equals the tool's `id` in the known-tool
// table; it is also the saved form of a tracked folder's tool.
enum class AIStorageToolID { ollama, lmstudio, cursor, copilot, claude, codex, gemini, huggingface, other };

inline constexpr std::array<AIStorageToolID, 9> kAllAIStorageToolIDs = {
    AIStorageToolID::ollama,  AIStorageToolID::lmstudio,    AIStorageToolID::cursor,
    AIStorageToolID::copilot, AIStorageToolID::claude,      AIStorageToolID::codex,
    AIStorageToolID::gemini,  AIStorageToolID::huggingface, AIStorageToolID::other};

// "ollama", "lmstudio", … "other".
std::string_view rawValue(AIStorageToolID tool);
// "Ollama", "LM Studio", … "Other AI tool" (singular; the table's group is "Other AI tools").
std::string_view displayName(AIStorageToolID tool);
// Exact match of a raw value; none otherwise ("Claude Code" and "Claude" are none).
std::optional<AIStorageToolID> aiStorageToolIDFromRawValue(std::string_view raw);

// How far a location could be measured.
enum class AIStorageStatus {
    measured,    // walked to the end without a failed entry
    unreadable,  // not measured or only in part; `bytes` holds what was counted
    linked,      // the location is a symbolic link that leads to nothing that can be measured
    missing,     // a tracked folder that does not exist
};

// One measured location, identified by `path`.
struct AIStorageLocation {
    std::string path;  // absolute and standardized, symbolic links not resolved
    std::string label;
    AIStorageKind kind = AIStorageKind::appData;
    int64_t bytes = 0;  // allocated bytes charged here; 0 when nothing was measured
    AIStorageStatus status = AIStorageStatus::measured;
    bool isCustom = false;      // a tracked folder
    // The measured folder was reached through a symbolic link below the user's own folders (a
    // link at or above the home folder is where the user lives, and does not count).
    bool isLinkedPath = false;
    bool cleanable = false;  // may be offered for moving to the Trash (approval checks more)
    // Every entry of the tree, for a cleanable table location reached without such a link, by
    // the path it was walked at (links resolved); valid only within this process.
    std::optional<FileTreeFingerprint> fingerprint;
    bool hasExcludedLocations = false;  // a nested location was measured separately
    // Why the Trash cannot take a cleanable location (a file system without a Trash this user can
    // use, or a mount point): such a location is never approved.
    TrashRefusal noTrash{};

    bool operator==(const AIStorageLocation&) const = default;
};

// One tool's locations, identified by `id` (the tool's raw value).
struct AIStorageGroup {
    std::string id;
    std::string name;    // "LM Studio", "Other AI tools"
    std::string symbol;  // the symbol name shown for the tool
    // Never empty in a snapshot; largest first, equal sizes in the scanner's job order.
    std::vector<AIStorageLocation> locations;

    // Sum of every location's bytes, whatever its status (capped at the largest int64_t).
    int64_t totalBytes() const;

    bool operator==(const AIStorageGroup&) const = default;
};

// The result of one completed scan.
struct AIStorageSnapshot {
    std::vector<AIStorageGroup> groups;  // largest total first, equal totals in table order
    Timestamp scannedAt{};
    // Entries that could not be examined or counted, plus one per location whose hard-link
    // adjustment could not be applied.
    int64_t unreadableItems = 0;

    // Sum over every location of every group; 0 without groups.
    int64_t bytes() const;

    bool operator==(const AIStorageSnapshot&) const = default;
};
