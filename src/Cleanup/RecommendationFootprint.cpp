#include "Cleanup/RecommendationFootprint.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "Platform/Paths.h"

namespace RecommendationBuilder {
namespace {

// The parent of `path`, or "" when there is none (at "/" or for a bare relative name).
std::string parentOf(const std::string& path) {
    std::string parent = Paths::deletingLastComponent(path);
    return parent == path ? std::string() : parent;
}

// The first ancestor of `path` (starting at its parent, up to and including "/") that is a key
// of `keys`; "" when none is.
std::string firstAncestorIn(const std::string& path, const PathSizes& keys) {
    for (std::string p = parentOf(path); !p.empty(); p = parentOf(p)) {
        if (keys.contains(p)) return p;
    }
    return {};
}

int64_t sum(const PathSizes& sizes) {
    int64_t total = 0;
    for (const auto& [path, bytes] : sizes)
        total += bytes;
    return total;
}

}  // namespace

PathSizes nonNested(const PathSizes& sizes) {
    std::vector<const PathSizes::value_type*> entries;
    entries.reserve(sizes.size());
    for (const auto& entry : sizes)
        entries.push_back(&entry);
    // An ancestor is always shorter than what lies inside it, so it is settled first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](auto* a, auto* b) { return a->first.size() < b->first.size(); });

    PathSizes result;
    for (const auto* entry : entries) {
        bool nested = false;
        for (std::string p = parentOf(entry->first); !p.empty() && p != "/"; p = parentOf(p)) {
            if (result.contains(p)) {
                nested = true;
                break;
            }
        }
        if (!nested) result.insert(*entry);
    }
    return result;
}

int64_t footprint(const std::set<std::string>& of, const std::set<std::string>& excluding,
                  const PathSizes& sizes) {
    PathSizes selected;
    for (const auto& path : of) {
        if (auto it = sizes.find(path); it != sizes.end()) selected.insert(*it);
    }
    PathSizes roots = nonNested(selected);
    if (excluding.empty()) return sum(roots);

    PathSizes excludedEntries;
    for (const auto& path : excluding) {
        if (auto it = sizes.find(path); it != sizes.end()) excludedEntries.insert(*it);
    }
    const PathSizes excluded = nonNested(excludedEntries);

    for (auto it = roots.begin(); it != roots.end();) {
        const bool dropped = excluded.contains(it->first) || !firstAncestorIn(it->first, excluded).empty();
        it = dropped ? roots.erase(it) : std::next(it);
    }
    for (const auto& [path, bytes] : excluded) {
        std::string root = firstAncestorIn(path, roots);
        if (root.empty()) continue;
        int64_t& rootBytes = roots[root];
        rootBytes = std::max<int64_t>(0, rootBytes - bytes);
    }
    return sum(roots);
}

bool isGeneratedFolderCandidate(std::string_view path, std::string_view name) {
    if (Paths::lastComponent(path) != name) return false;
    for (const auto& component : Paths::components(Paths::deletingLastComponent(path))) {
        if (component == "node_modules" || component == ".next" || component == ".build") return false;
    }
    return true;
}

bool isProjectOutput(std::string_view path, std::string_view name, std::string_view manifest) {
    if (!isGeneratedFolderCandidate(path, name)) return false;
    const std::string manifestPath = Paths::appending(Paths::deletingLastComponent(path), manifest);
    struct stat st;
    return ::stat(manifestPath.c_str(), &st) == 0;
}

}  // namespace RecommendationBuilder
