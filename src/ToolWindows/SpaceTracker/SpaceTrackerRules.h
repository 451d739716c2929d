#pragma once
// The choices and texts of the space tracker window, as plain functions over the tracker's and
// the disk map model's values: the daily-tracking card's status line and "Check now", when the
// switch asks for a check, which downloads deserve a review and their icons, the free-space
// trend's bars and change line, the totals card's wording and the history rows' trailing texts.
//
// Texts are built from fixed words and values; a file name or title goes in as the caller shows
// it (PlainText::fromBytes at the widget's edge), never through arg(). Counts are plain integers
// where a text says "as a plain integer" and the locale's grouped form in the totals card. Dates
// take the locale and an optional time zone (the local one when empty).
// Pure functions, any thread.

#include <QLocale>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Timestamp.h"
#include "Scanning/PlatformWords.h"
#include "Tools/Activity/ActivityRecords.h"
#include "Tools/Activity/TrackedDownload.h"

namespace SpaceTrackerRules {

// --- Window
inline constexpr const char* kTitle = "Your space story";
inline constexpr const char* kSubtitle = "A gentle daily check, with your decisions in charge.";

// --- Daily tracking card
inline constexpr const char* kDailyTitle = "Daily tracking";
inline constexpr const char* kDailyExplanation =
    "Checks the startup disk and Downloads once a day while Tavrik is open. If Tavrik is closed, it catches up "
    "on your next launch.";
inline constexpr std::string_view kCheckingStatus = PlatformWords::kCheckingYourComputer;
inline constexpr const char* kNoCheckStatus = "No daily check yet";
inline constexpr const char* kCheckNow = "Check now";

// "Checking your computer…" while a check runs (whatever the last check), else why the check
// asked for last could not start, else "Last checked " and the last check's abbreviated date and
// short time, else "No daily check yet".
QString statusLine(bool isChecking, std::optional<Timestamp> lastCheck,
                   const std::optional<std::string>& refusal = std::nullopt, const QLocale& locale = QLocale(),
                   const QString& timeZone = QString());

// What keeps "Check now" disabled, in the order they are tested.
enum class CheckNowBlocker { dailyCheck, scan, cleanup, duplicateMove };
struct CheckNowInputs {
    bool isChecking = false;          // the tracker's daily check runs
    bool isScanning = false;          // the map is being scanned
    bool isCleaning = false;          // the selected safe items are being cleaned
    bool isMovingDuplicates = false;  // duplicate copies are being moved to the Trash
};
// The first of the four that holds; none when "Check now" may be pressed. Whether daily tracking
// is on plays no part: a check asked for by hand runs either way.
std::optional<CheckNowBlocker> checkNowBlocker(const CheckNowInputs& inputs);

// Whether the daily-tracking switch going from `before` to `after` asks for a check that starts
// only when one is due. Only a change to on, seen while the window is on screen, does; the value
// found when the window opens, and changes while it is hidden, ask for nothing.
bool switchRequestsCheck(bool before, bool after, bool shown);

// --- Recent downloads
inline constexpr const char* kDownloadsTitle = "Recently in Downloads";
inline constexpr const char* kDownloadsExplanation =
    "Files added or changed in the last 30 days. Large older installers get a review hint; nothing is removed "
    "automatically.";
inline constexpr const char* kRefreshHelp = "Refresh recent Downloads";
inline constexpr const char* kHintExplanation = "\u00B7 installers older than a week or very large files";
inline constexpr const char* kNothingRecentTitle = "Nothing recent";
inline constexpr const char* kNothingRecentDescription = "New files in Downloads will appear after a check.";
inline constexpr const char* kReviewBadge = "REVIEW";
inline constexpr std::string_view kRevealHelp = PlatformWords::kShowInFileManager;
inline constexpr const char* kTrashHelp = "Review moving to Trash";
// A suggested download's badge, as assistive technology reads it.
inline constexpr const char* kReviewBadgeName = "Worth a look";
inline constexpr const char* kMovingReason = "A download is being moved to the Trash";
// A row's trash button: pressable while no move runs and only for a file whose disk has a Trash.
bool canMoveDownload(const TrackedDownload& download, bool isMovingDownload);
// Its help: why it is not pressable when its disk has no Trash.
const char* trashHelp(const TrackedDownload& download);

inline constexpr std::array<std::string_view, 5> kInstallerExtensions = {"dmg", "pkg", "zip", "iso", "xip"};
inline constexpr int64_t kInstallerSizeFloor = 100'000'000;
inline constexpr std::chrono::seconds kInstallerAgeFloor{604'800};
inline constexpr int64_t kLargeFileSizeFloor = 2'000'000'000;
inline constexpr std::chrono::seconds kLargeFileAgeFloor{1'209'600};

// The part of the path's last component after its last dot, lower-cased; empty without a dot.
QString pathExtension(std::string_view path);
bool isInstaller(std::string_view path);
// An installer of at least 100,000,000 bytes added at least 7 days ago, or any file of at least
// 2,000,000,000 bytes added at least 14 days ago; both bounds count. A download added after
// `now` is never suggested.
bool isSuggested(const TrackedDownload& download, Timestamp now);
// The downloads that pass the rule, in their order.
std::vector<TrackedDownload> suggested(const std::vector<TrackedDownload>& downloads, Timestamp now);
// "shippingbox" for an installer, whatever its size and age; else "doc.fill".
const char* downloadSymbol(std::string_view path);
// "3 worth a look".
QString hintCountText(size_t suggestedCount);
// The full size, " · ", and the abbreviated date the download was added: "1.5 GB · Mar 5, 2024".
QString downloadDetails(const TrackedDownload& download, const QLocale& locale = QLocale(),
                        const QString& timeZone = QString());

// --- The move's confirmation and the alert of a failed move
inline constexpr const char* kConfirmationTitle = "Move this download to Trash?";
inline constexpr const char* kConfirmationMessage =
    "Tavrik will check that this is still the same file in Downloads. It stays on your disk until you empty "
    "Trash.";
inline constexpr const char* kMoveErrorTitle = "Couldn\u2019t move download";
inline constexpr const char* kMoveErrorFallback = "Try refreshing Downloads.";
// "Move " + the name as shown + " to Trash"; the caller passes only the file's name.
QString moveButtonTitle(const QString& shownName);
// The alert's message: the error as it is, or the fallback once it has been cleared.
QString moveErrorMessage(const std::optional<std::string>& moveError);

// --- Totals card
inline constexpr const char* kTotalsTitle = "Handled with Tavrik";
struct TotalsTexts {
    QString figure;     // the bytes moved to the Trash, full size text
    QString itemsLine;  // "1,204 items moved to Trash" (the same words for one)
    QString note;       // the Trash reminder and the tool cleanups, "run" for exactly one
};
TotalsTexts totals(int64_t movedBytes, int64_t movedItems, int64_t toolCleanups, const QLocale& locale = QLocale());

// --- Free-space trend card
inline constexpr const char* kTrendTitle = "Free space over time";
inline constexpr const char* kTrendCaption = "LAST 14 CHECKS";
inline constexpr const char* kFirstChecks = "Your first two daily checks will start the timeline.";
inline constexpr size_t kTrendLength = 14;
inline constexpr double kBarFloor = 16;
inline constexpr double kBarSpan = 55;
inline constexpr double kNewestOpacity = 1.0;
inline constexpr double kOlderOpacity = 0.55;

struct TrendBar {
    Timestamp checkedAt{};
    int64_t freeBytes = 0;
    double height = kBarFloor;  // points: 16 for the least free space, 71 for the most
    double opacity = kOlderOpacity;
    bool newest = false;
    bool operator==(const TrendBar&) const = default;
};
// One bar for each of the 14 newest snapshots (`snapshots` is newest first), oldest first. Bars
// are drawn only from two on (`drawsBars`); with none or one the card says kFirstChecks.
std::vector<TrendBar> trendBars(const std::vector<ActivitySnapshot>& snapshots);
inline bool drawsBars(const std::vector<TrendBar>& bars) {
    return bars.size() >= 2;
}
// A bar's tool tip and accessible text: "Mar 5, 2024, 100.0 GB free".
QString barLabel(const TrendBar& bar, const QLocale& locale = QLocale(), const QString& timeZone = QString());
// The day of the month under a bar.
QString barDay(const TrendBar& bar, const QLocale& locale = QLocale(), const QString& timeZone = QString());

struct ChangeLine {
    QString text;           // "+100.0 GB free since the previous check", "−2 GB free since …"
    bool shrank = false;    // drawn in Theme.review; else Theme.reclaim
    bool operator==(const ChangeLine&) const = default;
};
// The line under the bars for the change between the two newest snapshots; none without one.
std::optional<ChangeLine> changeLine(std::optional<int64_t> change);

// --- Cleanup history
inline constexpr const char* kHistoryTitle = "What Tavrik has done";
inline constexpr std::string_view kHistoryExplanation = PlatformWords::kRecordedFromToday;
inline constexpr const char* kNoCleanupTitle = "No cleanup yet";
inline constexpr const char* kNoCleanupDescription = "Your cleanup actions will appear here.";

// "trash" for a move to the Trash, "sparkles" for a tool cleanup.
const char* historySymbol(CleanupActivity::Kind kind);
// "4.2 GB to Trash" for a move (its count never shows), "1 cache run" / "3 cache runs" for a tool
// cleanup (its bytes never show).
QString historyTrailing(const CleanupActivity& activity);

}  // namespace SpaceTrackerRules
