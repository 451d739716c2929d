/*
 * Turns a folder kind into its group title and back, assembles the record of a finished search,
 * and sums up the outcome of a move. The titles are written once and the reverse lookup compares
 * against them, so both directions agree. A result gets its total and its lookup by path in the
 * same pass.
 */
#include "Tools/DevCleanup/DevCleanupRecords.h"

std::string_view title(DevCleanupKind kind) {
    switch (kind) {
        case DevCleanupKind::node:
            return "Node dependencies";
        case DevCleanupKind::rust:
            return "Rust builds";
        case DevCleanupKind::python:
            return "Python environments";
        case DevCleanupKind::swift:
            return "Swift builds";
        case DevCleanupKind::next:
            return "Next.js builds";
    }
    return {};
}

std::optional<DevCleanupKind> devCleanupKindFromTitle(std::string_view text) {
    for (DevCleanupKind kind : kAllDevCleanupKinds) {
        if (title(kind) == text) return kind;
    }
    return std::nullopt;
}

DevCleanupResult DevCleanupResult::assembled(std::string scope, std::vector<DevCleanupItem> items,
                                             int64_t unreadableItems) {
    DevCleanupResult result;
    result.revision = QUuid::createUuid();
    result.scope = std::move(scope);
    result.unreadableItems = unreadableItems;
    result.scannedAt = nowTimestamp();
    for (const DevCleanupItem& item : items) {
        // On overflow the builtin stores the wrapped sum, so the cap has to overwrite it; a later
        // item above 0 overflows again and the total stays at the cap.
        if (__builtin_add_overflow(result.bytes, item.bytes, &result.bytes)) result.bytes = INT64_MAX;
        result.itemBytesByPath[item.path] = item.bytes;
    }
    result.items = std::move(items);
    return result;
}

int DevCleanupReport::movedCount() const {
    int count = 0;
    for (const DevCleanupMove& move : moves) count += move.moved ? 1 : 0;
    return count;
}

std::unordered_set<std::string> DevCleanupReport::movedPaths() const {
    std::unordered_set<std::string> paths;
    for (const DevCleanupMove& move : moves) {
        if (move.moved) paths.insert(move.path);
    }
    return paths;
}
