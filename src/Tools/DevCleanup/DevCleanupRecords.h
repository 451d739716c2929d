#pragma once
// The records of the developer cleanup tool: the kinds of generated project folder it
// recognises, one measured folder, the result of one search, and the outcome of one move to the
// Trash. Plain values copied freely between threads; none of them is saved. A result lives in
// the model until the next search or until it is invalidated.

#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Platform/Timestamp.h"
#include "Platform/Trash.h"
#include "Scanning/FileTreeFingerprint.h"

// A kind of folder that a build tool or package manager regenerates on demand. The title is the
// group title the views show; the declaration order is the order of the groups.
enum class DevCleanupKind { node, rust, python, swift, next };

inline constexpr std::array<DevCleanupKind, 5> kAllDevCleanupKinds = {
    DevCleanupKind::node, DevCleanupKind::rust, DevCleanupKind::python, DevCleanupKind::swift,
    DevCleanupKind::next};

// "Node dependencies", "Rust builds", "Python environments", "Swift builds", "Next.js builds".
std::string_view title(DevCleanupKind kind);
// Exact, case-sensitive match of a title; none for any other text ("node" included).
std::optional<DevCleanupKind> devCleanupKindFromTitle(std::string_view title);

// The phase a search reports with every progress call.
enum class DevCleanupScanPhase { discovering, measuring };

// One measured generated folder, identified by `path`.
struct DevCleanupItem {
    // The search folder's resolved path joined with the names below it.
    std::string path;
    DevCleanupKind kind = DevCleanupKind::node;
    // Allocated bytes of the whole tree after hard-link ownership.
    int64_t bytes = 0;
    // The folder as discovery saw it and as it still was after measuring.
    FileIdentity identity;
    // Entries left unmeasured; 0 means the folder was measured completely.
    int64_t unreadableItems = 0;
    FileTreeFingerprint contentsFingerprint;
    // Why the Trash cannot take the folder (its file system has no Trash this user can move it
    // into, a tmpfs or a read-only volume; or the folder is a mount point): it is listed, but
    // never offered for a move.
    TrashRefusal noTrash{};

    const std::string& id() const { return path; }
    // Measured completely and on a disk with a Trash: the only folders a selection may hold.
    bool isMovable() const { return unreadableItems == 0 && !noTrash; }
};

// The result of one search.
struct DevCleanupResult {
    QUuid revision;     // new for every result; views and caches key on it
    std::string scope;  // the search folder, links resolved and standardized
    std::vector<DevCleanupItem> items;  // largest first; equal sizes in path order
    // Entries discovery could not read plus entries measuring left unmeasured.
    int64_t unreadableItems = 0;
    Timestamp scannedAt{};
    int64_t bytes = 0;  // sum over the items (capped at the largest int64_t)
    std::unordered_map<std::string, int64_t> itemBytesByPath;
    // The search folder is in a trash folder, where nothing is searched: what a trash folder holds
    // is on its way out already.
    bool inTrash = false;

    // A result of `items` (already in their final order) with a new revision, the current time,
    // the byte sum and the lookup by path.
    static DevCleanupResult assembled(std::string scope, std::vector<DevCleanupItem> items, int64_t unreadableItems);
};

// The outcome of a move to the Trash for one folder, identified by `path`.
struct DevCleanupMove {
    std::string path;  // the folder's standardized path as the move computed it
    bool moved = false;
    // "Moved to Trash", a refusal sentence, or the Trash's own message.
    std::string detail;

    const std::string& id() const { return path; }
    bool operator==(const DevCleanupMove&) const = default;
};

// The outcome of one move to the Trash: one move per requested folder, in request order.
struct DevCleanupReport {
    QUuid id;
    std::vector<DevCleanupMove> moves;

    int movedCount() const;
    std::unordered_set<std::string> movedPaths() const;
    bool operator==(const DevCleanupReport&) const = default;
};

// What a move to the Trash reports with each progress call.
struct DevCleanupMovePhase {
    enum class Step {
        checking,  // `path` is being checked; `entries` of its tree examined so far
        moving,    // every check of `path` passed; it is handed to the Trash now
        finished,  // the outcome of a folder was added to the report
    };
    Step step = Step::finished;
    std::string path;
    int64_t entries = 0;

    bool operator==(const DevCleanupMovePhase&) const = default;
};
