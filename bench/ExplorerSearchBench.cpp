// A keystroke in the explorer's search field at the root of a 500,000-file scan, on the offscreen
// platform: from the key event to the panel showing the new matches (the window state's query,
// the search cache, the match count, the one-line match row and the canvas's inputs), all within
// the key event's own turn of the event loop (goal ≤ 30 ms).
//
// - "first letter": "f" typed into an empty field (every searchable node matches). An empty
//   query drops the search cache, so the cache starts again from the folder's search index,
//   which the window makes off the main thread when the map comes on screen, after every
//   finished scan (the offline map runs the window's background jobs at once, so here the index
//   is there as soon as the map is; `walks` counts the tree walks the keystrokes made
//   themselves: 0 means the index was used);
// - "next letter": "file-1" becomes "file-16" and back; only the matching runs;
// - "last letter erased": "f" becomes "" again, and the 88,740 matches are let go.
// Each in the three layouts (orbit, map, list), whose canvases take the matches differently.
// "index build" is the background work the first letter relies on: flattening, ordering and
// preparing the names and paths of the folder's 93,960 mapped nodes; "search without index" is
// the search alone when a keystroke comes before the index (during a scan, for instance).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "DiskMap/DiskMapModel.h"
#include "DiskMap/ExplorerSearchCache.h"
#include "DiskMap/ExplorerSearchIndex.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/MainWindowState.h"
#include "OfflineDiskMap.h"
#include "SyntheticScanTree.h"
#include "WidgetBenchMain.h"
#include "ViewKit/ViewFonts.h"

namespace {

struct Window {
    Window() {
        SyntheticScanTree tree = buildSyntheticScanTree(map.folder());
        files = tree.files;
        map.show(tree.root);
        panel = std::make_unique<ExplorerPanel>(map.state(), map.model());
        panel->resize(1100, 800);
        panel->show();
        QApplication::processEvents();
        panel->searchField()->setFocus();
    }
    ~Window() { panel.reset(); }

    OfflineDiskMap map;
    std::unique_ptr<ExplorerPanel> panel;
    int64_t files = 0;
};

// Made on first use and gone before the application object.
std::unique_ptr<Window> shared;
Window& window() {
    if (!shared) shared = std::make_unique<Window>();
    return *shared;
}

enum class Layout { orbit, map, list };

// Registers `function` once per layout.
#define IN_EACH_LAYOUT(function)                                                          \
    BENCHMARK_CAPTURE(function, orbit, Layout::orbit)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(function, map, Layout::map)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(function, list, Layout::list)->Unit(benchmark::kMillisecond)

// The window in `layout`, its search field empty.
QLineEdit* emptySearch(Window& w, Layout layout) {
    w.map.state().layoutState().setLayoutFlags(layout == Layout::list, layout == Layout::orbit);
    QApplication::processEvents();
    QLineEdit* field = w.panel->searchField();
    field->clear();
    w.map.state().explorerState().setExplorerSearch(QString());
    return field;
}

void BM_FirstLetter(benchmark::State& state, Layout layout) {
    Window& w = window();
    QLineEdit* field = emptySearch(w, layout);
    int64_t walks = 0;
    for (auto _ : state) {
        QTest::keyClick(field, Qt::Key_F);
        benchmark::DoNotOptimize(w.panel->matchLine());
        state.PauseTiming();
        walks += w.map.state().explorerState().searchCache().treeWalkCount();
        QTest::keyClick(field, Qt::Key_Backspace);
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(w.files);
    state.counters["walks"] = static_cast<double>(walks);
}
IN_EACH_LAYOUT(BM_FirstLetter);

// The way back: the last letter erased, the field empty again and every match let go.
void BM_LastLetterErased(benchmark::State& state, Layout layout) {
    Window& w = window();
    QLineEdit* field = emptySearch(w, layout);
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClick(field, Qt::Key_F);
        state.ResumeTiming();
        QTest::keyClick(field, Qt::Key_Backspace);
        benchmark::DoNotOptimize(w.panel->matchLine());
    }
}
IN_EACH_LAYOUT(BM_LastLetterErased);

void BM_NextLetter(benchmark::State& state, Layout layout) {
    Window& w = window();
    QLineEdit* field = emptySearch(w, layout);
    QTest::keyClicks(field, "file-1");
    bool extended = false;
    for (auto _ : state) {
        if (extended)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, Qt::Key_6);
        extended = !extended;
        benchmark::DoNotOptimize(w.panel->matchLine());
    }
    state.counters["matches"] = static_cast<double>(w.map.state().explorerState().searchResults().size());
}
IN_EACH_LAYOUT(BM_NextLetter);

// What the window's background job does when a map comes on screen.
void BM_IndexBuild(benchmark::State& state) {
    Window& w = window();
    const DiskNodePtr root = w.map.state().explorerState().displayedRoot();
    const ExplorerSearchIndex::Key key{root->path, root->bytes, w.map.model().map().scanGeneration,
                                       w.map.model().map().mapRevision};
    size_t nodes = 0;
    for (auto _ : state) {
        const auto index = ExplorerSearchIndex::makeOrdered(root, key);
        nodes = index->nodes().size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

// The search alone (no panel) when no index is there yet, as while a scan runs: the cache walks
// the tree, prepares the names and sorts the matches of "f" itself.
void BM_SearchWithoutIndex(benchmark::State& state) {
    Window& w = window();
    const DiskNodePtr root = w.map.state().explorerState().displayedRoot();
    ExplorerSearchCache cache;
    size_t matches = 0;
    for (auto _ : state) {
        cache.reset();
        matches = cache.visibleMatches(*root, QStringLiteral("f"), w.map.model().map().scanGeneration,
                                       w.map.model().map().mapRevision)
                      .size();
    }
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_SearchWithoutIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] { shared.reset(); });
}
