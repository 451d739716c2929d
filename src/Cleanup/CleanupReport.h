#pragma once
// The outcome of one in-app cleanup run: one CleanupItemResult per safe recommendation, in run
// order, each with the folders that could not be moved. Immutable values, built by
// CleanupExecutor on its worker thread and handed to the main thread whole; never saved.

#include <QUuid>

#include <string>
#include <vector>

// A folder that was not moved, with the fixed short reason or the system's message.
struct CleanupFolderFailure {
    std::string path;  // as it stands in the recommendation
    std::string reason;
};

struct CleanupItemResult {
    std::string id;          // the recommendation's id
    std::string title;       // the recommendation's title
    bool succeeded = false;  // every folder moved, or the tool's cleanup finished
    std::string detail;      // the sentence shown to the user
    int movedFolders = 0;
    // Folders attempted; 0 for tool cleanups and for items that failed as a whole.
    int totalFolders = 0;
    std::vector<CleanupFolderFailure> failedFolders;  // in path order
    std::vector<std::string> movedPaths;              // exactly as in the recommendation
};

struct CleanupReport {
    QUuid id;  // new for every run
    std::vector<CleanupItemResult> results;

    int succeededCount() const;
    // Results that did not succeed but moved at least one folder.
    int partialCount() const;
    // Succeeded results that attempted no folder: the package-manager cleanups.
    int completedToolCount() const;
    // The moved paths of all results, in result order.
    std::vector<std::string> movedPaths() const;
};
