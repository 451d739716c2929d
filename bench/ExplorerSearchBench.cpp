// A keystroke in the explorer's search field at the root of a 500,000-file scan, on the offscreen
// platform: from the key event to the panel showing the new matches (the window state's query,
// the search cache, the match count, the one-line match row and the orbit's inputs), all within
// the key event's own turn of the event loop (goal ≤ 30 ms).
//
// - "first letter": "f" typed into an empty field; an empty query drops the cache, so the
//   searchable nodes of the folder are collected again before matching (the cold path);
// - "next letter": "file-1" becomes "file-16" and back; the searchable nodes are cached and only
//   the matching and sorting run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "App/DiskMapModel.h"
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

void BM_FirstLetter(benchmark::State& state) {
    Window& w = window();
    QLineEdit* field = w.panel->searchField();
    field->clear();
    w.map.state().setExplorerSearch(QString());
    for (auto _ : state) {
        QTest::keyClick(field, Qt::Key_F);
        benchmark::DoNotOptimize(w.panel->matchLine());
        state.PauseTiming();
        QTest::keyClick(field, Qt::Key_Backspace);
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(w.files);
}
BENCHMARK(BM_FirstLetter)->Unit(benchmark::kMillisecond);

void BM_NextLetter(benchmark::State& state) {
    Window& w = window();
    QLineEdit* field = w.panel->searchField();
    field->clear();
    w.map.state().setExplorerSearch(QString());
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
    state.counters["matches"] = static_cast<double>(w.map.state().searchResults().size());
}
BENCHMARK(BM_NextLetter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] { shared.reset(); });
}
