// The orbit map card at the size the issue sets goals for, on the offscreen platform:
// - one full paint of the card at 1400 × 850 for a folder with 400 slices (goal ≤ 8 ms), from
//   new inputs to the finished paint: the same folder's inputs again (cold 1) or another folder
//   of 400 (cold 2, every paint alternating between two), with the resting slices' picture drawn
//   anew; and a paint without new inputs, the picture reused (cold 0); all also at twice the
//   pixel density;
// - one pointer move across the ring: the hit test, the hover bookkeeping and the repaint it
//   causes, the ring and the side list's rows that gained or lost the hover (goal ≤ 2 ms).
// Motion is reduced in these, so every paint shows the ring at rest and the hovered slice in
// place.
// - With motion on, the frames of a hover over the ring's largest slice (half the ring): the
//   pointer comes in, moves about the slice while it lifts, goes on to the next slice (the first
//   one springs back as the second lifts) and leaves; each frame paints the ring and the list's
//   rows that changed (goal: every frame <= 4 ms, <= 8 ms at twice the density; each pointer move
//   <= 2 ms). Shadows are cleared from the caches at the start of each run, as on a first hover.
//   A frame repaints the part of the ring the view reports changed, as the window does; frame_cpu
//   is the whole process's CPU per frame, the pool's threads with the window's; frame_thread_cpu
//   the window's thread's alone; frame_wait_max the most a frame's wall time exceeded its
//   thread's CPU (waiting for the pool's threads, or preempted): a slow frame with a large wait
//   is the machine's load, one without it a cost of the frame's own.
// The figures at twice the density come from a second run of this program on a screen of that
// density (QT_SCALE_FACTOR=2), which it starts itself: a widget of the usual density rendered into
// an image of twice it would draw its cached pictures at the usual density and scale them up.

#include <benchmark/benchmark.h>

#include "FrameTimes.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/OrbitMap/OrbitRingRaster.h"
#include "Platform/Settings.h"
#include "SyntheticScanTree.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

namespace {

// A folder of 400 whose largest child holds half of it.
DiskNodePtr halfAndRest(const std::string& path) {
    DiskNode folder = *buildWideFolder(path, 400);
    DiskNode largest = *folder.children.front();
    largest.bytes = folder.bytes - largest.bytes;
    folder.bytes += largest.bytes - folder.children.front()->bytes;
    folder.children.front() = makeNode(std::move(largest));
    return makeNode(std::move(folder));
}

struct Card {
    explicit Card(bool reduceMotion = true, DiskNodePtr root = buildWideFolder("/home/me/wide", 400))
        : motion(settings, nullptr, reduceMotion),
          view(ViewEnvironment{&motion, &timeline, nullptr, nullptr, nullptr}) {
        view.resize(1400, 850);
        inputs.root = std::move(root);
        inputs.canGoBack = true;
        inputs.emphasis.inspectedNodeID = inputs.root->children[3]->id();
        view.setInputs(inputs);
        view.show();
        QApplication::processEvents();
        // Past the opening sweep.
        timeline.advance(5);
    }

    MemorySettingsStore settings;
    MotionPreferences motion;
    ManualTimeline timeline;
    OrbitMapView view;
    OrbitMapInputs inputs;
};

void paintCard(benchmark::State& state, double ratio) {
    const int64_t cold = state.range(0);
    Card card;
    OrbitMapInputs other = card.inputs;
    other.root = buildWideFolder("/home/me/other", 400);
    other.emphasis.inspectedNodeID = other.root->children[5]->id();
    QImage image(card.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    bool flip = false;
    state.SetLabel(goalLabel(cold == 0 ? "<= 8 ms" : ratio > 1 ? "first paint after new inputs <= 16 ms"
                                                               : "first paint after new inputs <= 8 ms (<= 16 ms)",
                             ratio));
    for (auto _ : state) {
        if (cold == 1) card.view.setInputs(card.inputs);
        if (cold == 2) card.view.setInputs((flip = !flip) ? other : card.inputs);
        image.fill(Qt::transparent);
        card.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
void BM_OrbitCardPaint(benchmark::State& state) {
    paintCard(state, 1);
}

// The same on a screen of twice the pixel density.
void BM_OrbitCardPaintDoubleDensity(benchmark::State& state) {
    paintCard(state, 2);
}

// The GUI thread's time of a first paint after new inputs, a folder of new names each time, part
// by part, as milliseconds of this thread's CPU per paint: the inputs taken, the card's own paint
// under the window background, the side column and the ring (its resting picture is drawn on the
// pool; waiting for it is not counted).
void BM_OrbitCardPaintParts(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    Card card;
    QWidget* ring = card.view.ringWidget();
    QWidget* column = card.view.listWidget()->parentWidget();
    QImage image(card.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    double inputs = 0, frame = 0, list = 0, rings = 0;
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DiskNode folder = *buildWideFolder("/home/me/f" + std::to_string(++serial), 400);
        for (DiskNodePtr& child : folder.children) {
            DiskNode renamed = *child;
            renamed.name = "v" + std::to_string(serial) + " " + renamed.name;
            renamed.path = folder.path + "/" + renamed.name;
            child = makeNode(std::move(renamed));
        }
        OrbitMapInputs next = card.inputs;
        next.root = makeNode(std::move(folder));
        next.emphasis.inspectedNodeID = next.root->children[3]->id();
        state.ResumeTiming();
        double at = cpu();
        card.view.setInputs(next);
        inputs += cpu() - at;
        at = cpu();
        card.view.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        frame += cpu() - at;
        at = cpu();
        column->render(&image, column->pos(), QRegion(), QWidget::DrawChildren);
        list += cpu() - at;
        at = cpu();
        ring->render(&image, ring->pos(), QRegion(), QWidget::DrawChildren);
        rings += cpu() - at;
        benchmark::DoNotOptimize(image.constBits());
    }
    const auto perPaint = [&](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["inputs_ms"] = perPaint(inputs);
    state.counters["card_ms"] = perPaint(frame);
    state.counters["list_ms"] = perPaint(list);
    state.counters["ring_ms"] = perPaint(rings);
    state.SetLabel(goalLabel("the GUI thread's part of the first paint <= 6 ms", ratio));
}

void BM_OrbitPointerMove(benchmark::State& state) {
    Card card;
    QWidget* ring = card.view.ringWidget();
    PaintedRowList* list = card.view.listWidget();
    QImage ringImage(ring->size(), QImage::Format_ARGB32_Premultiplied);
    QImage listImage(list->size(), QImage::Format_ARGB32_Premultiplied);
    const double d = card.view.layout().diameter;
    // A sweep around the ring through the slices' band, one step per move.
    std::vector<QPointF> points;
    for (int i = 0; i < 720; ++i)
        points.push_back(OrbitGeometry::pointAt(QPointF(d / 2, d / 2), i / 720.0, d * 0.4));
    size_t next = 0;
    const auto rowRegion = [list](const std::optional<std::string>& id) {
        return id ? QRegion(list->rowRect(list->indexOf(*id)).toAlignedRect()) & list->rect() : QRegion();
    };
    for (auto _ : state) {
        const std::optional<std::string> before = card.view.hover().hoveredID();
        card.view.ringPointerAt(points[next]);
        next = (next + 1) % points.size();
        ring->render(&ringImage);
        const QRegion rows = rowRegion(before) + rowRegion(card.view.hover().hoveredID());
        if (!rows.isEmpty()) list->render(&listImage, rows.boundingRect().topLeft(), rows);
        benchmark::DoNotOptimize(ringImage.constBits());
    }
}

void BM_OrbitRingHoverFrames(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    Card card(false, halfAndRest("/home/me/half"));
    QWidget* ring = card.view.ringWidget();
    PaintedRowList* list = card.view.listWidget();
    QImage ringImage(ring->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    ringImage.setDevicePixelRatio(ratio);
    QImage listImage(list->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    listImage.setDevicePixelRatio(ratio);
    const double d = card.view.layout().diameter;
    const QPointF centre(d / 2, d / 2);
    const std::vector<OrbitItem>& items = card.view.items();
    // Points along the middle of a slice's band, from `from` to `to` of its span.
    const auto along = [&](const OrbitItem& item, double from, double to, int steps) {
        std::vector<QPointF> points;
        for (int i = 0; i < steps; ++i) {
            const double t = item.start + (item.end - item.start) * (from + (to - from) * i / std::max(1, steps - 1));
            points.push_back(OrbitGeometry::pointAt(centre, t, d * 0.4));
        }
        return points;
    };
    // The largest slice, then its neighbour.
    std::vector<QPointF> path = along(items[0], 0.2, 0.8, 40);
    const std::vector<QPointF> next = along(items[1], 0.5, 0.5, 30);
    path.insert(path.end(), next.begin(), next.end());
    const auto rowRegion = [list](const std::optional<std::string>& id) {
        return id ? QRegion(list->rowRect(list->indexOf(*id)).toAlignedRect()) & list->rect() : QRegion();
    };
    const auto paintFrame = [&](const QRegion& rows) {
        // The part of the ring that changed, as the window repaints it.
        const QRegion changed = card.view.ringChangedRegion();
        {
            QPainter clear(&ringImage);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& rect : changed)
                clear.fillRect(rect, Qt::transparent);
        }
        if (!changed.isEmpty()) ring->render(&ringImage, changed.boundingRect().topLeft(), changed);
        if (!rows.isEmpty()) list->render(&listImage, rows.boundingRect().topLeft(), rows);
        benchmark::DoNotOptimize(ringImage.constBits());
    };
    // The card as it showed at rest before the pointer came in.
    paintFrame(QRegion());
    FrameTimes frames, moves;
    // The whole process's CPU over the frames (the pool's threads with the window's), per frame.
    const auto processCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    const auto threadCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    double cpu = 0;
    double windowCpu = 0;
    double waitMax = 0;
    int counted = 0;
    const auto timeFrame = [&](const QRegion& rows) {
        const double before = threadCpu();
        const double wall = frames.time([&] { paintFrame(rows); });
        const double own = threadCpu() - before;
        windowCpu += own;
        waitMax = std::max(waitMax, wall - own);
    };
    for (auto _ : state) {
        const double cpuBefore = processCpu();
        const size_t framesBefore = frames.count();
        QPixmapCache::clear();
        Painting::clearShadows();
        std::optional<std::string> lastHovered;
        QRegion rows;
        for (const QPointF& point : path) {
            const std::optional<std::string> before = card.view.hover().hoveredID();
            moves.time([&] { card.view.ringPointerAt(point); });
            if (card.view.hover().hoveredID() != before) {
                rows = rowRegion(before) + rowRegion(card.view.hover().hoveredID());
                lastHovered = before;
            }
            timeFrame(rows);
            card.timeline.advance(1.0 / 60);
        }
        moves.time([&] { card.view.ringPointerGone(); });
        for (int i = 0; i < 30; ++i) {
            timeFrame(rows);
            card.timeline.advance(1.0 / 60);
        }
        cpu += processCpu() - cpuBefore;
        counted += static_cast<int>(frames.count() - framesBefore);
        state.PauseTiming();
        card.timeline.advance(5);
        state.ResumeTiming();
    }
    frames.report(state, "frame");
    state.counters["frame_cpu"] = counted > 0 ? cpu / counted : 0;
    state.counters["frame_thread_cpu"] = counted > 0 ? windowCpu / counted : 0;
    state.counters["frame_wait_max"] = waitMax;
    moves.report(state, "pointer");
    state.SetLabel(goalLabel(ratio > 1 ? "every frame <= 8 ms, pointer move <= 2 ms" : "every frame <= 4 ms, pointer move <= 2 ms", ratio));
}

// A breakdown of the first paint: the resting ring's picture alone (400 slices, largest first,
// at the card's diameter), from its start on the pool to the finished picture.
void BM_OrbitRestingRing(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    Card card;
    const double d = card.view.layout().diameter;
    std::vector<OrbitRingRaster::Slice> slices;
    for (const OrbitItem& item : card.view.items()) {
        const bool inspected = item.node->id() == card.inputs.emphasis.inspectedNodeID;
        slices.push_back({item.start, item.end, 1, Theme::categoryFill(item.node->category),
                          Theme::categoryInk(item.node->category), Painting::withOpacity(Theme::surface(), 0.28),
                          QPen(Painting::withOpacity(Theme::categoryInk(item.node->category), inspected ? 1 : 0.28),
                               inspected ? 3 : 1)});
    }
    for (auto _ : state) {
        const QImage picture = OrbitRingRaster::start(slices, d, ratio)();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetLabel(goalLabel("part of the first paint", ratio));
}

// The benchmarks at `density`, the screen's.
void registerAt(int density) {
    const bool usual = density == 1;
    benchmark::RegisterBenchmark(usual ? "BM_OrbitCardPaint" : "BM_OrbitCardPaintDoubleDensity",
                                 usual ? BM_OrbitCardPaint : BM_OrbitCardPaintDoubleDensity)
        ->ArgName("cold")
        ->Arg(1)
        ->Arg(2)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OrbitRestingRing", BM_OrbitRestingRing)
        ->ArgName("ratio")
        ->Arg(density)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_OrbitCardPaintParts", BM_OrbitCardPaintParts)
        ->ArgName("ratio")
        ->Arg(density)
        ->Unit(benchmark::kMillisecond);
    if (usual) benchmark::RegisterBenchmark("BM_OrbitPointerMove", BM_OrbitPointerMove)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OrbitRingHoverFrames", BM_OrbitRingHoverFrames)
        ->ArgName("ratio")
        ->Arg(density)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kDoubleDensity = "--double-density";
    std::vector<char*> arguments(argv, argv + argc);
    const auto flag = std::find_if(arguments.begin(), arguments.end(),
                                   [](const char* a) { return std::strcmp(a, kDoubleDensity) == 0; });
    const bool doubleDensity = flag != arguments.end();
    if (doubleDensity) {
        arguments.erase(flag);
        qputenv("QT_SCALE_FACTOR", "2");
    }
    registerAt(doubleDensity ? 2 : 1);
    int count = static_cast<int>(arguments.size());
    const int result = runWidgetBenchmarks(count, arguments.data());
    if (doubleDensity || result != 0) return result;
    // Then the same program on a screen of twice the density, with the same arguments.
    std::string command = "'" + std::string(argv[0]) + "' " + kDoubleDensity;
    for (int i = 1; i < argc; ++i)
        command += " '" + std::string(argv[i]) + "'";
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
