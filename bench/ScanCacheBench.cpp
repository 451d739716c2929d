// Save and load times and the file size of the saved scan of a 500,000-file tree, synthesised in
// memory with the shape a scan gives (SyntheticScanTree).

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Persistence/ScanCache.h"
#include "Platform/Settings.h"
#include "SyntheticScanTree.h"

namespace {

// The setup the benchmarks share: a temporary directory with an empty scope folder, the support
// path handed to the cache, and a snapshot whose nodes exist only in memory. The environment keeps
// `this` and a pointer to `defaults`, so a Fixture must stay at the address where it was built.
struct Fixture {
    std::string base;
    std::string scope;
    std::string support;
    ScanSnapshot snapshot;
    SyntheticScanTree tree;
    MemorySettingsStore defaults;
    ScanCache::Environment environment;

    Fixture() {
        char pattern[] = "/tmp/tavrik-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        scope = base + "/home";
        support = base + "/share";
        ::mkdir(scope.c_str(), 0755);
        tree = buildSyntheticScanTree(scope);
        snapshot.root = tree.root;
        snapshot.discoveredDirectories = tree.discoveredDirectories;
        snapshot.volume = VolumeSpace{100'000'000'000, 1'000'000'000'000};
        // Twenty entries of falling size, from 1,000,000,000 down to 999,999,981 bytes; they have
        // no nodes in the tree.
        for (int i = 0; i < 20; ++i)
            snapshot.largestFiles.push_back({scope + "/big-" + std::to_string(i), 1'000'000'000 - i});
        snapshot.visitedFolderCount = tree.folders;
        snapshot.visitedFileCount = tree.files;
        snapshot.finishedAt = nowTimestamp();
        environment =
            ScanCache::Environment{[this] { return support; }, [] { return nowTimestamp(); }, &defaults};
    }
    ~Fixture() {
        // Queued saves must end first, or one could write under `base` while it is being removed.
        // In the walk below, FTW_DEPTH visits a folder's contents before the folder, as remove()
        // deletes only empty directories, and FTW_PHYS keeps it from following symbolic links.
        ScanCache::finishPendingWrites();
        ::nftw(
            base.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    // Gives 0 when the cache has no path for the scope or stat fails. Call it after
    // finishPendingWrites, so that the size is that of the finished save.
    int64_t fileSize() const {
        struct stat st;
        auto file = ScanCache::fileURL(scope, ScanCache::kSupportFolder, environment);
        return file && ::stat(file->c_str(), &st) == 0 ? st.st_size : 0;
    }
};

// Built on the first call and kept until the program exits. Each benchmark reaches it before its
// timed loop, so building the tree is not measured.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Files (501,126) outnumber nodes (93,961) because the files an "Other" stands for are counted
// without getting nodes of their own.
void describe(benchmark::State& state) {
    state.counters["nodes"] = static_cast<double>(fixture().tree.nodes);
    state.counters["files"] = static_cast<double>(fixture().tree.files);
}

void BM_EncodeArchive(benchmark::State& state) {
    Fixture& f = fixture();
    // Put together once outside the loop, so a pass times the encoding and the freeing of its
    // string, not the identity read.
    ScanCache::Archive archive{ScanCache::kArchiveVersion, f.scope, ScanCache::RootIdentity::read(f.scope),
                               f.snapshot};
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = ScanCache::encodeArchive(archive);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    describe(state);
    state.counters["encoded_bytes"] = static_cast<double>(size);
}

void BM_DecodeArchive(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string bytes = ScanCache::encodeArchive(ScanCache::Archive{
        ScanCache::kArchiveVersion, f.scope, ScanCache::RootIdentity::read(f.scope), f.snapshot});
    for (auto _ : state) {
        auto archive = ScanCache::decodeArchive(bytes);
        // A failed decode marks the run as an error, so that a quick refusal can't pass for a fast
        // decode. The decoded tree is freed at the end of each pass, within the measured time.
        if (!archive) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(archive);
    }
    describe(state);
}

// Saved scans with 100,001 entries at one level: a folder with that many children (refused, as
// no scan keeps more than a folder's visible children and its "Other"), and a list of that many
// unreadable paths (read whole). Both must take time linear in the entries.
std::string wideArchive(bool wideFolder) {
    Fixture& f = fixture();
    ScanSnapshot snapshot = f.snapshot;
    if (wideFolder) {
        // A copy, so that replacing the children leaves the fixture's own tree as it was for the
        // other benchmarks.
        DiskNode root = *snapshot.root;
        root.children.clear();
        for (int i = 0; i < 100'001; ++i) {
            DiskNode child;
            child.name = "file-" + std::to_string(i);
            child.path = f.scope + "/" + child.name;
            child.bytes = 100;
            root.children.push_back(makeNode(std::move(child)));
        }
        snapshot.root = makeNode(std::move(root));
    } else {
        // The full tree stays in this archive, so BM_DecodeLongList decodes it along with the
        // list; compare with BM_DecodeArchive to see the list's share.
        for (int i = 0; i < 100'001; ++i) snapshot.unreadablePaths.push_back(f.scope + "/locked-" + std::to_string(i));
    }
    return ScanCache::encodeArchive(
        ScanCache::Archive{ScanCache::kArchiveVersion, f.scope, ScanCache::RootIdentity::read(f.scope), snapshot});
}

void BM_DecodeWideFolder(benchmark::State& state) {
    const std::string bytes = wideArchive(true);
    for (auto _ : state) {
        auto archive = ScanCache::decodeArchive(bytes);
        // The check is the reverse of the other decodes: an empty result is the expected one, and
        // the time is what it takes to refuse the archive.
        if (archive) state.SkipWithError("a folder of 100,001 children was accepted");
        benchmark::DoNotOptimize(archive);
    }
    state.counters["encoded_bytes"] = static_cast<double>(bytes.size());
}

void BM_DecodeLongList(benchmark::State& state) {
    const std::string bytes = wideArchive(false);
    for (auto _ : state) {
        auto archive = ScanCache::decodeArchive(bytes);
        if (!archive) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(archive);
    }
    state.counters["encoded_bytes"] = static_cast<double>(bytes.size());
}

// A whole save as the queue runs it: identity checks, the load of the stored scan it must
// beat, encoding, and the atomic write with fsync.
void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ScanSnapshot newer = f.snapshot;
        // A new finish time for each pass, as the save has to beat the scan stored by the pass
        // before.
        newer.finishedAt = nowTimestamp();
        ScanCache::save(std::move(newer), f.scope, f.environment);
        // Waiting inside the loop brings the queued work into the measured time; without it a pass
        // could end before the file is written.
        ScanCache::finishPendingWrites();
    }
    describe(state);
    state.counters["file_bytes"] = static_cast<double>(f.fileSize());
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture();
    ScanSnapshot newer = f.snapshot;
    newer.finishedAt = nowTimestamp();
    // Stores a scan of its own, so the benchmark also works when a filter runs it alone. The wait
    // that follows keeps the write out of the load times.
    ScanCache::save(std::move(newer), f.scope, f.environment);
    ScanCache::finishPendingWrites();
    for (auto _ : state) {
        auto loaded = ScanCache::load(f.scope, f.environment);
        if (!loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    describe(state);
    state.counters["file_bytes"] = static_cast<double>(f.fileSize());
}

}  // namespace

// The benchmarks on the full tree run for at least two seconds, which gives slow passes more
// repeats to average over; the two wide archives keep the library's default.
BENCHMARK(BM_EncodeArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeWideFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLongList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
