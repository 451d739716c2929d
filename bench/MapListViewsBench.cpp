// The treemap and the explorer list at the sizes the goals are set for, on the offscreen
// platform, with motion reduced so every paint shows the views at rest:
// - one full paint of the treemap at 1400 × 850 of the root of a 500,000-file scan (three levels
//   of tiles) (goal ≤ 16 ms), cold (new inputs: the resting tiles drawn anew) and warm, at once
//   and twice the pixel density;
// - a pointer move across the treemap (hover, tilt and the repaint it causes), at once and twice
//   the pixel density (goal ≤ 2 ms);
// - a resize: the new layout and the paint that follows (goal ≤ 20 ms);
// - with motion on, the frames of a hover over a folder tile that fills the view (its header,
//   where no nested tile lies): the pointer comes in, moves about the tile while it lifts and
//   tilts, goes on to a small neighbour and leaves; each frame paints the whole view (goal:
//   every frame <= 4 ms, <= 8 ms at twice the density; each pointer move <= 2 ms);
// - one scroll frame of the explorer list over a folder of 100,000 rows: the scroll and the
//   paint of the rows it shows (goal ≤ 4 ms).

#include <benchmark/benchmark.h>

#include "FrameTimes.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <ctime>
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
    explicit Surroundings(bool reduceMotion = true) : motion(settings, nullptr, reduceMotion) {}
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
    const double ratio = static_cast<double>(state.range(1));
    Treemap treemap;
    QImage image(treemap.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    state.SetLabel(goalLabel(cold ? "first paint after new inputs <= 16 ms" : "<= 16 ms", ratio));
    // The CPU a paint takes on every thread (the pool's bands included), beside its wall time.
    const auto processTime = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const double startCPU = processTime();
    for (auto _ : state) {
        // Cold: new inputs, so the resting tiles are laid out and drawn anew.
        if (cold) treemap.view.setInputs(treemap.view.inputs());
        // No clearing between frames: a render paints the window's background over every pixel
        // first, as a window does, and a window has no clear of its own besides.
        treemap.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = static_cast<double>(treemap.view.pass().tiles.size());
    state.counters["all_threads_cpu_ms"] = (processTime() - startCPU) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreemapPaint)
    ->ArgNames({"cold", "ratio"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond);

// A root whose first folder takes nearly all of it, so its tile fills the view, with a few
// small files beside it.
DiskNodePtr oneLargeFolder() {
    const DiskNodePtr& large = scanTree().root->children.front();
    DiskNode root;
    root.path = scanTree().root->path;
    root.name = scanTree().root->name;
    root.isDirectory = true;
    root.children.push_back(large);
    root.bytes = large->bytes;
    for (int i = 0; i < 3; ++i) {
        DiskNode file;
        file.name = "small-" + std::to_string(i) + ".dat";
        file.path = root.path + "/" + file.name;
        file.bytes = large->bytes / 200;
        root.bytes += file.bytes;
        root.children.push_back(makeNode(std::move(file)));
    }
    return makeNode(std::move(root));
}

void BM_TreemapHoverFrames(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    Surroundings surroundings(false);
    TreemapView view(surroundings.environment());
    view.resize(1400, 850);
    TreemapInputs inputs;
    inputs.root = oneLargeFolder();
    view.setInputs(inputs);
    view.show();
    QApplication::processEvents();
    surroundings.timeline.advance(5);
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const MapTile& large = view.pass().tiles.front();
    const QRectF tile = view.drawnRect(large.id());
    // Along the large tile's header, above its nested tiles, then onto a small neighbour.
    std::vector<QPointF> path;
    for (int i = 0; i < 40; ++i)
        path.emplace_back(tile.left() + 40 + (tile.width() - 80) * i / 39.0, tile.top() + 8);
    const MapTile* small = nullptr;
    for (const MapTile& candidate : view.pass().tiles) {
        if (candidate.level == 0 && candidate.node != large.node) small = &candidate;
    }
    if (small) {
        const QPointF spot = view.drawnRect(small->id()).center();
        for (int i = 0; i < 30; ++i)
            path.push_back(spot);
    }
    FrameTimes frames, moves;
    int hoveredLarge = 0;
    // The view as it stands on a screen of this density before the pointer comes: its resting
    // pictures are drawn there already.
    view.render(&image);
    qsizetype keptBytes = 0;
    const auto paintFrame = [&] {
        view.render(&image);  // over the window's background, as BM_TreemapPaint
        benchmark::DoNotOptimize(image.constBits());
    };
    for (auto _ : state) {
        for (const QPointF& point : path) {
            moves.time([&] { view.pointerAt(point); });
            if (const TreemapView::TileState* tileState = view.tileState(large.id()); tileState && tileState->hovering)
                ++hoveredLarge;
            frames.time(paintFrame);
            keptBytes = std::max(keptBytes, view.keptPictureBytes());
            surroundings.timeline.advance(1.0 / 60);
        }
        moves.time([&] { view.pointerGone(); });
        for (int i = 0; i < 30; ++i) {
            frames.time(paintFrame);
            surroundings.timeline.advance(1.0 / 60);
        }
        state.PauseTiming();
        surroundings.timeline.advance(5);
        state.ResumeTiming();
    }
    frames.report(state, "frame");
    moves.report(state, "pointer");
    state.counters["large_hovered"] = hoveredLarge;
    // The pictures the view keeps while a tile is live.
    state.counters["kept_MB"] = static_cast<double>(keptBytes) / (1024 * 1024);
    state.SetLabel(goalLabel(ratio > 1 ? "every frame <= 8 ms, pointer move <= 2 ms"
                                       : "every frame <= 4 ms, pointer move <= 2 ms",
                             ratio));
}
BENCHMARK(BM_TreemapHoverFrames)->ArgName("ratio")->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

// A pointer moving across the map: hit test, hover and tilt bookkeeping and the repaint, at
// once and twice the pixel density.
void BM_TreemapPointerMove(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    Treemap treemap;
    QImage image(treemap.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    state.SetLabel(goalLabel("pointer move <= 2 ms", ratio));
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
BENCHMARK(BM_TreemapPointerMove)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TreemapResize(benchmark::State& state) {
    Treemap treemap;
    QImage image(QSize(1400, 850), QImage::Format_ARGB32_Premultiplied);
    bool smaller = false;
    for (auto _ : state) {
        smaller = !smaller;
        treemap.view.resize(smaller ? QSize(1380, 836) : QSize(1400, 850));
        treemap.view.render(&image);  // over the window's background, as BM_TreemapPaint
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
