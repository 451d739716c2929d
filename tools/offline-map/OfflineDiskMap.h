#pragma once
// A disk map model and main window state that show a tree made in memory, for the view gallery
// and the benchmarks: nothing is read from or written to the user's files. The mapped folder is
// a fresh empty folder "pat" in a temporary one, named alike in every run (the model checks that
// a scanned folder exists); `show` makes the model "scan" it and receive the given tree, whose
// root must carry `folder()` as its path.
// Settings live in memory, the widget digest in the temporary folder, and no activity is
// recorded. A picture or benchmark that needs more of the model (a duplicate search, say) adjusts
// its services before the model is made. GUI thread only.

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include "Tools/ToolNavigation.h"
#include "Platform/Settings.h"
#include "Scanning/DiskNode.h"

class DiskMapModel;
class MainWindowState;
struct DiskMapModelServices;
class WidgetDigestStore;
class ActivityTracker;

class OfflineDiskMap {
public:
    // `adjust`, when given, changes the model's services last.
    explicit OfflineDiskMap(const std::function<void(DiskMapModelServices&)>& adjust = {});
    ~OfflineDiskMap();

    const std::string& folder() const { return folder_; }
    // Maps `root` as the finished scan of `folder()` and waits for the model to show it; the
    // map left `unreadableItems` unmeasured (each "Permission denied").
    void show(const DiskNodePtr& root, int64_t unreadableItems = 0);

    DiskMapModel& model() { return *model_; }
    MainWindowState& state() { return *state_; }
    MemorySettingsStore& settings() { return settings_; }

private:
    QTemporaryDir temporary_;
    std::string folder_;
    QTemporaryDir digestFolder_;  // beside the mapped folder, so the map does not show it
    MemorySettingsStore settings_;
    ToolNavigation navigation_;
    std::unique_ptr<ActivityTracker> tracker_;
    std::unique_ptr<WidgetDigestStore> digest_;
    std::shared_ptr<DiskNodePtr> next_ = std::make_shared<DiskNodePtr>();
    std::shared_ptr<int64_t> nextUnreadable_ = std::make_shared<int64_t>(0);
    std::unique_ptr<DiskMapModel> model_;
    std::unique_ptr<MainWindowState> state_;
};
