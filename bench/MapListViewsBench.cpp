// The treemap and the explorer list at the sizes the goals are set for, on the offscreen
// platform, with motion reduced so every paint shows the views at rest:
// - one full paint of the treemap at 1400 × 850 of the root of a 500,000-file scan (three levels
//   of tiles) (goal ≤ 16 ms), cold (new inputs: the resting tiles drawn anew) and warm;
// - a pointer move across the treemap (hover, tilt and the repaint it causes);
// - a resize: the new layout and the paint that follows (goal ≤ 20 ms);
// - one scroll frame of the explorer list over a folder of 100,000 rows: the scroll and the
//   paint of the rows it shows (goal ≤ 4 ms).

#include <benchmark/benchmark.h>

#include "WidgetBenchMain.h"

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/Treemap/TreemapView.h"
#include "Platform/Settings.h"
#include "SyntheticScanTree.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

namespace {

struct Surroundings {
    Surroundings() : motion(settings, nullptr, true) {}
    ViewEnvironment environment() { return {&motion, &timeline, nullptr, nullptr, nullptr}; }

    MemorySettingsStore settings;
    MotionPreferences motion;
    ManualTimeline timeline;
};

const SyntheticScanTree& scanTree() {
    static const SyntheticScanTree tree = buildSyntheticScanTree("/home/bench");
    return tree;
}

struct Treemap {
    Treemap() : view(surroundings.environment()) {
        view.resize(1400, 850);
        TreemapInputs inputs;
        inputs.root = scanTree().root;
        inputs.emphasis.inspectedNodeID = inputs.root->children[2]->id();
        view.setInputs(inputs);
        view.show();
        QApplication::processEvents();
    }

    Surroundings surroundings;
    TreemapView view;
};

void BM_TreemapPaint(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    Treemap treemap;
    QImage image(treemap.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Cold: new inputs, so the resting tiles are laid out and drawn anew.
        if (cold) treemap.view.setInputs(treemap.view.inputs());
        image.fill(Qt::transparent);
        treemap.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = static_cast<double>(treemap.view.pass().tiles.size());
}
BENCHMARK(BM_TreemapPaint)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A pointer moving across the map: hit test, hover and tilt bookkeeping and the repaint.
void BM_TreemapPointerMove(benchmark::State& state) {
    Treemap treemap;
    QImage image(treemap.view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<QPointF> points;
    for (int i = 0; i < 500; ++i)
        points.emplace_back(10 + i * 2.7, 20 + (i * 37) % 800);
    size_t next = 0;
    for (auto _ : state) {
        treemap.view.pointerAt(points[next]);
        next = (next + 1) % points.size();
        treemap.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TreemapPointerMove)->Unit(benchmark::kMillisecond);

void BM_TreemapResize(benchmark::State& state) {
    Treemap treemap;
    QImage image(QSize(1400, 850), QImage::Format_ARGB32_Premultiplied);
    bool smaller = false;
    for (auto _ : state) {
        smaller = !smaller;
        treemap.view.resize(smaller ? QSize(1380, 836) : QSize(1400, 850));
        image.fill(Qt::transparent);
        treemap.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TreemapResize)->Unit(benchmark::kMillisecond);

void BM_ExplorerListScroll(benchmark::State& state) {
    Surroundings surroundings;
    ExplorerListView view(surroundings.environment());
    view.resize(700, 850);
    ExplorerListInputs inputs;
    inputs.root = buildWideFolder("/home/bench/many", 100'000);
    inputs.emphasis.inspectedNodeID = inputs.root->children[10]->id();
    view.setInputs(inputs);
    view.show();
    QApplication::processEvents();
    PaintedRowList* list = view.listWidget();
    QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
    double offset = 0;
    for (auto _ : state) {
        // Three rows a frame, down to the end and over again.
        offset += 3 * ExplorerListView::kRowHeight;
        if (offset > list->maximumScrollOffset()) offset = 0;
        list->scrollToOffset(offset, Animation::none());
        list->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_ExplorerListScroll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv);
}
