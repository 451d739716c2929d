#pragma once
// What the tray panel shows and offers, decided without a widget from the disk map model's
// slices, the live capacity reading and the first-run flag: the status label and its colour,
// which state card is shown and every text on it, the main and scan buttons, the Locations and
// Tools menus, and the actions all of them request. The panel and the tray's context menu draw
// from the same values, so both offer the same actions under the same rules.
//
// Nothing is cached: each value is computed again from the inputs. Names and paths are bytes
// and reach the texts through PlainText; messages of the model are shown as they are. Colours
// are roles (PanelTint) that the views resolve in the theme. Pure; any thread.

#include "DiskMap/DiskMapState.h"
#include "Platform/LocaleFormat.h"
#include "Scanning/Recommendation.h"
#include "Scanning/VolumeSpace.h"
#include "Tools/TavrikTool.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the panel reads. The binding copies it from the model's slices once per refresh.
struct MenuBarPanelInputs {
    DiskMapState::Map map;
    DiskMapState::ScanActivity scanActivity;
    DiskMapState::Notices notices;
    std::vector<std::string> recentFolders;  // newest first
    bool isCleaning = false;
    bool isMovingDuplicates = false;
    // The selected folder's volume read while the panel is shown; none before the first reading
    // and after one that failed.
    std::optional<VolumeSpace> liveVolume;
    // The first-run guide is in effect: the panel welcomes instead of reporting the model.
    bool isOnboarding = false;
    std::string homeDirectory;  // as the platform reports it
};

// Something the user asked the panel or the tray menu to do.
struct MenuBarAction {
    enum class Kind {
        openMainWindow,  // bring the main window forward
        scan,            // scan `path` (no selection carried over)
        stopScan,
        scanRecent,      // reopen the recent folder `path`
        chooseFolder,
        openTool,        // ask the main window for `tool`
        openLocation,    // show the selected folder (or its nearest existing parent) in the file manager
        quit,
    };
    Kind kind = Kind::openMainWindow;
    std::string path;
    TavrikTool tool = TavrikTool::duplicates;
    bool operator==(const MenuBarAction&) const = default;
};

enum class PanelTint { accent, review, free, secondary, reclaim };
// Where the capacity figures come from.
enum class VolumeSource { none, live, scanTime };
// The card below the header: the welcome card in first-run mode, else one state card (each shown
// under the capacity card).
enum class StateCard { welcome, scanning, restoring, findings, stopped, ready };

namespace MenuBarPanelRules {

inline constexpr int kWidth = 354;
inline constexpr int kVolumeRefreshMilliseconds = 30'000;

// --- Derived values

// The live reading, else the finished map's volume at scan start, else the running or stopped
// scan's; none without any.
std::optional<VolumeSpace> volume(const MenuBarPanelInputs& inputs);
VolumeSource volumeSource(const MenuBarPanelInputs& inputs);
// The items of `kind`, in the model's order.
std::vector<Recommendation> itemsOfKind(const std::vector<Recommendation>& items, RecommendationKind kind);
// The item with the most bytes; on equal bytes the one whose title sorts first (code points);
// on equal titles too, the earliest. None for an empty list.
std::optional<Recommendation> largestItem(const std::vector<Recommendation>& items);
// The measured footprint of every safe item's paths, nested paths counted once and paths
// without a measured size counting nothing; 0 without a finished map.
int64_t safeBytes(const MenuBarPanelInputs& inputs);
// The findings may no longer hold: the map changed, is a saved map, an error is set, or some
// items were not read.
bool findingsNeedFreshScan(const MenuBarPanelInputs& inputs);
// "Startup disk" for the root, else the selected folder's last component.
QString scopeName(const std::string& selectedURL);
// The folder the panel names: while a folder asked for is being opened that one (the map is
// still another's), else the mapped one.
const std::string& shownFolder(const MenuBarPanelInputs& inputs);
QString statusLabel(const MenuBarPanelInputs& inputs);
PanelTint statusTint(const MenuBarPanelInputs& inputs);
StateCard stateCard(const MenuBarPanelInputs& inputs);

// --- Header

struct Header {
    // The location button in place of the tagline, and the status pill: outside first-run mode.
    bool showsLocation = false;
    QString tagline;
    QString scopeName;
    QString locationHelp;
    QString locationAccessibleName;
    QString status;
    PanelTint statusTint = PanelTint::secondary;
};
Header header(const MenuBarPanelInputs& inputs);

// --- Capacity card

struct CapacityCard {
    QString label;
    QString freeValue;
    std::optional<QString> total;  // "of 1.0 TB"
    QString caption;
    double freeFraction = 0;  // of the ring, 0 … 1
};
CapacityCard capacityCard(const MenuBarPanelInputs& inputs);
// The card as a screen reader reads it: the label in sentence case (the card shows it in
// capitals), the figures, then the caption as a sentence of its own: "Free right now: 412 GB of
// 1.0 TB. Live capacity for this volume". Without figures the dash that stands in for them is
// not read: "Disk capacity. Capacity unavailable".
QString spokenCapacity(const CapacityCard& card);
// free ÷ total clamped to 0 … 1; 0 without a volume or with a total of 0 or less.
double freeFraction(const std::optional<VolumeSpace>& volume);

// --- State cards

struct ScanningCard {
    QString title;
    QString countsLine;
    std::optional<QString> folder;  // the folder the scanner is in, verbatim
};
ScanningCard scanningCard(const MenuBarPanelInputs& inputs);

struct RestoringCard {
    QString title;
    QString subtitle;
};
RestoringCard restoringCard(const MenuBarPanelInputs& inputs);

struct StoppedCard {
    QString title;
    QString bytes;  // of the preview's root
    QString countsLine;
    QString note;
};
StoppedCard stoppedCard(const MenuBarPanelInputs& inputs);

// The largest suggestion of one kind.
struct ItemRow {
    QString symbol;
    PanelTint symbolTint = PanelTint::reclaim;
    QString title;
    QString bytes;
};

struct Caution {
    QString text;
    PanelTint tint = PanelTint::review;
};

struct FindingsCard {
    QString title;
    std::optional<QString> size;  // the safe footprint, with safe items only
    PanelTint sizeTint = PanelTint::reclaim;
    std::optional<ItemRow> item;
    std::optional<QString> countsLine;
    // The counts line as it is read: one suggestion is "1 safe suggestion" there, while the line
    // keeps one wording for every count.
    std::optional<QString> spokenCountsLine;
    std::optional<QString> measuredNote;
    std::optional<QString> emptyNote;  // no suggestion at all
    std::optional<QString> mappedLine;
    std::optional<Caution> caution;
    std::optional<QString> locationNotice;
};
// `format` writes the finish time (the user's locale and time zone by default).
FindingsCard findingsCard(const MenuBarPanelInputs& inputs, const LocaleFormat& format);

// A card's lines read as one text: a line that ends a sentence is followed by the next one as
// the next sentence, any other by a comma.
QString spokenLines(const QStringList& lines);

struct TextCard {
    QString title;
    QString subtitle;
};
TextCard welcomeCard();
TextCard readyCard(const MenuBarPanelInputs& inputs);

// --- Actions

QString mainButtonTitle(bool isOnboarding);
inline const QString kMainButtonSymbol = QStringLiteral("arrow.up.right");

struct ScanButton {
    bool present = false;  // not in first-run mode
    QString symbol;
    QString help;  // also its accessible name
    bool enabled = true;
    MenuBarAction action;
};
ScanButton scanButton(const MenuBarPanelInputs& inputs);

struct MenuEntry {
    QString title;
    QString symbol;  // empty: none
    QString toolTip;
    MenuBarAction action;
    bool operator==(const MenuEntry&) const = default;
};

struct LocationsMenu {
    bool present = false;  // not in first-run mode
    bool enabled = true;   // the whole menu
    QString title;
    QString symbol;
    std::vector<MenuEntry> places;  // "Startup Disk", "Home Folder", each only away from it
    QString recentTitle;
    std::vector<MenuEntry> recent;  // the recent folders but the selected one; none: no section
    MenuEntry chooseFolder;
    bool operator==(const LocationsMenu&) const = default;
};
LocationsMenu locationsMenu(const MenuBarPanelInputs& inputs);

struct ToolsMenu {
    bool present = false;  // not in first-run mode; never disabled
    QString title;
    QString symbol;
    std::vector<MenuEntry> entries;
    bool operator==(const ToolsMenu&) const = default;
};
ToolsMenu toolsMenu(const MenuBarPanelInputs& inputs);

QString quitTitle();

// --- The tray's context menu: the panel's actions as text, for trays that only show menus

struct TrayMenu {
    QString glance;                 // "Startup disk · Mapped"; "Tavrik" in first-run mode
    std::optional<QString> capacity;  // "412 GB free of 1.0 TB"
    MenuEntry main;
    std::optional<MenuEntry> scan;
    bool scanEnabled = true;
    LocationsMenu locations;
    ToolsMenu tools;
    MenuEntry quit;
    bool operator==(const TrayMenu&) const = default;
};
TrayMenu trayMenu(const MenuBarPanelInputs& inputs);

}  // namespace MenuBarPanelRules
