/*
 * Builds the full and the partial text report by collecting lines in a vector and joining them at
 * the end. Numbers and dates go through one Formatter per report, and scope, item paths and
 * recommendation titles go through named. Optional sections add a blank line and a heading only
 * when they have entries. Nothing is sorted here: each list appears in the order it was given.
 */
#include "Persistence/ScanReportBuilder.h"

#include "Platform/DisplayText.h"
#include "Platform/LocaleFormat.h"
#include "Platform/Paths.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"

namespace ScanReportBuilder {
namespace {

// Shared by the full and the partial report through largestItems, so a change here alters both.
constexpr int kLargestItemCount = 12;
constexpr std::string_view kAllocationNote = PlatformWords::kSizesUseAllocatedSpace;

// Grouped integers and dates in the report's locale, and sizes with their exact byte count.
class Formatter {
public:
    explicit Formatter(const ScanReportLocale& settings)
        : format_(settings.localeIdentifier, settings.timeZoneIdentifier) {}

    std::string grouped(int64_t value) const { return format_.grouped(value); }
    std::string date(Timestamp value) const { return format_.date(value); }
    std::string sizeWithBytes(int64_t bytes) const {
        return SizeText::string(bytes, false) + " (" + grouped(bytes) + " bytes)";
    }

private:
    LocaleFormat format_;
};

// A name or path as the report writes it: every control and direction character drawn as a
// visible mark (a line break "␊", an escape "␛", a right-to-left override "‹RLO›", bytes that are
// not UTF-8 U+FFFD), so that each item stays on its one line, reads in its own order, and a saved
// report sent to a terminal runs nothing.
std::string named(std::string_view bytes) {
    // Decoding comes first so that the marks replace whole characters rather than single bytes.
    return DisplayText::visible(DisplayText::fromBytes(bytes)).toStdString();
}

// An empty entry becomes a blank line, which is how the reports separate sections: "a", "", "b"
// gives "a\n\nb\n". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

// The first twelve children of `root` that are not summary nodes, in stored order.
std::vector<const DiskNode*> largestItems(const DiskNode& root) {
    // The pointers are borrowed from the children of `root` and stay valid only while that tree
    // lives. "Largest" depends on the children already being stored by size.
    std::vector<const DiskNode*> items;
    for (const DiskNodePtr& child : root.children) {
        // Skipped children do not use up a place: with fifteen children and a summary node at
        // index 2, the result holds indexes 0, 1 and 3 to 12.
        if (!child || child->isSummary) continue;
        items.push_back(child.get());
        if (items.size() == kLargestItemCount) break;
    }
    return items;
}

}  // namespace

std::string build(const std::string& scope, const ScanSnapshot& snapshot,
                  const std::vector<Recommendation>& recommendations, const std::string& status,
                  const ScanReportLocale& locale) {
    const Formatter format(locale);
    // Stands in for a missing root, so the lines below need no null check. Being static, it
    // outlives the reference bound to it, and neither branch copies a tree.
    static const DiskNode kEmptyRoot;
    const DiskNode& root = snapshot.root ? *snapshot.root : kEmptyRoot;
    std::vector<std::string> lines{
        "Tavrik scan summary",
        "Scope: " + named(Paths::standardized(scope)),
        "Scanned: " + format.date(snapshot.finishedAt),
        "Status: " + status,
        "",
        "Disk space",
        "Mapped: " + format.sizeWithBytes(root.bytes),
        std::string(kAllocationNote),
    };
    const VolumeSpace& volume = snapshot.volume;
    // A total of zero or less means the capacity is unknown. The free, total and outside-map lines
    // are then all left out, since none could be worked out.
    if (volume.total <= 0) {
        lines.push_back("Volume capacity: unavailable");
    } else {
        lines.push_back("Free at scan start: " + format.sizeWithBytes(volume.free));
        lines.push_back("Total: " + format.sizeWithBytes(volume.total));
        // Held at zero when free space reaches or exceeds the total, so used space is never
        // negative.
        const int64_t used = volume.total > volume.free ? volume.total - volume.free : 0;
        // With total 500, free 200 and 250 mapped, used is 300 and 50 lies outside the map. With
        // 320 mapped the difference would be -20, so a sentence replaces the figure.
        if (used >= root.bytes) {
            lines.push_back("Outside map: " + format.sizeWithBytes(used - root.bytes));
        } else {
            lines.push_back(
                "Outside map: cannot reconcile; mapped file sizes exceed reported used volume space");
        }
    }
    lines.push_back("Items not measured: " + format.grouped(snapshot.unreadableItems));
    // The two library lines appear only for a count above zero, whereas the line for items not
    // measured is written even when it is zero.
    if (snapshot.skippedPhotosLibraries > 0) {
        lines.push_back("Photos libraries skipped without separate access: " +
                        format.grouped(snapshot.skippedPhotosLibraries));
    }
    if (snapshot.skippedMusicLibraries > 0) {
        lines.push_back("Music libraries skipped without separate access: " +
                        format.grouped(snapshot.skippedMusicLibraries));
    }
    lines.push_back("Folders visited: " + format.grouped(snapshot.visitedFolderCount));
    lines.push_back("Files visited: " + format.grouped(snapshot.visitedFileCount));

    if (!snapshot.unreadablePaths.empty()) {
        lines.push_back("");
        // The number is how many paths the snapshot holds, not the count of unmeasured items
        // printed above, and the two may differ.
        lines.push_back("Unmeasured paths (first " + std::to_string(snapshot.unreadablePaths.size()) + ")");
        for (const std::string& path : snapshot.unreadablePaths) {
            std::string line = named(path);
            if (snapshot.unreadableReasons) {
                // The lookup uses the path as stored. The displayed form from named may contain
                // marks in place of characters and would then miss its entry. A path without a
                // reason is printed alone.
                if (auto reason = snapshot.unreadableReasons->find(path);
                    reason != snapshot.unreadableReasons->end()) {
                    line += " — " + reason->second;
                }
            }
            lines.push_back(std::move(line));
        }
    }

    // Declaring the items in the condition limits the borrowed pointers to this block. A root with
    // no children, or only summary nodes, gets no heading.
    if (const auto items = largestItems(root); !items.empty()) {
        lines.push_back("");
        lines.push_back("Largest mapped items");
        for (const DiskNode* item : items) {
            lines.push_back(format.sizeWithBytes(item->bytes) + "  " + named(item->path));
        }
    }

    // The threshold in the heading is plain text and is not checked here: every file in the list
    // is printed. If the limit changes where the list is filled, this heading and the one in
    // buildPartial must change with it.
    if (!snapshot.largestFiles.empty()) {
        lines.push_back("");
        lines.push_back("Largest files (100 MB or more)");
        for (const LargeFile& file : snapshot.largestFiles) {
            lines.push_back(format.sizeWithBytes(file.bytes) + "  " + named(file.path));
        }
    }

    if (!recommendations.empty()) {
        lines.push_back("");
        lines.push_back("Recommendations");
        for (const Recommendation& item : recommendations) {
            const size_t count = item.paths.size();
            lines.push_back(std::string(title(item.kind)) + ": " + named(item.title) + " — " +
                            format.sizeWithBytes(item.bytes) + "; " + std::to_string(count) +
                            (count == 1 ? " location" : " locations"));
        }
    }
    return joined(lines);
}

std::string buildPartial(const std::string& scope, const DiskNode& root,
                         const std::optional<VolumeSpace>& volume, const std::vector<LargeFile>& largestFiles,
                         int64_t visitedFolderCount, int64_t visitedFileCount, bool isScanning,
                         const ScanReportLocale& locale) {
    const Formatter format(locale);
    std::vector<std::string> lines{
        "Tavrik partial scan summary",
        "Scope: " + named(Paths::standardized(scope)),
        isScanning ? "Status: Scan in progress; all sizes below are measured so far."
                   : "Status: Stopped before the scan finished; all sizes below are measured so far.",
        "",
        "Mapped so far: " + format.sizeWithBytes(root.bytes),
        std::string(kAllocationNote),
        "Folders visited: " + format.grouped(visitedFolderCount),
        "Files visited: " + format.grouped(visitedFileCount),
    };
    // An absent volume and a total of zero or less both drop these lines silently, unlike build,
    // which says the capacity is unavailable.
    if (volume && volume->total > 0) {
        lines.push_back("Free at scan start: " + SizeText::string(volume->free, false));
        lines.push_back("Volume total: " + SizeText::string(volume->total, false));
    }
    if (const auto items = largestItems(root); !items.empty()) {
        lines.push_back("");
        lines.push_back("Largest mapped items so far");
        for (const DiskNode* item : items) {
            // Sizes in these lists come without the exact byte count; in this report only the
            // mapped total carries one.
            lines.push_back(SizeText::string(item->bytes, false) + "  " + named(item->path));
        }
    }
    if (!largestFiles.empty()) {
        lines.push_back("");
        lines.push_back("Largest files found so far (100 MB or more)");
        for (const LargeFile& file : largestFiles) {
            lines.push_back(SizeText::string(file.bytes, false) + "  " + named(file.path));
        }
    }
    return joined(lines);
}

}  // namespace ScanReportBuilder
