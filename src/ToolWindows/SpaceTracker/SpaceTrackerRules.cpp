/*
 * Turns tracker records and flags into the choices and wording that a view shows, keeping no state
 * between calls. The current time comes in as an argument, so the same inputs give the same
 * suggestions. For downloads, a path's extension decides whether it counts as an installer, and
 * that answer feeds both the icon and the review rule. For the trend, stored snapshots become
 * scaled bars, which the label functions then describe one at a time. Byte counts in these texts
 * go through one local helper, so they are formatted alike.
 */
#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"

#include <algorithm>
#include <limits>

#include "Platform/LocalizedDates.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Scanning/SizeText.h"

namespace SpaceTrackerRules {
namespace {

QString sizeText(int64_t bytes) {
    return QString::fromStdString(SizeText::string(bytes, false));
}

// How long ago `then` was; negative for a moment after `now`.
std::chrono::microseconds age(Timestamp then, Timestamp now) {
    return now - then;
}

}  // namespace

QString statusLine(bool isChecking, std::optional<Timestamp> lastCheck, const std::optional<std::string>& refusal,
                   const QLocale& locale, const QString& timeZone) {
    if (isChecking) return PlatformWords::text(kCheckingStatus);
    if (refusal) return QString::fromStdString(*refusal);
    if (lastCheck) return QStringLiteral("Last checked ") + LocalizedDates::abbreviatedDateTime(*lastCheck, locale, timeZone);
    return QString::fromUtf8(kNoCheckStatus);
}

std::optional<CheckNowBlocker> checkNowBlocker(const CheckNowInputs& inputs) {
    // The order settles which reason is reported when several hold: with a scan and a cleanup both
    // running, the answer is the scan.
    if (inputs.isChecking) return CheckNowBlocker::dailyCheck;
    if (inputs.isScanning) return CheckNowBlocker::scan;
    if (inputs.isCleaning) return CheckNowBlocker::cleanup;
    if (inputs.isMovingDuplicates) return CheckNowBlocker::duplicateMove;
    return std::nullopt;
}

bool switchRequestsCheck(bool before, bool after, bool shown) {
    return shown && !before && after;
}

QString pathExtension(std::string_view path) {
    const std::string name = Paths::lastComponent(path);
    // The search covers the last component alone, so a dot in a folder name does not count.
    // "a.tar.gz" gives "gz", ".zip" gives "zip", and a name ending in a dot gives an empty
    // extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return QString::fromUtf8(name.data() + dot + 1, static_cast<qsizetype>(name.size() - dot - 1)).toLower();
}

bool isInstaller(std::string_view path) {
    const QString extension = pathExtension(path);
    return std::any_of(kInstallerExtensions.begin(), kInstallerExtensions.end(), [&](std::string_view installer) {
        // The whole extension must match. The table is lower-case, so this relies on pathExtension
        // having lowered its result.
        return extension == QLatin1String(installer.data(), static_cast<qsizetype>(installer.size()));
    });
}

bool canMoveDownload(const TrackedDownload& download, bool isMovingDownload) {
    return !isMovingDownload && !download.noTrash;
}

const char* trashHelp(const TrackedDownload& download) {
    return download.noTrash ? download.noTrash.sentence().data() : kTrashHelp;
}

bool isSuggested(const TrackedDownload& download, Timestamp now) {
    // A download dated after `now` has a negative age, which fails both age floors below because
    // they are positive.
    const std::chrono::microseconds old = age(download.addedAt, now);
    // A 150,000,000-byte zip added 8 days ago passes here, while a text file of that size and age
    // passes neither test. A 3,000,000,000-byte zip of the same age also qualifies here, though it
    // is too recent for the large-file test.
    const bool installer =
        isInstaller(download.path) && download.bytes >= kInstallerSizeFloor && old >= kInstallerAgeFloor;
    const bool large = download.bytes >= kLargeFileSizeFloor && old >= kLargeFileAgeFloor;
    return installer || large;
}

std::vector<TrackedDownload> suggested(const std::vector<TrackedDownload>& downloads, Timestamp now) {
    std::vector<TrackedDownload> picked;
    std::copy_if(downloads.begin(), downloads.end(), std::back_inserter(picked),
                 [&](const TrackedDownload& download) { return isSuggested(download, now); });
    return picked;
}

const char* downloadSymbol(std::string_view path) {
    return isInstaller(path) ? "shippingbox" : "doc.fill";
}

QString hintCountText(size_t suggestedCount) {
    return QString::number(suggestedCount) + QStringLiteral(" worth a look");
}

QString downloadDetails(const TrackedDownload& download, const QLocale& locale, const QString& timeZone) {
    return sizeText(download.bytes) + QStringLiteral(" \u00B7 ") +
           LocalizedDates::abbreviatedDate(download.addedAt, locale, timeZone);
}

QString moveButtonTitle(const QString& shownName) {
    // Joined with + so that a file name containing "%1" stays as it is instead of being taken for
    // a placeholder.
    return QStringLiteral("Move ") + shownName + QStringLiteral(" to Trash");
}

QString moveErrorMessage(const std::optional<std::string>& moveError) {
    // Only an absent error brings the fallback; one that is present is shown even if its text is
    // empty.
    return moveError ? QString::fromStdString(*moveError) : QString::fromUtf8(kMoveErrorFallback);
}

TotalsTexts totals(int64_t movedBytes, int64_t movedItems, int64_t toolCleanups, const QLocale& locale) {
    TotalsTexts texts;
    texts.figure = sizeText(movedBytes);
    texts.itemsLine = locale.toString(static_cast<qlonglong>(movedItems)) + QStringLiteral(" items moved to Trash");
    texts.note = QStringLiteral("Trash still uses disk space until you empty it. ") +
                 locale.toString(static_cast<qlonglong>(toolCleanups)) + QStringLiteral(" cache cleanup ") +
                 (toolCleanups == 1 ? QStringLiteral("run") : QStringLiteral("runs")) +
                 QStringLiteral(" completed separately; their savings aren\u2019t guessed.");
    return texts;
}

std::vector<TrendBar> trendBars(const std::vector<ActivitySnapshot>& snapshots) {
    const size_t count = std::min(snapshots.size(), kTrendLength);
    std::vector<TrendBar> bars;
    bars.reserve(count);
    // Walks from the oldest kept snapshot back to index 0, the newest: 20 snapshots give indexes
    // 13 down to 0. The test comes before the decrement, so the unsigned index is never used after
    // wrapping.
    for (size_t i = count; i-- > 0;)
        bars.push_back(TrendBar{snapshots[i].checkedAt, snapshots[i].freeBytes});
    // The code below dereferences the extremes and calls back(), neither of which is valid on an
    // empty vector.
    if (bars.empty()) return bars;

    const auto [low, high] = std::minmax_element(bars.begin(), bars.end(), [](const TrendBar& a, const TrendBar& b) {
        return a.freeBytes < b.freeBytes;
    });
    const int64_t lowest = low->freeBytes;
    // Differences are taken as unsigned values: exact for any two signed 64-bit counts, so an
    // archive holding extreme values cannot overflow the arithmetic.
    const auto above = [lowest](int64_t value) {
        // `value` must not be below `lowest`, or the unsigned difference would wrap to a huge
        // number.
        return static_cast<double>(static_cast<uint64_t>(value) - static_cast<uint64_t>(lowest));
    };
    // The floor of 1 prevents a division by zero when the bars are all equal; they then all get
    // the minimum height.
    const double range = std::max(above(high->freeBytes), 1.0);
    const Timestamp newest = bars.back().checkedAt;
    for (TrendBar& bar : bars) {
        // Free space of 100, 150 and 200 bytes gives heights of 16, 43.5 and 71.
        bar.height = kBarFloor + kBarSpan * above(bar.freeBytes) / range;
        // Compares times, not positions, so bars that share the last bar's time are all marked
        // newest.
        bar.newest = bar.checkedAt == newest;
        bar.opacity = bar.newest ? kNewestOpacity : kOlderOpacity;
    }
    return bars;
}

QString barLabel(const TrendBar& bar, const QLocale& locale, const QString& timeZone) {
    return LocalizedDates::abbreviatedDate(bar.checkedAt, locale, timeZone) + QStringLiteral(", ") +
           sizeText(bar.freeBytes) + QStringLiteral(" free");
}

QString barDay(const TrendBar& bar, const QLocale& locale, const QString& timeZone) {
    return LocalizedDates::dayOfMonth(bar.checkedAt, locale, timeZone);
}

std::optional<ChangeLine> changeLine(std::optional<int64_t> change) {
    if (!change) return std::nullopt;
    // Zero counts as not shrunk, so an unchanged disk gets a plus sign.
    const bool shrank = *change < 0;
    // The magnitude of the smallest value does not fit; one byte less changes no size text.
    const int64_t magnitude = !shrank                                         ? *change
                              : *change == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                                               : -*change;
    // The sign is added here because the magnitude is never negative.
    return ChangeLine{(shrank ? QStringLiteral("\u2212") : QStringLiteral("+")) + sizeText(magnitude) +
                          QStringLiteral(" free since the previous check"),
                      shrank};
}

const char* historySymbol(CleanupActivity::Kind kind) {
    return kind == CleanupActivity::Kind::toolCleanup ? "sparkles" : "trash";
}

QString historyTrailing(const CleanupActivity& activity) {
    if (activity.kind == CleanupActivity::Kind::toolCleanup)
        return QString::number(activity.count) + QStringLiteral(" cache ") +
               (activity.count == 1 ? QStringLiteral("run") : QStringLiteral("runs"));
    return sizeText(activity.bytes) + QStringLiteral(" to Trash");
}

}  // namespace SpaceTrackerRules
