#pragma once
// The outcome of moving selected duplicate copies to the Trash: one outcome per selected
// copy, in the order handled. An immutable value built on the mover's thread; never saved.

#include <QUuid>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct DuplicateTrashOutcome {
    std::string path;
    bool moved = false;
    std::string detail;  // the sentence shown for this copy
};

struct DuplicateTrashReport {
    QUuid id;
    std::vector<DuplicateTrashOutcome> outcomes;
    int64_t logicalBytesMoved = 0;

    int64_t movedCount() const {
        int64_t count = 0;
        for (const DuplicateTrashOutcome& outcome : outcomes)
            count += outcome.moved ? 1 : 0;
        return count;
    }
    std::set<std::string> movedPaths() const {
        std::set<std::string> paths;
        for (const DuplicateTrashOutcome& outcome : outcomes) {
            if (outcome.moved) paths.insert(outcome.path);
        }
        return paths;
    }
};
