// Building a scan's jobs and grouping the ones whose folders nest.

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <unordered_set>

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Tools/AIStorage/AIStorageScanner.h"

namespace AIStorageScanner {
namespace {

// The number of user-perceived characters (grapheme clusters) of a path; bytes that are not
// UTF-8 count one each.
size_t perceivedLength(const std::string& path) {
    // In printable ASCII each byte is one perceived character, so the byte count is the answer and
    // no text is converted. Control bytes take the slow path because a pair such as CR LF forms a
    // single cluster.
    const bool plainAscii =
        std::all_of(path.begin(), path.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (plainAscii) return path.size();
    const QString text = DisplayText::fromBytes(path);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    size_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Equal, or one lies inside the other ("/" holds every path).
bool related(const std::string& a, const std::string& b) {
    return a == b || a.starts_with(Paths::prefixOf(b)) || b.starts_with(Paths::prefixOf(a));
}

}  // namespace

std::vector<AIStorageJob> jobs(const std::vector<AIStorageCustomLocation>& customLocations,
                               const std::vector<AIStorageTool>& tools) {
    std::vector<AIStorageJob> result;
    std::unordered_set<std::string> taken;
    const auto add = [&](size_t toolIndex, const AIStorageSource& source) {
        // A relative or empty path gives no job. Duplicates are judged on the link-resolved path,
        // so two sources that lead to one folder collapse into whichever was added first.
        std::string path = Paths::standardized(source.path);
        if (path.empty() || path.front() != '/') return;
        std::string scanPath = Paths::resolvingSymlinks(path);
        if (!taken.insert(scanPath).second) return;
        result.push_back(AIStorageJob{toolIndex, source, std::move(path), std::move(scanPath)});
    };
    // Tracked folders come first, so that one placed at a built-in location replaces it.
    for (const AIStorageCustomLocation& custom : customLocations) {
        const auto tool = std::find_if(tools.begin(), tools.end(), [&](const AIStorageTool& candidate) {
            return candidate.id == rawValue(custom.tool);
        });
        // A tracked folder whose tool is not in `tools` gets no job, since a job refers to its
        // tool by index.
        if (tool == tools.end()) continue;
        add(static_cast<size_t>(tool - tools.begin()),
            AIStorageSource{custom.path, Paths::lastComponent(custom.path), custom.kind, true, false});
    }
    for (size_t toolIndex = 0; toolIndex < tools.size(); ++toolIndex) {
        for (const AIStorageSource& source : tools[toolIndex].sources)
            add(toolIndex, source);
    }
    return result;
}

// Returns indices into `jobs`, each in exactly one group; groups come out in the order of their
// lowest index.
std::vector<std::vector<size_t>> jobGroups(const std::vector<AIStorageJob>& jobs) {
    std::vector<size_t> remaining(jobs.size());
    for (size_t index = 0; index < jobs.size(); ++index)
        remaining[index] = index;
    std::vector<size_t> lengths(jobs.size());
    for (size_t index = 0; index < jobs.size(); ++index)
        lengths[index] = perceivedLength(jobs[index].scanPath);

    std::vector<std::vector<size_t>> groups;
    while (!remaining.empty()) {
        std::vector<size_t> group{remaining.front()};
        remaining.erase(remaining.begin());
        // The group grows while it is walked, so relation spreads through members. With 0: /a/b,
        // 1: /a/c and 2: /a, job 0 pulls in 2, and 2 then pulls in 1, although 0 and 1 are
        // unrelated. Positions are used because push_back can invalidate iterators.
        for (size_t position = 0; position < group.size(); ++position) {
            const std::string& member = jobs[group[position]].scanPath;
            std::vector<size_t> unrelated;
            for (size_t candidate : remaining) {
                if (related(member, jobs[candidate].scanPath)) {
                    group.push_back(candidate);
                } else {
                    unrelated.push_back(candidate);
                }
            }
            remaining = std::move(unrelated);
        }
        // Longest path first puts a nested folder ahead of the one holding it: /a/b (4) and /a/c
        // (4) precede /a (2). The index breaks ties, which keeps the order repeatable.
        std::sort(group.begin(), group.end(), [&](size_t a, size_t b) {
            return lengths[a] != lengths[b] ? lengths[a] > lengths[b] : a < b;
        });
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace AIStorageScanner
