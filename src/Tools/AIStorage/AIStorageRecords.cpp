/*
 * Maps storage kinds and tool identifiers to fixed texts and back, and adds up the sizes of a
 * scan's results. Both reverse lookups run the forward mapping over the header's array of all
 * cases, so a text and its lookup cannot drift apart, but a case left out of that array is never
 * found. The totals build on each other: a snapshot adds its groups' totals, a group its
 * locations' bytes, through one capped addition.
 */
#include "Tools/AIStorage/AIStorageRecords.h"

#include "Platform/Saturating.h"

namespace {

// Signed overflow would be undefined behaviour, so the sum stops at the limit: the largest int64_t
// minus 5, plus 10, gives the largest int64_t.
int64_t cappedSum(int64_t total, int64_t bytes) {
    return Saturating::add(total, bytes);
}

}  // namespace

// Rewording a title also changes what saved tracked folders are matched against: a kind saved
// under the old text is no longer found.
std::string_view title(AIStorageKind kind) {
    switch (kind) {
        case AIStorageKind::models:
            return "Models";
        case AIStorageKind::cache:
            return "Cache";
        case AIStorageKind::logs:
            return "Logs";
        case AIStorageKind::conversations:
            return "Conversations";
        case AIStorageKind::workspace:
            return "Workspace data";
        case AIStorageKind::appData:
            return "App data";
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return {};
}

std::optional<AIStorageKind> aiStorageKindFromTitle(std::string_view text) {
    for (AIStorageKind kind : kAllAIStorageKinds) {
        if (title(kind) == text) return kind;
    }
    return std::nullopt;
}

std::string_view rawValue(AIStorageToolID tool) {
    switch (tool) {
        case AIStorageToolID::ollama:
            return "ollama";
        case AIStorageToolID::lmstudio:
            return "lmstudio";
        case AIStorageToolID::cursor:
            return "cursor";
        case AIStorageToolID::copilot:
            return "copilot";
        case AIStorageToolID::claude:
            return "claude";
        case AIStorageToolID::codex:
            return "codex";
        case AIStorageToolID::gemini:
            return "gemini";
        case AIStorageToolID::huggingface:
            return "huggingface";
        case AIStorageToolID::other:
            return "other";
    }
    return {};
}

// For display only: the reverse lookup compares raw values, so rewording a name here leaves saved
// folders readable.
std::string_view displayName(AIStorageToolID tool) {
    switch (tool) {
        case AIStorageToolID::ollama:
            return "Ollama";
        case AIStorageToolID::lmstudio:
            return "LM Studio";
        case AIStorageToolID::cursor:
            return "Cursor";
        case AIStorageToolID::copilot:
            return "GitHub Copilot";
        case AIStorageToolID::claude:
            return "Claude Code";
        case AIStorageToolID::codex:
            return "Codex";
        case AIStorageToolID::gemini:
            return "Gemini CLI";
        case AIStorageToolID::huggingface:
            return "Hugging Face";
        case AIStorageToolID::other:
            return "Other AI tool";
    }
    return {};
}

std::optional<AIStorageToolID> aiStorageToolIDFromRawValue(std::string_view raw) {
    for (AIStorageToolID tool : kAllAIStorageToolIDs) {
        if (rawValue(tool) == raw) return tool;
    }
    return std::nullopt;
}

int64_t AIStorageGroup::totalBytes() const {
    int64_t total = 0;
    for (const AIStorageLocation& location : locations)
        total = cappedSum(total, location.bytes);
    return total;
}

int64_t AIStorageSnapshot::bytes() const {
    int64_t total = 0;
    for (const AIStorageGroup& group : groups)
        total = cappedSum(total, group.totalBytes());
    return total;
}
