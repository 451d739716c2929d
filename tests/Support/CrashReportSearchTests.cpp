#include <gtest/gtest.h>

#include "Platform/CrashHandler.h"
#include "Platform/DetachedJobs.h"
#include "Platform/DisplayText.h"
#include "Platform/SerialQueue.h"
#include "Scanning/WorkerThreads.h"
#include "Support/CrashReportSearch.h"
#include "Support/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using tavrik::test::TempDir;
using namespace std::chrono_literals;

namespace {

// A fixed "now" with a fraction of a second, so that times compare at full precision.
const Timestamp kNow = Timestamp(std::chrono::seconds(1'750'000'000)) + 123'456us;

void setModified(const std::string& path, Timestamp when) {
    const auto micros = when.time_since_epoch().count();
    const struct timespec times[2] = {{micros / 1'000'000, (micros % 1'000'000) * 1000},
                                      {micros / 1'000'000, (micros % 1'000'000) * 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string report(const TempDir& folder, const std::string& name, Timestamp when, std::string_view text = "report") {
    const std::string path = folder.writeFile(name, text);
    setModified(path, when);
    return path;
}

std::vector<std::string> reportNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::string_view(entry->d_name).starts_with("Tavrik-")) names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    return names;
}

void segmentationFault() { ::raise(SIGSEGV); }
void failedAssertion() { std::abort(); }

// Recurses until the calling thread's stack runs out. (The test of `depth` is never true; it
// only keeps the compiler from seeing a recursion without end.)
[[gnu::noinline]] int overflowStack(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return overflowStack(depth + 1) + frame[0];
}

// The folder a death test's child writes to: made by the parent, found again by the child (which
// runs the test again from the start) through the environment.
constexpr const char* kFolderVariable = "TAVRIK_TEST_CRASH_FOLDER";

std::string childFolder(std::optional<TempDir>& temp) {
    if (!std::getenv(kFolderVariable)) {
        temp.emplace();
        ::setenv(kFolderVariable, temp->path().c_str(), 1);
    }
    return std::getenv(kFolderVariable);
}

size_t mappingCount() {
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);) ++count;
    return count;
}

}  // namespace

// The report a crash leaves: in the reports folder, private to the user, with the signal and the
// version and nothing of the process's environment or command line; the process still ends by
// the signal, so its exit status says what happened.
TEST(CrashHandler, AFatalSignalLeavesAPrivateReportAndStillEndsByThatSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<TempDir> temp;
    const std::string root = childFolder(temp);

    const struct {
        int signal;
        void (*crash)();
        const char* name;
    } cases[] = {{SIGSEGV, segmentationFault, "SIGSEGV"}, {SIGABRT, failedAssertion, "SIGABRT"}};
    for (const auto& each : cases) {
        const std::string folder = root + "/state/Tavrik/DiagnosticReports-" + each.name;
        const auto crashingChild = [&] {
            ::setenv("SECRET_TOKEN", "xyz", 1);
            const struct rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            CrashHandler::install(folder, "9.9.1 (build 42)");
            each.crash();
        };
        EXPECT_EXIT(crashingChild(), ::testing::KilledBySignal(each.signal), "") << each.name;

        struct stat folderInfo;
        ASSERT_EQ(::stat(folder.c_str(), &folderInfo), 0) << each.name;
        EXPECT_EQ(folderInfo.st_mode & 07777, 0700u) << each.name;
        const std::vector<std::string> names = reportNames(folder);
        ASSERT_EQ(names.size(), 1u) << each.name;
        EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(Tavrik-\d+-\d+\.crash)"))) << names[0];
        struct stat fileInfo;
        ASSERT_EQ(::stat((folder + "/" + names[0]).c_str(), &fileInfo), 0);
        EXPECT_EQ(fileInfo.st_mode & 07777, 0600u) << each.name;

        // The next launch offers it, with the signal's name.
        const std::optional<FoundCrashReport> found = CrashReportSearch::find(folder, nowTimestamp(), std::nullopt);
        ASSERT_TRUE(found) << each.name;
        const std::string& text = found->bytes;
        EXPECT_NE(text.find(std::string("Signal: ") + each.name + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Version: 9.9.1 (build 42)\n"), std::string::npos) << text;
        const size_t frames = text.find("Backtrace:\n");
        ASSERT_NE(frames, std::string::npos) << text;
        EXPECT_GT(text.size(), frames + std::string("Backtrace:\n").size()) << "frames follow";
        EXPECT_EQ(text.find("xyz"), std::string::npos) << "no environment";
        EXPECT_EQ(text.find("gtest"), std::string::npos) << "no command line";
        EXPECT_EQ(text.find(root), std::string::npos) << "no paths but the frames'";
    }
    ::unsetenv(kFolderVariable);
}

// A worker thread whose stack overflows leaves one report too, whichever way the application
// started the thread: the handler has room to run on an alternate stack of that thread's own.
TEST(CrashHandler, AStackOverflowOnAWorkerThreadLeavesOneReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<TempDir> temp;
    const std::string root = childFolder(temp);
    const auto onWorker = [] { overflowStack(0); };
    const struct {
        const char* name;
        void (*start)(std::function<void()>);
    } starts[] = {
        {"serial queue", [](std::function<void()> work) {
             SerialQueue queue("com.tavrik.test");
             queue.async(std::move(work));
             queue.sync();
         }},
        {"detached job", [](std::function<void()> work) {
             DetachedJobs::run(std::move(work));
             DetachedJobs::waitForAll(std::chrono::hours(1));
         }},
        {"worker threads", [](std::function<void()> work) {
             const std::thread::id caller = std::this_thread::get_id();
             WorkerThreads::run(2, [&] {
                 if (std::this_thread::get_id() != caller) work();
                 for (;;) ::pause();
             });
         }},
        {"a thread that prepared itself", [](std::function<void()> work) {
             std::thread([&] {
                 CrashHandler::prepareThread();
                 work();
             }).join();
         }},
    };
    for (const auto& each : starts) {
        const std::string folder = root + "/reports-" + std::to_string(&each - starts);
        const auto crashingChild = [&] {
            const struct rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            CrashHandler::install(folder, "9.9.1 (build 42)");
            each.start(onWorker);
        };
        EXPECT_EXIT(crashingChild(), ::testing::KilledBySignal(SIGSEGV), "") << each.name;
        ASSERT_EQ(reportNames(folder).size(), 1u) << each.name;
        const std::optional<FoundCrashReport> found = CrashReportSearch::find(folder, nowTimestamp(), std::nullopt);
        ASSERT_TRUE(found) << each.name;
        EXPECT_NE(found->bytes.find("Signal: SIGSEGV\n"), std::string::npos) << found->bytes;
        const size_t frames = found->bytes.find("Backtrace:\n");
        ASSERT_NE(frames, std::string::npos) << found->bytes;
        EXPECT_GT(found->bytes.size(), frames + std::string("Backtrace:\n").size()) << "frames follow";
    }
    ::unsetenv(kFolderVariable);
}

// A thread's alternate stack goes with the thread.
TEST(CrashHandler, AThreadsAlternateStackEndsWithIt) {
    const size_t before = mappingCount();
    for (int i = 0; i < 200; ++i) {
        std::thread([] {
            CrashHandler::prepareThread();
            CrashHandler::prepareThread();  // a second call changes nothing
            stack_t alternate {};
            ASSERT_EQ(::sigaltstack(nullptr, &alternate), 0);
            EXPECT_FALSE(alternate.ss_flags & SS_DISABLE);
            EXPECT_GE(alternate.ss_size, 64u * 1024);
        }).join();
    }
    EXPECT_LT(mappingCount(), before + 50) << "each thread's stack was given back";
}

TEST(CrashHandler, RefusesAFolderTooLongForItsBuffer) {
    EXPECT_FALSE(CrashHandler::install(std::string(5000, 'a'), "1"));
    EXPECT_FALSE(CrashHandler::install("", "1"));
    EXPECT_STREQ(CrashHandler::signalName(SIGBUS), "SIGBUS");
    EXPECT_STREQ(CrashHandler::signalName(SIGTERM), "signal");
}

// The newest of the application's own recent reports, by the exact name and extension rules.
TEST(CrashReportSearch, OffersTheNewestRecentReportOfTheApplication) {
    TempDir folder;
    report(folder, "Tavrik-1.crash", kNow - 48h);
    report(folder, "Tavrik_2.ips", kNow - 24h);
    report(folder, "tavrik-3.crash", kNow);   // the prefix is case-sensitive
    report(folder, "Tavrik-4.IPS", kNow);     // so is the extension
    report(folder, "Other-5.crash", kNow);    // another application's
    report(folder, "Tavrik-6.crash", kNow - 31 * 24h);  // too old
    report(folder, "Tavrik-7.log", kNow);
    report(folder, "sub/Tavrik-8.crash", kNow);          // not in the folder itself
    folder.mkdirs("Tavrik-9.crash");                     // a folder, not a report
    setModified(folder / "Tavrik-9.crash", kNow);
    const std::string target = report(folder, "elsewhere.txt", kNow);
    folder.symlink(target, "Tavrik-10.crash");  // a link is never a report
    setModified(folder / "Tavrik-10.crash", kNow);

    const std::optional<FoundCrashReport> found = CrashReportSearch::find(folder.path(), kNow, std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, folder / "Tavrik_2.ips");
    EXPECT_EQ(found->modified, kNow - 24h);
    EXPECT_EQ(found->bytes, "report");
}

TEST(CrashReportSearch, HandledDateAndThirtyDayWindow) {
    struct Row {
        const char* name;
        Timestamp modified;
        std::optional<Timestamp> handled;
        bool offered;
    };
    const Row rows[] = {
        {"exactly 30 days old", kNow - 720h, std::nullopt, true},
        {"a moment older", kNow - 720h - 1us, std::nullopt, false},
        {"dismissed before, counting handled ones", kNow - 29 * 24h, std::nullopt, true},
        {"modified at the handled date", kNow - 29 * 24h, kNow - 29 * 24h, false},
        {"modified after the handled date", kNow - 29 * 24h, kNow - 29 * 24h - 1us, true},
        {"distant past handled", kNow - 1h, Timestamp::min(), true},
    };
    for (const Row& row : rows) {
        TempDir folder;
        report(folder, "Tavrik-1.crash", row.modified);
        EXPECT_EQ(CrashReportSearch::find(folder.path(), kNow, row.handled).has_value(), row.offered) << row.name;
    }
}

TEST(CrashReportSearch, ReadsAtMostTheFirst120000BytesAndNothingOfAnEmptyNewestReport) {
    TempDir folder;
    report(folder, "Tavrik-big.crash", kNow - 2h, std::string(500'000, 'x'));
    std::optional<FoundCrashReport> found = CrashReportSearch::find(folder.path(), kNow, std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(DisplayText::fromDocumentBytes(found->bytes).size(), 120'000);

    // A character cut by the limit ends the text in one replacement character.
    report(folder, "Tavrik-cut.crash", kNow - 1h, std::string(119'999, 'a') + "\xE2\x82\xAC tail");
    found = CrashReportSearch::find(folder.path(), kNow, std::nullopt);
    ASSERT_TRUE(found);
    const QString text = DisplayText::fromDocumentBytes(found->bytes);
    EXPECT_EQ(text.size(), 120'000);
    EXPECT_EQ(text.back(), QChar::ReplacementCharacter);
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 1);

    // The newest one is empty: nothing is offered, not the older one.
    report(folder, "Tavrik-empty.crash", kNow, "");
    EXPECT_FALSE(CrashReportSearch::find(folder.path(), kNow, std::nullopt));
}

TEST(CrashReportSearch, NoFolderFindsNothing) {
    TempDir folder;
    EXPECT_FALSE(CrashReportSearch::find(folder / "missing", kNow, std::nullopt));
    report(folder, "file", kNow);
    EXPECT_FALSE(CrashReportSearch::find(folder / "file", kNow, std::nullopt));
}

TEST(CrashReportSearch, IdentifierIsPathAndShortestSecondsWithAFraction) {
    const std::pair<Timestamp, std::string> cases[] = {
        {Timestamp(1'700'000'000s), "/r/Tavrik-1.crash:1700000000.0"},
        {Timestamp(1'700'000'000s) + 500ms, "/r/Tavrik-1.crash:1700000000.5"},
        {Timestamp(1'700'000'000s) + 123'456us, "/r/Tavrik-1.crash:1700000000.123456"},
        {Timestamp(0s), "/r/Tavrik-1.crash:0.0"},
    };
    for (const auto& [when, expected] : cases) {
        EXPECT_EQ(CrashReportSearch::identifier("/r/Tavrik-1.crash", when), expected);
    }
}
