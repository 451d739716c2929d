// The verified Trash move: what it reports when the checked item is swapped inside the Trash
// call, and how it puts back what went to the Trash instead. A Trash that renames into a folder
// of its own stands in for the real one.

#include "Platform/PinnedItem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "Platform/Paths.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::pathExists;
using tavrik::test::TempDir;

// Swaps the item for a new folder right as the move begins (the checked one is kept beside it),
// moves what then stands at the path into `bin`, and runs `afterMove` before it returns.
class SwappingTrash final : public Trash {
public:
    explicit SwappingTrash(std::string bin) : bin_(std::move(bin)) {}
    JobOutcome<TrashEntry> moveToTrash(const std::string& path) override {
        if (::rename(path.c_str(), (path + "-kept").c_str()) != 0 || ::mkdir(path.c_str(), 0755) != 0 ||
            ::close(::creat((path + "/newcomer").c_str(), 0644)) != 0 ||
            ::rename(path.c_str(), (bin_ + "/entry").c_str()) != 0) {
            return JobOutcome<TrashEntry>::failed("swap failed");
        }
        ::close(::creat((bin_ + "/entry.info").c_str(), 0644));
        if (afterMove) afterMove(path);
        return TrashEntry{bin_ + "/entry", bin_ + "/entry.info"};
    }
    bool holds(const std::string& path) const override { return Paths::deletingLastComponent(path) == bin_; }
    std::optional<TrashEntry> entryMovedFrom(const std::string&,
                                             std::chrono::system_clock::time_point) const override {
        if (!knowsEntries) return std::nullopt;
        return TrashEntry{bin_ + "/entry", bin_ + "/entry.info"};
    }

    std::function<void(const std::string& path)> afterMove;
    bool knowsEntries = true;

private:
    std::string bin_;
};

}  // namespace

TEST(VerifiedTrashMove, PutsBackWhatWentToTheTrashInsteadOnlyWhereItStood) {
    struct Case {
        const char* name;
        std::function<void(SwappingTrash&, const TempDir&)> arrange;
        TrashMoveOutcome outcome;
        bool inTrash;  // what replaced the item is still in the Trash afterwards
    };
    const Case cases[] = {
        {"place free", {}, TrashMoveOutcome::replaced, false},
        {"place taken again",
         [](SwappingTrash& trash, const TempDir&) {
             trash.afterMove = [](const std::string& path) { ::mkdir(path.c_str(), 0755); };
         },
         TrashMoveOutcome::replacedInTrash, true},
        {"parent swapped for a link",
         [](SwappingTrash& trash, const TempDir& dir) {
             trash.afterMove = [&dir](const std::string&) {
                 ::rename((dir / "project").c_str(), (dir / "project-moved").c_str());
                 ::symlink((dir / "elsewhere").c_str(), (dir / "project").c_str());
             };
         },
         TrashMoveOutcome::replacedInTrash, true},
        {"entry unknown", [](SwappingTrash& trash, const TempDir&) { trash.knowsEntries = false; },
         TrashMoveOutcome::replacedInTrash, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.mkdirs("project/.build");
        dir.mkdirs("elsewhere");
        SwappingTrash trash(dir.mkdirs("bin"));
        if (c.arrange) c.arrange(trash, dir);
        const std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        ASSERT_TRUE(pinned);

        const VerifiedTrashMove move = moveToTrashVerified(trash, folder, *pinned);

        EXPECT_EQ(move.outcome, c.outcome);
        EXPECT_EQ(pathExists(dir / "bin/entry/newcomer"), c.inTrash);
        EXPECT_EQ(pathExists(dir / "bin/entry.info"), c.inTrash);
        EXPECT_EQ(move.trashPath, c.inTrash && trash.knowsEntries ? dir / "bin/entry" : "");
        EXPECT_EQ(pathExists(folder + "/newcomer"), !c.inTrash) << "back at its path";
        EXPECT_FALSE(pathExists(dir / "elsewhere/.build")) << "never put back through a link";
    }
}

TEST(VerifiedTrashMove, ReportLinesSayWhereInTheTrashTheReplacementIs) {
    const std::pair<VerifiedTrashMove, std::optional<std::string>> cases[] = {
        {{TrashMoveOutcome::moved, "", ""}, std::nullopt},
        {{TrashMoveOutcome::failed, "No trash here.", ""}, "No trash here."},
        {{TrashMoveOutcome::replaced, "", ""}, "This folder changed during verification. Scan again."},
        {{TrashMoveOutcome::replacedInTrash, "", "/t/files/.next.2"},
         "This folder changed during verification. What took its place is in the Trash at /t/files/.next.2. "
         "Scan again."},
        {{TrashMoveOutcome::replacedInTrash, "", ""},
         "This folder changed during verification. What took its place went to the Trash. Scan again."},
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
