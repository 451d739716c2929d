#pragma once
// The in-app cleanup of confirmed recommendations. For each safe recommendation it either moves
// the recommendation's generated folders to the Trash through the checked move (CheckedMove; its
// own checks are the folder's name, the manifest beside it and the identity the scan recorded),
// or asks the package manager that owns a cache to clean it under a time limit (the tool and
// whatever it started are ended together).
// Every item ends in a CleanupItemResult with a sentence for the user; nothing is thrown out.
//
// Stateless. `run` blocks its caller (a background thread) for as long as the work takes, up to
// about three minutes per package-manager command; progress is called synchronously on that
// thread. `actionDescription` may be called from any thread.

#include <functional>
#include <string>
#include <vector>

#include "Cleanup/CleanupReport.h"
#include "Cleanup/CleanupServices.h"
#include "Platform/UserFolders.h"
#include "Scanning/Recommendation.h"

class Trash;

namespace CleanupExecutor {

// (title of the item, items finished so far, number of items to run)
using Progress = std::function<void(const std::string& title, int done, int total)>;

// Runs the safe recommendations in their given order; review items are skipped. Progress is
// reported before each item with the number already finished and after it with one more.
CleanupReport run(const std::vector<Recommendation>& recommendations, const Progress& progress,
                  const CleanupServices& services);

// What the cleanup will do with the item, for the confirmation sheet.
std::string actionDescription(const Recommendation& recommendation);

// Marks, on each item that moves folders to the Trash, the folders `trash` cannot take, each
// with its reason (`refusedFolders`), and `noTrash` when it can take none of them, with the
// first folder's reason. Reads the disk: for the background step that builds the items.
void markItemsWithoutTrash(std::vector<Recommendation>& items, const Trash& trash);

// The executable search list for package managers: fixed folders, the nvm versions (newest
// first), "/usr/bin", then the absolute entries of `pathVariable` (null when PATH is unset),
// without duplicates. Lists the nvm versions folder on every call.
std::vector<std::string> searchPaths(const UserFolders& folders, const char* pathVariable);

}  // namespace CleanupExecutor
