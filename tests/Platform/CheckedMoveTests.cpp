// The checked move's own parts: the verified Trash call (what it reports when the held item is
// swapped or its folder changes inside the call, and how it puts back what went to the Trash),
// its report lines, and the run's one note of the paths it was asked to move. The table over
// every mover is in tests/Tools/EveryMoverTableTests.cpp.

#include "Platform/CheckedMove.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "Platform/MovesAtQuit.h"
#include "Platform/Paths.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::pathExists;
using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;

// Swaps the item for a new folder holding "newcomer" (the checked one is kept beside it).
void swapForNewcomer(const std::string& path) {
    ::rename(path.c_str(), (path + "-kept").c_str());
    ::mkdir(path.c_str(), 0755);
    ::close(::creat((path + "/newcomer").c_str(), 0644));
}

// Something took the item's name in its held folder right before the Trash acted: that went to
// the Trash instead, and goes back into the folder it came from, under that name, while nothing
// else has taken it; never through a link that now stands on the path.
TEST(VerifiedTrashMove, PutsBackWhatWentToTheTrashInsteadIntoTheFolderItCameFrom) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTrash&, const TempDir&)> arrange;
        TrashMoveOutcome outcome;
        bool inTrash;        // what replaced the item is still in the Trash afterwards
        const char* backIn;  // else the folder it is back in
    };
    const Case cases[] = {
        {"place free", {}, TrashMoveOutcome::replaced, false, "project"},
        {"place taken again",
         [](ScriptedTrash& trash, const TempDir&) {
             trash.afterMove = [](const std::string& path) { ::mkdir(path.c_str(), 0755); };
         },
         TrashMoveOutcome::replacedInTrash, true, nullptr},
        {"parent swapped for a link",
         [](ScriptedTrash& trash, const TempDir& dir) {
             trash.afterMove = [&dir](const std::string&) {
                 ::rename((dir / "project").c_str(), (dir / "project-moved").c_str());
                 ::symlink((dir / "elsewhere").c_str(), (dir / "project").c_str());
             };
         },
         TrashMoveOutcome::replaced, false, "project-moved"},
        {"entry unknown", [](ScriptedTrash& trash, const TempDir&) { trash.knowsEntries = false; },
         TrashMoveOutcome::replacedInTrash, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.mkdirs("project/.build");
        dir.mkdirs("elsewhere");
        ScriptedTrash trash(dir.mkdirs("bin"));
        trash.beforeMove = swapForNewcomer;
        if (c.arrange) c.arrange(trash, dir);
        const std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        const std::optional<PinnedItem> pinnedFolder = PinnedItem::open(dir / "project");
        ASSERT_TRUE(pinned && pinnedFolder);

        const VerifiedTrashMove move = moveToTrashVerified(trash, folder, *pinned, *pinnedFolder);

        EXPECT_EQ(move.outcome, c.outcome);
        EXPECT_EQ(pathExists(trash.files() + "/.build/newcomer"), c.inTrash);
        EXPECT_EQ(pathExists(trash.info() + "/.build.trashinfo"), c.inTrash);
        EXPECT_EQ(move.trashPath, c.inTrash && trash.knowsEntries ? trash.files() + "/.build" : "");
        if (c.backIn) {
            EXPECT_TRUE(pathExists(dir / c.backIn + "/.build/newcomer")) << "back where it came from";
        }
        EXPECT_FALSE(pathExists(dir / "elsewhere/.build")) << "never put back through a link";
    }
}

// The item's folder was renamed, or swapped for a link (to itself, or to another folder holding
// an item of the same name), right before the Trash acted. The Trash moves the held item from the
// held folder, never what the path now leads to; but its record of where the item came from
// leads elsewhere, so the item goes back into its own folder, wherever that is now.
TEST(VerifiedTrashMove, AnItemReachedThroughAChangedFolderGoesBackIntoIt) {
    struct Case {
        const char* name;
        const char* linkTo;  // what the folder's old path becomes a link to; none: nothing
    };
    const Case cases[] = {
        {"folder renamed", nullptr},
        {"folder swapped for a link to it", "project-moved"},
        {"folder swapped for a link to a folder holding the same name", "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.mkdirs("project/.build");
        dir.writeFile("project/.build/kept.o", 10);
        dir.writeFile("elsewhere/.build/outside.o", 10);
        ScriptedTrash trash(dir.mkdirs("bin"));
        trash.beforeMove = [&dir, linkTo = c.linkTo](const std::string&) {
            ::rename((dir / "project").c_str(), (dir / "project-moved").c_str());
            if (linkTo) ::symlink((dir / linkTo).c_str(), (dir / "project").c_str());
        };
        const std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        const std::optional<PinnedItem> pinnedFolder = PinnedItem::open(dir / "project");
        ASSERT_TRUE(pinned && pinnedFolder);

        const VerifiedTrashMove move = moveToTrashVerified(trash, folder, *pinned, *pinnedFolder);

        EXPECT_EQ(move.outcome, TrashMoveOutcome::pathChanged);
        EXPECT_TRUE(pathExists(dir / "project-moved/.build/kept.o"));
        EXPECT_TRUE(pathExists(dir / "elsewhere/.build/outside.o"));
        EXPECT_TRUE(trash.held().empty());
        EXPECT_FALSE(pathExists(trash.info() + "/.build.trashinfo"));
    }
}

// A folder of the Trash (its "files", or the trash folder itself) swapped for a link right after
// the item went in: the Trash, as its path now leads, shows the item nowhere. The item goes back
// into its own folder through the folders the Trash held, and nothing the link leads to is
// touched: not an item of the same name there, not that item's info file.
TEST(VerifiedTrashMove, AnItemLeftOutsideASwappedTrashGoesBackAndNothingTheLinkLeadsToMoves) {
    struct Case {
        const char* name;
        const char* swapped;  // what is renamed aside (to "<swapped>.aside") and replaced by a link
        const char* linkTo;   // where the link leads
        const char* held;     // the trash folder the item went into, wherever it now is
    };
    const Case cases[] = {
        {"files swapped", "bin/files", "decoy/files", "bin"},
        {"trash folder swapped", "bin", "decoy", "bin.aside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.mkdirs("project/.build");
        dir.writeFile("project/.build/kept.o", 10);
        dir.writeFile("decoy/files/.build", "unselected");
        dir.writeFile("decoy/info/.build.trashinfo", "[Trash Info]\nPath=/elsewhere/.build\n");
        ScriptedTrash trash(dir.mkdirs("bin"));
        trash.afterMove = [&dir, c](const std::string&) {
            ::rename((dir / c.swapped).c_str(), (dir / c.swapped + ".aside").c_str());
            ::symlink((dir / c.linkTo).c_str(), (dir / c.swapped).c_str());
        };
        const std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        const std::optional<PinnedItem> pinnedFolder = PinnedItem::open(dir / "project");
        ASSERT_TRUE(pinned && pinnedFolder);

        const VerifiedTrashMove move = moveToTrashVerified(trash, folder, *pinned, *pinnedFolder);

        EXPECT_EQ(move.outcome, TrashMoveOutcome::pathChanged);
        EXPECT_TRUE(pathExists(dir / "project/.build/kept.o")) << "the item is back";
        EXPECT_EQ(tavrik::test::readFile(dir / "decoy/files/.build"), "unselected");
        EXPECT_TRUE(pathExists(dir / "decoy/info/.build.trashinfo"));
        const std::string held = dir / c.held;
        const std::string files = held + (std::string(c.swapped) == "bin/files" ? "/files.aside" : "/files");
        EXPECT_FALSE(pathExists(files + "/.build")) << "nothing left outside the Trash it shows";
        EXPECT_FALSE(pathExists(held + "/info/.build.trashinfo"));
    }
}

TEST(VerifiedTrashMove, ReportLinesSayWhereInTheTrashTheItemOrItsReplacementIs) {
    const std::pair<VerifiedTrashMove, std::optional<std::string>> cases[] = {
        {{TrashMoveOutcome::moved, "", ""}, std::nullopt},
        {{TrashMoveOutcome::failed, "No trash here.", ""}, "No trash here."},
        {{TrashMoveOutcome::replaced, "", ""}, "This folder changed during verification. Scan again."},
        {{TrashMoveOutcome::pathChanged, "", ""}, "This folder changed during verification. Scan again."},
        {{TrashMoveOutcome::replacedInTrash, "", "/t/files/.next.2"},
         "This folder changed during verification. What took its place is in the Trash at /t/files/.next.2. "
         "Scan again."},
        {{TrashMoveOutcome::replacedInTrash, "", ""},
         "This folder changed during verification. What took its place went to the Trash. Scan again."},
        {{TrashMoveOutcome::pathChangedInTrash, "", "/t/files/.next"},
         "This folder changed during verification. It is in the Trash at /t/files/.next. Scan again."},
        {{TrashMoveOutcome::mountInside, "", ""}, std::string(kMountInsideReason)},
    };
    for (const auto& [move, line] : cases) {
        EXPECT_EQ(refusalOf(move, "This folder changed during verification. Scan again."), line);
    }
    // A reason of one sentence, with or without its full stop, gets the location after it.
    EXPECT_EQ(withTrashLocation("Changed during cleanup preparation", "/t/files/x"),
              "Changed during cleanup preparation. What took its place is in the Trash at /t/files/x.");
    EXPECT_EQ(withTrashLocation("This download changed.", ""),
              "This download changed. What took its place went to the Trash.");
}

// A run passes an item through every step in order, telling its mover's progress and the tests'
// seam each one, then tells what follows a move every path it was asked to move, once, moved or
// not, refused at any step, or never handed to it.
TEST(CheckedMoves, RunsTheStepsInOrderAndTellsEveryAskedPathOnce) {
    TempDir dir;
    const std::string moving = dir.mkdirs("project/a");
    const std::string refused = dir.mkdirs("project/b");
    auto trash = std::make_shared<ScriptedTrash>(dir.mkdirs("bin"));
    std::vector<std::vector<std::string>> told;
    std::vector<CheckedMoveStep> steps;
    std::vector<CheckedMoveStep> seamSteps;
    {
        const tavrik::test::CheckedMoveStepWatch watch([&](CheckedMoveStep step, const std::string& path) {
            if (path == moving) seamSteps.push_back(step);
        });
        const CheckedMoves moves(
            trash, [&](const std::vector<std::string>& paths) { told.push_back(paths); },
            {moving, refused + "/", "/never/handed"},
            [&](CheckedMoveStep step, const std::string& path) {
                if (path == moving) steps.push_back(step);
            });
        CheckedMove item;
        item.path = moving;
        const CheckedMoveResult moved = moves.move(item);
        EXPECT_TRUE(moved.moved);
        EXPECT_EQ(moved.refusalSentence(), std::nullopt);

        CheckedMove other;
        other.path = refused + "/";
        other.sentences.changed = "This changed.";
        other.recorded = [](const std::string&, const struct stat&) { return false; };
        const CheckedMoveResult result = moves.move(other);
        EXPECT_FALSE(result.moved);
        EXPECT_EQ(result.path, refused);
        EXPECT_EQ(result.refusedAt, CheckedMoveStep::identity);
        EXPECT_EQ(result.refusalSentence(), "This changed.");
        EXPECT_TRUE(told.empty()) << "told once, when the run ends";
    }
    using Step = CheckedMoveStep;
    EXPECT_EQ(steps, (std::vector<Step>{Step::standardized, Step::scope, Step::link, Step::identity, Step::ownChecks,
                                        Step::pinned, Step::linkAgain, Step::mount, Step::trash, Step::moved}));
    EXPECT_EQ(seamSteps, steps);
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{moving, refused + "/", "/never/handed"}}));
    EXPECT_EQ(trash->moved(), std::vector<std::string>{moving});

    // A run asked nothing tells nothing; one without a Trash refuses at the Trash step.
    told.clear();
    {
        const CheckedMoves none(nullptr, [&](const std::vector<std::string>& paths) { told.push_back(paths); }, {});
        CheckedMove item;
        item.path = refused;
        const CheckedMoveResult result = none.move(item);
        EXPECT_EQ(result.refusedAt, CheckedMoveStep::trash);
        EXPECT_EQ(result.refusal, Trash::kNoTrashReason);
    }
    EXPECT_TRUE(told.empty());
}

}  // namespace

// At quit the move under way ends with its item, and no other starts: the process never ends
// between the Trash's record of an item and the item. Run in a child process, since moves stay
// stopped for the rest of the process.
TEST(MovesAtQuitDeathTest, AQuitWaitsForTheMoveUnderWayAndStartsNoOther) {
    // Made and removed by the test's own process: the child ends without removing anything.
    TempDir dir;
    EXPECT_EXIT(
        {
            const std::string first = dir.mkdirs("project/.build");
            const std::string second = dir.mkdirs("project/dist");
            ScriptedTrash trash(dir.mkdirs("bin"));
            std::future<void> quit;
            bool quitWaited = true;
            // The quit comes as the first item is on its way to the Trash.
            trash.beforeMove = [&](const std::string&) {
                MovesAtQuit::stop();
                quit = std::async(std::launch::async, [] { MovesAtQuit::waitForMovesUnderWay(); });
                quitWaited = quit.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
            };
            const auto moveOf = [&](const std::string& path) {
                const std::optional<PinnedItem> pinned = PinnedItem::open(path);
                const std::optional<PinnedItem> pinnedFolder = PinnedItem::open(dir / "project");
                return moveToTrashVerified(trash, path, *pinned, *pinnedFolder);
            };
            const VerifiedTrashMove moved = moveOf(first);
            quit.wait();
            const VerifiedTrashMove left = moveOf(second);
            const bool fine = quitWaited && moved.outcome == TrashMoveOutcome::moved && !pathExists(first) &&
                              left.outcome == TrashMoveOutcome::failed && left.error == MovesAtQuit::kQuittingReason &&
                              pathExists(second);
            std::_Exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
