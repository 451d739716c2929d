/*
 * Checks the rules behind the top bar, the metrics row and the banners as plain functions: a
 * struct of inputs goes in, and a text, tone, number or action comes out, with no window or model
 * built. The larger rule sets run as tables, where SCOPED_TRACE names the row that failed. Other
 * tests carry one input struct through a chain of changes, so there each expectation rests on the
 * fields set before it and the steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

// The tables spell out only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "MainWindow/BannerRules.h"
#include "MainWindow/MetricsRowRules.h"

#include <cstdio>
#include "MainWindow/TopBarRules.h"

using TopBarRules::Tone;

// Rows that set two flags pin down which rule wins. The first sets both isScanning and
// wasScanStopped and must read "Scanning…", so a running scan hides an earlier stop.
TEST(TopBarRules, StatusPillTextToneAndHelpFollowTheFirstRuleThatApplies) {
    using S = TopBarRules::Status;
    // Each status built here starts with a snapshot, because without one even a saved scan reads
    // "Ready to scan". The two rows that expect that text build their status without this helper
    // for the same reason.
    auto with = [](auto change) {
        S s;
        s.hasSnapshot = true;
        change(s);
        return s;
    };
    // The help has an order of its own, apart from the text: the exploring row carries the error
    // "x", keeps "Exploring…" as its text and shows the error only in the help.
    struct Case {
        S status;
        const char* text;
        Tone tone;
        const char* help;
    } cases[] = {
        {with([](S& s) { s.isScanning = true; s.wasScanStopped = true; }), "Scanning…", Tone::accent, "Tavrik scan status"},
        {with([](S& s) { s.isRestoringScan = true; }), "Opening saved map…", Tone::accent, "Tavrik scan status"},
        {with([](S& s) {
             // With both flags set, opening a folder wins over restoring; restoring alone is the
             // row above.
             s.isRestoringScan = true;
             s.isOpeningFolder = true;
         }),
         "Opening folder…", Tone::accent, "Tavrik scan status"},
        {with([](S& s) { s.isExploring = true; s.scanError = "x"; }), "Exploring…", Tone::accent, "x"},
        {with([](S& s) { s.wasScanStopped = true; }), "Scan stopped", Tone::review, "Tavrik scan status"},
        {with([](S& s) { s.scanError = "Folder is gone."; }), "Needs attention", Tone::review, "Folder is gone."},
        {with([](S& s) { s.mapNeedsRefresh = true; }), "Map changed", Tone::review,
         "Files changed after this map was made. Scan again to refresh it."},
        {S{}, "Ready to scan", Tone::secondary, "Tavrik scan status"},
        // A saved map without a snapshot is still "Ready to scan", with the short help.
        {[] { S s; s.isShowingCachedScan = true; return s; }(), "Ready to scan", Tone::secondary, "Saved scan"},
        {with([](S& s) { s.isShowingCachedScan = true; s.unreadableItems = 3; s.finishedAtText = "Dec 1, 2026 at 9:41"; }),
         "Saved partial map", Tone::review, "Saved scan from Dec 1, 2026 at 9:41. Scan again to refresh."},
        {with([](S& s) { s.isShowingCachedScan = true; }), "Saved map", Tone::reclaim, "Saved scan from . Scan again to refresh."},
        {with([](S& s) { s.unreadableItems = 1; }), "Partial scan", Tone::review, "Tavrik scan status"},
        {with([](S&) {}), "Read-only scan", Tone::reclaim, "Tavrik scan status"},
    };
    // Text, tone and help come from three separate functions, so a rule added to one must be
    // matched in the others. Checking them on the same status shows when they drift apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TopBarRules::statusText(c.status), c.text);
        EXPECT_EQ(TopBarRules::statusTone(c.status), c.tone);
        EXPECT_EQ(TopBarRules::statusHelp(c.status), c.help);
    }
}

TEST(TopBarRules, ButtonsAndCompactThreshold) {
    // The threshold is exclusive: 1249 is the last compact width and 1250 the first wide one.
    EXPECT_TRUE(TopBarRules::isCompact(1249));
    EXPECT_FALSE(TopBarRules::isCompact(1250));

    // The flags are tried from left to right and the first true one decides. A fresh "Copied"
    // therefore covers the progress and partial titles even when their flags are set too.
    EXPECT_EQ(TopBarRules::copyTitle(true, true, true), "Copied");
    EXPECT_EQ(TopBarRules::copyTitle(false, true, true), "Copy progress");
    EXPECT_EQ(TopBarRules::copyTitle(false, false, true), "Copy partial summary");
    EXPECT_EQ(TopBarRules::copyTitle(false, false, false), "Copy summary");
    EXPECT_EQ(TopBarRules::copyHelp(false, true), "Copy the measurements collected before Stop");

    EXPECT_EQ(TopBarRules::scanButton(true, true).title, "Stop");
    // With only the second flag set the button has no title, so its help has to say what it does.
    EXPECT_EQ(TopBarRules::scanButton(false, true).title, "");
    // The shortcuts named are the menu commands' own, as this desktop writes them.
    EXPECT_EQ(TopBarRules::scanButton(false, true).help, "Scan again (Ctrl+R)");
    EXPECT_EQ(TopBarRules::scanButton(false, false).help, "Scan this location (Ctrl+R)");
    EXPECT_EQ(TopBarRules::chooseFolderHelp(), "Choose a folder to scan (Ctrl+O)");
    EXPECT_EQ(TopBarRules::scanButton(false, false).title, "Scan now");
    // The accessible name is a field of its own and does not repeat the title: this same button
    // shows "Scan now".
    EXPECT_EQ(TopBarRules::scanButton(false, false).accessibleName, "Scan again");
}

TEST(TopBarRules, LocationsMenuLeavesOutTheMappedPlaceButKeepsEveryRecentFolder) {
    using Kind = TopBarRules::LocationItem::Kind;
    // Reduces the items to their kinds, so that one comparison checks which entries are there, how
    // many, and in what order.
    auto kinds = [](const std::vector<TopBarRules::LocationItem>& items) {
        std::vector<Kind> out;
        for (const auto& item : items) out.push_back(item.kind);
        return out;
    };
    // The first argument is the mapped place. Mapping "/" takes the startup disk out of the menu
    // and leaves the home folder.
    EXPECT_EQ(kinds(TopBarRules::locationItems("/", "/home/ann", {})), (std::vector<Kind>{Kind::homeFolder}));
    // The trailing slash must not matter: "/home/ann/" still counts as the home folder and is left
    // out.
    EXPECT_EQ(kinds(TopBarRules::locationItems("/home/ann/", "/home/ann", {})), (std::vector<Kind>{Kind::startupDisk}));
    // The mapped folder is also a recent one here. Only the fixed entries are filtered by the
    // mapped place, so both recent folders stay, after the two fixed ones.
    const auto items = TopBarRules::locationItems("/media/Backup/Photos", "/home/ann", {"/media/Backup/Photos", "/srv"});
    EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::startupDisk, Kind::homeFolder, Kind::recent, Kind::recent}));
    // Index 2 is the first recent folder, behind the disk and the home folder. Its title joins the
    // folder's name and its parent's, which tells apart recent folders of the same name.
    EXPECT_EQ(items[2].title, "Photos · Backup");
    EXPECT_EQ(items[2].path, "/media/Backup/Photos");
}

// Used space is total minus free, and the unmapped part is used minus mapped. With 40 GB free of
// 100 GB and 20 GB mapped, that is 60 - 20 = 40 GB, and 40 / 100 gives the fraction 0.4 of the
// whole volume, not of the used space.
TEST(MetricsRowRules, UnmappedAccountingTable) {
    using In = MetricsRowRules::Inputs;
    const int64_t GB = 1'000'000'000;
    // An empty optional means the figure cannot be told, which is not the same as zero. Mapping
    // all 60 GB used gives 0 bytes; one byte more gives no figure and a mismatch, yet the capacity
    // row stays. Free space above the total counts as nothing used, not as a negative amount.
    struct Case {
        const char* name;
        In in;
        std::optional<int64_t> bytes;
        bool mismatch;
        std::optional<double> fraction;
        bool capacityRow;
    } cases[] = {
        {"no scan", In{}, std::nullopt, false, std::nullopt, false},
        {"volume without a total", In{VolumeSpace{0, 0}, 5 * GB}, std::nullopt, false, 0.0, false},
        {"volume without a root", In{VolumeSpace{40 * GB, 100 * GB}, std::nullopt}, std::nullopt, false, std::nullopt, false},
        {"60 used, 20 mapped", In{VolumeSpace{40 * GB, 100 * GB}, 20 * GB}, 40 * GB, false, 0.4, true},
        {"all used space mapped", In{VolumeSpace{40 * GB, 100 * GB}, 60 * GB}, 0, false, 0.0, true},
        {"one byte over", In{VolumeSpace{40 * GB, 100 * GB}, 60 * GB + 1}, std::nullopt, true, std::nullopt, true},
        {"free above total", In{VolumeSpace{120 * GB, 100 * GB}, 0}, 0, false, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MetricsRowRules::unmappedBytes(c.in), c.bytes);
        EXPECT_EQ(MetricsRowRules::hasAccountingMismatch(c.in), c.mismatch);
        // The fractions are compared exactly, without a tolerance, so a formula that reaches 0.4
        // through other rounding steps can fail here.
        EXPECT_EQ(MetricsRowRules::unmappedFraction(c.in), c.fraction);
        EXPECT_EQ(MetricsRowRules::showsCapacityOverview(c.in), c.capacityRow);
        // The dash stands for a missing figure only; a known 0 must be written as a number.
        EXPECT_EQ(MetricsRowRules::unmappedText(c.in) == "—", !c.bytes.has_value());
    }
}

TEST(MetricsRowRules, UnmappedTitleDetailAndExplanationFollowTheirOrder) {
    // 60 bytes are used but 200 are mapped, so the figures contradict each other. That outranks
    // the running scan in both title and detail.
    MetricsRowRules::Inputs in{VolumeSpace{40, 100}, 200};
    in.isScanning = true;
    EXPECT_EQ(MetricsRowRules::unmappedTitle(in), "Cannot reconcile");
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "shared or changing data");
    // Now 10 of the 60 used bytes are mapped, the mismatch is gone and the scan's own wording
    // comes through.
    in.mappedRootBytes = 10;
    EXPECT_EQ(MetricsRowRules::unmappedTitle(in), "Not mapped yet");
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "scan in progress");
    in.isScanning = false;
    in.wasScanStopped = true;
    EXPECT_EQ(MetricsRowRules::unmappedTitle(in), "Not mapped");
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "scan stopped");
    // rfind with position 0 can only match at the very start, so this asks whether the text begins
    // with these words and leaves the rest of the sentence free to change.
    EXPECT_EQ(MetricsRowRules::unmappedExplanation(in).rfind("The scan stopped", 0), 0u);
    in.wasScanStopped = false;
    EXPECT_EQ(MetricsRowRules::unmappedExplanation(in).rfind("After a scan", 0), 0u);
    // From here the flags pile up and each newly set one must win over those before it: startup
    // disk over home folder, and a saved scan over both.
    in.hasSnapshot = true;
    in.mapsHomeFolder = true;
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "system & other data");
    in.mapsStartupDisk = true;
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "snapshots & restricted data");
    EXPECT_EQ(MetricsRowRules::unmappedExplanation(in).rfind("Tavrik mapped accessible files", 0), 0u);
    in.isShowingCachedScan = true;
    EXPECT_EQ(MetricsRowRules::unmappedDetail(in), "at last scan");
}

TEST(MetricsRowRules, RecommendationCardsWithAndWithoutAMap) {
    MetricsRowRules::Inputs in;
    // The first argument picks the card: true for "Safe to remove", false for "Needs review".
    // Without a map the value is a dash and there is no orbit fraction at all, unlike the 0.0 an
    // empty root gives further down.
    auto card = MetricsRowRules::recommendationCard(true, in, 0, 0);
    EXPECT_EQ(card.title, "Safe to remove");
    EXPECT_EQ(card.value, "—");
    EXPECT_EQ(card.detail, "after scan");
    EXPECT_FALSE(card.isInteractive);
    EXPECT_FALSE(card.orbitFraction);
    in.wasScanStopped = true;
    // Two items are passed in, yet without a map the detail tells of the stopped scan instead of
    // counting them. The card can still be used.
    EXPECT_EQ(MetricsRowRules::recommendationCard(false, in, 0, 2).detail, "scan stopped");
    EXPECT_TRUE(MetricsRowRules::recommendationCard(false, in, 0, 2).isInteractive);

    in.hasSnapshot = true;
    in.snapshotRootBytes = 0;
    card = MetricsRowRules::recommendationCard(false, in, 500, 3);
    EXPECT_EQ(card.title, "Needs review");
    EXPECT_EQ(card.detail, "3 items");
    EXPECT_EQ(card.orbitFraction, 0.0);  // an empty root gives no share
    in.snapshotRootBytes = 400;
    // 500 of 400 bytes would be 1.25; the share is capped at 1.0 so that the orbit is never more
    // than full.
    EXPECT_EQ(MetricsRowRules::recommendationCard(true, in, 500, 1).orbitFraction, 1.0);
    EXPECT_EQ(MetricsRowRules::recommendationCard(true, in, 500, 1).detail, "1 item");
}

// The inputs are filled by position: whether there is a map, the disk access state, the reasons by
// path, the number of unmeasured items, then skipped Photos and Music libraries. Denied access
// that a permission could cure comes before skipped media, and Photos comes before Music when both
// were skipped.
TEST(BannerRules, ScanGapActionAndSentence) {
    using In = BannerRules::GapInputs;
    const std::map<std::string, std::string> denied{{"/a", "Access denied"}};
    // Holds the denied text as its beginning only. A reason must match as a whole, so this one
    // leads to scanning again and not to the access offer.
    const std::map<std::string, std::string> longer{{"/a", "Access denied by policy"}};
    struct Case {
        const char* name;
        In in;
        ScanGapAction action;
        const char* sentence;
    } cases[] = {
        {"no map", In{false, FullDiskAccessState::unavailable, denied, 3}, ScanGapAction::none, nullptr},
        {"denied, access unavailable", In{true, FullDiskAccessState::unavailable, denied, 2}, ScanGapAction::fullDiskAccess,
         "2 items could not be measured. Full Disk Access may help."},
        {"denied, access verified", In{true, FullDiskAccessState::verified, denied, 1}, ScanGapAction::scanAgain,
         "1 item not measured in this map. Scan again to refresh coverage."},
        {"only part of a reason", In{true, FullDiskAccessState::notVerified, longer, 1}, ScanGapAction::scanAgain, nullptr},
        {"photos skipped", In{true, FullDiskAccessState::verified, std::nullopt, 4, 1, 2}, ScanGapAction::photos,
         "4 items not measured, including 1 Photos library and 2 Music libraries skipped without separate access."},
        {"music skipped", In{true, FullDiskAccessState::verified, std::nullopt, 4, 0, 1}, ScanGapAction::music,
         "4 items not measured, including 1 Music library skipped without separate access."},
        {"media with denied", In{true, FullDiskAccessState::notVerified, denied, 5, 1}, ScanGapAction::fullDiskAccess,
         "5 items could not be measured. Full Disk Access may help. Media libraries need separate access."},
        {"complete fresh map", In{true, FullDiskAccessState::verified}, ScanGapAction::none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BannerRules::scanGapAction(c.in), c.action);
        // A null sentence marks a row where only the action matters. The sentence is asked for
        // with the expected action, not the computed one, so a wrong action does not also show up
        // as a wrong sentence.
        if (c.sentence) {
            EXPECT_EQ(BannerRules::gapSentence(c.action, c.in), c.sentence);
        }
    }
    In saved{true, FullDiskAccessState::verified};
    saved.isShowingCachedScan = true;
    // The same inputs without the saved flag gave no action in the table. The action and the
    // banner are decided apart: an old map can offer a new scan while the banner stays hidden.
    EXPECT_EQ(BannerRules::scanGapAction(saved), ScanGapAction::scanAgain);
    EXPECT_FALSE(BannerRules::showsScanGapBanner(saved));  // nothing unmeasured: no banner
}

TEST(BannerRules, NoticeShowsTheErrorFirstAndOffersSettingsOnlyForItsAccessMessage) {
    const QString fda = "Could not read. Grant full disk access in settings.";
    auto n = BannerRules::notice(fda, QString("Location note"), FullDiskAccessState::notVerified);
    // Must stop the test when there is no notice, because the lines below read through the
    // optional.
    ASSERT_TRUE(n);
    EXPECT_EQ(n->message, fda);
    EXPECT_TRUE(n->offersOpenSettings);
    // The same message offers no settings where full disk access does not exist as a choice.
    EXPECT_FALSE(BannerRules::notice(fda, std::nullopt, FullDiskAccessState::unavailable)->offersOpenSettings);
    // The same words arrive as the location note this time: they are shown, but only an error
    // brings the settings button.
    n = BannerRules::notice(std::nullopt, fda, FullDiskAccessState::notVerified);
    EXPECT_EQ(n->message, fda);
    EXPECT_FALSE(n->offersOpenSettings);
    EXPECT_FALSE(BannerRules::notice(std::nullopt, std::nullopt, FullDiskAccessState::notVerified));
}

// Only the first dropped path is offered to the scan, without asking the file system: whether
// it is a folder is found out off the main thread (DiskMapModelScanTests).
TEST(BannerRules, OnlyTheFirstPathOfADropIsOfferedToTheScan) {
    // The same two paths are given in both orders, so position alone decides and nothing is judged
    // from the names.
    EXPECT_EQ(BannerRules::droppedFolder({"/srv/folder", "/srv/file"}), "/srv/folder");
    EXPECT_EQ(BannerRules::droppedFolder({"/srv/file", "/srv/folder"}), "/srv/file");
    EXPECT_EQ(BannerRules::droppedFolder({"/nowhere/gone"}), "/nowhere/gone");
    EXPECT_EQ(BannerRules::droppedFolder({""}), std::nullopt);
    EXPECT_EQ(BannerRules::droppedFolder({}), std::nullopt);
}
