/*
 * Turns plain facts about a scan (counts, bytes, flags, measured widths) into the texts, choices
 * and small structs that the explorer panel shows. Nothing here draws or keeps state between
 * calls, so a caller passes the current facts again whenever one of them changes. Choices that
 * depend on room take widths measured by the caller and settle on the first form that fits.
 * Several functions lean on each other's rules: the status line uses the category focus and the
 * notice about unfollowed changes, and the match line builds either a row of chips or one compact
 * menu.
 */
#include "MainWindow/ExplorerRules.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/SizeText.h"

namespace ExplorerRules {

namespace {

// Plain digits without group separators, whatever the locale. The status and scanning counts go
// through a QLocale instead.
QString number(int64_t n) { return QString::number(n); }

QString sizeText(int64_t bytes, bool compact) { return QString::fromStdString(SizeText::string(bytes, compact)); }

// The title is copied by its length because a string_view need not end in a null character.
QString categoryTitle(DiskCategory category) {
    const std::string_view text = title(category);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A category missing from the map counts as 0, as does having no category at all, so callers need
// no check of their own.
int64_t bytesOf(const CategoryBytes& bytes, std::optional<DiskCategory> category) {
    if (!category) return 0;
    const auto it = bytes.find(*category);
    return it == bytes.end() ? 0 : it->second;
}

}  // namespace

// A query of blanks alone is no search: it brings up no match line and does not block hovering in
// the legend.
bool searchActive(const QString& text) { return !text.trimmed().isEmpty(); }

// --- Map canvas

CanvasState canvasState(const CanvasFacts& facts) {
    // A root with bytes is tested before the scanning flag, so a map that is still growing is
    // shown during the scan rather than the placeholder. A missing root and a root of 0 bytes both
    // fall through to the placeholder states.
    const DiskNodePtr& root = facts.root;
    if (root && root->bytes > 0) {
        // The opaque page waits for the scan to end and applies to real directories, not summary
        // nodes. It comes before the layout tests, so it replaces the list and the orbit as well.
        if (root->isDirectory && !root->isSummary && !facts.isScanning && facts.opaqueKind)
            return CanvasState::opaqueFolder;
        // List wins when both layout flags are set. layoutSegments marks its segments by the same
        // precedence, so change the two together.
        if (facts.listMode) return CanvasState::list;
        if (facts.orbitMode) return CanvasState::orbit;
        return CanvasState::treemap;
    }
    if (facts.isScanning) return CanvasState::scanning;
    // Without a snapshot there is nothing to show yet; with one, the scan did finish but found no
    // bytes.
    if (!facts.hasSnapshot) return CanvasState::noMap;
    return CanvasState::emptyMap;
}

QString emptyMapMessage(const std::optional<QString>& scanError) {
    return scanError ? *scanError : QStringLiteral("This folder is empty or cannot be read.");
}

// Hover goes before the selection, so pointing at a category previews it and leaving brings the
// selected one back. Cleanup mode has no category focus, whatever is hovered or selected.
std::optional<DiskCategory> categoryFocus(bool cleanupMode, std::optional<DiskCategory> hovered,
                                          std::optional<DiskCategory> selected) {
    if (cleanupMode) return std::nullopt;
    return hovered ? hovered : selected;
}

// The review kind has its own tone; every other kind of recommendation gets the reclaim tone.
SpotlightTone spotlightTone(const std::optional<Recommendation>& hoveredRecommendation) {
    if (!hoveredRecommendation) return SpotlightTone::accent;
    return hoveredRecommendation->kind == RecommendationKind::review ? SpotlightTone::review : SpotlightTone::reclaim;
}

std::optional<ExplorationOverlay> explorationOverlay(const std::optional<std::string>& exploringPath,
                                                     const std::optional<std::string>& exploringName,
                                                     const std::optional<std::string>& exploringFolder,
                                                     int64_t folders, int64_t files) {
    // The path alone decides whether there is an overlay. A missing name is replaced by the last
    // component of that path, while a missing folder is passed on as missing.
    if (!exploringPath) return std::nullopt;
    ExplorationOverlay overlay;
    overlay.name = DisplayText::name(exploringName ? *exploringName : Paths::lastComponent(*exploringPath));
    overlay.currentFolder = exploringFolder;
    overlay.visitedFolderCount = folders;
    overlay.visitedFileCount = files;
    return overlay;
}

// --- Canvas placeholders

ScanningPlaceholderTexts scanningPlaceholder(const std::optional<std::string>& folder, int64_t folders,
                                             int64_t files, bool mapsStartupDisk, const QLocale& locale) {
    ScanningPlaceholderTexts texts;
    texts.measuring = QStringLiteral("Measuring ") +
                      (folder ? DisplayText::name(*folder) : QStringLiteral("folders")) + QChar(0x2026);
    // The singular is for exactly 1, so a scan that has just begun reads "0 folders visited".
    texts.folders = locale.toString(static_cast<qlonglong>(folders)) +
                    (folders == 1 ? QStringLiteral(" folder visited") : QStringLiteral(" folders visited"));
    texts.files = locale.toString(static_cast<qlonglong>(files)) +
                  (files == 1 ? QStringLiteral(" file scanned") : QStringLiteral(" files scanned"));
    texts.hint = mapsStartupDisk ? QStringLiteral("A full disk scan can take several minutes.")
                                 : QStringLiteral("Large folders can take a few minutes.");
    return texts;
}

NoMapTexts noMapPanel(bool wasScanStopped) {
    if (wasScanStopped)
        return {QStringLiteral("Scan stopped"), QStringLiteral("Scan again to build the disk map."),
                QStringLiteral("Scan Again")};
    return {QStringLiteral("See where your space goes"),
            QStringLiteral("Choose a folder to build a read-only disk map."), QStringLiteral("Choose Folder")};
}

// --- Search field and matches

QString matchCountText(int64_t n) {
    return number(n) + (n == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"));
}

// Lays out n matches where k chips fit. With 20 matches, 3 chips and 15 reachable matches, the
// chips show 0 to 2, the menu covers 3 up to but not including 15, moreCount is 17 and refineCount
// is 5. moreCount thus includes the 5 that the menu cannot reach. When n is at most k, the menu
// fields keep their defaults.
MatchLine matchRow(int n, int k) {
    MatchLine line;
    line.kind = MatchLineKind::row;
    line.chips = std::min(n, k);
    if (n > k) {
        line.moreCount = n - k;
        line.menuFirst = k;
        line.menuEnd = std::min(n, kReachableMatches);
        line.refineCount = std::max(0, n - kReachableMatches);
    }
    return line;
}

// No chips are drawn in this form, so the menu starts at match 0. With 20 matches and 15 reachable
// ones it covers 0 to 14 and leaves 5 for the refine text.
MatchLine compactMatchMenu(int n) {
    MatchLine line;
    line.kind = MatchLineKind::compactMenu;
    line.menuFirst = 0;
    line.menuEnd = std::min(n, kReachableMatches);
    line.refineCount = std::max(0, n - kReachableMatches);
    return line;
}

// rowWidths holds the widths of rows with 3, 2 and 1 chips, in that order. With no active search,
// or in list mode, the result is a default line. No matches is settled before any width is looked
// at.
MatchLine matchLine(int n, bool searchIsActive, bool listMode, const std::array<double, 3>& rowWidths,
                    double available) {
    if (!searchIsActive || listMode) return {};
    if (n <= 0) {
        MatchLine none;
        none.kind = MatchLineKind::noMatches;
        return none;
    }
    // Tries the most chips first. For widths 600, 420 and 240 with 450 available, index 1 is the
    // first to fit and gives 3 - 1 = 2 chips. If even one chip is too wide, the compact menu takes
    // over.
    for (int i = 0; i < 3; ++i)
        if (rowWidths[static_cast<size_t>(i)] <= available) return matchRow(n, 3 - i);
    return compactMatchMenu(n);
}

QString moreLabel(int moreCount) { return QStringLiteral("+") + number(moreCount); }

QString refineText(int refineCount) {
    return QStringLiteral("Refine the search for ") + number(refineCount) + QStringLiteral(" more");
}

QString matchMenuTitle(const DiskNode& node) {
    return DisplayText::name(node.name) + QStringLiteral(" \u00B7 ") + sizeText(node.bytes, true);
}

QString matchChipHelp(const DiskNode& node) {
    // A summary node opens like a directory even when it is not marked as one; anything else is
    // inspected.
    const bool opens = node.isDirectory || node.isSummary;
    return (opens ? QStringLiteral("Open ") : QStringLiteral("Inspect ")) + DisplayText::name(node.path);
}

QString matchAccessibility(const DiskNode& node, const std::string& folder) {
    // The closing slash keeps siblings apart: below "/data/src", the path "/data/src/lib/a.o" is
    // read as "lib/a.o", while "/data/src2/x" is read in full. A folder that already ends in a
    // slash, such as "/", gets no second one, and an empty folder leaves the prefix empty so that
    // the full path is used.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const bool below = !prefix.empty() && node.path.size() > prefix.size() && node.path.compare(0, prefix.size(), prefix) == 0;
    // The view is made before substr, so the result points into node.path. Calling substr on the
    // string itself would create a temporary and leave the view dangling.
    const std::string_view shown = below ? std::string_view(node.path).substr(prefix.size()) : std::string_view(node.path);
    return DisplayText::name(shown) + QStringLiteral(", ") + sizeText(node.bytes, false);
}

QString compactMenuLabel(int n) { return number(n) + QStringLiteral(" matches"); }

QString compactMenuAccessibility(int n) {
    return QStringLiteral("Show ") + number(n) + QStringLiteral(" matching files and folders");
}

const char* matchSymbol(DiskCategory category) {
    // There is no default case, so a compiler that warns about switches can report a category
    // added to the enum but not here. The return below covers a value outside the enum.
    switch (category) {
    case DiskCategory::agent: return "clock.arrow.circlepath";
    case DiskCategory::files: return "folder.fill";
    case DiskCategory::build: return "hammer.fill";
    case DiskCategory::safe: return "sparkles";
    case DiskCategory::system: return "gearshape.2.fill";
    case DiskCategory::docker: return "shippingbox.fill";
    case DiskCategory::models: return "brain.head.profile";
    }
    return "folder.fill";
}

// --- Folder trail

Trail trail(int n) {
    // With no folders below the scan root, the default trail stands.
    Trail t;
    if (n <= 0) return t;
    t.rootIsCurrent = false;
    // The last two folders stay visible and those before them go to the menu. For n = 5 the menu
    // holds 0, 1 and 2 and the trail shows 3 and 4; for n = 1 or 2 this loop does not run.
    for (int i = 0; i <= n - 3; ++i)
        t.earlierFolders.push_back(i);
    for (int i = std::max(0, n - 2); i < n; ++i)
        t.visibleFolders.push_back(i);
    return t;
}

std::optional<int> backPosition(int n) {
    // At the scan root there is nowhere to go back to.
    if (n <= 0) return std::nullopt;
    return n - 1;
}

// --- Status line

ExplorerStatusInputs statusInputs(const StatusFacts& facts, const QLocale& locale) {
    ExplorerStatusInputs in;
    // Hover details are held back during a scan and in the list layout.
    in.showHover = !facts.isScanning && !facts.listMode;
    in.spotlightRecommendation = facts.hoveredRecommendation;
    in.spotlightLargeFile = facts.hoveredLargeFile;
    in.showCleanup = facts.cleanupMode && facts.hasSnapshot;
    in.selectedCleanupCount = static_cast<int>(facts.selectedSafeCount);
    in.visibleCleanupCount = static_cast<int>(facts.visibleSelectedSafeCount);
    in.selectedCleanupBytes = facts.selectedSafeBytes;
    // In cleanup mode this is empty even while a category is hovered or selected.
    in.selectedCategory = categoryFocus(facts.cleanupMode, facts.hoveredCategory, facts.selectedCategory);
    in.categoryIsPreview = facts.hoveredCategory.has_value();
    // Uses the same order as categoryFocus, hover before selection, but does not look at cleanup
    // mode. It stays unset when the category bytes are not known, which differs from a known 0.
    if (facts.categoryBytes)
        in.focusedCategoryBytes =
            bytesOf(*facts.categoryBytes, facts.hoveredCategory ? facts.hoveredCategory : facts.selectedCategory);
    if (facts.displayedRoot) {
        in.viewBytes = facts.displayedRoot->bytes;
        // A cached scan takes precedence, so a rescan running behind a cached map still reads
        // "mapped at last scan". "So far" marks a total that may be incomplete because the scan is
        // running or was stopped.
        const char* suffix = facts.isShowingCachedScan                       ? "mapped at last scan"
                             : facts.isScanning || facts.wasScanStopped ? "mapped so far"
                                                                             : "mapped";
        in.mappedText = sizeText(facts.displayedRoot->bytes, true) + QLatin1Char(' ') + QLatin1String(suffix);
    }
    const auto counts = [&](int64_t folders, int64_t files) {
        return locale.toString(static_cast<qlonglong>(folders)) + QStringLiteral(" folders \u00B7 ") +
               locale.toString(static_cast<qlonglong>(files)) + QStringLiteral(" files visited");
    };
    // The counts of a snapshot win over those of the progress. Without a snapshot, the progress
    // counts appear once a scan was stopped with something to preview; during a first scan the
    // detail stays unset.
    if (facts.hasSnapshot) {
        in.detailText = counts(facts.snapshotFolders, facts.snapshotFiles);
        if (facts.snapshotFinishedAt) {
            // Qt counts milliseconds from the start of 1970 in UTC, so the time point has to come
            // from a clock with that epoch. The result is turned into local time before
            // formatting.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                facts.snapshotFinishedAt->time_since_epoch());
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms.count()).toLocalTime();
            // The order of the date parts is fixed and the locale supplies the month name; the
            // time follows the locale's short format entirely.
            in.detailHelp = QStringLiteral("Scanned ") + locale.toString(when.date(), QStringLiteral("MMM d, yyyy")) +
                            QStringLiteral(", ") + locale.toString(when.time(), QLocale::ShortFormat);
        }
    } else if (facts.wasScanStopped && facts.previewHasRoot) {
        in.detailText = counts(facts.progressFolders, facts.progressFiles);
    }
    // The notice is limited to a map from a finished scan that is not being replaced. A cached map
    // or a running scan leaves it unset.
    if (facts.hasSnapshot && !facts.isShowingCachedScan && !facts.isScanning)
        in.unfollowedText = unfollowedText(facts.watchCoverage, locale);
    return in;
}

std::optional<QString> unfollowedText(const std::optional<WatchCoverage>& coverage, const QLocale& locale) {
    // Unknown coverage gives no notice, unlike coverage known to be absent, which gets the general
    // one.
    if (!coverage) return std::nullopt;
    if (!coverage->watched) return QStringLiteral("Changes to this map aren\u2019t followed");
    const int64_t unwatched = coverage->unwatchedFolders;
    if (unwatched <= 0) return std::nullopt;
    // Where no watch reaches, a file added, removed or renamed is still noticed; one that grows
    // or shrinks is not.
    const QString folders = QStringLiteral("File sizes aren\u2019t followed in ") +
                            locale.toString(static_cast<qlonglong>(unwatched)) +
                            (unwatched == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
    // Capped so that the part on the map cannot exceed the whole. With 12 unwatched folders and 5
    // shown, the text ends "in 12 folders, 5 of them on the map"; with 3 unwatched and 7 reported
    // as shown, the cap gives 3 and the text ends "in 3 folders on the map".
    const int64_t shown = std::min(coverage->unwatchedShownFolders, unwatched);
    if (shown <= 0) return folders + QStringLiteral(" the map doesn\u2019t show");
    if (shown == unwatched) return folders + QStringLiteral(" on the map");
    return folders + QStringLiteral(", ") + locale.toString(static_cast<qlonglong>(shown)) +
           QStringLiteral(" of them on the map");
}

// --- Categories

std::vector<LegendRow> legendRows(const CategoryBytes& bytes, int64_t rootBytes,
                                  std::optional<DiskCategory> selected, std::optional<DiskCategory> hovered,
                                  bool cleanupMode, bool reduceMotion) {
    std::vector<LegendRow> rows;
    rows.reserve(kAllDiskCategories.size());
    // Each category gets a row, even an empty one, in a fixed order, so a row index means the same
    // category from one call to the next.
    for (DiskCategory c : kAllDiskCategories) {
        LegendRow row;
        row.category = c;
        row.title = categoryTitle(c);
        row.bytes = bytesOf(bytes, c);
        // An empty root would divide by zero, so its shares are 0. The cap at 1 keeps the bar
        // within its track if a category has more bytes than the root.
        row.share = rootBytes > 0 ? std::min(1.0, static_cast<double>(row.bytes) / static_cast<double>(rootBytes)) : 0;
        if (row.share < 0) row.share = 0;
        // An empty optional equals no category, so without a selection no row is marked; the hover
        // test below works the same way.
        row.selected = selected == c;
        row.hovered = hovered == c;
        row.enabled = !cleanupMode && row.bytes > 0;
        // Dimming depends on the bytes, not on `enabled`: in cleanup mode a row that has bytes
        // cannot be used but keeps full opacity here.
        row.opacity = row.bytes == 0 ? 0.55 : 1;
        row.sizeText = row.bytes > 0 ? sizeText(row.bytes, true) : QStringLiteral("\u2014");
        row.sizeInInk = row.bytes > 0;
        // Selected outranks hovered in the fill, border and ring, so pointing at the selected row
        // does not weaken its look.
        row.fillOpacity = row.selected ? 0.85 : row.hovered ? 0.42 : 0;
        row.borderOpacity = row.selected ? 0.48 : row.hovered ? 0.25 : 0;
        row.ringOpacity = row.selected ? 0.9 : row.hovered ? 0.65 : 0;
        // Follows the hover alone, even on a selected row. Under reduce motion the ring keeps its
        // resting angle of -28.
        row.ringRotation = row.hovered && !reduceMotion ? 28 : -28;
        row.barOpacity = row.selected ? 0.85 : 0.55;
        const QString full = sizeText(row.bytes, false);
        const QString share = QString::fromStdString(SizeText::share(row.bytes, rootBytes));
        row.toolTip = row.title + QStringLiteral(": ") + full + QStringLiteral(" \u00B7 ") + share +
                      QStringLiteral(" of this view");
        row.accessibilityLabel =
            row.title + QStringLiteral(", ") + full + QStringLiteral(", ") + share + QStringLiteral(" of this view");
        // Matches legendClick, where choosing the selected category again clears the selection.
        row.accessibilityHint =
            row.selected ? QStringLiteral("Show all categories") : QStringLiteral("Focus on this category");
        rows.push_back(std::move(row));
    }
    return rows;
}

// The track is 16 narrower than the row. A row of 160 with a share of 0.25 has a track of 144 and
// a fill of 36; a row narrower than 16 gets a track of 0 rather than a negative one.
ShareBar shareBar(double rowWidth, double share) {
    ShareBar bar;
    bar.track = std::max(0.0, rowWidth - 16);
    bar.fill = std::clamp(share, 0.0, 1.0) * bar.track;
    return bar;
}

std::optional<DiskCategory> legendClick(DiskCategory category, std::optional<DiskCategory> selected) {
    if (selected == category) return std::nullopt;
    return category;
}

LegendHover legendHover(DiskCategory category, bool entering, bool cleanupMode, const QString& explorerSearch,
                        int64_t bytes, std::optional<DiskCategory> hovered) {
    LegendHover result;
    // Starts from the present hover, so an ignored event returns it as it was, with the change
    // flags left at their defaults. Events are ignored in cleanup mode, during a search and for a
    // category without bytes.
    result.hoveredCategory = hovered;
    if (cleanupMode || searchActive(explorerSearch) || bytes <= 0) return result;
    if (entering) {
        result.changes = true;
        result.clearsMapHover = true;
        // Entering replaces whatever was hovered and asks for the map's hover to be cleared, so
        // the two do not compete.
        result.hoveredCategory = category;
    } else if (hovered == category) {
        // Leaving clears the hover only if it still belongs to this category. If the pointer
        // enters B before the leave event of A arrives, the late event finds B hovered and changes
        // nothing.
        result.changes = true;
        result.hoveredCategory = std::nullopt;
    }
    return result;
}

Strip strip(const CategoryBytes& bytes, int64_t rootBytes, std::optional<DiskCategory> selected, bool cleanupMode) {
    Strip s;
    // The label keeps naming the selected category in cleanup mode; what that mode turns off is
    // the menu.
    s.label = selected ? categoryTitle(*selected) : QStringLiteral("All categories");
    s.menuEnabled = !cleanupMode;
    // The entry without a category comes first and stays enabled, so the focus can be cleared even
    // when every category is empty.
    s.items.push_back({std::nullopt, QStringLiteral("All categories"), true});
    for (DiskCategory c : kAllDiskCategories) {
        const int64_t b = bytesOf(bytes, c);
        s.items.push_back({c, categoryTitle(c) + QStringLiteral(" \u00B7 ") + sizeText(b, true), b != 0});
    }
    s.total = sizeText(rootBytes, true) + QStringLiteral(" in view");
    return s;
}

// --- Header

QString headerSubtitle(const std::string& selectedURL) {
    // The comparison uses the standardized form, while the text below shows the path as it was
    // given.
    if (Paths::standardized(selectedURL) == "/")
        return QStringLiteral("All folders on the startup disk, sized by space used");
    // The path set apart: nothing in it can reorder the words after it.
    return DisplayText::name(selectedURL) + QStringLiteral(", sized by space used");
}

namespace {

ModeSegment segment(ModeAction action, const char* title, const char* symbol, bool orbitGlyph, int64_t badge,
                    bool selected, int key) {
    ModeSegment s;
    s.action = action;
    // Titles are read as Latin-1, so a title with characters beyond it needs another conversion
    // here.
    s.title = QString::fromLatin1(title);
    s.symbol = symbol;
    s.orbitGlyph = orbitGlyph;
    s.badge = badge;
    s.selected = selected;
    s.shortcutKey = key;
    // A badge above 0 widens the segment from 68 to 83 and adds the count to the spoken label; at
    // 0 or less the segment is treated as having none.
    s.width = badge > 0 ? 83 : 68;
    s.accessibilityLabel = badge > 0 ? s.title + QStringLiteral(" view, ") + number(badge) +
                                           QStringLiteral(" selected safe items")
                                     : s.title + QStringLiteral(" view");
    return s;
}

}  // namespace

// Exactly one of the two is selected, since both follow the same flag. Cleanup is built first but
// returned second.
std::vector<ModeSegment> colouringSegments(bool cleanupMode, int64_t selectedSafeCount) {
    ModeSegment cleanup = segment(ModeAction::cleanup, "Cleanup", nullptr, false, selectedSafeCount, cleanupMode, 2);
    cleanup.help = selectedSafeCount > 0
                       ? QStringLiteral("Show ") + number(selectedSafeCount) + QStringLiteral(" selected safe cleanup ") +
                             (selectedSafeCount == 1 ? QStringLiteral("location") : QStringLiteral("locations")) +
                             QStringLiteral(" on the map")
                       : QStringLiteral("Highlight selected safe cleanup locations");
    cleanup.narrowSymbol = "sparkles";
    ModeSegment category = segment(ModeAction::category, "Category", nullptr, false, 0, !cleanupMode, 1);
    category.narrowSymbol = "circle.hexagongrid.fill";
    return {category, cleanup};
}

// Exactly one segment is selected for any pair of flags; with both set it is List, as in
// canvasState. The keys 3 to 5 carry on from the 1 and 2 of the colouring segments, so a new
// segment needs a number that neither group uses.
std::vector<ModeSegment> layoutSegments(bool listMode, bool orbitMode) {
    return {segment(ModeAction::map, "Map", "square.grid.2x2.fill", false, 0, !listMode && !orbitMode, 3),
            segment(ModeAction::list, "List", "list.bullet", false, 0, listMode, 4),
            segment(ModeAction::orbit, "Orbit", nullptr, true, 0, orbitMode && !listMode, 5)};
}

// Widths are listed from the roomiest form to the tightest. For 700, 640, 480 and 400 with 500
// available, the third is the first to fit. The last width is not tested, because that form is the
// fallback even when it is too wide.
HeaderForm headerForm(double available, const std::array<double, 4>& widths) {
    if (widths[0] <= available) return HeaderForm::full;
    if (widths[1] <= available) return HeaderForm::snug;
    if (widths[2] <= available) return HeaderForm::symbols;
    return HeaderForm::allSymbols;
}

SearchRowFit searchRowFit(double available, double titleWidth, std::optional<double> countWidth, double focusWidth) {
    constexpr double kSpacing = 10;
    SearchRowFit fit;
    fit.showsCount = countWidth.has_value();
    // Reads `fit` by reference, so each call below measures the row after the previous cut. The
    // count's width is dereferenced only while showsCount holds, and that begins as true only when
    // a width was given.
    const auto needed = [&] {
        double total = titleWidth + kSpacing + fit.fieldWidth;
        if (fit.showsCount) total += kSpacing + *countWidth;
        if (fit.showsFocusButton) total += kSpacing + focusWidth;
        return total;
    };
    // Gives up the focus button first, then the count, then field width. Take a title of 80, a
    // field of 220, a count of 70 and a button of 90: all of it needs 490. With 400 available,
    // dropping the button leaves 390, which fits. With 300, the count goes too, and the remaining
    // 310 shrinks the field to 300 - 80 - 10 = 210.
    if (needed() > available) fit.showsFocusButton = false;
    if (needed() > available) fit.showsCount = false;
    // The field does not go below its least width, so a very narrow row can still need more than
    // is available.
    if (needed() > available)
        fit.fieldWidth = std::max(kSearchFieldLeastWidth, std::floor(available - titleWidth - kSpacing));
    return fit;
}

// The last text names the present state, while the texts before it name what a press will do.
SidebarToggle sidebarToggle(bool recommendationsVisible) {
    if (recommendationsVisible)
        return {false, QStringLiteral("Focus on the map (Ctrl+Alt+B)"), QStringLiteral("Hide recommendations"),
                QStringLiteral("Shown")};
    return {true, QStringLiteral("Show recommendations (Ctrl+Alt+B)"), QStringLiteral("Show recommendations"),
            QStringLiteral("Hidden")};
}

}  // namespace ExplorerRules
