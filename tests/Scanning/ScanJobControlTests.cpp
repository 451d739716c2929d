/*
 * Covers the parts that steer a scan: when progress and partial results are due, cancellation, the
 * order of a folder's entries, and the category given to a path. The throttle takes its time from
 * a clock passed in, so the tests move that by hand instead of waiting. Progress and partial
 * results have separate timers, and fileUpdates restarts each one it reports as due. The ordering
 * and category checks are tables run through static functions of DiskScanner.
 */
#include <gtest/gtest.h>

#include "Scanning/DiskScanner.h"
#include "Scanning/ScanCancellation.h"
#include "Scanning/ScanProgressThrottle.h"
#include "Scanning/ScannerTestSupport.h"

using tavrik::test::FakeClock;

TEST(ScanProgressThrottle, FirstQuestionReportsBothAndIntervalsAreIndependent) {
    // 512 and the steps added to it are exact in binary, so the 0.25 s boundary is hit exactly,
    // and it counts as due.
    FakeClock clock(512.0);
    ScanProgressThrottle throttle(true, clock);
    auto first = throttle.fileUpdates(true);
    EXPECT_TRUE(first.progress);
    EXPECT_TRUE(first.partial);

    clock.now += 0.125;
    auto second = throttle.fileUpdates(true);
    EXPECT_FALSE(second.progress);
    EXPECT_FALSE(second.partial);

    clock.now += 0.125;  // 0.25 s after the first: progress only
    auto third = throttle.fileUpdates(true);
    EXPECT_TRUE(third.progress);
    EXPECT_FALSE(third.partial);

    clock.now += 0.25;  // 0.5 s after the first partial, but the file has no bytes
    auto fourth = throttle.fileUpdates(false);
    EXPECT_TRUE(fourth.progress);
    EXPECT_FALSE(fourth.partial);
    // The partial was withheld, not used up: its time stays at 512, so the next file with bytes
    // gets it at the same instant. Progress was just reported at 512.5 and is not due again.
    EXPECT_DOUBLE_EQ(throttle.lastPartialUpdate(), 512.0);

    auto fifth = throttle.fileUpdates(true);
    EXPECT_FALSE(fifth.progress);
    EXPECT_TRUE(fifth.partial);
}

// The system's coarse clock moves in steps of milliseconds; files come microseconds apart.
TEST(ScanProgressThrottle, ReadsACoarseClockEverySixteenFiles) {
    // Counts its readings so the test can tell a reused time from a fresh one; readings is mutable
    // because seconds() is const.
    class CoarseClock final : public UptimeClock {
    public:
        double seconds() const override {
            ++readings;
            return now;
        }
        bool isCoarse() const override { return true; }
        double now = 100.0;
        mutable int readings = 0;
    } clock;
    ScanProgressThrottle throttle(true, clock);
    EXPECT_TRUE(throttle.fileUpdates(true).progress);  // the first file reads it
    clock.now += 1.0;
    int reported = 0;
    // These 15 files reuse the first reading, so the 1.0 s that has passed goes unseen. The next
    // call, sixteen after the first, reads again and finds both due.
    for (int file = 1; file < 16; ++file) {
        const ScanProgressThrottle::Updates updates = throttle.fileUpdates(true);
        reported += updates.progress + updates.partial;
    }
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(clock.readings, 1);
    const ScanProgressThrottle::Updates sixteenFilesOn = throttle.fileUpdates(true);
    EXPECT_TRUE(sixteenFilesOn.progress);
    EXPECT_TRUE(sixteenFilesOn.partial);
    EXPECT_EQ(clock.readings, 2);
    // The tests per folder read it every time.
    clock.now += 1.0;
    // Each of these two questions takes a reading of its own, which brings the count from 2 to 4.
    EXPECT_TRUE(throttle.progressDue());
    EXPECT_TRUE(throttle.partialDue());
    EXPECT_EQ(clock.readings, 4);
    EXPECT_TRUE(UptimeClock::system().isCoarse());
}

TEST(ScanProgressThrottle, WithoutPartialsNeverAnswersPartial) {
    FakeClock clock;
    ScanProgressThrottle throttle(false, clock);
    for (int step = 0; step < 5; ++step) {
        // Even the first question, which otherwise reports both, gives no partial here.
        EXPECT_FALSE(throttle.fileUpdates(true).partial);
        EXPECT_FALSE(throttle.partialDue());
        clock.now += 1.0;
    }
}

TEST(ScanProgressThrottle, NotedDeliveryDelaysTheNextPartial) {
    FakeClock clock;
    ScanProgressThrottle throttle(true, clock);
    // Without this note the first partial would be due at once. The note starts the interval,
    // which is still running at 0.375 s and over at 0.40625 s.
    throttle.notePartialDelivered();
    EXPECT_FALSE(throttle.partialDue());
    clock.now += 0.375;
    EXPECT_FALSE(throttle.partialDue());
    clock.now += 0.03125;
    EXPECT_TRUE(throttle.partialDue());
}

TEST(ScanCancellation, IsFinal) {
    ScanCancellation cancellation;
    EXPECT_FALSE(cancellation.isCancelled());
    cancellation.cancel();
    cancellation.cancel();
    EXPECT_TRUE(cancellation.isCancelled());
}

TEST(DiskScannerEntryOrder, PriorityFoldersAndListingOrder) {
    const std::string home = "/home/someone";
    struct Case {
        std::string home;
        std::string folder;
        std::vector<std::string> listing;
        std::vector<std::string> expected;
    };
    // In a folder that is ranked, names without priority sort regardless of case and with digits
    // by value: .cache, Alpha, file9, file10, zeta. A folder without a ranking must give its
    // listing back untouched.
    const std::vector<Case> cases = {
        // The way to the home first, whatever the other platform's names would rank.
        {home, "/", {"usr", "Users", "System", "home", "opt", "Applications"},
         {"home", "Applications", "opt", "System", "Users", "usr"}},
        {home, "/home", {"Shared", "alice", "someone"}, {"someone", "alice", "Shared"}},
        {home, "/Users", {"b", "a", "someone"}, {"b", "a", "someone"}},
        {home,
         home,
         {"zeta", ".cache", "file10", "Music", "file9", "Pictures", "Documents", "Alpha"},
         {"Documents", "Pictures", "Music", ".cache", "Alpha", "file9", "file10", "zeta"}},
        {home, "/home/someone/Projects", {"b", "a", "C"}, {"b", "a", "C"}},
        {home, "/home/alice", {"b", "Documents", "a"}, {"b", "Documents", "a"}},
        // A home deeper down: "/" leads to it, its own parent ranks it, the levels between keep
        // their listing.
        {"/srv/users/pat", "/", {"home", "srv", "etc"}, {"srv", "etc", "home"}},
        {"/srv/users/pat", "/srv/users", {"max", "pat"}, {"pat", "max"}},
        {"/srv/users/pat", "/srv", {"www", "users"}, {"www", "users"}},
        // The superuser's home lies in "/" itself.
        {"/root", "/", {"home", "etc", "root"}, {"root", "etc", "home"}},
        {"/root", "/root", {"b", "Downloads"}, {"Downloads", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiskScanner::prioritizedEntries(c.listing, c.folder, c.home), c.expected)
            << c.home << " in " << c.folder;
        // A ranked folder other than "/" is recognised by its expected order differing from the
        // listing, so a new row for one needs a listing that is not already in order.
        EXPECT_EQ(DiskScanner::hasPriorityOrder(c.folder, c.home), c.expected != c.listing || c.folder == "/")
            << c.home << " in " << c.folder;
    }
    // Full paths order by their last component.
    EXPECT_EQ(DiskScanner::prioritizedEntries({"/opt", "/Library", "/home"}, "/", home),
              (std::vector<std::string>{"/home", "/Library", "/opt"}));
}

TEST(DiskScannerEntryOrder, StartupDiskAliases) {
    for (const std::string& alias : DiskScanner::startupDiskAliases()) {
        EXPECT_TRUE(DiskScanner::isStartupDiskAlias(alias));
    }
    EXPECT_EQ(DiskScanner::startupDiskAliases().size(), 4u);
    EXPECT_FALSE(DiskScanner::isStartupDiskAlias("/System"));
    EXPECT_FALSE(DiskScanner::isStartupDiskAlias("/Volumes/Data"));
}

TEST(DiskScannerCategory, ComponentRulesInOrder) {
    struct Case {
        const char* path;
        DiskCategory category;
    };
    // Where several rules fit, the earlier wins: /Users/a/.Claude/x/Docker is agent, not docker,
    // and Library/Caches is safe although a library component alone means system. Components match
    // whole and regardless of case, so Build counts and builds does not. A doubled slash or a
    // non-ASCII component must not disturb the match.
    const Case cases[] = {
        {"/Users/a/.codex/sessions", DiskCategory::agent},
        {"/Users/a/.Claude/x/Docker", DiskCategory::agent},
        {"/Users/a/Library/Containers/com.docker.docker/Data", DiskCategory::docker},
        {"/srv/docker/volumes", DiskCategory::docker},
        {"/Users/a/.cache/huggingface/hub", DiskCategory::models},
        {"/opt/MLX/weights", DiskCategory::models},
        {"/p/node_modules/x", DiskCategory::build},
        {"/p/Build/out.o", DiskCategory::build},
        {"/Users/a/Library/Developer/Xcode/DerivedData", DiskCategory::build},
        {"/Users/a/Library/pnpm/store/v3", DiskCategory::safe},
        {"/Users/a/.npm/_cacache", DiskCategory::safe},
        {"/Users/a/Library/Caches/app", DiskCategory::safe},
        {"/System/Library/Frameworks", DiskCategory::system},
        {"/private/var/db", DiskCategory::system},
        {"/Users/a/Documents/builds/report.pdf", DiskCategory::files},
        {"/Users/a/store/pnpm-notes", DiskCategory::files},
        {"/", DiskCategory::files},
        {"/a//b/library", DiskCategory::system},
        {"/a/caf\xc3\xa9/Models", DiskCategory::models},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskScanner::category(c.path), c.category) << c.path;
}
