// The orbit map card at the size the issue sets goals for, on the offscreen platform:
// - one full paint of the card at 1400 × 850 for a folder with 400 slices (goal ≤ 8 ms), from
//   new inputs to the finished paint: the same folder's inputs again (cold 1) or another folder
//   of 400 (cold 2, every paint alternating between two), with the resting slices' picture drawn
//   anew; and a paint without new inputs, the picture reused (cold 0); all also at twice the
//   pixel density;
// - one pointer move across the ring: the hit test, the hover bookkeeping and the repaint it
//   causes, the ring and the side list's rows that gained or lost the hover (goal ≤ 2 ms).
// Motion is reduced, so every paint shows the ring at rest and the hovered slice in place.

#include <benchmark/benchmark.h>

#include "WidgetBenchMain.h"

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "Map/OrbitMap/OrbitMapView.h"
#include "Platform/Settings.h"
#include "SyntheticScanTree.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

namespace {

struct Card {
    Card()
        : motion(settings, nullptr, true),
          view(ViewEnvironment{&motion, &timeline, nullptr, nullptr, nullptr}) {
        view.resize(1400, 850);
        inputs.root = buildWideFolder("/home/me/wide", 400);
        inputs.canGoBack = true;
        inputs.emphasis.inspectedNodeID = inputs.root->children[3]->id();
        view.setInputs(inputs);
        view.show();
        QApplication::processEvents();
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
BENCHMARK(BM_OrbitCardPaint)->ArgName("cold")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// The same on a screen of twice the pixel density.
void BM_OrbitCardPaintDoubleDensity(benchmark::State& state) {
    paintCard(state, 2);
}
BENCHMARK(BM_OrbitCardPaintDoubleDensity)->ArgName("cold")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_OrbitPointerMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv);
}
