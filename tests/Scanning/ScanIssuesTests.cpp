/*
 * Pins down which failed paths a scan keeps as samples, how error codes become reasons, and when
 * media libraries are skipped. The collector counts each record but holds at most 20 paths, with
 * their reasons in a map keyed by path. Skipping a media library goes through the same collector,
 * so it leaves a reason there and raises a counter for its kind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "Scanning/ScanIssues.h"
#include "Support/TempDir.h"

namespace R = ScanIssueReason;

namespace {

// The path number is the index, so /p0 to /p19 tell which records kept their places.
ScanIssueCollector collectorWith(const std::vector<std::string_view>& reasons) {
    ScanIssueCollector collector;
    for (size_t index = 0; index < reasons.size(); ++index) {
        collector.record("/p" + std::to_string(index), reasons[index]);
    }
    return collector;
}

}  // namespace

TEST(ScanIssueSamples, KeepsTwentyAndPrefersActionableReasons) {
    {
        ScanIssueCollector collector = collectorWith(std::vector<std::string_view>(25, R::couldNotRead));
        EXPECT_EQ(collector.count, 25);
        ASSERT_EQ(collector.paths.size(), 20u);
        EXPECT_EQ(collector.paths.back(), "/p19");
        EXPECT_EQ(collector.reasons.size(), 20u);
    }
    {
        ScanIssueCollector collector = collectorWith(std::vector<std::string_view>(20, R::couldNotRead));
        // accessDenied outranks couldNotRead, so it takes the last place, and /p19 loses both its
        // path and its reason. The repeat below is counted, giving 22, but not sampled.
        collector.record("/denied", R::accessDenied);
        EXPECT_EQ(collector.paths[19], "/denied");
        EXPECT_EQ(collector.reasons.at("/denied"), R::accessDenied);
        EXPECT_FALSE(collector.reasons.count("/p19"));
        collector.record("/denied-too", R::accessDenied);  // one sample per actionable reason
        EXPECT_EQ(collector.paths[18], "/p18");
        EXPECT_EQ(collector.count, 22);
    }
    {
        std::vector<std::string_view> reasons(20, R::mediaLibraryAccessRequired);
        // /p0 is the only accessDenied while /p1 to /p19 repeat one reason, so the new reason
        // evicts /p19 and leaves /p0 alone.
        reasons[0] = R::accessDenied;
        ScanIssueCollector collector = collectorWith(reasons);
        collector.record("/photos", R::photosAccessRequired);  // replaces the latest repeat
        EXPECT_EQ(collector.paths[19], "/photos");
        EXPECT_EQ(collector.paths[0], "/p0");
    }
    {
        ScanIssueCollector collector = collectorWith(std::vector<std::string_view>(20, R::accessDenied));
        // A full list of one actionable reason refuses another of the same, but a reason not yet
        // held still displaces the last repeat.
        collector.record("/another", R::accessDenied);
        EXPECT_EQ(std::count(collector.paths.begin(), collector.paths.end(), "/another"), 0);
        collector.record("/media", R::mediaLibraryAccessRequired);
        EXPECT_EQ(collector.paths[19], "/media");
        EXPECT_EQ(collector.count, 22);
    }
    {
        ScanIssueCollector collector;
        collector.record("/same", R::couldNotRead);
        // A path recorded twice keeps one place and its first reason, even when the second is
        // actionable; only the count grows.
        collector.record("/same", R::accessDenied);
        EXPECT_EQ(collector.paths.size(), 1u);
        EXPECT_EQ(collector.reasons.at("/same"), R::couldNotRead);
        EXPECT_EQ(collector.count, 2);
    }
}

TEST(ScanIssueReasons, ErrorNumbersAndDomains) {
    struct Case {
        int error;
        std::string_view reason;
    };
    for (const Case& c :
         {Case{EPERM, R::accessDenied}, Case{EACCES, R::accessDenied}, Case{ENOENT, R::movedOrRemoved},
          Case{ENOTDIR, R::movedOrRemoved}, Case{EIO, R::couldNotRead}, Case{ELOOP, R::couldNotRead}}) {
        EXPECT_EQ(DiskScanner::issueReason(c.error), c.reason) << c.error;
        EXPECT_EQ(DiskScanner::issueReason(std::error_code(c.error, std::generic_category())), c.reason);
    }
    // The number in a code from another category is not an errno value, so it must not be matched
    // as one.
    EXPECT_EQ(DiskScanner::issueReason(std::make_error_code(std::future_errc::no_state)), R::couldNotRead);
}

TEST(MediaPackages, ExtensionsAndTheFolderTest) {
    EXPECT_EQ(DiskScanner::mediaPackageKind("Photos Library.photoslibrary"), MediaPackageKind::photos);
    EXPECT_EQ(DiskScanner::mediaPackageKind("Old.PhotosLibrary"), MediaPackageKind::photos);
    EXPECT_EQ(DiskScanner::mediaPackageKind("a.aplibrary"), MediaPackageKind::photos);
    EXPECT_EQ(DiskScanner::mediaPackageKind("Music.musiclibrary"), MediaPackageKind::music);
    EXPECT_EQ(DiskScanner::mediaPackageKind("TV.TVLibrary"), MediaPackageKind::music);
    EXPECT_EQ(DiskScanner::mediaPackageKind("iTunes.ituneslibrary"), MediaPackageKind::music);
    EXPECT_EQ(DiskScanner::mediaPackageKind("photoslibrary"), MediaPackageKind::none);
    EXPECT_EQ(DiskScanner::mediaPackageKind("notes.txt"), MediaPackageKind::none);

    tavrik::test::TempDir dir;
    const std::string library = dir.mkdirs("Pics.photoslibrary");
    const std::string plainFile = dir.writeFile("Songs.musiclibrary", 10);

    ScanIssueCollector issues;
    // The first flag covers photo libraries and the second music, so the second makes no
    // difference to this library. The plain file is let through although its extension matches,
    // because only a folder counts as a package.
    EXPECT_FALSE(DiskScanner::skipMediaPackageBeforeReading(library, true, true, issues));
    EXPECT_FALSE(DiskScanner::skipMediaPackageBeforeReading(library, true, false, issues));
    EXPECT_FALSE(DiskScanner::skipMediaPackageBeforeReading(plainFile, false, false, issues));
    EXPECT_EQ(issues.count, 0);
    EXPECT_TRUE(DiskScanner::skipMediaPackageBeforeReading(library, false, true, issues));
    EXPECT_EQ(issues.count, 1);
    EXPECT_EQ(issues.skippedPhotosLibraries, 1);
    EXPECT_EQ(issues.reasons.at(library), R::photosAccessRequired);
    // No such folder was made, so this call goes by the name alone.
    EXPECT_TRUE(DiskScanner::skipMediaFolder(dir / "x.tvlibrary", true, false, issues));
    EXPECT_EQ(issues.skippedMusicLibraries, 1);
    EXPECT_EQ(issues.reasons.at(dir / "x.tvlibrary"), R::mediaLibraryAccessRequired);
}
