// Save and load times and the file size of the saved scan of a 500,000-file tree.
//
// The snapshot is synthesised in memory with the shape a scan gives: every folder keeps its 17
// largest children plus an "Other" summary of the rest (whose excluded paths name the 17), over
// five levels of nodes: the root, three levels of 17 folders each (5,220 folders in all), and
// in each of the 4,913 deepest folders its 17 largest files plus an "Other" standing for 85
// more files, so the tree holds 501,126 files. Every folder is a discovered directory.

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Persistence/ScanCache.h"
#include "Platform/Settings.h"

namespace {

constexpr int kKept = 17;
constexpr int kFolderLevels = 3;
constexpr int kFilesInOther = 85;

struct Counts {
    int64_t folders = 0;
    int64_t files = 0;
    int64_t nodes = 0;
};

DiskNodePtr summary(const std::string& folder, const std::vector<DiskNodePtr>& shown, int64_t bytes,
                    Counts& counts) {
    DiskNode node;
    node.path = folder + "/__other";
    node.name = "Other";
    node.bytes = bytes;
    node.category = DiskCategory::files;
    node.isDirectory = true;
    node.isSummary = true;
    for (const DiskNodePtr& sibling : shown)
        node.excludedPaths.insert(sibling->path);
    ++counts.nodes;
    return makeNode(std::move(node));
}

DiskNodePtr buildFolder(const std::string& path, const std::string& name, int level, ScanSnapshot& snapshot,
                        Counts& counts) {
    DiskNode node;
    node.path = path;
    node.name = name;
    node.isDirectory = true;
    node.category = static_cast<DiskCategory>(level % 7);
    ++counts.folders;
    ++counts.nodes;
    int64_t total = 0;
    for (int i = 0; i < kKept; ++i) {
        if (level < kFolderLevels) {
            char childName[32];
            std::snprintf(childName, sizeof childName, "folder-%02d", i);
            node.children.push_back(
                buildFolder(path + "/" + childName, childName, level + 1, snapshot, counts));
        } else {
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "file-%02d.dat", i);
            DiskNode file;
            file.path = path + "/" + fileName;
            file.name = fileName;
            file.bytes = 4096 * (kKept - i + 85);
            file.category = static_cast<DiskCategory>(i % 7);
            ++counts.files;
            ++counts.nodes;
            node.children.push_back(makeNode(std::move(file)));
        }
        total += node.children.back()->bytes;
    }
    const int64_t rest = level < kFolderLevels ? 4096 * 3 : 4096 * kFilesInOther;
    if (level == kFolderLevels) counts.files += kFilesInOther;
    node.children.push_back(summary(path, node.children, rest, counts));
    node.bytes = total + rest;
    snapshot.discoveredDirectories[path] = node.bytes;
    return makeNode(std::move(node));
}

struct Fixture {
    std::string base;
    std::string scope;
    std::string support;
    ScanSnapshot snapshot;
    Counts counts;
    MemorySettingsStore defaults;
    ScanCache::Environment environment;

    Fixture() {
        char pattern[] = "/tmp/tavrik-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        scope = base + "/home";
        support = base + "/share";
        ::mkdir(scope.c_str(), 0755);
        snapshot.root = buildFolder(scope, "home", 0, snapshot, counts);
        snapshot.volume = VolumeSpace{100'000'000'000, 1'000'000'000'000};
        for (int i = 0; i < 20; ++i)
            snapshot.largestFiles.push_back({scope + "/big-" + std::to_string(i), 1'000'000'000 - i});
        snapshot.visitedFolderCount = counts.folders;
        snapshot.visitedFileCount = counts.files;
        snapshot.finishedAt = nowTimestamp();
        environment =
            ScanCache::Environment{[this] { return support; }, [] { return nowTimestamp(); }, &defaults};
    }
    ~Fixture() {
        ScanCache::finishPendingWrites();
        ::nftw(
            base.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    int64_t fileSize() const {
        struct stat st;
        auto file = ScanCache::fileURL(scope, ScanCache::kSupportFolder, environment);
        return file && ::stat(file->c_str(), &st) == 0 ? st.st_size : 0;
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void describe(benchmark::State& state) {
    state.counters["nodes"] = static_cast<double>(fixture().counts.nodes);
    state.counters["files"] = static_cast<double>(fixture().counts.files);
}

void BM_EncodeArchive(benchmark::State& state) {
    Fixture& f = fixture();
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
        if (!archive) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(archive);
    }
    describe(state);
}

// A whole save as the queue runs it: identity checks, the load of the stored scan it must
// beat, encoding, and the atomic write with fsync.
void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ScanSnapshot newer = f.snapshot;
        newer.finishedAt = nowTimestamp();
        ScanCache::save(std::move(newer), f.scope, f.environment);
        ScanCache::finishPendingWrites();
    }
    describe(state);
    state.counters["file_bytes"] = static_cast<double>(f.fileSize());
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture();
    ScanSnapshot newer = f.snapshot;
    newer.finishedAt = nowTimestamp();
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

BENCHMARK(BM_EncodeArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
