// The map views' rules at the sizes the issue sets goals for, on this machine's single core:
// - treemap layout of a folder with 5,000 children, and the three-level layout of the root of a
//   500,000-file scan (SyntheticScanTree), both at 1400 × 850 (goal ≤ 2 ms);
// - orbit slices of a folder with 2,000 children, one pointer move (slices and hit test), and
//   the outlines of all its sectors;
// - the orbit search focus at the scan root with every match of a common name;
// - the explorer list's rows of a folder with 100,000 children by name and by size (goal by name
//   ≤ 50 ms).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Map/ExplorerList/ExplorerListRules.h"
#include "Map/OrbitMap/OrbitGeometry.h"
#include "Map/OrbitMap/OrbitSearchFocus.h"
#include "Map/Treemap/TreemapLayout.h"
#include "SyntheticScanTree.h"

namespace {

constexpr QSizeF kMapArea(1400, 850);

// A name like the ones a large folder holds: photos, screenshots, versions, copies, accents.
std::string varietyName(std::mt19937_64& random, int index) {
    char name[96];
    switch (random() % 6) {
        case 0:
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", static_cast<int>(random() % 10000));
            break;
        case 1:
            std::snprintf(name, sizeof name, "Screenshot 2024-%02d-%02d at %d.%02d.png",
                          static_cast<int>(1 + random() % 12), static_cast<int>(1 + random() % 28),
                          static_cast<int>(random() % 24), static_cast<int>(random() % 60));
            break;
        case 2:
            std::snprintf(name, sizeof name, "report-v%d.%d.pdf", static_cast<int>(random() % 40),
                          index % 10);
            break;
        case 3:
            std::snprintf(name, sizeof name, "Backup (%d)", static_cast<int>(random() % 500));
            break;
        case 4:
            std::snprintf(name, sizeof name, "R\xC3\xA9sum\xC3\xA9 %d.docx",
                          static_cast<int>(random() % 3000));
            break;
        default:
            std::snprintf(name, sizeof name, "file%d", index);
            break;
    }
    return name;
}

// A folder of `count` children, largest first with sizes falling off like a real folder's. Names
// within a folder are unique: a repeated one gets a copy number, as a file manager would give it.
DiskNodePtr wideFolder(int count, bool varietyNames) {
    std::mt19937_64 random(20240522);
    DiskNode folder;
    folder.path = "/home/me/wide";
    folder.name = "wide";
    folder.isDirectory = true;
    std::set<std::string> taken;
    for (int i = 0; i < count; ++i) {
        DiskNode child;
        child.name = varietyNames ? varietyName(random, i) : "item-" + std::to_string(i);
        if (!taken.insert(child.name).second) {
            child.name += " " + std::to_string(i);
            taken.insert(child.name);
        }
        child.path = folder.path + "/" + child.name;
        child.bytes =
            4096 + static_cast<int64_t>(8'000'000'000.0 / (1 + i)) + static_cast<int64_t>(random() % 4096);
        child.category = static_cast<DiskCategory>(i % 7);
        folder.bytes += child.bytes;
        folder.children.push_back(makeNode(std::move(child)));
    }
    return makeNode(std::move(folder));
}

const SyntheticScanTree& scanTree() {
    static const SyntheticScanTree tree = buildSyntheticScanTree("/home/me");
    return tree;
}

// Lays out `folder` at the map size on every iteration.
size_t treemapLayouts(benchmark::State& state, const DiskNode& folder) {
    size_t tiles = 0;
    for (auto _ : state) {
        auto layout = TreemapLayout::layout(folder, kMapArea);
        tiles = layout.size();
        benchmark::DoNotOptimize(layout.data());
    }
    return tiles;
}

void BM_TreemapFolderOf5000(benchmark::State& state) {
    state.counters["tiles"] = static_cast<double>(treemapLayouts(state, *wideFolder(5000, false)));
}

void BM_TreemapScanRoot(benchmark::State& state) {
    state.counters["tiles"] = static_cast<double>(treemapLayouts(state, *scanTree().root));
    state.counters["scan_files"] = static_cast<double>(scanTree().files);
}

void BM_OrbitItemsOf2000(benchmark::State& state) {
    const DiskNodePtr folder = wideFolder(2000, false);
    for (auto _ : state) {
        auto items = OrbitGeometry::items(*folder);
        benchmark::DoNotOptimize(items.data());
    }
}

// Hit tests at points walking round the band of a ring of the largest diameter; with
// `recomputeItems` the slices are made anew for every point, as a pointer move without a cached
// pass does.
void orbitPointerMoves(benchmark::State& state, bool recomputeItems) {
    const DiskNodePtr folder = wideFolder(2000, false);
    const auto items = OrbitGeometry::items(*folder);
    const double diameter = 470;
    int step = 0;
    for (auto _ : state) {
        const QPointF point =
            OrbitGeometry::pointAt({diameter / 2, diameter / 2}, (step++ % 997) / 997.0, 180);
        if (recomputeItems) {
            const auto fresh = OrbitGeometry::items(*folder);
            benchmark::DoNotOptimize(OrbitGeometry::itemAt(fresh, point, diameter, 1));
        } else {
            benchmark::DoNotOptimize(OrbitGeometry::itemAt(items, point, diameter, 1));
        }
    }
}

void BM_OrbitPointerMoveOf2000(benchmark::State& state) {
    orbitPointerMoves(state, true);
}
void BM_OrbitHitTestOf2000(benchmark::State& state) {
    orbitPointerMoves(state, false);
}

void BM_OrbitSectorOutlinesOf2000(benchmark::State& state) {
    const auto items = OrbitGeometry::items(*wideFolder(2000, false));
    const QRectF square(0, 0, 470, 470);
    for (auto _ : state) {
        for (const OrbitItem& item : items) {
            const QPainterPath path = OrbitSector{item.start, item.end}.path(square);
            benchmark::DoNotOptimize(path.elementCount());
        }
    }
}

void BM_OrbitSearchFocusAtScanRoot(benchmark::State& state) {
    const SyntheticScanTree& tree = scanTree();
    std::vector<std::string> matches;
    for (const auto& [path, bytes] : tree.discoveredDirectories) {
        if (path.size() > 3 && path.compare(path.size() - 2, 2, "03") == 0)
            matches.push_back(path + "/file-03.dat");
    }
    const std::vector<std::string_view> matchingPaths(matches.begin(), matches.end());
    const auto items = OrbitGeometry::items(*tree.root);
    for (auto _ : state) {
        const OrbitSearchFocus focus =
            OrbitSearchFocus::compute(*tree.root, "file-03", matchingPaths, matches.front(), items);
        benchmark::DoNotOptimize(focus.matchCounts.size());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}

void explorerRows(benchmark::State& state, bool byName) {
    ExplorerListInputs inputs;
    inputs.root = wideFolder(100'000, true);
    const NameCollation::Collator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    for (auto _ : state) {
        auto rows = ExplorerListRules::rows(inputs, byName, collator);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_ExplorerRowsByNameOf100000(benchmark::State& state) {
    explorerRows(state, true);
}
void BM_ExplorerRowsBySizeOf100000(benchmark::State& state) {
    explorerRows(state, false);
}

}  // namespace

BENCHMARK(BM_TreemapFolderOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreemapScanRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrbitItemsOf2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrbitPointerMoveOf2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrbitHitTestOf2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrbitSectorOutlinesOf2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrbitSearchFocusAtScanRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRowsByNameOf100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRowsBySizeOf100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
