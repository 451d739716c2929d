/*
 * Words the confirmation and result sheets from plain values, without keeping state. Before a run
 * the sentences depend on the items' ids and byte sums; afterwards they come from the report's
 * counts and from two flags about the map. The written summary and the spoken one sort results by
 * the same tests, so a change to one must be made in the other.
 */
#include "Cleanup/CleanupSheetTexts.h"

#include <algorithm>
#include <numeric>

#include "Scanning/SizeText.h"

namespace CleanupSheetTexts {

// The kind of action is decided by id alone. A new recommendation that moves folders must be added
// here, or it gets the package symbol and the note about emptying the Trash can be missing.
bool movesToTrash(const Recommendation& item) {
    return item.id == "playwright" || item.id == "next" || item.id == "swiftpm" || item.id == "xcode";
}

int trashCount(const std::vector<Recommendation>& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(), movesToTrash));
}

std::string actionSymbol(const Recommendation& item) { return movesToTrash(item) ? "trash" : "shippingbox"; }

std::string stayingFolderNote(const TrashRefusal& refusal) {
    return "Stays where it is: " + std::string(refusal.sentence());
}

std::string confirmationSummary(size_t itemCount, int64_t measuredBytes) {
    // Only a count of exactly 1 takes the singular, so zero reads "0 safe items".
    return std::to_string(itemCount) + " safe " + (itemCount == 1 ? "item" : "items") + " · " +
           SizeText::string(measuredBytes) + " currently used";
}

std::vector<std::string> confirmationNotes(const std::vector<Recommendation>& items, int64_t measuredBytes,
                                           int reviewCount) {
    std::vector<std::string> notes;
    const int64_t itemTotal = std::accumulate(items.begin(), items.end(), int64_t{0},
                                              [](int64_t sum, const Recommendation& item) { return sum + item.bytes; });
    // Items may share folders, so their sum can exceed the measured total. Items of 3 GB and 2 GB
    // that share 1 GB measure 4 GB, and 4 < 5 adds the note; with no overlap the two are equal and
    // it is left out.
    if (measuredBytes < itemTotal)
        notes.push_back("Overlapping folders are counted once in the total above.");
    if (trashCount(items) > 0)
        notes.push_back("Folders moved to Trash keep using space until you empty Trash.");
    // A count of zero or less falls back to the general sentence, so this note never says "0
    // Review first items".
    std::string review = reviewCount > 0 ? "Your " + std::to_string(reviewCount) + " Review first " +
                                               (reviewCount == 1 ? "item is" : "items are") + " excluded."
                                         : std::string("Review first items are always excluded.");
    notes.push_back("Package tools may permanently remove downloaded cache entries. " + review);
    return notes;
}

std::string resultTitle(const CleanupReport& report) {
    // An empty report compares 0 with 0 and so counts as finished.
    return static_cast<int>(report.results.size()) == report.succeededCount() ? "Cleanup finished"
                                                                               : "Cleanup needs a look";
}

int movedFolderTotal(const CleanupReport& report) {
    int total = 0;
    for (const CleanupItemResult& result : report.results)
        total += result.movedFolders;
    return total;
}

std::string progressSummary(const CleanupReport& report) {
    std::vector<std::string> parts{std::to_string(report.succeededCount()) + " completed"};
    const int partial = report.partialCount();
    if (partial > 0)
        parts.push_back(std::to_string(partial) + " partly completed");
    // What is left after the other two groups: of 4 results with 2 succeeded and 1 partial, 1
    // needs attention. It cannot go negative, because a result is in at most one of those groups.
    const int attention = static_cast<int>(report.results.size()) - report.succeededCount() - partial;
    if (attention > 0)
        parts.push_back(std::to_string(attention) + " need attention");
    const int moved = movedFolderTotal(report);
    if (moved > 0)
        parts.push_back(std::to_string(moved) + " folders moved");
    std::string summary;
    for (size_t i = 0; i < parts.size(); ++i)
        summary += (i > 0 ? " · " : "") + parts[i];
    return summary;
}

std::string spokenResult(const CleanupReport& report) {
    std::vector<std::string> partial;
    std::vector<std::string> attention;
    for (const CleanupItemResult& result : report.results) {
        // Succeeded results are only counted, not named. The split below uses the same test as
        // partialCount, which keeps the spoken numbers equal to the written ones.
        if (result.succeeded) continue;
        (result.movedFolders > 0 ? partial : attention).push_back(result.title);
    }
    const auto named = [](const std::vector<std::string>& titles) {
        std::string joined;
        // The first title is preceded by a colon and the later ones by commas, so titles A and B
        // give ": A, B" straight after the count words.
        for (size_t i = 0; i < titles.size(); ++i) joined += (i > 0 ? ", " : ": ") + titles[i];
        return joined;
    };
    std::string spoken = resultTitle(report) + ". " + std::to_string(report.succeededCount()) + " completed";
    if (!partial.empty()) spoken += ", " + std::to_string(partial.size()) + " partly completed" + named(partial);
    if (!attention.empty())
        spoken += ", " + std::to_string(attention.size()) + (attention.size() == 1 ? " needs attention" : " need attention") +
                  named(attention);
    const int moved = movedFolderTotal(report);
    if (moved > 0) spoken += ", " + std::to_string(moved) + (moved == 1 ? " folder moved" : " folders moved");
    return spoken;
}

std::string failedFoldersLabel(size_t count) {
    return "Review " + std::to_string(count) + (count == 1 ? " folder" : " folders");
}

std::string mapStatus(const CleanupReport& report, bool isRefreshingMap, bool hasUpdatedMap) {
    std::string status;
    // A running refresh wins over a map that is already updated, since that map is about to be
    // replaced.
    if (isRefreshingMap)
        status = "Tavrik is refreshing the disk map.";
    else if (hasUpdatedMap)
        status = "The disk map has been refreshed.";
    else
        status = "The map has not been refreshed. Scan again to see current usage.";
    // Asks about moved folders rather than success, so a partly completed run gets the reminder
    // too.
    if (movedFolderTotal(report) > 0)
        status += " Empty Trash separately to reclaim space from moved folders.";
    return status;
}

// True exactly when mapStatus falls to its last case, the one that tells the user to scan again;
// keep the two conditions in step.
bool offersScanAgain(bool isRefreshingMap, bool hasUpdatedMap) { return !isRefreshingMap && !hasUpdatedMap; }

}  // namespace CleanupSheetTexts
