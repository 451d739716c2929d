#pragma once
// Shared pieces of the cleanup tests: recommendations built the way the builder builds them
// (identities read now), and services over the scripted Trash that record what the scan
// session cache would be told.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Cleanup/CleanupServices.h"
#include "Support/ScriptedTrash.h"
#include "Support/TempDir.h"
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

struct RecordedServices {
    TempDir bin;
    std::shared_ptr<ScriptedTrash> trash = std::make_shared<ScriptedTrash>(bin.path());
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
