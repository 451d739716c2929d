/*
 * Decides, without touching any widget, what the tray panel and the tray menu say and offer. Its
 * functions only read the MenuBarPanelInputs they are given and keep nothing between calls. Small
 * derived values, such as the volume, the shown folder and the status, feed the functions that
 * build whole cards, buttons and menus; stateCard() names the card that applies, and trayMenu()
 * reuses the panel's buttons and menus, so both surfaces agree. Several functions test the same
 * conditions in an order that acts as a priority, so a new state has to be placed in each of them.
 */
#include "MenuBar/MenuBarPanelRules.h"

#include "Cleanup/RecommendationFootprint.h"
#include "Platform/Paths.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScanProgressTexts.h"

#include <set>

namespace MenuBarPanelRules {
namespace {

// Every byte count in the cards and the tray menu goes through here, so one number reads the same
// in both.
QString sizeText(int64_t bytes) {
    return QString::fromStdString(SizeText::string(bytes, true));
}

// Borrowed from the inputs and null while there is no map. The callers use it only within their
// own call.
const ScanSnapshot* snapshotOf(const MenuBarPanelInputs& inputs) {
    return inputs.map.snapshot.get();
}

// Without a map this is false: nothing was measured, so nothing counts as missed.
bool hasUnreadItems(const MenuBarPanelInputs& inputs) {
    const ScanSnapshot* snapshot = snapshotOf(inputs);
    return snapshot && snapshot->unreadableItems > 0;
}

// While either runs, the scan button and the locations menu are disabled; the tools menu and the
// main button do not ask.
bool isBusyMoving(const MenuBarPanelInputs& inputs) {
    return inputs.isCleaning || inputs.isMovingDuplicates;
}

// "1,024 folders · 65,536 files visited", grouped in the user's locale.
QString countsLine(const MenuBarPanelInputs& inputs) {
    // Read for the scanning card and also for the stopped one, so the progress must still hold its
    // counts after a scan ends.
    const DiskMapState::ScanProgressState& progress = inputs.scanActivity.scanProgress;
    return ScanProgressTexts::groupedCount(progress.folders) + QStringLiteral(" folders \u00B7 ") +
           ScanProgressTexts::groupedCount(progress.files) + QStringLiteral(" files visited");
}

// The name a folder goes by in a menu: its last component, "/" for the root.
QString folderName(const std::string& path) {
    const std::string name = Paths::lastComponent(path);
    return PlainText::fromBytes(name.empty() ? std::string("/") : name);
}

// Paths stay as bytes in the action, and only titles are turned into text. Kinds that concern no
// folder, such as stopping a scan or quitting, leave the path empty.
MenuBarAction action(MenuBarAction::Kind kind, std::string path = {}) {
    MenuBarAction made;
    made.kind = kind;
    made.path = std::move(path);
    return made;
}

MenuBarAction toolAction(TavrikTool tool) {
    MenuBarAction made;
    made.kind = MenuBarAction::Kind::openTool;
    made.tool = tool;
    return made;
}

constexpr const char* kStartupDisk = "/";

struct ToolRow {
    TavrikTool tool;
    const char* title;
    const char* symbol;
};
// The order here is the order in the menu. The count is part of the type: more rows than it says
// do not compile, and fewer would leave blank entries at the end.
constexpr std::array<ToolRow, 4> kTools = {{
    {TavrikTool::duplicates, "Duplicate Finder", "square.on.square"},
    {TavrikTool::aiStorage, "AI Cache & Logs", "sparkles.rectangle.stack"},
    {TavrikTool::devCleanup, "Dev Cleanup", "hammer.fill"},
    {TavrikTool::activity, "Space Tracker", "clock.arrow.circlepath"},
}};

}  // namespace

// --- Derived values

std::optional<VolumeSpace> volume(const MenuBarPanelInputs& inputs) {
    // The live reading comes first, then the map's own volume, then that of the scan in progress.
    // Once there is a map, the preview is not asked at all.
    if (inputs.liveVolume) return inputs.liveVolume;
    if (const ScanSnapshot* snapshot = snapshotOf(inputs)) return snapshot->volume;
    return inputs.scanActivity.scanPreview.volume;
}

VolumeSource volumeSource(const MenuBarPanelInputs& inputs) {
    // Has to follow the order in volume(): any source other than none promises that volume()
    // returns a value, and capacityCard() depends on that.
    if (inputs.liveVolume) return VolumeSource::live;
    return volume(inputs) ? VolumeSource::scanTime : VolumeSource::none;
}

// Returns copies in their original order, so the result does not depend on the list it came from.
std::vector<Recommendation> itemsOfKind(const std::vector<Recommendation>& items, RecommendationKind kind) {
    std::vector<Recommendation> chosen;
    for (const Recommendation& item : items) {
        if (item.kind == kind) chosen.push_back(item);
    }
    return chosen;
}

std::optional<Recommendation> largestItem(const std::vector<Recommendation>& items) {
    if (items.empty()) return std::nullopt;
    const Recommendation* best = &items.front();
    for (const Recommendation& item : items) {
        // Equal sizes are settled by title, so of two items of 5 GB titled "B" and "A" the second
        // wins wherever it stands in the list. If the titles match as well, the earlier one stays.
        if (item.bytes > best->bytes || (item.bytes == best->bytes && item.title < best->title)) best = &item;
    }
    return *best;
}

int64_t safeBytes(const MenuBarPanelInputs& inputs) {
    const ScanSnapshot* snapshot = snapshotOf(inputs);
    if (!snapshot) return 0;
    // A set, so a path named by two recommendations is counted once. That is also why the total is
    // worked out from paths instead of by adding up the items' sizes.
    std::set<std::string> paths;
    for (const Recommendation& item : inputs.map.recommendations) {
        if (item.kind == RecommendationKind::safe) paths.insert(item.paths.begin(), item.paths.end());
    }
    return RecommendationBuilder::footprint(paths, {}, snapshot->discoveredDirectories);
}

// Any of these means the figures may no longer hold; findingsCard() then words its title as of the
// last scan and mutes the tint of the size.
bool findingsNeedFreshScan(const MenuBarPanelInputs& inputs) {
    return inputs.map.mapNeedsRefresh || inputs.map.isShowingCachedScan || inputs.notices.scanError ||
           hasUnreadItems(inputs);
}

QString scopeName(const std::string& selectedURL) {
    // The path is brought to standard form for this comparison only, so other spellings of the
    // root are recognised too.
    if (Paths::standardized(selectedURL) == "/") return QStringLiteral("Startup disk");
    return PlainText::fromBytes(Paths::lastComponent(selectedURL));
}

// Returns a reference into the inputs, so it must not be used after they are gone. The folder
// being opened takes precedence only while a restore is running; a leftover value is ignored
// otherwise.
const std::string& shownFolder(const MenuBarPanelInputs& inputs) {
    const DiskMapState::ScanActivity& activity = inputs.scanActivity;
    return activity.isRestoringScan && activity.openingFolder ? *activity.openingFolder : inputs.map.selectedURL;
}

// The order is a priority: work in progress, then how the last scan ended, then the state of the
// map. It differs from stateCard(): a stopped scan reads "Scan stopped" here even when an earlier
// map keeps the findings card on show.
QString statusLabel(const MenuBarPanelInputs& inputs) {
    const DiskMapState::ScanActivity& activity = inputs.scanActivity;
    if (activity.isScanning) return QStringLiteral("Scanning");
    if (activity.isRestoringScan)
        return activity.openingFolder ? QStringLiteral("Opening folder") : QStringLiteral("Opening map");
    if (activity.wasScanStopped) return QStringLiteral("Scan stopped");
    if (inputs.notices.scanError) return QStringLiteral("Needs attention");
    if (inputs.map.mapNeedsRefresh) return QStringLiteral("Map changed");
    if (snapshotOf(inputs)) {
        // Two questions give four labels: whether items went unread and whether the map is a saved
        // one. A saved map with unread items is "Saved partial", a fresh complete one is "Mapped".
        if (hasUnreadItems(inputs))
            return inputs.map.isShowingCachedScan ? QStringLiteral("Saved partial") : QStringLiteral("Partial map");
        return inputs.map.isShowingCachedScan ? QStringLiteral("Saved map") : QStringLiteral("Mapped");
    }
    // Asked only when there is no map; with one, the notice appears as a row of the findings card
    // instead.
    if (inputs.notices.locationNotice) return QStringLiteral("Folder unavailable");
    return QStringLiteral("Ready");
}

PanelTint statusTint(const MenuBarPanelInputs& inputs) {
    const DiskMapState::ScanActivity& activity = inputs.scanActivity;
    if (activity.isScanning || activity.isRestoringScan) return PanelTint::accent;
    // Tested before the saved-map case below, so "Saved partial" gets the review tint while a
    // complete "Saved map" gets the accent.
    if (activity.wasScanStopped || inputs.map.mapNeedsRefresh || inputs.notices.scanError || hasUnreadItems(inputs))
        return PanelTint::review;
    if (inputs.map.isShowingCachedScan) return PanelTint::accent;
    if (snapshotOf(inputs)) return PanelTint::free;
    if (inputs.notices.locationNotice) return PanelTint::review;
    return PanelTint::secondary;
}

// The first match wins, and onboarding hides everything else, even a running scan.
StateCard stateCard(const MenuBarPanelInputs& inputs) {
    if (inputs.isOnboarding) return StateCard::welcome;
    const DiskMapState::ScanActivity& activity = inputs.scanActivity;
    if (activity.isScanning) return StateCard::scanning;
    if (activity.isRestoringScan) return StateCard::restoring;
    // Ahead of the stopped case, so stopping a new scan brings back the findings of the map that
    // is still there.
    if (snapshotOf(inputs)) return StateCard::findings;
    const DiskNodePtr& root = activity.scanPreview.root;
    // The stopped card needs something to report. A scan stopped before any bytes were counted
    // falls through to the ready card, whose title still says that the scan was stopped.
    if (activity.wasScanStopped && root && root->bytes > 0) return StateCard::stopped;
    return StateCard::ready;
}

// --- Header

Header header(const MenuBarPanelInputs& inputs) {
    Header made;
    made.showsLocation = !inputs.isOnboarding;
    made.tagline = QStringLiteral("Your little space explorer");
    // Uses the shown folder, so the header already names a folder while it is being opened, before
    // it becomes the selected one.
    made.scopeName = scopeName(shownFolder(inputs));
    made.locationHelp = PlatformWords::text(PlatformWords::kOpenScannedLocation);
    made.locationAccessibleName = PlatformWords::text(PlatformWords::kOpenLocationLead) + made.scopeName +
                                  PlatformWords::text(PlatformWords::kInFileManager);
    made.status = statusLabel(inputs);
    made.statusTint = statusTint(inputs);
    return made;
}

// --- Capacity card

double freeFraction(const std::optional<VolumeSpace>& volume) {
    // An unknown volume gives an empty ring, and a total of 0 must not reach the division.
    if (!volume || volume->total <= 0) return 0;
    const double fraction = static_cast<double>(volume->free) / static_cast<double>(volume->total);
    if (!(fraction > 0)) return 0;  // negative, or not a number
    // Capped so that the ring cannot go past a full turn: 120 free of 480 gives 0.25, a quarter
    // ring, and more free than total gives 1.
    return fraction > 1 ? 1 : fraction;
}

CapacityCard capacityCard(const MenuBarPanelInputs& inputs) {
    CapacityCard card;
    const std::optional<VolumeSpace> shown = volume(inputs);
    card.freeFraction = freeFraction(shown);
    switch (volumeSource(inputs)) {
    case VolumeSource::none:
        card.label = QStringLiteral("DISK CAPACITY");
        card.freeValue = QStringLiteral("\u2014");
        card.caption = QStringLiteral("Capacity unavailable");
        // Leaves before the sizes are read, because there is no volume to read them from. The
        // total stays unset, and the widget and spokenCapacity() take that as unknown.
        return card;
    case VolumeSource::live:
        card.label = QStringLiteral("FREE RIGHT NOW");
        card.caption = QStringLiteral("Live capacity for this volume");
        break;
    case VolumeSource::scanTime:
        card.label = QStringLiteral("FREE AT SCAN START");
        card.caption = QStringLiteral("Last measured capacity for this volume");
        break;
    }
    // Dereferencing is sound here: the source was live or scan time, and volumeSource() reports
    // those only when volume() has a value.
    card.freeValue = sizeText(shown->free);
    card.total = QStringLiteral("of ") + sizeText(shown->total);
    return card;
}

QString spokenCapacity(const CapacityCard& card) {
    // Turns the label's capitals into sentence case, so "FREE RIGHT NOW" is read as "Free right
    // now".
    const QString label = card.label.left(1) + card.label.mid(1).toLower();
    // Leaves out the dash that stands for the missing figure, which would mean nothing when read
    // aloud.
    if (!card.total) return label + QStringLiteral(". ") + card.caption;
    return label + QStringLiteral(": ") + card.freeValue + QStringLiteral(" ") + *card.total + QStringLiteral(". ") +
           card.caption;
}

// --- State cards

QString spokenLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        // Callers pass figures and second lines whether or not a row has them, so empty entries
        // are expected and must not leave stray commas.
        if (line.isEmpty()) continue;
        if (!text.isEmpty()) {
            const QChar last = text.back();
            // A line that ends a sentence is followed by a space, any other by a comma: "Scan
            // stopped" and "Scan again." become "Scan stopped, Scan again.", and a further line
            // follows after a space alone.
            text += last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?')
                        ? QStringLiteral(" ")
                        : QStringLiteral(", ");
        }
        text += line;
    }
    return text;
}

ScanningCard scanningCard(const MenuBarPanelInputs& inputs) {
    ScanningCard card;
    card.title = QStringLiteral("Finding the shape of your space");
    card.countsLine = countsLine(inputs);
    // Stays unset until the scan reports a folder; the state card then leaves the row out.
    if (const auto& folder = inputs.scanActivity.scanProgress.folder) card.folder = PlainText::fromBytes(*folder);
    return card;
}

RestoringCard restoringCard(const MenuBarPanelInputs& inputs) {
    if (inputs.scanActivity.openingFolder)
        return {QStringLiteral("Opening folder"), QStringLiteral("Its map starts once the folder answers.")};
    return {QStringLiteral("Opening your saved map"), QStringLiteral("Start a fresh scan whenever you\u2019re ready.")};
}

StoppedCard stoppedCard(const MenuBarPanelInputs& inputs) {
    StoppedCard card;
    card.title = QStringLiteral("Mapped before stop");
    const DiskNodePtr& root = inputs.scanActivity.scanPreview.root;
    // stateCard() chooses this card only with a root that has bytes, but the function can be
    // called on its own, so a missing root reads as zero.
    card.bytes = sizeText(root ? root->bytes : 0);
    card.countsLine = countsLine(inputs);
    card.note = QStringLiteral("Scan again to finish the map. The partial view remains in the main window.");
    return card;
}

FindingsCard findingsCard(const MenuBarPanelInputs& inputs, const LocaleFormat& format) {
    FindingsCard card;
    const std::vector<Recommendation> safe = itemsOfKind(inputs.map.recommendations, RecommendationKind::safe);
    const std::vector<Recommendation> review = itemsOfKind(inputs.map.recommendations, RecommendationKind::review);
    const bool needsFreshScan = findingsNeedFreshScan(inputs);

    // Safe suggestions outrank those to review, and only they give the card a size. The item
    // chosen further down follows the same order, so title and item always speak of the same
    // group.
    if (!safe.empty()) {
        card.title = needsFreshScan ? QStringLiteral("Safe at last scan") : QStringLiteral("Room to breathe");
        card.size = sizeText(safeBytes(inputs));
        card.sizeTint = needsFreshScan ? PanelTint::secondary : PanelTint::reclaim;
    } else if (!review.empty()) {
        card.title = needsFreshScan ? QStringLiteral("Reviews at last scan") : QStringLiteral("Worth a look");
    } else {
        card.title = QStringLiteral("Your map is ready");
    }

    // largestItem() returns nothing for an empty list, so this chain runs through the same three
    // cases as the titles above. The size in the title covers all safe paths together; the one in
    // the row is this item's own.
    if (const std::optional<Recommendation> top = largestItem(safe)) {
        card.item = ItemRow{QStringLiteral("sparkle"), PanelTint::reclaim, QString::fromStdString(top->title),
                            sizeText(top->bytes)};
        card.countsLine = QString::number(safe.size()) + QStringLiteral(" safe suggestions \u00B7 ") +
                          QString::number(review.size()) + QStringLiteral(" to review");
        // The spoken form has a comma for the middle dot and a singular for one item: counts of 1
        // and 3 are read as "1 safe suggestion, 3 to review".
        card.spokenCountsLine = QString::number(safe.size()) +
                                (safe.size() == 1 ? QStringLiteral(" safe suggestion, ") : QStringLiteral(" safe suggestions, ")) +
                                QString::number(review.size()) + QStringLiteral(" to review");
        card.measuredNote = QStringLiteral("Measured at scan; actual savings can be lower.");
    } else if (const std::optional<Recommendation> top = largestItem(review)) {
        card.item = ItemRow{QStringLiteral("exclamationmark.circle"), PanelTint::review,
                            QString::fromStdString(top->title), sizeText(top->bytes)};
        card.countsLine = QString::number(review.size()) + QStringLiteral(" to review \u00B7 nothing selected for cleanup");
    } else {
        card.emptyNote = QStringLiteral("Explore the map for large files and folders.");
    }

    // The date and the cautions describe a map, so without one the card has neither.
    if (const ScanSnapshot* snapshot = snapshotOf(inputs)) {
        card.mappedLine = QStringLiteral("Mapped ") + QString::fromStdString(format.date(snapshot->finishedAt));
        // Leaves out the saved-map case on purpose of the tint: a map that is merely saved gets
        // its caution in the accent colour, the other three in the review colour.
        const bool somethingWrong = inputs.notices.scanError || inputs.map.mapNeedsRefresh || hasUnreadItems(inputs);
        const PanelTint tint = somethingWrong ? PanelTint::review : PanelTint::accent;
        // Only one caution is shown, the most pressing first: a saved map whose files have changed
        // is described as changed, not as saved.
        if (inputs.notices.scanError) {
            card.caution = Caution{*inputs.notices.scanError, tint};
        } else if (inputs.map.mapNeedsRefresh) {
            card.caution = Caution{QStringLiteral("Files changed since this map. Scan again to refresh it."), tint};
        } else if (hasUnreadItems(inputs)) {
            card.caution = Caution{QStringLiteral("Some locations were not measured. Scan again to refresh the map."), tint};
        } else if (inputs.map.isShowingCachedScan) {
            card.caution = Caution{QStringLiteral("Saved results. Scan again before cleaning."), tint};
        }
    }
    // Outside the block above, so the notice can stand beside any caution and does not depend on a
    // map.
    if (inputs.notices.locationNotice) card.locationNotice = *inputs.notices.locationNotice;
    return card;
}

TextCard welcomeCard() {
    return {QStringLiteral("A friend for your full disk"),
            QStringLiteral("Meet your pimmo and choose where to start your first map.")};
}

TextCard readyCard(const MenuBarPanelInputs& inputs) {
    // The title and the subtitle rank these differently: a stopped scan with an error reads "Scan
    // stopped" above the error's own words, and the error's title shows only when there was no
    // stop.
    const auto& error = inputs.notices.scanError;
    const auto& notice = inputs.notices.locationNotice;
    const bool stopped = inputs.scanActivity.wasScanStopped;
    TextCard card;
    // The title names the stop first; the subtitle gives the error's words first.
    if (stopped) card.title = QStringLiteral("Scan stopped");
    else if (error) card.title = QStringLiteral("Needs attention");
    else if (notice) card.title = QStringLiteral("Folder unavailable");
    else card.title = QStringLiteral("Ready when you are");

    if (error) card.subtitle = *error;
    else if (notice) card.subtitle = *notice;
    else if (stopped) card.subtitle = QStringLiteral("Scan again to complete your map.");
    else card.subtitle = QStringLiteral("Choose a folder or scan your startup disk.");
    return card;
}

// --- Actions

QString mainButtonTitle(bool isOnboarding) {
    return isOnboarding ? QStringLiteral("Meet Tavrik") : QStringLiteral("Open full map");
}

ScanButton scanButton(const MenuBarPanelInputs& inputs) {
    ScanButton button;
    button.present = !inputs.isOnboarding;
    // Set before the two forms part, so it holds for stopping as well as for scanning.
    button.enabled = !isBusyMoving(inputs);
    // While a scan runs, the same button stops it; that action needs no path, so this form returns
    // early.
    if (inputs.scanActivity.isScanning) {
        button.symbol = QStringLiteral("stop.fill");
        button.help = QStringLiteral("Stop scan");
        button.action = action(MenuBarAction::Kind::stopScan);
        return button;
    }
    button.symbol = QStringLiteral("arrow.clockwise");
    // The whole "or" is the condition of the choice: a map or a stopped scan means there was a
    // scan before, which makes this one "again".
    button.help = snapshotOf(inputs) || inputs.scanActivity.wasScanStopped ? QStringLiteral("Scan again")
                                                                          : QStringLiteral("Start a fresh scan");
    // Scans the selected folder, not the one shownFolder() may name while another is being opened.
    button.action = action(MenuBarAction::Kind::scan, inputs.map.selectedURL);
    return button;
}

LocationsMenu locationsMenu(const MenuBarPanelInputs& inputs) {
    LocationsMenu menu;
    menu.present = !inputs.isOnboarding;
    menu.enabled = !isBusyMoving(inputs);
    menu.title = QStringLiteral("Locations");
    menu.symbol = QStringLiteral("clock.arrow.circlepath");
    // Brought to standard form once; the entries below are compared with it to leave out the place
    // that is already selected.
    const std::string current = Paths::standardized(inputs.map.selectedURL);
    if (current != "/") {
        menu.places.push_back({QStringLiteral("Startup Disk"), QStringLiteral("internaldrive"), {},
                               action(MenuBarAction::Kind::scan, kStartupDisk)});
    }
    // The home folder as the platform names it, compared as written.
    if (current != inputs.homeDirectory) {
        menu.places.push_back({QStringLiteral("Home Folder"), QStringLiteral("house"), {},
                               action(MenuBarAction::Kind::scan, inputs.homeDirectory)});
    }
    menu.recentTitle = QStringLiteral("Recent Folders");
    for (const std::string& path : inputs.recentFolders) {
        if (path == current) continue;
        // Adds the parent's name, so folders with the same name can be told apart: "/srv/a/photos"
        // is listed as "photos · a".
        const QString title = folderName(path) + QStringLiteral(" \u00B7 ") + folderName(Paths::deletingLastComponent(path));
        // The entry carries the whole path as readable text, while the action keeps the original
        // bytes, so a name that is not valid text still leads to its folder.
        menu.recent.push_back({title, {}, PlainText::fromBytes(path), action(MenuBarAction::Kind::scanRecent, path)});
    }
    menu.chooseFolder = {QStringLiteral("Choose Folder\u2026"), QStringLiteral("folder"), {},
                         action(MenuBarAction::Kind::chooseFolder)};
    return menu;
}

ToolsMenu toolsMenu(const MenuBarPanelInputs& inputs) {
    ToolsMenu menu;
    // Only onboarding takes the tools away; unlike the locations, they are not switched off during
    // a cleanup.
    menu.present = !inputs.isOnboarding;
    menu.title = QStringLiteral("Tools");
    menu.symbol = QStringLiteral("square.grid.2x2");
    for (const ToolRow& row : kTools) {
        menu.entries.push_back({QString::fromUtf8(row.title), QString::fromUtf8(row.symbol), {}, toolAction(row.tool)});
    }
    return menu;
}

QString quitTitle() {
    return QStringLiteral("Quit");
}

// --- Tray menu

TrayMenu trayMenu(const MenuBarPanelInputs& inputs) {
    TrayMenu menu;
    if (inputs.isOnboarding) {
        menu.glance = QStringLiteral("Tavrik");
    } else {
        // Reads like "Startup disk · Mapped", from the same two functions as the panel's header.
        // During onboarding there is no folder to speak of, so the name stands alone.
        menu.glance = scopeName(shownFolder(inputs)) + QStringLiteral(" \u00B7 ") + statusLabel(inputs);
        // With an unknown volume the capacity line stays unset.
        if (const std::optional<VolumeSpace> shown = volume(inputs))
            menu.capacity = sizeText(shown->free) + QStringLiteral(" free of ") + sizeText(shown->total);
    }
    menu.main = {mainButtonTitle(inputs.isOnboarding), kMainButtonSymbol, {}, action(MenuBarAction::Kind::openMainWindow)};
    const ScanButton scan = scanButton(inputs);
    if (scan.present) {
        // The button's help text becomes the entry's title, so the menu says "Stop scan" or "Scan
        // again" exactly when the panel's button does. During onboarding the entry stays unset.
        menu.scan = MenuEntry{scan.help, scan.symbol, {}, scan.action};
        menu.scanEnabled = scan.enabled;
    }
    // Both menus are stored even during onboarding; their own present flags say whether to show
    // them.
    menu.locations = locationsMenu(inputs);
    menu.tools = toolsMenu(inputs);
    menu.quit = {quitTitle(), {}, {}, action(MenuBarAction::Kind::quit)};
    return menu;
}

}  // namespace MenuBarPanelRules
