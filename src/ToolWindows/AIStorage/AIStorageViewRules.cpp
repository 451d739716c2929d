/*
 * Turns the state of the AI storage window into plain values for views to draw: filtered groups,
 * state enums, texts and enabled flags. Nothing is kept between calls, so results travel through
 * the arguments. The groups from `visibleGroups` suit `locationCount` and `visibleCleanablePaths`;
 * the latter's set is what `selectedOutsideSearchCount` compares with the selection, and that
 * number goes into the cleanup bar's facts. `selectionLockedReason` likewise supplies the text
 * that `row` reads as its lock. Snapshots are borrowed by pointer where they may be absent, and
 * null then means there is no scan result.
 */
#include "ToolWindows/AIStorage/AIStorageViewRules.h"


#include <sys/stat.h>

#include <algorithm>

#include "Platform/LocalizedDates.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Scanning/DiskSearch.h"
#include "Scanning/SizeText.h"

namespace AIStorageViewRules {

namespace {

std::string plain(int64_t count) {
    return std::to_string(count);
}

// With a US English locale 12345 becomes "12,345", where `plain` gives "12345".
std::string grouped(int64_t count, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(count)).toStdString();
}

std::string sizeText(int64_t bytes) {
    return SizeText::string(bytes, false);
}

// Whether any of a location's searched texts holds the query.
bool locationMatches(const AIStorageLocation& location, const DiskSearch::NameMatcher& matcher) {
    // Each text is tested on its own, so a query cannot match across the end of one and the start
    // of the next.
    return matcher.matches(location.label) || matcher.matches(title(location.kind)) || matcher.matches(location.path);
}

std::string measuredText(Timestamp when, const QLocale& locale, const QString& timeZone) {
    return "Measured " + LocalizedDates::abbreviatedDateTime(when, locale, timeZone).toStdString();
}

}  // namespace

// --- Search

QString trimmedQuery(const QString& searchText) {
    // White space inside the query stays and is part of what must match: "  open  ai " becomes
    // "open  ai".
    return searchText.trimmed();
}

bool hasActiveSearch(const QString& searchText) {
    return !trimmedQuery(searchText).isEmpty();
}

// Returns copies, so the result stays valid after the snapshot is gone. The blank query leaves
// before a matcher is built, which also keeps groups without locations. With a query, such a group
// survives only through its name.
std::vector<AIStorageGroup> visibleGroups(const AIStorageSnapshot* snapshot, const QString& searchText) {
    if (!snapshot) return {};
    const QString query = trimmedQuery(searchText);
    if (query.isEmpty()) return snapshot->groups;
    const DiskSearch::NameMatcher matcher(query);
    std::vector<AIStorageGroup> groups;
    for (const AIStorageGroup& group : snapshot->groups) {
        // The name is tested before the locations, so a hit here keeps locations that do not match
        // the query themselves.
        if (matcher.matches(group.name)) {
            groups.push_back(group);
            continue;
        }
        // Carries the group's id, name and symbol but starts with no locations. A group of three
        // locations of which two match comes out with those two, in their old order.
        AIStorageGroup kept{group.id, group.name, group.symbol, {}};
        for (const AIStorageLocation& location : group.locations) {
            if (locationMatches(location, matcher)) kept.locations.push_back(location);
        }
        if (!kept.locations.empty()) groups.push_back(std::move(kept));
    }
    return groups;
}

// A path listed in two groups counts twice here, but once in the set that `visibleCleanablePaths`
// returns.
int64_t locationCount(const std::vector<AIStorageGroup>& groups) {
    int64_t count = 0;
    for (const AIStorageGroup& group : groups) count += static_cast<int64_t>(group.locations.size());
    return count;
}

std::set<std::string> visibleCleanablePaths(const std::vector<AIStorageGroup>& visible,
                                            const std::set<std::string>& cleanablePaths) {
    std::set<std::string> paths;
    for (const AIStorageGroup& group : visible) {
        for (const AIStorageLocation& location : group.locations) {
            if (cleanablePaths.contains(location.path)) paths.insert(location.path);
        }
    }
    return paths;
}

int64_t selectedOutsideSearchCount(const QString& searchText, const std::set<std::string>& selected,
                                   const std::set<std::string>& visibleCleanable) {
    // Without an active search nothing is hidden. The early return also keeps a selected path that
    // is no longer cleanable, and so missing from `visibleCleanable`, from being counted as hidden
    // by a search.
    if (!hasActiveSearch(searchText)) return 0;
    // With a, b and c selected and b alone in `visibleCleanable`, the result is 2.
    return std::count_if(selected.begin(), selected.end(),
                         [&](const std::string& path) { return !visibleCleanable.contains(path); });
}

bool showsClearButton(const QString& searchText) {
    return !searchText.isEmpty();
}

std::string searchCountText(const QString& searchText, int64_t visible, int64_t total) {
    // Tests the raw text, unlike the filter: two typed blanks over 17 locations filter nothing yet
    // read "17 of 17".
    if (searchText.isEmpty()) return plain(total) + " locations";
    return plain(visible) + " of " + plain(total);
}

// The plural follows the total and not the visible number, so one match in twelve reads "1 of 12
// locations shown".
std::string searchCountSpeech(int64_t visible, int64_t total) {
    return plain(visible) + " of " + plain(total) + (total == 1 ? " location shown" : " locations shown");
}

QString noMatchesText(const QString& searchText) {
    return QStringLiteral("No matches for \u201C") + searchText + QStringLiteral("\u201D");
}

// --- The window's states

Content content(const AIStorageSnapshot* snapshot, bool hasVisibleGroups, bool isScanning, bool wasStopped,
                bool wasRefused) {
    // Existing groups win over the scan flags, so the cards stay up while a refresh runs, is
    // stopped or is refused. A snapshot without groups falls through and is treated like no
    // snapshot.
    if (snapshot && !snapshot->groups.empty()) return hasVisibleGroups ? Content::groups : Content::noMatches;
    // A running scan is tested before the two outcome flags, so a flag still set from an earlier
    // attempt cannot cover it.
    if (isScanning) return Content::scanning;
    if (wasRefused) return Content::refused;
    return wasStopped ? Content::stopped : Content::empty;
}

bool showsCleanupBar(bool hasSnapshot, size_t cleanableCount, bool needsRefreshAfterMove) {
    // The owed refresh counts by itself, so the bar stays even when a move has left nothing
    // cleanable.
    return hasSnapshot && (cleanableCount > 0 || needsRefreshAfterMove);
}

bool scansOnAppearance(bool hasSnapshot, bool isScanning) {
    // What counts is having a snapshot, not having found groups: a scan that found nothing is not
    // repeated on the next appearance.
    return !hasSnapshot && !isScanning;
}

std::string trackedMenuLabel(size_t count) {
    return "Added " + std::to_string(count);
}

std::string trackedFolderTitle(const AIStorageCustomLocation& location) {
    return Paths::lastComponent(location.path) + " \u00B7 " + std::string(displayName(location.tool));
}

// --- Summary card

int64_t missingCount(const AIStorageSnapshot& snapshot) {
    int64_t count = 0;
    for (const AIStorageGroup& group : snapshot.groups) {
        count += std::count_if(group.locations.begin(), group.locations.end(), [](const AIStorageLocation& l) {
            return l.status == AIStorageStatus::missing;
        });
    }
    return count;
}

// Fills two independent parts: the heading from the snapshot, then one side chosen by activity,
// where moving outranks scanning. Fields of the sides not chosen keep their defaults, so a reader
// should look at `side` first.
Summary summary(const SummaryFacts& facts, const QLocale& locale, const QString& timeZone) {
    Summary s;
    const AIStorageSnapshot* snapshot = facts.snapshot;
    if (!snapshot) {
        s.total = "\u2014";
        s.subtitle = "Known tool locations";
    } else {
        const std::string tools = plain(static_cast<int64_t>(snapshot->groups.size())) + " tools";
        s.total = sizeText(snapshot->bytes());
        // The first true flag decides: a running scan, then a refusal, then a stop. A snapshot of
        // 4 groups during a scan reads "Previous scan · across 4 tools". Without a snapshot these
        // flags do not touch the subtitle.
        s.subtitle = facts.isScanning   ? "Previous scan \u00B7 across " + tools
                     : facts.wasRefused ? std::string("Previous scan \u00B7 refresh couldn\u2019t start")
                     : facts.wasStopped ? std::string("Previous scan \u00B7 refresh stopped")
                                        : "Across " + tools;
        s.measured = measuredText(snapshot->scannedAt, locale, timeZone);
    }

    if (facts.isMoving) {
        s.side = Summary::Side::moving;
        const std::string of = " of " + plain(facts.moveTotal);
        // There is no default case, so compilers that warn about unhandled enumerators point here
        // when a stage is added.
        switch (facts.movePhase.stage) {
            case AIStorageCleanupPhase::Stage::checking:
                // `moveProgress` counts from zero, so one is added to name the current location:
                // progress 0 of 3 reads "Checking 1 of 3".
                s.moveLine = "Checking " + plain(facts.moveProgress + 1) + of + " \u00B7 " +
                             grouped(facts.movePhase.count, locale) + " items";
                s.movePath = facts.movePhase.path;
                break;
            case AIStorageCleanupPhase::Stage::moving:
                s.moveLine = "Moving " + plain(facts.moveProgress + 1) + of + " to Trash";
                s.moveLineWraps = true;
                s.movePath = facts.movePhase.path;
                break;
            case AIStorageCleanupPhase::Stage::finished:
                // Here the progress is already a finished count, so nothing is added: 3 of 3 reads
                // "Checked 3 of 3". `movePath` stays unset.
                s.moveLine = "Checked " + plain(facts.moveProgress) + of;
                break;
        }
    } else if (facts.isScanning) {
        s.side = Summary::Side::scanning;
        s.scanValue = static_cast<double>(facts.completedLocations);
        // The floor of 1 keeps the bar's total above zero before any location is known. The line
        // of text below still shows the real numbers, such as "0 of 0".
        s.scanTotal = static_cast<double>(std::max<int64_t>(1, facts.locationCount));
        s.scanLine = plain(facts.completedLocations) + " of " + plain(facts.locationCount) + " locations \u00B7 " +
                     grouped(facts.checkedEntries, locale) + " entries checked";
        s.scanTool = facts.currentTool;
    } else {
        s.side = Summary::Side::idle;
        // Both warnings belong to the idle side and stay unset at zero, so an unset value means
        // there is no line to draw.
        if (snapshot && snapshot->unreadableItems > 0)
            s.unreadableLine = plain(snapshot->unreadableItems) + " items unreadable";
        if (snapshot) {
            if (const int64_t missing = missingCount(*snapshot); missing > 0) s.missingLine = plain(missing) + " missing";
        }
        s.scanButton = snapshot ? "Refresh" : "Scan";
    }
    return s;
}

// --- Cleanup bar

CleanupBar cleanupBar(const CleanupBarFacts& facts) {
    CleanupBar bar;
    bar.selectionLine = std::to_string(facts.selectedCount) + " selected \u00B7 " + sizeText(facts.selectedBytes);
    bar.note = facts.selectedOutsideSearch > 0
                   ? plain(facts.selectedOutsideSearch) +
                         " selected outside this search \u00B7 models and conversations stay in place"
                   : "Known caches and logs only \u00B7 models and conversations stay in place";
    bar.selectTitle = facts.activeSearch ? "Select shown caches & logs" : "Select caches & logs";
    bar.selectHelp = facts.activeSearch ? "Select cleanable locations shown by this search; other selections stay selected"
                                        : "Select every known cache and log location";
    // The same three flags make `selectionLockedReason` non-empty. Change both together, or a
    // row's button and the bar would disagree about whether selecting is open.
    const bool locked = facts.isScanning || facts.isMoving || facts.needsRefreshAfterMove;
    // With five cleanable locations but none shown by an active search, the count is 0 and the
    // select button is off.
    const size_t candidates = facts.activeSearch ? facts.visibleCleanableCount : facts.cleanableCount;
    bar.selectEnabled = candidates > 0 && !locked;
    // Clearing ignores a scan and an owed refresh, and waits only for a move. A selection can
    // therefore still be dropped while `moveEnabled` is false.
    bar.clearEnabled = facts.selectedCount > 0 && !facts.isMoving;
    bar.moveEnabled = facts.selectedCount > 0 && !locked;
    return bar;
}

// --- One location row

std::string selectionLockedReason(bool isScanning, bool isMoving, bool needsRefreshAfterMove) {
    // `row` takes an empty result as permission to select, so any reason added here must have
    // text.
    if (isMoving) return "Locations are being moved to the Trash";
    if (isScanning) return "Wait for the scan to finish";
    if (needsRefreshAfterMove) return "Refresh before selecting more";
    return {};
}

// Works in separate steps: the leading mark, the badges and warning, the status text, then the
// trailing action. The mark does not depend on the status, and what no step sets keeps the default
// from `Row`.
Row row(const AIStorageLocation& location, const RowFacts& facts) {
    Row r;
    // The first branch that applies wins, so a location with several obstacles explains one: no
    // Trash comes before a link, and a link before an overlap. If none applies, the mark stays
    // `none` and takes no clicks.
    if (facts.selectable) {
        r.mark = LeadingMark::select;
        r.markSymbol = facts.selected ? "checkmark.circle.fill" : "circle";
        r.markTone = facts.selected ? Tone::reclaim : Tone::accent;
        r.markHelp = "Select this cache or log location for Trash";
        // Both fields come from the same text, so the button is disabled exactly when there is a
        // reason to show.
        r.markEnabled = facts.lockedReason.empty();
        r.markDisabledReason = facts.lockedReason;
    } else if (location.noTrash) {
        r.mark = LeadingMark::lock;
        r.markSymbol = "lock.circle";
        r.markHelp = std::string(location.noTrash.sentence());
    } else if (location.isLinkedPath) {
        r.mark = LeadingMark::link;
        r.markSymbol = "link";
        r.markHelp = std::string(PlatformWords::kLinkedLocation);
    } else if (facts.approvedButOverlapping) {
        r.mark = LeadingMark::lock;
        r.markSymbol = "lock.circle";
        r.markHelp = "Overlaps a folder you added for tracking. It stays out of in-app cleanup.";
    }
    r.added = location.isCustom;
    // A location has one status, so at most one of these two warnings is set; measured and linked
    // locations get none.
    if (location.status == AIStorageStatus::missing) r.warningHelp = "This added folder is no longer available";
    if (location.status == AIStorageStatus::unreadable) r.warningHelp = "Some items could not be measured";
    r.nested = location.hasExcludedLocations;

    switch (location.status) {
        case AIStorageStatus::measured:
            r.status = sizeText(location.bytes);
            break;
        case AIStorageStatus::unreadable:
            // Zero bytes means there is no partial size worth showing. Anything above zero is
            // shown as a size, with the warning set above telling that it is incomplete.
            r.status = location.bytes == 0 ? "Couldn\u2019t measure" : sizeText(location.bytes);
            break;
        case AIStorageStatus::linked:
            r.status = "Link unavailable";
            r.statusTone = Tone::secondary;
            break;
        case AIStorageStatus::missing:
            r.status = "Folder missing";
            r.statusTone = Tone::review;
            break;
    }

    const bool gone = location.status == AIStorageStatus::linked || location.status == AIStorageStatus::missing;
    // Replacing needs a stored entry to replace. A missing folder without one falls back to the
    // reveal action.
    if (gone && facts.hasTrackedEntry) {
        r.trailing = Trailing::replace;
        r.trailingHelp = "Choose a new folder for this tracked location";
    } else {
        r.trailing = Trailing::reveal;
        // Takes the menu's own wording, so the button's help and the menu item cannot drift apart.
        r.trailingHelp = menuTitle(MenuItem::reveal);
    }
    return r;
}

std::string displayPath(const std::string& path, const std::string& home) {
    // A home of "/" would hold nearly every path, and cutting one character from "/usr" below
    // would give "~usr".
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    // The cut keeps the separator: with home "/home/u", "/home/u/x" becomes "~/x". This relies on
    // `home` having no trailing slash.
    if (Paths::isInside(path, home)) return "~" + path.substr(home.size());
    return path;
}

std::vector<MenuItem> rowMenu(bool isCustom, bool hasTrackedEntry) {
    std::vector<MenuItem> items{MenuItem::reveal, MenuItem::copyPath};
    // `hasTrackedEntry` has no effect on a location that is not custom. The menu has two entries
    // here, four for a custom location without a stored entry, and six with one.
    if (!isCustom) return items;
    items.push_back(MenuItem::divider);
    if (hasTrackedEntry) {
        items.push_back(MenuItem::edit);
        items.push_back(MenuItem::replace);
    }
    items.push_back(MenuItem::stopTracking);
    return items;
}

std::vector<MenuItem> trackedFolderMenu() {
    return {MenuItem::edit, MenuItem::replace, MenuItem::reveal, MenuItem::divider, MenuItem::stopTracking};
}

std::string menuTitle(MenuItem item) {
    switch (item) {
        case MenuItem::reveal:
            return std::string(PlatformWords::kShowInFileManager);
        case MenuItem::copyPath:
            return "Copy path";
        case MenuItem::divider:
            // A divider has no text; callers tell it by its enum value.
            return {};
        case MenuItem::edit:
            return "Edit tool and type\u2026";
        case MenuItem::replace:
            return "Choose replacement\u2026";
        case MenuItem::stopTracking:
            return "Stop tracking folder";
    }
    // Reached only by a value outside the enumerators; it gives the function a defined result in
    // that case too.
    return {};
}

// --- Cleanup sheets

const char* kindSymbol(AIStorageKind kind) {
    return kind == AIStorageKind::logs ? "text.alignleft" : "square.stack.3d.up";
}

std::string confirmationSubtitle(const std::vector<AIStorageLocation>& locations) {
    int64_t bytes = 0;
    for (const AIStorageLocation& location : locations) {
        // The builtin stores the wrapped sum even when it reports overflow, so the total must be
        // overwritten with the maximum. With sizes of zero or more it then stays there, because
        // adding any further bytes overflows again.
        if (__builtin_add_overflow(bytes, location.bytes, &bytes)) bytes = INT64_MAX;
    }
    return std::to_string(locations.size()) + (locations.size() == 1 ? " location" : " locations") + " \u00B7 " +
           sizeText(bytes) + " measured";
}

std::string moveButtonTitle(size_t count) {
    return "Move " + std::to_string(count) + " to Trash";
}

std::string reportTitle(const AIStorageCleanupReport& report) {
    return report.movedCount() == static_cast<int64_t>(report.moves.size()) ? "Caches & logs moved to Trash"
                                                                             : "Some locations stayed put";
}

std::string reportSubtitle(const AIStorageCleanupReport& report) {
    const int64_t moved = report.movedCount();
    // The size is cast before the subtraction to keep the arithmetic signed. Three moves with two
    // moved give "2 moved · 1 stayed".
    const int64_t stayed = static_cast<int64_t>(report.moves.size()) - moved;
    return plain(moved) + " moved \u00B7 " + plain(stayed) + " stayed \u00B7 " + sizeText(report.logicalBytesMoved()) +
           " measured";
}

// --- Tracked-folder sheets

bool canAdd(const std::optional<std::string>& folder) {
    return folder.has_value();
}

bool canSave(AIStorageToolID tool, AIStorageKind kind, const AIStorageCustomLocation& original) {
    // One difference is enough, and setting both values back to the original makes this false
    // again. The path is not compared.
    return tool != original.tool || kind != original.kind;
}

// The chosen folder is returned without looking at the disk, unlike in `replacementStartFolder`.
std::string addPanelStart(const std::optional<std::string>& folder, const std::string& home) {
    return folder ? *folder : home;
}

// For "/data/models/x" the candidate is "/data/models". The tracked folder itself is not tested,
// since it may be the one that is gone.
std::string replacementStartFolder(const std::string& storedPath, const std::string& home) {
    const std::string parent = Paths::deletingLastComponent(storedPath);
    struct stat info {};
    // Only the success of `stat` matters; `info` is not read. Any failure, a denied permission on
    // the way as well as a missing parent, leads to the home folder.
    return ::stat(parent.c_str(), &info) == 0 ? parent : home;
}

}  // namespace AIStorageViewRules
