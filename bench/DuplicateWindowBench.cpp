// The duplicate finder window over a result of 5,000 groups with 20,000 copies (four a group), on
// the offscreen platform, at the size it always has (760 × 640):
// - a selection change: the model's toggle, the window's refresh and a paint of the whole window
//   (goal ≤ 16 ms);
// - a keystroke in the search field: the groups filtered again, the cards laid out again and the
//   window painted (goal ≤ 16 ms), also the first one after a new result arrived;
// - one scroll frame of the group list: the scroll and the paint of the cards it shows
//   (goal ≤ 4 ms).
// Each runs at 500, 5,000 and 50,000 groups: the cost of a selection change and of a scroll frame
// does not grow with the groups off screen. Motion is reduced, so every paint shows the window at
// rest. The time column is the figure to set beside the goal (the `goal_ms` counter).

#include <benchmark/benchmark.h>

#include "WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

#include <map>
#include <memory>

#include "DiskMap/DiskMapModel.h"
#include "DiskMap/DiskMapModelServices.h"
#include "LargeDuplicateResult.h"
#include "OfflineDiskMap.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ToolWindows/Duplicates/DuplicateFilterBar.h"
#include "ToolWindows/Duplicates/DuplicateGroupList.h"
#include "ToolWindows/Duplicates/DuplicateResultsView.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/ViewTimeline.h"

namespace {

class NoFolders final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string&, const QString&) override { return std::nullopt; }
};

// The window over a model that holds a result of `groups` groups.
struct Window {
    explicit Window(int groups)
        : result(largeDuplicateResult(groups)),
          map([this](DiskMapModelServices& services) {
              services.homeDirectory = "/home/user";
              services.findDuplicates = [this](const std::string&, const ScanCancellation&,
                                               const DuplicateScanProgress&) {
                  DuplicateScanResult found = result;
                  found.revision = QUuid::createUuid();  // every search gives a new result
                  return JobOutcome<DuplicateScanResult>(std::move(found));
              };
          }),
          motion(settings, nullptr, true) {
        AIStorageModelServices ai;
        ai.settings = &settings;
        ai.runInBackground = [](std::function<void()>) {};
        aiStorage = std::make_unique<AIStorageModel>(ai);
        DevCleanupModelServices devCleanupServices;
        devCleanupServices.home = "/home/pat";
        devCleanupServices.runInBackground = [](std::function<void()>) {};
        devCleanup = std::make_unique<DevCleanupModel>(devCleanupServices);
        activity = std::make_unique<ActivityTrackerStore>(ActivityTrackerStore::Environment{});
        map.model().duplicateFinder().findDuplicates();
        while (!map.model().duplicateFinder().state().duplicateResult) QApplication::processEvents();
        ViewEnvironment environment{&motion, &timeline, nullptr, nullptr, nullptr};
        view = std::make_unique<DuplicateResultsView>(
            ToolWindowContext{map.model(), map.model().duplicateFinder(), *aiStorage, *devCleanup, *activity, chooser, settings, environment});
        view->show();
        QApplication::processEvents();
        image = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
    }

    void paint() {
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }

    DuplicateScanResult result;
    OfflineDiskMap map;
    MemorySettingsStore settings;
    MotionPreferences motion;
    ManualTimeline timeline;
    NoFolders chooser;
    std::unique_ptr<AIStorageModel> aiStorage;
    std::unique_ptr<DevCleanupModel> devCleanup;
    std::unique_ptr<ActivityTrackerStore> activity;
    std::unique_ptr<DuplicateResultsView> view;
    QImage image;
};

std::map<int, std::unique_ptr<Window>>& windows() {
    static std::map<int, std::unique_ptr<Window>> made;
    return made;
}

Window& windowWith(int groups) {
    std::unique_ptr<Window>& window = windows()[groups];
    if (!window) window = std::make_unique<Window>(groups);
    return *window;
}

// A copy of the first card on screen selected and dropped again, one change a frame.
void BM_SelectionChange(benchmark::State& state) {
    Window& window = windowWith(static_cast<int>(state.range(0)));
    DuplicatesModel& model = window.map.model().duplicateFinder();
    const DuplicateGroup& group = model.state().duplicateResult->groups.front();
    for (auto _ : state) {
        model.toggleDuplicate(group.files[1], group);
        QApplication::processEvents();  // the window's refresh, queued by the model's step
        window.paint();
    }
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_SelectionChange)->ArgName("groups")->Arg(500)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// One keystroke: the text grows by a character until it is typed out, then shrinks again, so
// every keystroke is a new search text that filters every group.
void BM_Keystroke(benchmark::State& state) {
    Window& window = windowWith(static_cast<int>(state.range(0)));
    QLineEdit* field = window.view->filterBar()->searchField();
    const QString typed = QStringLiteral("clients/img_1");
    QTest::keyClicks(field, QStringLiteral("x"));  // every path folded once, as the first search does
    QTest::keyClick(field, Qt::Key_Backspace);
    int length = 0;
    bool growing = true;
    for (auto _ : state) {
        if (growing) {
            QTest::keyClicks(field, QString(typed.at(length)));
            ++length;
        } else {
            QTest::keyClick(field, Qt::Key_Backspace);
            --length;
        }
        if (length == typed.size()) growing = false;
        if (length == 0) growing = true;
        window.paint();
    }
    state.counters["goal_ms"] = 16;
    state.counters["shown"] = window.view->groupList()->groupCount();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}
BENCHMARK(BM_Keystroke)->ArgName("groups")->Arg(500)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The first keystroke after a new result arrived: its paths were folded in the background
// meanwhile, so the keystroke filters as any other does.
void BM_FirstKeystroke(benchmark::State& state) {
    Window& window = windowWith(static_cast<int>(state.range(0)));
    QLineEdit* field = window.view->filterBar()->searchField();
    DuplicatesModel& model = window.map.model().duplicateFinder();
    for (auto _ : state) {
        state.PauseTiming();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        model.findDuplicates();
        while (model.state().isFindingDuplicates) QApplication::processEvents();
        QApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClicks(field, QStringLiteral("c"));
        window.paint();
    }
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_FirstKeystroke)->ArgName("groups")->Arg(5'000)->Unit(benchmark::kMillisecond);

// Three rows a frame, down to the end and over again.
void BM_ScrollFrame(benchmark::State& state) {
    Window& window = windowWith(static_cast<int>(state.range(0)));
    DuplicateGroupList* list = window.view->groupList();
    QWidget* canvas = list->canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    double offset = 0;
    for (auto _ : state) {
        offset += 3 * DuplicateGroupRules::kRowHeight;
        list->scrollToOffset(offset);
        if (list->scrollOffset() < offset) offset = 0;
        canvas->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["goal_ms"] = 4;
    state.counters["painted_cards"] = list->lastPaintedCount();
}
BENCHMARK(BM_ScrollFrame)->ArgName("groups")->Arg(500)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] { windows().clear(); });
}
