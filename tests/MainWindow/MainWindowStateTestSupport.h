#pragma once
// Shared fixture of the main window state tests: a real disk map model (the model tests'
// fixture, with its held scans and stand-in services), a tool navigation, two stand-in tools
// that move files, the step that follows every move, capacity reads answered from a table on
// background threads, and a clock whose delayed steps a test runs by hand.

#include <QUuid>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DiskMap/DiskMapModelTestSupport.h"
#include "Tools/AfterMove.h"
#include "Tools/ToolFileMoves.h"
#include "Tools/ToolNavigation.h"
#include "Tools/FileMovingTool.h"
#include "MainWindow/MainWindowState.h"

namespace tavrik::test {

// A tool model as far as the main window sees it; records the calls made on it in `calls` and,
// as the tool models do, flags its moves in `moves`; its moves end with its step of `afterMove`.
class StandInTool final : public FileMovingTool {
public:
    StandInTool(std::string name, AfterMove::Mover mover, std::vector<std::string>& calls, ToolFileMoves& moves,
                AfterMove& afterMove)
        : name_(std::move(name)), mover_(mover), calls_(calls), moves_(moves), afterMove_(afterMove) {}

    AfterMove::Mover mover() const override { return mover_; }
    bool isMoving() const override { return moving_; }
    void invalidateAfterExternalChanges() override { calls_.push_back(name_ + ".invalidate"); }

    void setMoving(bool moving) {
        moving_ = moving;
        moves_.setMoving(name_, moving);
        emit movingChanged();
    }
    // A move of `paths` ended: its step is told them (it answers on the main thread).
    void moved(const std::vector<std::string>& paths) { afterMove_.stepOf(mover_)(paths); }

private:
    std::string name_;
    AfterMove::Mover mover_;
    std::vector<std::string>& calls_;
    ToolFileMoves& moves_;
    AfterMove& afterMove_;
    bool moving_ = false;
};

// Delayed steps, run when a test says so.
class ManualClock {
public:
    struct Entry {
        int milliseconds;
        std::function<void()> work;
        bool done = false;
    };
    void schedule(int milliseconds, std::function<void()> work) {
        entries_.push_back(std::make_shared<Entry>(Entry{milliseconds, std::move(work)}));
    }
    // Runs the pending steps scheduled with this delay (not those they schedule); how many ran.
    int run(int milliseconds) {
        std::vector<std::shared_ptr<Entry>> due;
        for (const auto& entry : entries_) {
            if (!entry->done && entry->milliseconds == milliseconds) due.push_back(entry);
        }
        for (const auto& entry : due) {
            entry->done = true;
            entry->work();
        }
        return static_cast<int>(due.size());
    }
    // Runs the earliest pending step scheduled with this delay; whether there was one.
    bool runNext(int milliseconds) {
        for (const auto& entry : entries_) {
            if (entry->done || entry->milliseconds != milliseconds) continue;
            entry->done = true;
            entry->work();
            return true;
        }
        return false;
    }
    int pending(int milliseconds) const {
        int count = 0;
        for (const auto& entry : entries_) count += !entry->done && entry->milliseconds == milliseconds;
        return count;
    }

private:
    std::vector<std::shared_ptr<Entry>> entries_;
};

class MainWindowStateTest : public DiskMapModelTest {
protected:
    // Capacity reads run on the fixture's threads and read its table: they end before it goes.
    ~MainWindowStateTest() override {
        window.reset();
        for (const auto& gate : gates)
            gate->open();
        jobs.joinAll();
    }

    MainWindowState::Services windowServices() {
        MainWindowState::Services s;
        s.settings = &settings;
        s.homeDirectory = home;
        s.readVolume = [this](const std::string& path) -> std::optional<VolumeSpace> {
            std::shared_ptr<Gate> gate;
            {
                std::lock_guard lock(volumeMutex);
                volumeReads.push_back(path);
                gate = volumeGate;
            }
            if (gate) gate->wait();
            std::lock_guard lock(volumeMutex);
            const auto found = volumes.find(path);
            return found == volumes.end() ? std::nullopt : found->second;
        };
        s.runInBackground = jobs.runner();
        s.after = [this](int milliseconds, QObject*, std::function<void()> work) {
            clock.schedule(milliseconds, std::move(work));
        };
        s.afterMove = &afterMove;
        return s;
    }

    // The window on a model that has started up; shown unless asked otherwise.
    MainWindowState& makeWindow(bool show = true) {
        if (!model) makeModel();
        settle();
        window = std::make_unique<MainWindowState>(*model, navigation, windowServices(),
                                                   std::vector<FileMovingTool*>{&aiStorage, &devCleanup});
        if (show) window->appear();
        settle();
        return *window;
    }

    // Maps Projects (DiskMapModelTest::makeProjectTree) with dependencies beside the Next.js build:
    // one safe item (app/.next) and one to review (app/node_modules).
    std::string mapProjects() {
        const std::string root = makeProjectTree();
        temp.writeFile("Projects/app/node_modules/left-pad/index.js", 40'000);
        if (!model) makeModel();
        settle();
        mapFolder(root);
        return root;
    }

    // Scans `folder` with the real scanner and waits for the map.
    void mapFolder(const std::string& folder) {
        requestScan(*model, folder);
        ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
        ASSERT_TRUE(model->map().snapshot);
        settle();
    }

    // The child of the shown folder at `path`.
    DiskNodePtr childAt(const std::string& path) {
        const DiskNodePtr root = window->explorerState().displayedRoot();
        if (!root) return nullptr;
        for (const DiskNodePtr& child : root->children) {
            if (child->path == path) return child;
        }
        return nullptr;
    }

    void setVolume(const std::string& path, std::optional<VolumeSpace> volume) {
        std::lock_guard lock(volumeMutex);
        volumes[path] = volume;
    }
    std::vector<std::string> readsSoFar() {
        std::lock_guard lock(volumeMutex);
        return volumeReads;
    }

    std::mutex volumeMutex;
    std::map<std::string, std::optional<VolumeSpace>> volumes;
    std::vector<std::string> volumeReads;
    std::shared_ptr<Gate> volumeGate;

    ManualClock clock;
    std::vector<std::string> toolCalls;
    ToolNavigation navigation;
    // What follows every move; the paths it marks stale, on whichever thread.
    std::mutex staleMutex;
    std::vector<std::vector<std::string>> markedStale;
    AfterMove afterMove{[this](const std::vector<std::string>& paths) {
        std::lock_guard lock(staleMutex);
        markedStale.push_back(paths);
    }};
    StandInTool aiStorage{"aiStorage", AfterMove::Mover::aiStorage, toolCalls, toolMoves, afterMove};
    StandInTool devCleanup{"devCleanup", AfterMove::Mover::devCleanup, toolCalls, toolMoves, afterMove};
    std::unique_ptr<MainWindowState> window;
};

}  // namespace tavrik::test
