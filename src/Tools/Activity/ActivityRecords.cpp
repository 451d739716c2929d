/*
 * Maps each cleanup kind to a fixed text and back; matching is exact and case-sensitive, and
 * unknown text gives none, not a default kind.
 */
#include "Tools/Activity/ActivityRecords.h"

const char* CleanupActivity::rawValue(Kind kind) {
    switch (kind) {
        case Kind::movedToTrash:
            return "movedToTrash";
        case Kind::toolCleanup:
            return "toolCleanup";
    }
    return "movedToTrash";
}

std::optional<CleanupActivity::Kind> CleanupActivity::kindFromRawValue(const std::string& raw) {
    if (raw == "movedToTrash") return Kind::movedToTrash;
    if (raw == "toolCleanup") return Kind::toolCleanup;
    return std::nullopt;
}
