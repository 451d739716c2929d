#include "MainWindow/Details/DetailSheetRules.h"

#include <QString>

#include <algorithm>

#include "Platform/DisplayText.h"
#include "Scanning/DiskSearch.h"
#include "Scanning/PlatformWords.h"

namespace ScanIssuesRules {

std::optional<ActionButton> actionButton(ScanGapAction action) {
    switch (action) {
        case ScanGapAction::photos:
            return ActionButton{"Photos access", "Allow Photos access, then scan again"};
        case ScanGapAction::music:
            return ActionButton{"Music access", "Allow Music access, then scan again"};
        case ScanGapAction::scanAgain:
            return ActionButton{"Scan again", "Refresh the map and check which paths are available now"};
        case ScanGapAction::fullDiskAccess:
            return ActionButton{"Open settings", std::string(PlatformWords::kOpenFullDiskAccessInSettings)};
        case ScanGapAction::none:
            break;
    }
    return std::nullopt;
}

std::string countLine(int64_t count) {
    return std::to_string(count) + " " + (count == 1 ? "item" : "items") + " could not be measured";
}

std::string separateMediaNote(int64_t photosSkipped, int64_t musicSkipped) {
    std::vector<std::string> phrases;
    if (photosSkipped >= 1)
        phrases.push_back(photosSkipped == 1 ? "The Photos library" : "Photos libraries");
    if (musicSkipped >= 1)
        phrases.push_back(musicSkipped == 1 ? "The Music library" : "Music libraries");
    if (phrases.empty())
        return {};
    std::string note = phrases.front();
    if (phrases.size() == 2)
        note += " and " + phrases.back();
    const bool singular = phrases.size() == 1 && photosSkipped + musicSkipped == 1;
    return note + " still " + (singular ? "needs" : "need") + " separate access. ";
}

std::string explanation(ScanGapAction action, int64_t photosSkipped, int64_t musicSkipped) {
    const auto libraries = [](int64_t count) { return count == 1 ? "library was" : "libraries were"; };
    switch (action) {
        case ScanGapAction::photos:
            return std::to_string(photosSkipped) + " Photos " + libraries(photosSkipped) +
                   " skipped. Photos access is separate from Full Disk Access. Scan again after allowing it.";
        case ScanGapAction::music:
            return std::to_string(musicSkipped) + " Music " + libraries(musicSkipped) +
                   " skipped. Media access is separate from Full Disk Access. Scan again after allowing it.";
        case ScanGapAction::scanAgain:
            return "Some paths may have moved or become readable. Scan again to refresh coverage.";
        case ScanGapAction::fullDiskAccess:
            return "Full Disk Access may reveal protected folders. " + separateMediaNote(photosSkipped, musicSkipped) +
                   "Files changing during the scan can also be skipped.";
        case ScanGapAction::none:
            break;
    }
    return "These locations stayed unreadable. They may have changed during the scan or need separate access.";
}

std::optional<std::string> sampleLine(size_t pathCount, int64_t count) {
    if (static_cast<int64_t>(pathCount) >= count)
        return std::nullopt;
    return "First " + std::to_string(pathCount) + " of " + std::to_string(count);
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace ScanIssuesRules

namespace RecommendationInspectorRules {

std::vector<std::string> sortedLocations(const std::vector<std::string>& paths,
                                         const std::map<std::string, int64_t>& sizes) {
    const auto sizeOf = [&](const std::string& path) {
        auto found = sizes.find(path);
        return found == sizes.end() ? int64_t{0} : found->second;
    };
    std::vector<std::string> sorted = paths;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        const int64_t sa = sizeOf(a);
        const int64_t sb = sizeOf(b);
        return sa != sb ? sa > sb : a < b;
    });
    return sorted;
}

std::string trimmedQuery(const std::string& filter) {
    return QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).trimmed().toStdString();
}

bool hasActiveFilter(const std::string& filter) { return !trimmedQuery(filter).empty(); }

std::vector<std::string> filteredLocations(const std::vector<std::string>& sortedLocations,
                                           const std::string& filter) {
    const std::string query = trimmedQuery(filter);
    if (query.empty())
        return sortedLocations;
    const QString folded = QString::fromStdString(query);
    std::vector<std::string> matches;
    for (const std::string& path : sortedLocations) {
        if (!DiskSearch::matchRanges(std::string_view(path), folded).empty())
            matches.push_back(path);
    }
    return matches;
}

bool showsFilterField(size_t pathCount) { return pathCount > 5; }

std::string countLine(size_t shown, size_t total, bool activeFilter) {
    if (activeFilter)
        return std::to_string(shown) + " of " + std::to_string(total) + " locations";
    return std::to_string(total) + (total == 1 ? " location" : " locations");
}

Callout callout(RecommendationKind kind, bool needsFreshScan) {
    if (kind == RecommendationKind::review)
        return {"info.circle.fill",
                "Selecting this adds review comments to the copied script. Inspect these paths before acting."};
    if (needsFreshScan)
        return {"checkmark.circle.fill",
                "These measurements are from an older map. Scan again before copying or running a cleanup command."};
    return {"checkmark.circle.fill",
            "Select this to clean it in Tavrik after reviewing the exact action. You can also copy a script."};
}

std::string badgeSymbol(RecommendationKind kind) {
    return kind == RecommendationKind::review ? "eye.fill" : "sparkles";
}

std::string commandTitle(RecommendationKind kind) {
    return kind == RecommendationKind::safe ? "Suggested cleanup command" : "Optional inspection command";
}

std::string commandTag(RecommendationKind kind) {
    return kind == RecommendationKind::safe ? "SCRIPT STEP" : "REVIEW ONLY";
}

std::string locationsCopyTitle(bool activeFilter) { return activeFilter ? "Copy matches" : "Copy locations"; }

int locationsListHeight(size_t shown) {
    constexpr size_t kRowHeight = 38;
    constexpr size_t kMaximum = 165;
    return static_cast<int>(std::min(kMaximum, 2 + kRowHeight * std::max<size_t>(1, shown)));
}

}  // namespace RecommendationInspectorRules

namespace ScriptPreviewRules {

std::vector<Recommendation> ofKind(const std::vector<Recommendation>& items, RecommendationKind kind) {
    std::vector<Recommendation> matching;
    std::copy_if(items.begin(), items.end(), std::back_inserter(matching),
                 [kind](const Recommendation& item) { return item.kind == kind; });
    return matching;
}

namespace {

// The script split into the lines a POSIX shell reads: a line feed inside single quotes belongs to
// the quoted word, and one that ends a comment ends its line. A backslash outside quotes takes the
// next character as it is (an escaped quote opens nothing). Double quotes are not tracked: the
// writer's double-quoted words hold only variables and command substitutions, whose single quotes
// are quotes.
std::vector<std::string> shellLines(const std::string& script) {
    std::vector<std::string> lines;
    std::string line;
    bool quoted = false;
    bool comment = false;
    bool wordStart = true;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (quoted) {
            quoted = c != '\'';
            line += c;
            continue;
        }
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            comment = false;
            wordStart = true;
            continue;
        }
        line += c;
        if (comment) continue;
        if (c == '\\' && i + 1 < script.size() && script[i + 1] != '\n') {
            line += script[++i];
            wordStart = false;
            continue;
        }
        if (c == '\'') quoted = true;
        if (c == '#' && wordStart) comment = true;
        wordStart = c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')';
    }
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::vector<ScriptLine> colouredLines(const std::string& script) {
    std::vector<ScriptLine> lines;
    bool inReviewBlock = false;
    for (const std::string& read : shellLines(script)) {
        std::string line = DisplayText::visible(DisplayText::fromBytes(read)).toStdString();
        inReviewBlock = !line.empty() && (inReviewBlock || line.rfind("# Review first:", 0) == 0);
        LineTone tone = LineTone::ink;
        if (inReviewBlock)
            tone = LineTone::review;
        else if (!line.empty() && line.front() == '#')
            tone = LineTone::secondary;
        lines.push_back({std::move(line), tone});
    }
    return lines;
}

std::string shownText(const std::string& script) {
    return joined(colouredLines(script));
}

bool showsMarks(const std::string& script) {
    return shownText(script) != script;
}

std::string marksNote(const std::string& copied) {
    return "Hidden characters in names show as marks; " + copied + " holds their exact bytes.";
}

std::string joined(const std::vector<ScriptLine>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i].text;
    }
    return text;
}

ModeTexts modeTexts(bool scriptMode) {
    if (scriptMode)
        return {"Review your cleanup script",
                "See which items become commands. Full script shows the exact text.",
                "Full script",
                "Exact script",
                true,
                "Copying a script never runs it. In-app cleanup is a separate confirmed action.",
                "Copy exact script"};
    return {"Review your notes",
            "These selections add comments only. Full text shows exactly what will be copied.",
            "Full text",
            "Exact notes",
            false,
            "Tavrik copies review notes as text only.",
            "Copy review notes"};
}

bool blocksCopy(bool scriptMode, bool needsFreshScan) { return scriptMode && needsFreshScan; }

}  // namespace ScriptPreviewRules
