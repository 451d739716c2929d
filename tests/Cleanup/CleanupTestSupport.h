#pragma once
// Shared pieces of the cleanup tests: recommendations built the way the builder builds them
// (identities read now), a Trash that records moves, and services that record what the scan
// session cache would be told.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Cleanup/CleanupServices.h"
#include "Platform/Trash.h"
#include "Scanning/Recommendation.h"

namespace tavrik::test {

inline Recommendation makeRecommendation(const std::string& id, std::vector<std::string> paths,
                                         RecommendationKind kind = RecommendationKind::safe) {
    Recommendation r;
    r.id = id;
    r.title = "Title of " + id;
    r.kind = kind;
    r.paths = std::move(paths);
    if (kind == RecommendationKind::safe) {
        for (const std::string& path : r.paths) {
            if (auto identity = ScanFolderIdentity::read(path)) r.folderIdentities.emplace(path, *identity);
        }
    }
    return r;
}

// Records moves and takes each item where it stands: what it was asked to move is what it holds.
class RecordingTrash final : public Trash {
public:
    JobOutcome<TrashEntry> moveToTrash(const std::string& path) override {
        moved.push_back(path);
        if (refusal) return JobOutcome<TrashEntry>::failed(*refusal);
        return TrashEntry{path, {}};
    }
    bool holds(const std::string& path) const override {
        return !refusal && std::find(moved.begin(), moved.end(), path) != moved.end();
    }
    std::vector<std::string> moved;
    std::optional<std::string> refusal;
};

struct RecordedServices {
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    std::shared_ptr<std::vector<std::vector<std::string>>> invalidated =
        std::make_shared<std::vector<std::vector<std::string>>>();
    CleanupServices services;

    explicit RecordedServices(const std::string& home) {
        services.home = home;
        services.trash = trash;
        auto log = invalidated;
        services.pathsChanged = [log](const std::vector<std::string>& paths) {
            log->push_back(paths);
        };
        services.searchPaths = [] { return std::vector<std::string>{}; };
    }
};

}  // namespace tavrik::test
