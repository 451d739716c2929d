#include <gtest/gtest.h>

#include "MenuBar/MenuBarFixtures.h"
#include "MenuBar/MenuBarPanelRules.h"
#include "Support/HostileNames.h"

#include <QLocale>

using namespace tavrik::test::menubar;
namespace Rules = MenuBarPanelRules;

namespace {

class MenuBarPanelRulesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

MenuBarPanelInputs with(MenuBarPanelInputs inputs, const std::function<void(MenuBarPanelInputs&)>& change) {
    change(inputs);
    return inputs;
}

MenuBarPanelInputs withUnread(MenuBarPanelInputs inputs, int64_t unreadable) {
    ScanSnapshot snapshot = *inputs.map.snapshot;
    snapshot.unreadableItems = unreadable;
    inputs.map.snapshot = std::make_shared<const ScanSnapshot>(std::move(snapshot));
    return inputs;
}

const QString kError = QStringLiteral("Finish the selected cleanup before starting another scan.");
const QString kNotice = QStringLiteral("This recent folder isn\u2019t available. Reconnect its disk, then try again: /x");

}  // namespace

// The label and the colour are two tables, each taken in its own order: an error outranks a
// changed map in the label but not in the colour, and a map outranks a location notice.
TEST_F(MenuBarPanelRulesTest, StatusLabelAndColourFollowTheirOwnOrder) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        const char* label;
        PanelTint tint;
    };
    const MenuBarPanelInputs map = mapped();
    const Case cases[] = {
        {"nothing", idle(), "Ready", PanelTint::secondary},
        {"scanning over everything", with(stopped(5), [](auto& in) {
             in.scanActivity.isScanning = true;
             in.scanActivity.isRestoringScan = true;
             in.notices.scanError = kError;
         }), "Scanning", PanelTint::accent},
        {"restoring", with(restoring(), [](auto& in) { in.notices.scanError = kError; }), "Opening map", PanelTint::accent},
        {"opening a folder", with(restoring(), [](auto& in) { in.scanActivity.openingFolder = "/home/ada/Projects"; }),
         "Opening folder", PanelTint::accent},
        {"stopped with an error", with(stopped(0), [](auto& in) { in.notices.scanError = kError; }), "Scan stopped",
         PanelTint::review},
        {"error on a changed map", with(map, [](auto& in) {
             in.notices.scanError = kError;
             in.map.mapNeedsRefresh = true;
         }), "Needs attention", PanelTint::review},
        {"changed saved map", with(map, [](auto& in) {
             in.map.mapNeedsRefresh = true;
             in.map.isShowingCachedScan = true;
         }), "Map changed", PanelTint::review},
        {"saved partial", with(withUnread(map, 1), [](auto& in) { in.map.isShowingCachedScan = true; }),
         "Saved partial", PanelTint::review},
        {"partial", withUnread(map, 3), "Partial map", PanelTint::review},
        {"saved", with(map, [](auto& in) { in.map.isShowingCachedScan = true; }), "Saved map", PanelTint::accent},
        {"mapped, notice aside", with(map, [](auto& in) { in.notices.locationNotice = kNotice; }), "Mapped",
         PanelTint::free},
        {"negative unread count is none", withUnread(map, -1), "Mapped", PanelTint::free},
        {"no map, a notice", with(idle(), [](auto& in) { in.notices.locationNotice = kNotice; }),
         "Folder unavailable", PanelTint::review},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::statusLabel(c.inputs), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(Rules::statusTint(c.inputs), c.tint) << c.name;
    }
}

TEST_F(MenuBarPanelRulesTest, OneStateCardForEveryState) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        StateCard card;
    };
    const Case cases[] = {
        {"first run, whatever runs", with(scanning(), [](auto& in) { in.isOnboarding = true; }), StateCard::welcome},
        {"scanning over a map and a restore", with(mapped(), [](auto& in) {
             in.scanActivity.isScanning = true;
             in.scanActivity.isRestoringScan = true;
         }), StateCard::scanning},
        {"restoring", restoring(), StateCard::restoring},
        {"saved map", with(mapped(), [](auto& in) { in.map.isShowingCachedScan = true; }), StateCard::findings},
        {"fresh map", mapped(), StateCard::findings},
        {"map that needs a refresh", with(mapped(), [](auto& in) { in.map.mapNeedsRefresh = true; }),
         StateCard::findings},
        {"stopped with a partial tree", stopped(24 * GB), StateCard::stopped},
        {"stopped with an empty tree", stopped(0), StateCard::ready},
        {"stopped without a tree", stopped(std::nullopt), StateCard::ready},
        {"a partial tree without a stop", with(stopped(5), [](auto& in) { in.scanActivity.wasScanStopped = false; }),
         StateCard::ready},
        {"first run", idle(), StateCard::ready},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::stateCard(c.inputs), c.card) << c.name;
}

TEST_F(MenuBarPanelRulesTest, LargestItemTakesMostBytesThenFirstTitleThenFirstInList) {
    using Items = std::vector<Recommendation>;
    const auto item = [](const char* id, const char* title, int64_t bytes) {
        return suggestion(id, title, bytes, RecommendationKind::review);
    };
    struct Case {
        const char* name;
        Items items;
        const char* expected;  // id, "" for none
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"most bytes", {item("a", "A", 1), item("b", "B", 3), item("c", "C", 2)}, "b"},
        {"equal bytes: the title that sorts first, even later in the list",
         {item("z", "Zebra", 5), item("a", "Apple", 5)}, "a"},
        {"titles compare by code point, not by locale", {item("lower", "apple", 5), item("upper", "Banana", 5)}, "upper"},
        {"equal bytes and titles: the earliest", {item("first", "Same", 5), item("second", "Same", 5)}, "first"},
    };
    for (const Case& c : cases) {
        const std::optional<Recommendation> top = Rules::largestItem(c.items);
        EXPECT_EQ(top ? top->id : std::string(), std::string(c.expected)) << c.name;
    }
}

TEST_F(MenuBarPanelRulesTest, SafeBytesCountEachMeasuredLocationOnce) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        int64_t bytes;
    };
    const auto safe = [](const char* id, std::vector<std::string> paths) {
        return suggestion(id, id, 1, RecommendationKind::safe, std::move(paths));
    };
    const Case cases[] = {
        {"no map", with(idle(), [](auto& in) { in.map.recommendations = mixedSuggestions(); }), 0},
        {"a folder and one inside it: the outer one alone", mapped(mixedSuggestions()), 18 * GB},
        {"a path without a measured size adds nothing",
         mapped({safe("a", {"/home/ada/app/node_modules", "/home/ada/unmeasured"})}), 6 * GB},
        {"the same path in two items counts once",
         mapped({safe("a", {"/home/ada/app/node_modules"}), safe("b", {"/home/ada/app/node_modules"})}), 6 * GB},
        {"review items do not count",
         mapped({suggestion("m", "M", 1, RecommendationKind::review, {"/home/ada/Movies"})}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::safeBytes(c.inputs), c.bytes) << c.name;
}

TEST_F(MenuBarPanelRulesTest, FindingsNeedAFreshScanOnlyWhenSomethingCastsDoubt) {
    const MenuBarPanelInputs map = mapped();
    EXPECT_FALSE(Rules::findingsNeedFreshScan(map));
    EXPECT_FALSE(Rules::findingsNeedFreshScan(idle()));
    EXPECT_TRUE(Rules::findingsNeedFreshScan(with(map, [](auto& in) { in.map.mapNeedsRefresh = true; })));
    EXPECT_TRUE(Rules::findingsNeedFreshScan(with(map, [](auto& in) { in.map.isShowingCachedScan = true; })));
    EXPECT_TRUE(Rules::findingsNeedFreshScan(with(map, [](auto& in) { in.notices.scanError = kError; })));
    EXPECT_TRUE(Rules::findingsNeedFreshScan(withUnread(map, 1)));
}

TEST_F(MenuBarPanelRulesTest, ScopeNameIsStartupDiskOrTheLastComponent) {
    EXPECT_EQ(Rules::scopeName("/"), "Startup disk");
    EXPECT_EQ(Rules::scopeName("//."), "Startup disk");
    EXPECT_EQ(Rules::scopeName("/home/ada/Projects"), QStringLiteral("\u2068Projects\u2069"));
    EXPECT_EQ(Rules::scopeName("/home/ada/Projects/"), QStringLiteral("\u2068Projects\u2069"));
    // A name is data: a tag stays text, a control character shows as its picture.
    EXPECT_EQ(Rules::scopeName("/srv/<b>a\nb"), QStringLiteral("\u2068<b>a\u240Ab\u2069"));
}

// While a folder a launch or the recent menu asked for is read, the panel names that folder, not
// the one still on the map, and opens it from its location button.
TEST_F(MenuBarPanelRulesTest, AFolderBeingOpenedIsTheOneNamed) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        const char* shown;
        const char* scope;
        const char* card;
    };
    const auto mappedAt = [](const char* folder, bool restoring, std::optional<std::string> opening) {
        return with(mapped(), [&](MenuBarPanelInputs& in) {
            in.map.selectedURL = folder;
            in.scanActivity.isRestoringScan = restoring;
            in.scanActivity.openingFolder = std::move(opening);
        });
    };
    const Case cases[] = {
        {"a saved map being opened", mappedAt("/home/ada/Old", true, std::nullopt), "/home/ada/Old", "Old",
         "Opening your saved map"},
        {"a folder being opened", mappedAt("/home/ada/Old", true, "/home/ada/New"), "/home/ada/New", "New",
         "Opening folder"},
        {"the startup disk being opened", mappedAt("/home/ada/Old", true, "/"), "/", "", "Opening folder"},
        {"nothing being opened", mappedAt("/home/ada/Old", false, std::nullopt), "/home/ada/Old", "Old", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::shownFolder(c.inputs), c.shown);
        const QString scope = *c.scope ? QStringLiteral("\u2068%1\u2069").arg(QString::fromUtf8(c.scope))
                                       : QStringLiteral("Startup disk");
        EXPECT_EQ(Rules::header(c.inputs).scopeName, scope);
        EXPECT_TRUE(Rules::header(c.inputs).locationAccessibleName.contains(scope));
        EXPECT_TRUE(Rules::trayMenu(c.inputs).glance.startsWith(scope + QStringLiteral(" \u00B7 ")));
        if (c.card) {
            EXPECT_EQ(Rules::stateCard(c.inputs), StateCard::restoring);
            EXPECT_EQ(Rules::restoringCard(c.inputs).title, QString::fromUtf8(c.card));
        }
    }
}

TEST_F(MenuBarPanelRulesTest, CapacityCardSaysWhereItsFiguresComeFrom) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        const char* label;
        const char* free;
        const char* total;  // "" for none
        const char* caption;
        double fraction;
        const char* spoken;  // read as one text
    };
    const auto live = [](VolumeSpace volume) { return with(idle(), [volume](auto& in) { in.liveVolume = volume; }); };
    const Case cases[] = {
        {"no volume", idle(), "DISK CAPACITY", "\u2014", "", "Capacity unavailable", 0,
         "Disk capacity. Capacity unavailable"},
        {"live reading", live({412 * GB, 1000 * GB}), "FREE RIGHT NOW", "412 GB", "of 1.0 TB",
         "Live capacity for this volume", 0.412,
         "Free right now: 412 GB of 1.0 TB. Live capacity for this volume"},
        {"the map's volume at scan start", mapped(), "FREE AT SCAN START", "412 GB", "of 1.0 TB",
         "Last measured capacity for this volume", 0.412,
         "Free at scan start: 412 GB of 1.0 TB. Last measured capacity for this volume"},
        {"the live reading over the map's", with(mapped(), [](auto& in) { in.liveVolume = VolumeSpace{1 * GB, 4 * GB}; }),
         "FREE RIGHT NOW", "1.0 GB", "of 4.0 GB", "Live capacity for this volume", 0.25,
         "Free right now: 1.0 GB of 4.0 GB. Live capacity for this volume"},
        {"the running scan's volume", with(scanning(), [](auto& in) {
             in.scanActivity.scanPreview.volume = VolumeSpace{50 * GB, 100 * GB};
         }), "FREE AT SCAN START", "50 GB", "of 100 GB", "Last measured capacity for this volume", 0.5,
         "Free at scan start: 50 GB of 100 GB. Last measured capacity for this volume"},
        {"a total of 0", live({0, 0}), "FREE RIGHT NOW", "0 GB", "of 0 GB", "Live capacity for this volume", 0,
         "Free right now: 0 GB of 0 GB. Live capacity for this volume"},
        {"more free than total", live({2000, 1000}), "FREE RIGHT NOW", "2 KB", "of 1 KB", "Live capacity for this volume", 1,
         "Free right now: 2 KB of 1 KB. Live capacity for this volume"},
        {"negative free", live({-5, 1000}), "FREE RIGHT NOW", "0 GB", "of 1 KB", "Live capacity for this volume", 0,
         "Free right now: 0 GB of 1 KB. Live capacity for this volume"},
    };
    for (const Case& c : cases) {
        const Rules::CapacityCard card = Rules::capacityCard(c.inputs);
        EXPECT_EQ(card.label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(card.freeValue, QString::fromUtf8(c.free)) << c.name;
        EXPECT_EQ(card.total.value_or(QString()), QString::fromUtf8(c.total)) << c.name;
        EXPECT_EQ(card.caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_DOUBLE_EQ(card.freeFraction, c.fraction) << c.name;
        EXPECT_EQ(Rules::spokenCapacity(card), QString::fromUtf8(c.spoken)) << c.name;
    }
}

TEST_F(MenuBarPanelRulesTest, ProgressCardsCountInTheUsersGroupingAndKeepThePath) {
    const Rules::ScanningCard card = Rules::scanningCard(scanning());
    EXPECT_EQ(card.title, "Finding the shape of your space");
    EXPECT_EQ(card.countsLine, QStringLiteral("1,024 folders \u00B7 65,536 files visited"));
    EXPECT_EQ(card.folder, QStringLiteral("\u2068/home/ada/app\u2069"));
    EXPECT_FALSE(Rules::scanningCard(idle()).folder) << "no folder named: no folder line";

    const Rules::StoppedCard stop = Rules::stoppedCard(stopped(24 * GB));
    EXPECT_EQ(stop.title, "Mapped before stop");
    EXPECT_EQ(stop.bytes, "24 GB");
    EXPECT_EQ(stop.countsLine, QStringLiteral("48,211 folders \u00B7 1,204,331 files visited"));
    EXPECT_EQ(stop.note, "Scan again to finish the map. The partial view remains in the main window.");
}

TEST_F(MenuBarPanelRulesTest, FindingsCardTellsWhatTheMapFoundAndWhetherItStillHolds) {
    const LocaleFormat format("en_US", "UTC");
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        const char* title;
        std::optional<const char*> size;
        PanelTint sizeTint;
        std::optional<const char*> itemTitle;
        const char* counts;  // "" for none
        std::optional<const char*> caution;
        PanelTint cautionTint;
    };
    const MenuBarPanelInputs fresh = mapped(mixedSuggestions());
    const auto onlyReview = [] {
        return std::vector<Recommendation>{suggestion("m", "Movies", 92 * GB, RecommendationKind::review),
                                           suggestion("v", "VMs", 92 * GB, RecommendationKind::review)};
    };
    const Case cases[] = {
        {"fresh map", fresh, "Room to breathe", "18 GB", PanelTint::reclaim, "App caches",
         "2 safe suggestions \u00B7 1 to review", std::nullopt, PanelTint::review},
        {"files changed", with(fresh, [](auto& in) { in.map.mapNeedsRefresh = true; }), "Safe at last scan", "18 GB",
         PanelTint::secondary, "App caches", "2 safe suggestions \u00B7 1 to review",
         "Files changed since this map. Scan again to refresh it.", PanelTint::review},
        {"saved map", with(fresh, [](auto& in) { in.map.isShowingCachedScan = true; }), "Safe at last scan", "18 GB",
         PanelTint::secondary, "App caches", "2 safe suggestions \u00B7 1 to review",
         "Saved results. Scan again before cleaning.", PanelTint::accent},
        {"saved map with unread items", with(withUnread(fresh, 2), [](auto& in) { in.map.isShowingCachedScan = true; }),
         "Safe at last scan", "18 GB", PanelTint::secondary, "App caches", "2 safe suggestions \u00B7 1 to review",
         "Some locations were not measured. Scan again to refresh the map.", PanelTint::review},
        {"an error on a changed map", with(fresh, [](auto& in) {
             in.notices.scanError = kError;
             in.map.mapNeedsRefresh = true;
         }), "Safe at last scan", "18 GB", PanelTint::secondary, "App caches", "2 safe suggestions \u00B7 1 to review",
         "Finish the selected cleanup before starting another scan.", PanelTint::review},
        {"one safe item: the wording stays",
         mapped({suggestion("c", "App caches", 18 * GB, RecommendationKind::safe, {"/home/ada/.cache"})}),
         "Room to breathe", "18 GB", PanelTint::reclaim, "App caches", "1 safe suggestions \u00B7 0 to review",
         std::nullopt, PanelTint::review},
        {"review only", mapped(onlyReview()), "Worth a look", std::nullopt, PanelTint::reclaim, "Movies",
         "2 to review \u00B7 nothing selected for cleanup", std::nullopt, PanelTint::review},
        {"review only, changed", with(mapped(onlyReview()), [](auto& in) { in.map.mapNeedsRefresh = true; }),
         "Reviews at last scan", std::nullopt, PanelTint::reclaim, "Movies",
         "2 to review \u00B7 nothing selected for cleanup", "Files changed since this map. Scan again to refresh it.",
         PanelTint::review},
        {"nothing found, saved", with(mapped(), [](auto& in) { in.map.isShowingCachedScan = true; }),
         "Your map is ready", std::nullopt, PanelTint::reclaim, std::nullopt, "",
         "Saved results. Scan again before cleaning.", PanelTint::accent},
    };
    for (const Case& c : cases) {
        const Rules::FindingsCard card = Rules::findingsCard(c.inputs, format);
        EXPECT_EQ(card.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(card.size.has_value(), c.size.has_value()) << c.name;
        if (c.size) {
            EXPECT_EQ(*card.size, QString::fromUtf8(*c.size)) << c.name;
            EXPECT_EQ(card.sizeTint, c.sizeTint) << c.name;
        }
        EXPECT_EQ(card.item.has_value(), c.itemTitle.has_value()) << c.name;
        if (c.itemTitle) {
            EXPECT_EQ(card.item->title, QString::fromUtf8(*c.itemTitle)) << c.name;
        }
        EXPECT_EQ(card.countsLine.value_or(QString()), QString::fromUtf8(c.counts)) << c.name;
        EXPECT_EQ(card.measuredNote.has_value(), card.item && card.item->symbol == "sparkle") << c.name;
        EXPECT_EQ(card.emptyNote.has_value(), !card.item) << c.name;
        EXPECT_EQ(card.mappedLine, QStringLiteral("Mapped Mar 5, 2024, 2:07\u202FPM")) << c.name;
        EXPECT_EQ(card.caution.has_value(), c.caution.has_value()) << c.name;
        EXPECT_EQ(card.caution.has_value(), Rules::findingsNeedFreshScan(c.inputs)) << c.name;
        if (c.caution) {
            EXPECT_EQ(card.caution->text, QString::fromUtf8(*c.caution)) << c.name;
            EXPECT_EQ(card.caution->tint, c.cautionTint) << c.name;
        }
    }

    // The counts line keeps its one wording; what is read of it says one suggestion as one.
    EXPECT_EQ(Rules::findingsCard(fresh, format).spokenCountsLine, "2 safe suggestions, 1 to review");
    EXPECT_EQ(Rules::findingsCard(mapped({suggestion("c", "App caches", 18 * GB, RecommendationKind::safe)}), format)
                  .spokenCountsLine,
              "1 safe suggestion, 0 to review");
    EXPECT_EQ(Rules::findingsCard(mapped(onlyReview()), format).spokenCountsLine, std::nullopt)
        << "the review line has no count to agree with";

    const Rules::FindingsCard fromReview = Rules::findingsCard(mapped(onlyReview()), format);
    EXPECT_EQ(fromReview.item->symbol, "exclamationmark.circle");
    EXPECT_EQ(fromReview.item->symbolTint, PanelTint::review);
    EXPECT_EQ(fromReview.item->bytes, "92 GB");
    EXPECT_EQ(Rules::findingsCard(mapped(), format).emptyNote, "Explore the map for large files and folders.");
    EXPECT_EQ(Rules::findingsCard(with(fresh, [](auto& in) { in.notices.locationNotice = kNotice; }), format)
                  .locationNotice,
              kNotice);
}

// A card's lines read as one text: sentences stay sentences ("lower. Mapped", never "lower.,
// Mapped"), other lines are set apart by a comma, and a line with nothing in it adds no pause.
TEST_F(MenuBarPanelRulesTest, CardLinesAreReadAsOneText) {
    const std::pair<QStringList, const char*> cases[] = {
        {{}, ""},
        {{"Room to breathe", "18 GB", "App caches"}, "Room to breathe, 18 GB, App caches"},
        {{"Measured at scan; actual savings can be lower.", "Mapped Mar 5"},
         "Measured at scan; actual savings can be lower. Mapped Mar 5"},
        {{"Stopped?", "Scan again!", "Later"}, "Stopped? Scan again! Later"},
        {{"", "Opening your saved map", "", "Start a fresh scan."}, "Opening your saved map, Start a fresh scan."},
        {{"1,024 folders", "/home/ada/app"}, "1,024 folders, /home/ada/app"},
    };
    for (const auto& [lines, spoken] : cases)
        EXPECT_EQ(Rules::spokenLines(lines), QString::fromUtf8(spoken)) << lines.join('|').toStdString();
}

TEST_F(MenuBarPanelRulesTest, ReadyCardTitleNamesTheStopFirstAndItsSubtitleTheError) {
    struct Case {
        bool stopped;
        bool error;
        bool notice;
        const char* title;
        QString subtitle;
    };
    const Case cases[] = {
        {false, false, false, "Ready when you are", QStringLiteral("Choose a folder or scan your startup disk.")},
        {true, false, false, "Scan stopped", QStringLiteral("Scan again to complete your map.")},
        {false, true, false, "Needs attention", kError},
        {true, true, false, "Scan stopped", kError},
        {false, false, true, "Folder unavailable", kNotice},
        {false, true, true, "Needs attention", kError},
        {true, false, true, "Scan stopped", kNotice},
    };
    for (const Case& c : cases) {
        MenuBarPanelInputs inputs = idle();
        inputs.scanActivity.wasScanStopped = c.stopped;
        if (c.error) inputs.notices.scanError = kError;
        if (c.notice) inputs.notices.locationNotice = kNotice;
        const Rules::TextCard card = Rules::readyCard(inputs);
        EXPECT_EQ(card.title, QString::fromUtf8(c.title)) << c.stopped << c.error << c.notice;
        EXPECT_EQ(card.subtitle, c.subtitle) << c.stopped << c.error << c.notice;
    }
}

TEST_F(MenuBarPanelRulesTest, ScanButtonStopsOrScansTheSelectedFolderAsItStands) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        bool present;
        const char* symbol;
        const char* help;
        bool enabled;
        MenuBarAction::Kind action;
    };
    const Case cases[] = {
        {"nothing mapped", idle(), true, "arrow.clockwise", "Start a fresh scan", true, MenuBarAction::Kind::scan},
        {"a map", mapped(), true, "arrow.clockwise", "Scan again", true, MenuBarAction::Kind::scan},
        {"a stop", stopped(0), true, "arrow.clockwise", "Scan again", true, MenuBarAction::Kind::scan},
        {"a scan", scanning(), true, "stop.fill", "Stop scan", true, MenuBarAction::Kind::stopScan},
        {"a cleanup", with(mapped(), [](auto& in) { in.isCleaning = true; }), true, "arrow.clockwise", "Scan again",
         false, MenuBarAction::Kind::scan},
        {"a move of copies during a scan", with(scanning(), [](auto& in) { in.isMovingDuplicates = true; }), true,
         "stop.fill", "Stop scan", false, MenuBarAction::Kind::stopScan},
        {"first run", with(idle(), [](auto& in) { in.isOnboarding = true; }), false, "arrow.clockwise",
         "Start a fresh scan", true, MenuBarAction::Kind::scan},
    };
    for (const Case& c : cases) {
        const Rules::ScanButton button = Rules::scanButton(c.inputs);
        EXPECT_EQ(button.present, c.present) << c.name;
        EXPECT_EQ(button.symbol, QString::fromUtf8(c.symbol)) << c.name;
        EXPECT_EQ(button.help, QString::fromUtf8(c.help)) << c.name;
        EXPECT_EQ(button.enabled, c.enabled) << c.name;
        EXPECT_EQ(button.action.kind, c.action) << c.name;
    }
    MenuBarPanelInputs folder = idle();
    folder.map.selectedURL = "/srv/data/";
    EXPECT_EQ(Rules::scanButton(folder).action.path, "/srv/data/") << "the folder as the model holds it";
    EXPECT_EQ(Rules::mainButtonTitle(true), "Meet Tavrik");
    EXPECT_EQ(Rules::mainButtonTitle(false), "Open full map");
}

TEST_F(MenuBarPanelRulesTest, LocationsOfferWhatIsNotSelectedNow) {
    const auto titles = [](const std::vector<Rules::MenuEntry>& entries) {
        QStringList all;
        for (const Rules::MenuEntry& entry : entries)
            all << entry.title;
        return all;
    };
    struct Case {
        const char* selected;
        QStringList places;
    };
    const Case cases[] = {
        {"/", {"Home Folder"}},
        {"/home/ada", {"Startup Disk"}},
        {"/home/ada/", {"Startup Disk"}},
        {"/srv", {"Startup Disk", "Home Folder"}},
    };
    for (const Case& c : cases) {
        MenuBarPanelInputs inputs = idle();
        inputs.map.selectedURL = c.selected;
        EXPECT_EQ(titles(Rules::locationsMenu(inputs).places), c.places) << c.selected;
    }

    MenuBarPanelInputs inputs = idle();
    inputs.map.selectedURL = "/home/ada/Projects/app";
    inputs.recentFolders = {"/home/ada/Projects/app", "/home/ada/Projects/web", "/Volumes", "/srv/caf\xE9"};
    const Rules::LocationsMenu menu = Rules::locationsMenu(inputs);
    EXPECT_TRUE(menu.present);
    EXPECT_TRUE(menu.enabled);
    EXPECT_EQ(menu.places[0].action, (MenuBarAction{MenuBarAction::Kind::scan, "/"}));
    EXPECT_EQ(menu.places[1].action, (MenuBarAction{MenuBarAction::Kind::scan, "/home/ada"}));
    EXPECT_EQ(menu.recentTitle, "Recent Folders");
    ASSERT_EQ(menu.recent.size(), 3U) << "the selected folder is left out";
    EXPECT_EQ(menu.recent[0].title, QStringLiteral("\u2068web\u2069 \u00B7 \u2068Projects\u2069"));
    EXPECT_EQ(menu.recent[0].toolTip, QStringLiteral("\u2068/home/ada/Projects/web\u2069"));
    EXPECT_EQ(menu.recent[0].action, (MenuBarAction{MenuBarAction::Kind::scanRecent, "/home/ada/Projects/web"}));
    EXPECT_EQ(menu.recent[1].title, QStringLiteral("\u2068Volumes\u2069 \u00B7 \u2068/\u2069"));
    EXPECT_EQ(menu.recent[2].title, QStringLiteral("\u2068caf\uFFFD\u2069 \u00B7 \u2068srv\u2069"))
        << "a name that is not UTF-8 still shows";
    EXPECT_EQ(menu.chooseFolder.title, QStringLiteral("Choose Folder\u2026"));
    EXPECT_EQ(menu.chooseFolder.action.kind, MenuBarAction::Kind::chooseFolder);

    inputs.recentFolders = {"/home/ada/Projects/app"};
    EXPECT_TRUE(Rules::locationsMenu(inputs).recent.empty()) << "only the selected folder: no section";
    inputs.isCleaning = true;
    EXPECT_FALSE(Rules::locationsMenu(inputs).enabled);
    inputs.isCleaning = false;
    inputs.isMovingDuplicates = true;
    EXPECT_FALSE(Rules::locationsMenu(inputs).enabled);
    inputs.isOnboarding = true;
    EXPECT_FALSE(Rules::locationsMenu(inputs).present);
}

TEST_F(MenuBarPanelRulesTest, ToolsAreTheFourToolWindowsInOrder) {
    const Rules::ToolsMenu menu = Rules::toolsMenu(idle());
    EXPECT_TRUE(menu.present);
    const std::vector<std::tuple<QString, QString, TavrikTool>> expected = {
        {"Duplicate Finder", "square.on.square", TavrikTool::duplicates},
        {"AI Cache & Logs", "sparkles.rectangle.stack", TavrikTool::aiStorage},
        {"Dev Cleanup", "hammer.fill", TavrikTool::devCleanup},
        {"Space Tracker", "clock.arrow.circlepath", TavrikTool::activity},
    };
    ASSERT_EQ(menu.entries.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        const auto& [title, symbol, tool] = expected[index];
        EXPECT_EQ(menu.entries[index].title, title);
        EXPECT_EQ(menu.entries[index].symbol, symbol);
        EXPECT_EQ(menu.entries[index].action.kind, MenuBarAction::Kind::openTool);
        EXPECT_EQ(menu.entries[index].action.tool, tool);
    }
    MenuBarPanelInputs onboarding = idle();
    onboarding.isOnboarding = true;
    EXPECT_FALSE(Rules::toolsMenu(onboarding).present);
}

TEST_F(MenuBarPanelRulesTest, TrayMenuOffersThePanelsActionsUnderItsRules) {
    MenuBarPanelInputs inputs = mapped();
    inputs.liveVolume = VolumeSpace{409 * GB, 1000 * GB};
    inputs.isCleaning = true;
    const Rules::TrayMenu menu = Rules::trayMenu(inputs);
    EXPECT_EQ(menu.glance, QStringLiteral("Startup disk \u00B7 Mapped"));
    EXPECT_EQ(menu.capacity, "409 GB free of 1.0 TB");
    EXPECT_EQ(menu.main.title, "Open full map");
    ASSERT_TRUE(menu.scan);
    EXPECT_EQ(menu.scan->title, "Scan again");
    EXPECT_FALSE(menu.scanEnabled) << "disabled while a cleanup runs, as the panel's button";
    EXPECT_EQ(menu.locations, Rules::locationsMenu(inputs));
    EXPECT_FALSE(menu.locations.enabled);
    EXPECT_EQ(menu.tools, Rules::toolsMenu(inputs));
    EXPECT_EQ(menu.quit.action.kind, MenuBarAction::Kind::quit);

    inputs.isOnboarding = true;
    const Rules::TrayMenu welcome = Rules::trayMenu(inputs);
    EXPECT_EQ(welcome.glance, "Tavrik");
    EXPECT_FALSE(welcome.capacity);
    EXPECT_EQ(welcome.main.title, "Meet Tavrik");
    EXPECT_FALSE(welcome.scan);
    EXPECT_FALSE(welcome.locations.present);
    EXPECT_FALSE(welcome.tools.present);
}

// The tray panel names the mapped folder, the folder being scanned and the recent folders with
// their controls drawn, not applied, and keeps the words around them in order.
TEST_F(MenuBarPanelRulesTest, HostileNamesShowTheirControlsInThePanelAndItsMenus) {
    using tavrik::test::HostileName;
    using tavrik::test::showsName;
    for (const HostileName& name : tavrik::test::hostileNames()) {
        SCOPED_TRACE(name.label);
        const std::string folder = "/home/ada/" + name.bytes;
        const MenuBarPanelInputs inputs = with(mapped(), [&](MenuBarPanelInputs& in) {
            in.map.selectedURL = folder;
            in.recentFolders = {folder + "/inner", folder};
        });
        const Rules::Header head = Rules::header(inputs);
        EXPECT_TRUE(showsName(head.scopeName, name));
        const MenuBarPanelInputs opening = with(restoring(), [&](MenuBarPanelInputs& in) {
            in.scanActivity.openingFolder = folder;
        });
        EXPECT_TRUE(showsName(Rules::header(opening).scopeName, name));
        EXPECT_TRUE(showsName(head.locationAccessibleName, name));
        EXPECT_TRUE(head.locationAccessibleName.endsWith(QStringLiteral("\u2069 in the file manager")));

        const Rules::LocationsMenu menu = Rules::locationsMenu(inputs);
        ASSERT_FALSE(menu.recent.empty());
        EXPECT_TRUE(showsName(menu.recent.front().toolTip, name));

        const MenuBarPanelInputs busy = with(scanning(), [&](MenuBarPanelInputs& in) {
            in.scanActivity.scanProgress.folder = folder;
        });
        const std::optional<QString> scanned = Rules::scanningCard(busy).folder;
        ASSERT_TRUE(scanned);
        EXPECT_TRUE(showsName(*scanned, name));
    }
}
