#pragma once
// The sentences of the two sheets around an in-app cleanup: the confirmation that lists what
// will be done, and the result that reports how it went and whether the map shows it yet.
// Pure functions over values, any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Cleanup/CleanupReport.h"
#include "Scanning/Recommendation.h"

namespace CleanupSheetTexts {

// The recommendations whose cleanup moves generated folders to the Trash.
bool movesToTrash(const Recommendation& item);
int trashCount(const std::vector<Recommendation>& items);
// "trash" for those, "shippingbox" for the package-tool cleanups.
std::string actionSymbol(const Recommendation& item);

// Said under a folder of an item that the Trash cannot take: "Stays where it is: " and why.
std::string stayingFolderNote(const TrashRefusal& refusal);

// "3 safe items · 4.2 GB currently used".
std::string confirmationSummary(size_t itemCount, int64_t measuredBytes);
// The notes under the action list, in order (the last is always there).
std::vector<std::string> confirmationNotes(const std::vector<Recommendation>& items, int64_t measuredBytes,
                                           int reviewCount);

// "Cleanup finished" when every result succeeded (also for none), else "Cleanup needs a look".
std::string resultTitle(const CleanupReport& report);
// "2 completed · 1 partly completed · 1 need attention · 5 folders moved".
std::string progressSummary(const CleanupReport& report);
// What a screen reader says as the result comes up: its title and summary, naming each item that
// did not complete, count words agreeing with their counts ("Cleanup needs a look. 1 completed,
// 1 needs attention: npm cache, 1 folder moved").
std::string spokenResult(const CleanupReport& report);
int movedFolderTotal(const CleanupReport& report);
// "Review 1 folder" / "Review 3 folders".
std::string failedFoldersLabel(size_t count);
// The map status under the results.
std::string mapStatus(const CleanupReport& report, bool isRefreshingMap, bool hasUpdatedMap);
// "Scan again" is offered only when no refresh runs and no current map is present.
bool offersScanAgain(bool isRefreshingMap, bool hasUpdatedMap);

}  // namespace CleanupSheetTexts
