// The AI storage window's choices as tables: what a search leaves, which state shows, the
// summary and cleanup bar texts and buttons, how a location row reads, "~" in paths, the menus,
// the cleanup sheets' texts and the tracked-folder sheets' rules.

#include "ToolWindows/AIStorage/AIStorageViewRules.h"

#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;
namespace Rules = AIStorageViewRules;
using Rules::LeadingMark;
using Rules::MenuItem;
using Rules::Tone;
using Rules::Trailing;

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

AIStorageLocation location(const std::string& path, const std::string& label, AIStorageKind kind,
                           int64_t bytes = 4'096, AIStorageStatus status = AIStorageStatus::measured) {
    AIStorageLocation l;
    l.path = path;
    l.label = label;
    l.kind = kind;
    l.bytes = bytes;
    l.status = status;
    return l;
}

AIStorageSnapshot searchFixture() {
    AIStorageSnapshot s;
    s.groups = {
        {"claude",
         "Claude Code",
         "sparkles",
         {location("/h/.claude/projects", "Project conversations", AIStorageKind::conversations),
          location("/h/.claude/cache", "Cache", AIStorageKind::cache)}},
        {"ollama",
         "Ollama",
         "circle.hexagongrid",
         {location("/h/.ollama/models", "Downloaded models", AIStorageKind::models),
          location("/h/.ollama/logs", "Logs", AIStorageKind::logs)}},
        {"other",
         "Other AI tools",
         "sparkles",
         {location("/data/Caf\xC3\xA9 notes", "Caf\xC3\xA9 notes", AIStorageKind::models),
          location("/h/Library/Caches/studio", "studio", AIStorageKind::appData)}},
    };
    return s;
}

// Each group as "id: path, path".
std::vector<std::string> shape(const std::vector<AIStorageGroup>& groups) {
    std::vector<std::string> lines;
    for (const AIStorageGroup& group : groups) {
        std::string line = group.id + ":";
        for (const AIStorageLocation& l : group.locations) line += " " + l.path;
        lines.push_back(line);
    }
    return lines;
}

TEST(AIStorageViewRulesSearch, AGroupStaysWholeByItsNameOtherwiseKeepsTheLocationsWhoseTextsMatch) {
    const AIStorageSnapshot snapshot = searchFixture();
    const std::vector<std::string> everything = shape(snapshot.groups);
    struct Case {
        const char* query;
        std::vector<std::string> groups;
    };
    for (const Case& c : std::vector<Case>{
             {"", everything},
             {"   \n", everything},  // blanks filter nothing
             {"claude code", {"claude: /h/.claude/projects /h/.claude/cache"}},
             {"  OLLAMA ", {"ollama: /h/.ollama/models /h/.ollama/logs"}},
             // Kind titles, labels and paths, in any case: the Cache kind and a path under Caches.
             {"cache", {"claude: /h/.claude/cache", "other: /h/Library/Caches/studio"}},
             {"cafe", {"other: /data/Caf\xC3\xA9 notes"}},
             {"logs", {"ollama: /h/.ollama/logs"}},
             {"Workspace", {}},
             // The symbol and the id are never searched.
             {"hexagon", {}},
             {"sparkles", {}},
         }) {
        EXPECT_EQ(shape(Rules::visibleGroups(&snapshot, QString::fromUtf8(c.query))), c.groups) << c.query;
    }
    EXPECT_TRUE(Rules::visibleGroups(nullptr, {}).empty());
}

TEST(AIStorageViewRulesSearch, CountsTheClearButtonAndThePlaceholderFollowTheTextAsTyped) {
    struct Case {
        const char* typed;
        int64_t visible;
        const char* count;
        bool clear;
        bool active;
    };
    for (const Case& c : std::vector<Case>{{"", 17, "17 locations", false, false},
                                           {"   ", 17, "17 of 17", true, false},
                                           {"c", 3, "3 of 17", true, true},
                                           {"zzz", 0, "0 of 17", true, true},
                                           {"x", 1200, "1200 of 1200", true, true}}) {
        const QString typed = QString::fromUtf8(c.typed);
        const int64_t total = c.visible == 1200 ? 1200 : 17;
        EXPECT_EQ(Rules::searchCountText(typed, c.visible, total), c.count) << c.typed;
        EXPECT_EQ(Rules::showsClearButton(typed), c.clear) << c.typed;
        EXPECT_EQ(Rules::hasActiveSearch(typed), c.active) << c.typed;
    }
    EXPECT_EQ(Rules::noMatchesText(QStringLiteral(" whisper")), QStringLiteral("No matches for \u201C whisper\u201D"));
}

TEST(AIStorageViewRulesSearch, SelectionsTheSearchHidesAreCountedOnlyWhileItFilters) {
    const AIStorageSnapshot snapshot = searchFixture();
    const std::set<std::string> cleanable{"/h/.claude/cache", "/h/.ollama/logs"};
    const std::set<std::string> selected{"/h/.claude/cache", "/h/.ollama/logs", "/h/gone"};
    struct Case {
        const char* query;
        std::set<std::string> visibleCleanable;
        int64_t outside;
    };
    for (const Case& c : std::vector<Case>{{"", cleanable, 0},
                                           {"  ", cleanable, 0},
                                           {"logs", {"/h/.ollama/logs"}, 2},
                                           {"conversations", {}, 3}}) {
        const QString query = QString::fromUtf8(c.query);
        const std::set<std::string> visible = Rules::visibleCleanablePaths(Rules::visibleGroups(&snapshot, query), cleanable);
        EXPECT_EQ(visible, c.visibleCleanable) << c.query;
        EXPECT_EQ(Rules::selectedOutsideSearchCount(query, selected, visible), c.outside) << c.query;
    }
    EXPECT_EQ(Rules::locationCount(snapshot.groups), 6);
}

TEST(AIStorageViewRulesWindow, TheStateTheCleanupBarAndTheScanOnAppearance) {
    AIStorageSnapshot empty;
    const AIStorageSnapshot some = searchFixture();
    using C = Rules::Content;
    struct Case {
        const AIStorageSnapshot* snapshot;
        bool visible;
        bool scanning;
        bool stopped;
        C content;
        bool refused = false;  // the last scan asked for could not start
    };
    for (const Case& c : std::vector<Case>{{&some, true, false, false, C::groups},
                                           {&some, true, true, false, C::groups},  // the old result stays
                                           {&some, false, false, false, C::noMatches},
                                           {nullptr, false, true, false, C::scanning},
                                           {&empty, false, true, false, C::scanning},
                                           {&empty, false, false, false, C::empty},
                                           {&empty, false, false, true, C::stopped},
                                           {nullptr, false, false, true, C::stopped},
                                           {nullptr, false, false, false, C::empty},
                                           {nullptr, false, false, false, C::refused, true},
                                           {&empty, false, false, true, C::refused, true},  // said over a stop
                                           {&some, true, false, false, C::groups, true}}) {
        EXPECT_EQ(Rules::content(c.snapshot, c.visible, c.scanning, c.stopped, c.refused), c.content);
    }

    EXPECT_FALSE(Rules::showsCleanupBar(false, 3, true));
    EXPECT_TRUE(Rules::showsCleanupBar(true, 1, false));
    EXPECT_FALSE(Rules::showsCleanupBar(true, 0, false));
    EXPECT_TRUE(Rules::showsCleanupBar(true, 0, true));

    EXPECT_TRUE(Rules::scansOnAppearance(false, false));
    EXPECT_FALSE(Rules::scansOnAppearance(false, true));
    EXPECT_FALSE(Rules::scansOnAppearance(true, false));

    EXPECT_EQ(Rules::trackedMenuLabel(2), "Added 2");
    EXPECT_EQ(Rules::trackedFolderTitle({"/data/weights", AIStorageToolID::other, AIStorageKind::models}),
              "weights \u00B7 Other AI tool");
}

TEST(AIStorageViewRulesSummary, LeftSideStateSideAndNumbersPlainOrGrouped) {
    AIStorageSnapshot snapshot;
    AIStorageLocation gone = location("/h/gone", "gone", AIStorageKind::models, 0, AIStorageStatus::missing);
    gone.isCustom = true;
    snapshot.groups = {
        {"a", "A", "sparkles", {location("/h/a", "a", AIStorageKind::cache, 1'400'000'000), gone}},
        {"b", "B", "sparkles",
         {location("/h/b", "b", AIStorageKind::logs, 0, AIStorageStatus::unreadable), gone}}};
    snapshot.unreadableItems = 3;
    AIStorageSnapshot clean;
    clean.groups = {{"a", "A", "sparkles", {location("/h/a", "a", AIStorageKind::cache, 5'000'000)}}};

    using Side = Rules::Summary::Side;
    struct Case {
        const char* name;
        Rules::SummaryFacts facts;
        std::string total;
        std::string subtitle;
        Side side;
        std::vector<std::string> lines;  // the state side's texts, top to bottom
    };
    const auto facts = [](const AIStorageSnapshot* s, auto&& edit) {
        Rules::SummaryFacts f;
        f.snapshot = s;
        edit(f);
        return f;
    };
    const auto checking = AIStorageCleanupPhase::checking("/h/a/very/long/path", 1'204);
    for (const Case& c : std::vector<Case>{
             {"nothing yet", facts(nullptr, [](auto&) {}), "\u2014", "Known tool locations", Side::idle, {"Scan"}},
             {"warnings, unreadable first", facts(&snapshot, [](auto&) {}), "1.4 GB", "Across 2 tools", Side::idle,
              {"3 items unreadable", "2 missing", "Refresh"}},
             {"no warnings", facts(&clean, [](auto&) {}), "5 MB", "Across 1 tools", Side::idle, {"Refresh"}},
             {"stopped", facts(&clean, [](auto& f) { f.wasStopped = true; }), "5 MB", "Previous scan \u00B7 refresh stopped",
              Side::idle, {"Refresh"}},
             {"refused", facts(&clean, [](auto& f) { f.wasRefused = true; }), "5 MB",
              "Previous scan \u00B7 refresh couldn\u2019t start", Side::idle, {"Refresh"}},
             {"scanning over a result",
              facts(&clean,
                    [](auto& f) {
                        f.isScanning = true;
                        f.completedLocations = 3;
                        f.locationCount = 31;
                        f.checkedEntries = 12'480;
                        f.currentTool = "Claude Code";
                    }),
              "5 MB", "Previous scan \u00B7 across 1 tools", Side::scanning,
              {"3 of 31 locations \u00B7 12,480 entries checked", "Claude Code"}},
             {"location counts never grouped",
              facts(nullptr,
                    [](auto& f) {
                        f.isScanning = true;
                        f.completedLocations = 1000;
                        f.locationCount = 1200;
                        f.checkedEntries = 999;
                    }),
              "\u2014", "Known tool locations", Side::scanning, {"1000 of 1200 locations \u00B7 999 entries checked", ""}},
             {"checking the second of three",
              facts(&clean,
                    [&](auto& f) {
                        f.isMoving = true;
                        f.isScanning = true;  // a move wins
                        f.moveProgress = 1;
                        f.moveTotal = 3;
                        f.movePhase = checking;
                    }),
              "5 MB", "Previous scan \u00B7 across 1 tools", Side::moving,
              {"Checking 2 of 3 \u00B7 1,204 items", "/h/a/very/long/path"}},
             {"moving the first",
              facts(&clean,
                    [](auto& f) {
                        f.isMoving = true;
                        f.moveTotal = 3;
                        f.movePhase = AIStorageCleanupPhase::moving("/h/a");
                    }),
              "5 MB", "Across 1 tools", Side::moving, {"Moving 1 of 3 to Trash", "/h/a"}},
             {"finished",
              facts(&clean,
                    [](auto& f) {
                        f.isMoving = true;
                        f.moveProgress = 3;
                        f.moveTotal = 3;
                    }),
              "5 MB", "Across 1 tools", Side::moving, {"Checked 3 of 3"}},
         }) {
        const Rules::Summary s = Rules::summary(c.facts, kEnglish);
        EXPECT_EQ(s.total, c.total) << c.name;
        EXPECT_EQ(s.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(s.side, c.side) << c.name;
        EXPECT_EQ(s.measured.has_value(), c.facts.snapshot != nullptr) << c.name;
        std::vector<std::string> lines;
        switch (s.side) {
            case Side::moving:
                lines.push_back(s.moveLine);
                if (s.movePath) lines.push_back(*s.movePath);
                break;
            case Side::scanning:
                lines = {s.scanLine, s.scanTool};
                break;
            case Side::idle:
                if (s.unreadableLine) lines.push_back(*s.unreadableLine);
                if (s.missingLine) lines.push_back(*s.missingLine);
                lines.push_back(s.scanButton);
                break;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }

    // The measured time reads as in every other window, whatever the locale's own short time
    // (the C locale writes seconds and a 24-hour clock).
    AIStorageSnapshot measured = clean;
    measured.scannedAt = std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(13) +
                         std::chrono::minutes(3) + std::chrono::seconds(26);
    Rules::SummaryFacts measuredFacts;
    measuredFacts.snapshot = &measured;
    for (const QLocale& locale : {kEnglish, QLocale::c()}) {
        EXPECT_EQ(Rules::summary(measuredFacts, locale, QStringLiteral("UTC")).measured,
                  "Measured Dec 15, 2026, 1:03\u202FPM")
            << locale.name().toStdString();
    }

    // A scan that has not counted its locations draws an empty bar, never a division by zero.
    Rules::SummaryFacts starting;
    starting.isScanning = true;
    const Rules::Summary s = Rules::summary(starting, kEnglish);
    EXPECT_EQ(s.scanValue, 0);
    EXPECT_EQ(s.scanTotal, 1);
    EXPECT_EQ(s.measured, std::nullopt);
}

TEST(AIStorageViewRulesCleanupBar, TextsAndWhichButtonsAct) {
    struct Case {
        const char* name;
        Rules::CleanupBarFacts facts;
        bool select;
        bool clear;
        bool move;
        std::string title;
        std::string note;
    };
    const std::string known = "Known caches and logs only \u00B7 models and conversations stay in place";
    const auto facts = [](auto&& edit) {
        Rules::CleanupBarFacts f;
        f.cleanableCount = 3;
        f.visibleCleanableCount = 3;
        edit(f);
        return f;
    };
    for (const Case& c : std::vector<Case>{
             {"idle, nothing selected", facts([](auto&) {}), true, false, false, "Select caches & logs", known},
             {"nothing cleanable", facts([](auto& f) { f.cleanableCount = 0; }), false, false, false,
              "Select caches & logs", known},
             {"selected", facts([](auto& f) { f.selectedCount = 2; }), true, true, true, "Select caches & logs", known},
             {"scanning", facts([](auto& f) {
                  f.selectedCount = 2;
                  f.isScanning = true;
              }),
              false, true, false, "Select caches & logs", known},
             {"moving", facts([](auto& f) {
                  f.selectedCount = 2;
                  f.isMoving = true;
              }),
              false, false, false, "Select caches & logs", known},
             {"after a move", facts([](auto& f) {
                  f.selectedCount = 1;
                  f.needsRefreshAfterMove = true;
              }),
              false, true, false, "Select caches & logs", known},
             {"a search that shows nothing cleanable", facts([](auto& f) {
                  f.activeSearch = true;
                  f.visibleCleanableCount = 0;
              }),
              false, false, false, "Select shown caches & logs", known},
             {"selections hidden by the search", facts([](auto& f) {
                  f.activeSearch = true;
                  f.visibleCleanableCount = 1;
                  f.selectedCount = 2;
                  f.selectedOutsideSearch = 2;
              }),
              true, true, true, "Select shown caches & logs",
              "2 selected outside this search \u00B7 models and conversations stay in place"},
         }) {
        const Rules::CleanupBar bar = Rules::cleanupBar(c.facts);
        EXPECT_EQ(bar.selectEnabled, c.select) << c.name;
        EXPECT_EQ(bar.clearEnabled, c.clear) << c.name;
        EXPECT_EQ(bar.moveEnabled, c.move) << c.name;
        EXPECT_EQ(bar.selectTitle, c.title) << c.name;
        EXPECT_EQ(bar.note, c.note) << c.name;
    }
    Rules::CleanupBarFacts two;
    two.selectedCount = 2;
    two.selectedBytes = 1'400'000'000;
    EXPECT_EQ(Rules::cleanupBar(two).selectionLine, "2 selected \u00B7 1.4 GB");
    EXPECT_EQ(Rules::cleanupBar({}).selectionLine, "0 selected \u00B7 0 GB");
    two.activeSearch = true;
    EXPECT_EQ(Rules::cleanupBar(two).selectHelp,
              "Select cleanable locations shown by this search; other selections stay selected");
}

TEST(AIStorageViewRulesRow, LeadingMarkStatusAndTrailingAction) {
    AIStorageLocation cache = location("/h/c", "Cache", AIStorageKind::cache, 812'000'000);
    AIStorageLocation linkedCache = cache;
    linkedCache.isLinkedPath = true;
    AIStorageLocation modelsLocation = location("/h/m", "Models", AIStorageKind::models, 9'000'000'000);
    AIStorageLocation tracked = modelsLocation;
    tracked.isCustom = true;
    AIStorageLocation missing = location("/h/gone", "gone", AIStorageKind::models, 0, AIStorageStatus::missing);
    missing.isCustom = true;
    AIStorageLocation linkedTracked = location("/h/l", "l", AIStorageKind::models, 0, AIStorageStatus::linked);
    linkedTracked.isCustom = true;
    AIStorageLocation linkedBuiltIn = location("/h/lb", "lb", AIStorageKind::cache, 0, AIStorageStatus::linked);
    AIStorageLocation nested = location("/h/n", "n", AIStorageKind::appData, 5'000'000);
    nested.hasExcludedLocations = true;
    AIStorageLocation noTrash = cache;
    noTrash.noTrash = TrashRefusal::noTrash();

    struct Case {
        const char* name;
        AIStorageLocation location;
        Rules::RowFacts facts;
        LeadingMark mark;
        std::string symbol;
        bool markEnabled;
        std::string status;
        Tone tone;
        Trailing trailing;
    };
    const Rules::RowFacts none;
    for (const Case& c : std::vector<Case>{
             {"selectable", cache, {.selectable = true}, LeadingMark::select, "circle", true, "0.8 GB", Tone::ink,
              Trailing::reveal},
             {"selected", cache, {.selectable = true, .selected = true}, LeadingMark::select, "checkmark.circle.fill",
              true, "0.8 GB", Tone::ink, Trailing::reveal},
             {"selectable while locked", cache, {.selectable = true, .lockedReason = "Wait for the scan to finish"}, LeadingMark::select,
              "circle", false, "0.8 GB", Tone::ink, Trailing::reveal},
             {"overlapping a tracked folder", cache, {.approvedButOverlapping = true}, LeadingMark::lock,
              "lock.circle", false, "0.8 GB", Tone::ink, Trailing::reveal},
             {"on a disk without a Trash", noTrash, none, LeadingMark::lock, "lock.circle", false, "0.8 GB", Tone::ink,
              Trailing::reveal},
             {"link before lock", linkedCache, {.approvedButOverlapping = true}, LeadingMark::link, "link", false,
              "0.8 GB", Tone::ink, Trailing::reveal},
             {"models", modelsLocation, none, LeadingMark::none, "", false, "9.0 GB", Tone::ink, Trailing::reveal},
             {"tracked", tracked, {.hasTrackedEntry = true}, LeadingMark::none, "", false, "9.0 GB", Tone::ink,
              Trailing::reveal},
             {"unreadable, nothing measured",
              location("/h/u", "u", AIStorageKind::logs, 0, AIStorageStatus::unreadable), none, LeadingMark::none, "",
              false, "Couldn\u2019t measure", Tone::ink, Trailing::reveal},
             {"unreadable, part measured",
              location("/h/u", "u", AIStorageKind::logs, 5'000'000, AIStorageStatus::unreadable), none,
              LeadingMark::none, "", false, "5 MB", Tone::ink, Trailing::reveal},
             {"missing tracked", missing, {.hasTrackedEntry = true}, LeadingMark::none, "", false, "Folder missing",
              Tone::review, Trailing::replace},
             {"missing without its entry", missing, none, LeadingMark::none, "", false, "Folder missing", Tone::review,
              Trailing::reveal},
             {"linked tracked", linkedTracked, {.hasTrackedEntry = true}, LeadingMark::none, "", false,
              "Link unavailable", Tone::secondary, Trailing::replace},
             {"linked built-in", linkedBuiltIn, none, LeadingMark::none, "", false, "Link unavailable",
              Tone::secondary, Trailing::reveal},
         }) {
        const Rules::Row row = Rules::row(c.location, c.facts);
        EXPECT_EQ(row.mark, c.mark) << c.name;
        EXPECT_EQ(row.markSymbol, c.symbol) << c.name;
        EXPECT_EQ(row.markEnabled, c.markEnabled) << c.name;
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.statusTone, c.tone) << c.name;
        EXPECT_EQ(row.trailing, c.trailing) << c.name;
        EXPECT_EQ(row.added, c.location.isCustom) << c.name;
    }

    const Rules::Row selected = Rules::row(cache, {.selectable = true, .selected = true});
    EXPECT_EQ(selected.markTone, Tone::reclaim);
    EXPECT_EQ(selected.markHelp, "Select this cache or log location for Trash");
    EXPECT_EQ(Rules::row(cache, {.approvedButOverlapping = true}).markHelp,
              "Overlaps a folder you added for tracking. It stays out of in-app cleanup.");
    EXPECT_EQ(Rules::row(noTrash, none).markHelp, "This disk has no Trash, so Tavrik can\u2019t move items from it.");
    EXPECT_EQ(Rules::row(missing, {.hasTrackedEntry = true}).warningHelp, "This added folder is no longer available");
    EXPECT_EQ(Rules::row(location("/h/u", "u", AIStorageKind::logs, 0, AIStorageStatus::unreadable), none).warningHelp,
              "Some items could not be measured");
    EXPECT_EQ(Rules::row(cache, none).warningHelp, std::nullopt);
    EXPECT_TRUE(Rules::row(nested, none).nested);
    EXPECT_EQ(Rules::row(cache, none).trailingHelp, "Show in File Manager");
}

TEST(AIStorageViewRulesRow, HomeShowsAsTildeOnlyForItselfAndWhatLiesInsideIt) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{"/home/al", "/home/al", "~"},
                                           {"/home/al/.cache/ollama", "/home/al", "~/.cache/ollama"},
                                           {"/home/alice/m", "/home/al", "/home/alice/m"},
                                           {"/mnt/backup/home/al/x", "/home/al", "/mnt/backup/home/al/x"},
                                           {"/home/al/x", "", "/home/al/x"},
                                           {"/home/al/x", "/", "/home/al/x"}}) {
        EXPECT_EQ(Rules::displayPath(c.path, c.home), c.shown) << c.path << " in " << c.home;
    }
}

TEST(AIStorageViewRulesMenus, BuiltInRowsRevealAndCopyTrackedOnesAlsoEditReplaceAndStop) {
    using M = MenuItem;
    EXPECT_EQ(Rules::rowMenu(false, false), (std::vector<M>{M::reveal, M::copyPath}));
    EXPECT_EQ(Rules::rowMenu(true, true),
              (std::vector<M>{M::reveal, M::copyPath, M::divider, M::edit, M::replace, M::stopTracking}));
    EXPECT_EQ(Rules::rowMenu(true, false), (std::vector<M>{M::reveal, M::copyPath, M::divider, M::stopTracking}));
    EXPECT_EQ(Rules::trackedFolderMenu(), (std::vector<M>{M::edit, M::replace, M::reveal, M::divider, M::stopTracking}));
    std::vector<std::string> titles;
    for (M item : {M::reveal, M::copyPath, M::edit, M::replace, M::stopTracking}) titles.push_back(Rules::menuTitle(item));
    EXPECT_EQ(titles, (std::vector<std::string>{"Show in File Manager", "Copy path", "Edit tool and type\u2026",
                                                "Choose replacement\u2026", "Stop tracking folder"}));
}

TEST(AIStorageViewRulesSheets, TitlesCountsAndPlurals) {
    const AIStorageLocation logs = location("/h/l", "Logs", AIStorageKind::logs, 4'000'000);
    const AIStorageLocation cache = location("/h/c", "Cache", AIStorageKind::cache, 1'400'000'000);
    EXPECT_EQ(Rules::confirmationSubtitle({}), "0 locations \u00B7 0 GB measured");
    EXPECT_EQ(Rules::confirmationSubtitle({logs}), "1 location \u00B7 4 MB measured");
    EXPECT_EQ(Rules::confirmationSubtitle({logs, cache}), "2 locations \u00B7 1.4 GB measured");
    EXPECT_EQ(Rules::moveButtonTitle(1), "Move 1 to Trash");
    EXPECT_EQ(Rules::moveButtonTitle(12), "Move 12 to Trash");
    EXPECT_STREQ(Rules::kindSymbol(AIStorageKind::logs), "text.alignleft");
    EXPECT_STREQ(Rules::kindSymbol(AIStorageKind::cache), "square.stack.3d.up");

    const auto report = [](int moved, int total) {
        AIStorageCleanupReport r;
        for (int i = 0; i < total; ++i) {
            const bool ok = i < moved;
            r.moves.push_back({"/h/" + std::to_string(i), "x", ok, ok ? "Moved to Trash" : "refused", ok ? 500'000'000 : 0});
        }
        return r;
    };
    struct Case {
        int moved;
        int total;
        const char* title;
        const char* subtitle;
    };
    for (const Case& c : std::vector<Case>{
             {0, 3, "Some locations stayed put", "0 moved \u00B7 3 stayed \u00B7 0 GB measured"},
             {1, 3, "Some locations stayed put", "1 moved \u00B7 2 stayed \u00B7 0.5 GB measured"},
             {2, 3, "Some locations stayed put", "2 moved \u00B7 1 stayed \u00B7 1.0 GB measured"},
             {3, 3, "Caches & logs moved to Trash", "3 moved \u00B7 0 stayed \u00B7 1.5 GB measured"},
         }) {
        EXPECT_EQ(Rules::reportTitle(report(c.moved, c.total)), c.title) << c.moved;
        EXPECT_EQ(Rules::reportSubtitle(report(c.moved, c.total)), c.subtitle) << c.moved;
    }
}

TEST(AIStorageViewRulesFolderSheets, WhenTheyConfirmAndWhereTheirPanelsOpen) {
    EXPECT_FALSE(Rules::canAdd(std::nullopt));
    EXPECT_TRUE(Rules::canAdd(std::string("/x")));

    const AIStorageCustomLocation original{"/x", AIStorageToolID::claude, AIStorageKind::cache};
    EXPECT_FALSE(Rules::canSave(AIStorageToolID::claude, AIStorageKind::cache, original));
    EXPECT_TRUE(Rules::canSave(AIStorageToolID::codex, AIStorageKind::cache, original));
    EXPECT_TRUE(Rules::canSave(AIStorageToolID::claude, AIStorageKind::logs, original));

    EXPECT_EQ(Rules::addPanelStart(std::nullopt, "/home/al"), "/home/al");
    EXPECT_EQ(Rules::addPanelStart(std::string("/data/models"), "/home/al"), "/data/models");

    // The folder that holds the tracked one when anything is there now; the home folder when
    // even that is gone.
    TempDir temp;
    const std::string parent = temp.mkdirs("runs");
    EXPECT_EQ(Rules::replacementStartFolder(parent + "/gone", "/home/al"), parent);
    EXPECT_EQ(Rules::replacementStartFolder(temp / "missing/gone", "/home/al"), "/home/al");
}

}  // namespace
