// Every mover against a hostile disk, through the one checked move. For each mover (the map's
// cleanup, the duplicate finder, the developer cleanup, the AI storage tool and the downloads of
// the space tracker), each step of the checked move, and each way of changing the item right
// after that step (a link in its place, a same-size replacement, a file system mounted over its
// folder, a bind mount, a volume mounted at the item itself, its folder renamed and copied back,
// its folder turned into a link to itself or to another folder holding an item of the same
// name), the item must be refused by the first step able to see the change, with that step's
// sentence (a mount point's in every mover's the probe's own), and nothing on the disk may move:
// not the item, not what took its place, not what a link led to.
//
// Mounts need a private mount namespace: each mover's table runs in a child process that has one
// (under root, as CI runs, or in a user namespace of its own), so what it mounts goes away with
// it. The child writes what went wrong, one line per case, and the test shows it. Where no such
// namespace can be made, the table is skipped with the reason, and ctest counts it as skipped.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Cleanup/CleanupExecutor.h"
#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Scanning/ScanFolderIdentity.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AIStorage/AIStorageScanner.h"
#include "Tools/Activity/DownloadInventory.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"
#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"
#include "Tools/Duplicates/DuplicateScanner.h"
#include "Tools/Duplicates/DuplicateTrashExecutor.h"

namespace {

using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;
using Step = CheckedMoveStep;
using Kind = CheckedMove::Kind;

// --- How the item is changed.

enum class Swap {
    link,
    replacement,
    mount,
    bindMount,
    mountAtItem,
    renamedFolder,
    linkedFolder,
    linkedFolderElsewhere
};

const Swap kSwaps[] = {Swap::link,         Swap::replacement,          Swap::mount,
                       Swap::bindMount,    Swap::mountAtItem,          Swap::renamedFolder,
                       Swap::linkedFolder, Swap::linkedFolderElsewhere};

const char* nameOf(Swap swap) {
    switch (swap) {
        case Swap::link: return "link in its place";
        case Swap::replacement: return "same-size replacement";
        case Swap::mount: return "file system mounted over its folder";
        case Swap::bindMount: return "bind mount";
        case Swap::mountAtItem:
            return "volume mounted at the item";
        case Swap::renamedFolder: return "folder renamed and copied back";
        case Swap::linkedFolder: return "folder turned into a link";
        case Swap::linkedFolderElsewhere:
            return "folder turned into a link to a folder holding the same name";
    }
    return "";
}

const Step kSteps[] = {Step::standardized, Step::scope,     Step::link,  Step::identity, Step::ownChecks,
                       Step::pinned,       Step::linkAgain, Step::mount, Step::trash,    Step::moved};

const char* nameOf(Step step) {
    switch (step) {
        case Step::standardized: return "standardized";
        case Step::scope: return "scope";
        case Step::link: return "link";
        case Step::identity: return "identity";
        case Step::ownChecks: return "own checks";
        case Step::pinned: return "pinned";
        case Step::linkAgain: return "link again";
        case Step::mount: return "mount";
        case Step::trash: return "trash";
        case Step::moved: return "moved";
    }
    return "";
}

// Copies the folders and regular files of `from` into `to` (made as needed), contents and all.
void copyTree(const std::string& from, const std::string& to) {
    struct stat status;
    if (::lstat(from.c_str(), &status) != 0) return;
    if (S_ISREG(status.st_mode)) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(to, std::ios::binary) << in.rdbuf();
        return;
    }
    if (!S_ISDIR(status.st_mode)) return;
    ::mkdir(to.c_str(), 0755);
    DIR* listing = ::opendir(from.c_str());
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) copyTree(from + "/" + name, to + "/" + name);
}

// Every entry below `root` by path, with its kind and inode, links not followed.
std::map<std::string, std::pair<mode_t, ino_t>>* walked = nullptr;
std::map<std::string, std::pair<mode_t, ino_t>> treeOf(const std::string& root) {
    std::map<std::string, std::pair<mode_t, ino_t>> tree;
    walked = &tree;
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat* status, int, struct FTW*) {
            (*walked)[path] = {status->st_mode & S_IFMT, status->st_ino};
            return 0;
        },
        32, FTW_PHYS);
    walked = nullptr;
    return tree;
}

// --- One case: a fixture of one mover with its item, on the disk of the scripted Trash's bin.

struct Outcome {
    bool moved = false;
    std::string sentence;
};

struct Fixture {
    std::string home;                              // the services' home folder, all of the fixture
    std::string item;                              // the path the mover is asked to move
    std::function<Outcome(const std::shared_ptr<ScriptedTrash>&)> run;
};

struct Mover {
    const char* name;
    Kind kind;
    // Whether it recorded the item's identity (else any item of the kind passes the first look).
    bool recorded;
    // Whether its own checks (after the identity read) see the change.
    std::function<bool(Swap)> ownChecksSee;
    // Its wording of the common steps' refusals.
    std::map<Step, std::string> sentences;
    std::function<Fixture(const std::string& root)> prepare;
};

// The first step after `after` that sees `swap`.
Step expectedRefusal(const Mover& mover, Step after, Swap swap) {
    const bool file = mover.kind == Kind::regularFile;
    const auto sees = [&](Step step) {
        switch (step) {
            case Step::link:
            case Step::linkAgain:
                return swap == Swap::link || swap == Swap::linkedFolder ||
                       swap == Swap::linkedFolderElsewhere;
            case Step::identity:
                if (!mover.recorded) return swap == Swap::link;
                [[fallthrough]];
            case Step::pinned:
                return swap == Swap::link || swap == Swap::replacement || swap == Swap::mount ||
                       swap == Swap::mountAtItem || swap == Swap::renamedFolder ||
                       swap == Swap::linkedFolderElsewhere || (swap == Swap::bindMount && file);
            case Step::ownChecks:
                return mover.ownChecksSee(swap);
            case Step::mount:
                return swap == Swap::bindMount || swap == Swap::mountAtItem;
            case Step::trash:
                return swap == Swap::mount || swap == Swap::mountAtItem;
            case Step::moved:
                return true;
            case Step::standardized:
            case Step::scope:
                return false;
        }
        return false;
    };
    for (Step step : kSteps) {
        if (step > after && sees(step)) return step;
    }
    return Step::moved;
}

// Changes the item at `path` (of `kind`) as `swap` says; `victims` holds a folder and a file of
// the fixture that links and bind mounts lead to, and gets the folder a linked folder leads to.
bool change(Swap swap, const std::string& path, Kind kind, const std::string& victims, const std::string& stage) {
    const std::string folder = Paths::deletingLastComponent(path);
    const std::string victim = victims + (kind == Kind::folder ? "/folder" : "/file");
    switch (swap) {
        case Swap::link:
            return ::rename(path.c_str(), (path + "-kept").c_str()) == 0 && ::symlink(victim.c_str(), path.c_str()) == 0;
        case Swap::replacement:
            if (::rename(path.c_str(), (path + "-kept").c_str()) != 0) return false;
            copyTree(path + "-kept", path);
            return true;
        case Swap::mount:
            copyTree(folder, stage);
            if (!tavrik::test::mountTmpfs(folder, "16m")) return false;
            copyTree(stage, folder);
            return true;
        case Swap::bindMount: {
            const std::string target = kind == Kind::folder ? path + "/sub" : path;
            return ::mount(victim.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        }
        case Swap::mountAtItem:
            // A small volume holding a copy of the item: mounted at a folder, bound at a file.
            if (kind == Kind::folder) {
                copyTree(path, stage);
                if (!tavrik::test::mountTmpfs(path, "16m")) return false;
                copyTree(stage, path);
                return true;
            }
            if (::mkdir(stage.c_str(), 0755) != 0 || !tavrik::test::mountTmpfs(stage, "16m")) return false;
            copyTree(path, stage + "/copy");
            return ::mount((stage + "/copy").c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        case Swap::renamedFolder:
            if (::rename(folder.c_str(), (folder + "-moved").c_str()) != 0) return false;
            copyTree(folder + "-moved", folder);
            return true;
        case Swap::linkedFolder:
            return ::rename(folder.c_str(), (folder + "-moved").c_str()) == 0 &&
                   ::symlink((folder + "-moved").c_str(), folder.c_str()) == 0;
        case Swap::linkedFolderElsewhere: {
            // A copy of the folder, the item and all beside it, elsewhere: what the path leads to now.
            const std::string elsewhere = victims + "/elsewhere";
            copyTree(folder, elsewhere);
            return ::rename(folder.c_str(), (folder + "-moved").c_str()) == 0 &&
                   ::symlink(elsewhere.c_str(), folder.c_str()) == 0;
        }
    }
    return false;
}

// Runs every case of `mover` and returns what went wrong, one line per fault.
std::string runTable(const Mover& mover) {
    std::ostringstream faults;
    // Without a change the item moves: the fixture itself is sound.
    {
        TempDir root(TempDir::Location::memoryWhenAvailable);
        const Fixture fixture = mover.prepare(root.mkdirs("home"));
        if (!fixture.run) return "no fixture: the search or scan found nothing\n";
        auto trash = std::make_shared<ScriptedTrash>(root.mkdirs("bin"));
        trash->takes = ScriptedTrash::onlyOnTheDiskOf(root.path());
        const Outcome outcome = fixture.run(trash);
        if (!outcome.moved) faults << "unchanged: not moved: " << outcome.sentence << "\n";
    }
    for (Step after : kSteps) {
        if (after == Step::moved) continue;
        for (Swap swap : kSwaps) {
            std::ostringstream where;
            where << nameOf(swap) << " after " << nameOf(after) << ": ";
            TempDir root(TempDir::Location::memoryWhenAvailable);
            root.mkdirs("victims");
            root.writeFile("victims/folder/precious", 4096);
            root.mkdirs("victims/folder/sub");
            root.writeFile("victims/file", 5000);
            const Fixture fixture = mover.prepare(root.mkdirs("home"));
            if (!fixture.run) {
                faults << where.str() << "no fixture\n";
                continue;
            }
            auto trash = std::make_shared<ScriptedTrash>(root.mkdirs("bin"));
            trash->takes = ScriptedTrash::onlyOnTheDiskOf(root.path());

            bool changed = false;
            std::optional<Step> lastPassed;
            std::map<std::string, std::pair<mode_t, ino_t>> before;
            std::map<std::string, std::pair<mode_t, ino_t>> victimsBefore;
            Outcome outcome;
            {
                const tavrik::test::CheckedMoveStepWatch watch([&](Step step, const std::string& path) {
                    lastPassed = step;
                    if (step != after || changed || path != fixture.item) return;
                    changed = change(swap, path, mover.kind, root / "victims", root / "stage");
                    if (!changed) faults << where.str() << "the change could not be made\n";
                    before = treeOf(root / "home");
                    victimsBefore = treeOf(root / "victims");
                });
                outcome = fixture.run(trash);
            }
            if (!changed) {
                faults << where.str() << "the step was never reached\n";
                continue;
            }
            const Step refusedAt = lastPassed && *lastPassed != Step::moved
                                       ? kSteps[static_cast<size_t>(*lastPassed) + 1]
                                       : Step::moved;
            const Step expected = expectedRefusal(mover, after, swap);
            if (outcome.moved) faults << where.str() << "moved\n";
            if (refusedAt != expected) {
                faults << where.str() << "refused at " << nameOf(refusedAt) << ", not at " << nameOf(expected) << " ("
                       << outcome.sentence << ")\n";
            }
            // A mount point at the item is refused in the probe's words by every mover.
            const bool mountPoint =
                refusedAt == Step::mount &&
                (swap == Swap::mountAtItem || (swap == Swap::bindMount && mover.kind == Kind::regularFile));
            const auto sentence = mover.sentences.find(refusedAt);
            const std::optional<std::string> expectedSentence =
                mountPoint                          ? std::optional<std::string>(Trash::kMountPointReason)
                : sentence != mover.sentences.end() ? std::optional<std::string>(sentence->second)
                                                    : std::nullopt;
            if (!outcome.moved && expectedSentence && outcome.sentence != *expectedSentence)
                faults << where.str() << "said \"" << outcome.sentence << "\"\n";
            if (!trash->held().empty()) faults << where.str() << "the Trash holds " << trash->held().front() << "\n";
            if (treeOf(root / "home") != before) faults << where.str() << "something moved\n";
            if (!tavrik::test::pathExists(root / "victims/folder/precious") ||
                !tavrik::test::pathExists(root / "victims/file") || treeOf(root / "victims") != victimsBefore)
                faults << where.str() << "a victim moved\n";
        }
    }
    return faults.str();
}

// Runs `mover`'s table in a child with a private mount namespace.
void expectEveryCaseRefused(const Mover& mover) {
    TempDir report;
    const std::string faultsFile = report / "faults";
    const int status = tavrik::test::runWithPrivateMounts([&] {
        std::ofstream(faultsFile) << runTable(mover);
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    ASSERT_EQ(status, 0);
    EXPECT_EQ(tavrik::test::readFile(faultsFile), "") << mover.name;
}

PathsChanged ignoringPaths() {
    return [](const std::vector<std::string>&) {};
}

// --- The five movers.

const Mover kCleanup{
    "map cleanup",
    Kind::folder,
    true,
    [](Swap) { return false; },
    {{Step::link, "Unexpected folder"},
     {Step::identity, "Changed since the scan"},
     {Step::pinned, "Changed during cleanup preparation"},
     {Step::linkAgain, "Changed during cleanup preparation"},
     {Step::mount, "Another volume is mounted inside this folder"},
     {Step::trash, std::string(Trash::kNoTrashReason)}},
    [](const std::string& home) {
        Paths::makeDirectories(home + "/p/.next/cache", 0755);
        Paths::makeDirectories(home + "/p/.next/sub", 0755);
        std::ofstream(home + "/p/package.json") << "{}";
        std::ofstream(home + "/p/.next/cache/page.js") << std::string(4096, 'n');
        Recommendation recommendation;
        recommendation.id = "next";
        recommendation.title = "Next.js build output";
        recommendation.kind = RecommendationKind::safe;
        recommendation.paths = {home + "/p/.next"};
        recommendation.folderIdentities.emplace(home + "/p/.next", *ScanFolderIdentity::read(home + "/p/.next"));
        Fixture fixture;
        fixture.home = home;
        fixture.item = home + "/p/.next";
        fixture.run = [home, recommendation](const std::shared_ptr<ScriptedTrash>& trash) {
            CleanupServices services;
            services.home = home;
            services.trash = trash;
            services.pathsChanged = ignoringPaths();
            const CleanupItemResult result = CleanupExecutor::run({recommendation}, {}, services).results.at(0);
            return Outcome{result.movedFolders == 1,
                           result.failedFolders.empty() ? result.detail : result.failedFolders[0].reason};
        };
        return fixture;
    },
};

const Mover kDeveloperCleanup{
    "developer cleanup",
    Kind::folder,
    true,
    [](Swap swap) { return swap != Swap::linkedFolder; },
    {{Step::link, DevCleanupTrashExecutor::kPointsElsewhere},
     {Step::identity, DevCleanupTrashExecutor::kChanged},
     {Step::ownChecks, DevCleanupTrashExecutor::kContentsChanged},
     {Step::pinned, DevCleanupTrashExecutor::kChangedDuringVerification},
     {Step::linkAgain, DevCleanupTrashExecutor::kChangedDuringVerification},
     {Step::mount, DevCleanupTrashExecutor::kChangedDuringVerification},
     {Step::trash, std::string(Trash::kNoTrashReason)}},
    [](const std::string& home) {
        Paths::makeDirectories(home + "/s/web/node_modules/sub", 0755);
        std::ofstream(home + "/s/web/package.json") << "{}";
        std::ofstream(home + "/s/web/node_modules/index.js") << std::string(8192, 'm');
        DevCleanupServices services;
        services.home = home;
        services.userTrash = home + "/.local/share/Trash";
        const ScanCancellation cancellation;
        const JobOutcome<DevCleanupResult> result = DevCleanupScanner::scan(home + "/s", cancellation, {}, services);
        Fixture fixture;
        fixture.home = home;
        fixture.item = home + "/s/web/node_modules";
        if (!result || result->items.size() != 1) return fixture;
        fixture.run = [services, scope = result->scope, item = result->items[0]](
                          const std::shared_ptr<ScriptedTrash>& trash) {
            DevCleanupServices moves = services;
            moves.trash = trash;
            moves.pathsChanged = ignoringPaths();
            const DevCleanupMove move = DevCleanupTrashExecutor::run({item}, scope, {}, moves).moves.at(0);
            return Outcome{move.moved, move.detail};
        };
        return fixture;
    },
};

const Mover kAIStorage{
    "AI storage",
    Kind::folder,
    false,
    [](Swap) { return true; },
    {{Step::link, AIStorageCleanupExecutor::kChangedOrUnreadable},
     {Step::identity, AIStorageCleanupExecutor::kChangedOrUnreadable},
     {Step::ownChecks, AIStorageCleanupExecutor::kChangedOrUnreadable},
     {Step::pinned, AIStorageCleanupExecutor::kChangedDuringVerification},
     {Step::linkAgain, AIStorageCleanupExecutor::kPointsElsewhere},
     {Step::mount, AIStorageCleanupExecutor::kChangedDuringVerification},
     {Step::trash, std::string(Trash::kNoTrashReason)}},
    [](const std::string& home) {
        Paths::makeDirectories(home + "/.claude/cache/sub", 0755);
        std::ofstream(home + "/.claude/cache/c1") << std::string(30'000, 'c');
        AIStorageServices storage;
        storage.home = home;
        const ScanCancellation cancellation;
        const JobOutcome<AIStorageSnapshot> snapshot = AIStorageScanner::scan({}, cancellation, {}, storage);
        Fixture fixture;
        fixture.home = home;
        fixture.item = home + "/.claude/cache";
        std::optional<AIStorageLocation> cache;
        if (snapshot) {
            for (const AIStorageGroup& group : snapshot->groups) {
                for (const AIStorageLocation& location : group.locations) {
                    if (location.path == fixture.item) cache = location;
                }
            }
        }
        if (!cache) return fixture;
        fixture.run = [storage, location = *cache](const std::shared_ptr<ScriptedTrash>& trash) {
            AIStorageCleanupServices services;
            services.storage = storage;
            services.trash = trash;
            services.pathsChanged = ignoringPaths();
            const AIStorageCleanupMove move = AIStorageCleanupExecutor::run({location}, {}, {}, services).moves.at(0);
            return Outcome{move.moved, move.detail};
        };
        return fixture;
    },
};

const Mover kDuplicates{
    "duplicate finder",
    Kind::regularFile,
    true,
    [](Swap swap) { return swap != Swap::linkedFolder; },
    {{Step::link, std::string(DuplicateTrashExecutor::kPointsElsewhere)},
     {Step::identity, std::string(DuplicateTrashExecutor::kChangedOrUnreadable)},
     {Step::ownChecks, std::string(DuplicateTrashExecutor::kChangedOrUnreadable)},
     {Step::pinned, std::string(DuplicateTrashExecutor::kChangedWhileChecked)},
     {Step::linkAgain, std::string(DuplicateTrashExecutor::kChangedWhileChecked)},
     {Step::mount, std::string(DuplicateTrashExecutor::kChangedWhileChecked)},
     {Step::trash, std::string(Trash::kNoTrashReason)}},
    [](const std::string& home) {
        const std::string copy(1'200'000, 'd');
        Paths::makeDirectories(home + "/d/keep", 0755);
        Paths::makeDirectories(home + "/d/sel", 0755);
        std::ofstream(home + "/d/keep/a.bin") << copy;
        std::ofstream(home + "/d/sel/b.bin") << copy;
        DuplicateScanServices search;
        search.home = home;
        search.userTrash = home + "/.local/share/Trash";
        const ScanCancellation cancellation;
        const JobOutcome<DuplicateScanResult> result = DuplicateScanner::scan(home + "/d", cancellation, {}, search);
        Fixture fixture;
        fixture.home = home;
        fixture.item = home + "/d/sel/b.bin";
        if (!result || result->groups.size() != 1) return fixture;
        fixture.run = [home, result = *result, item = fixture.item](const std::shared_ptr<ScriptedTrash>& trash) {
            DuplicateTrashServices services;
            services.home = home;
            services.userTrash = home + "/.local/share/Trash";
            services.trash = trash;
            services.pathsChanged = ignoringPaths();
            const DuplicateTrashReport report = DuplicateTrashExecutor::run(result, {item}, {}, services);
            return Outcome{report.movedCount() == 1, report.outcomes.at(0).detail};
        };
        return fixture;
    },
};

const Mover kDownloads{
    "downloads",
    Kind::regularFile,
    true,
    [](Swap) { return false; },
    {{Step::link, DownloadInventory::MoveError::kNotInDownloadsText},
     {Step::identity, DownloadInventory::MoveError::kChangedText},
     {Step::pinned, DownloadInventory::MoveError::kChangedText},
     {Step::linkAgain, DownloadInventory::MoveError::kChangedText},
     {Step::mount, DownloadInventory::MoveError::kChangedText},
     {Step::trash, std::string(Trash::kNoTrashReason)}},
    [](const std::string& home) {
        Paths::makeDirectories(home + "/Downloads", 0755);
        std::ofstream(home + "/Downloads/report.pdf") << std::string(5000, 'r');
        const std::vector<TrackedDownload> listed =
            DownloadInventory::collect(nowTimestamp() + std::chrono::hours(1), home);
        Fixture fixture;
        fixture.home = home;
        fixture.item = home + "/Downloads/report.pdf";
        if (listed.size() != 1) return fixture;
        fixture.run = [home, download = listed[0]](const std::shared_ptr<ScriptedTrash>& trash) {
            const std::optional<DownloadInventory::MoveError> error =
                DownloadInventory::moveToTrash(download, {home, trash, ignoringPaths()});
            return Outcome{!error, error ? error->message : std::string()};
        };
        return fixture;
    },
};

}  // namespace

TEST(EveryMover, MapCleanupRefusesEveryChangeAtTheFirstStepThatSeesIt) {
    expectEveryCaseRefused(kCleanup);
}

TEST(EveryMover, DeveloperCleanupRefusesEveryChangeAtTheFirstStepThatSeesIt) {
    expectEveryCaseRefused(kDeveloperCleanup);
}

TEST(EveryMover, AIStorageRefusesEveryChangeAtTheFirstStepThatSeesIt) {
    expectEveryCaseRefused(kAIStorage);
}

TEST(EveryMover, DuplicateFinderRefusesEveryChangeAtTheFirstStepThatSeesIt) {
    expectEveryCaseRefused(kDuplicates);
}

TEST(EveryMover, DownloadsRefuseEveryChangeAtTheFirstStepThatSeesIt) {
    expectEveryCaseRefused(kDownloads);
}
