#pragma once
// The copyable cleanup script and the guarded commands it is made of. The guarded writers are
// called by the recommendation builder while it builds safe recommendations (their text becomes
// the recommendation's command); `script` is what the copy action and the script preview call
// with the selected recommendations in list order.
//
// Every path, identity string and built message is placed through `shellQuoted`; tool names,
// location commands and cleanup commands are fixed texts of the builder and go in as they are.
// All functions are pure except `guardedGeneratedRemoval`, which reads the folder's identity
// when it is called. None throws; any thread.

#include <optional>
#include <string>
#include <vector>

#include "Scanning/Recommendation.h"

namespace RecommendationBuilder {

// The whole script: "# Select items in Tavrik first." for an empty selection; review notes
// when nothing is safe; otherwise the "#!/bin/sh" header followed by one block per item.
// Review commands appear only as comments. Ends with exactly one line feed.
std::string script(const std::vector<Recommendation>& recommendations);

// A 17-line `if` block that runs `cleanupCommand` only when `tool` exists, `locationCommand`
// succeeds and prints exactly `expectedPath`, and that folder resolves physically to itself;
// otherwise it prints why it skipped `title` on standard error.
std::string guardedCacheCommand(const std::string& tool, const std::string& locationCommand,
                                const std::string& expectedPath, const std::string& cleanupCommand,
                                const std::string& title);

// One line that removes `path` only while it is still the real folder whose identity is read
// now (device, inode, modification and change times to the nanosecond, compared with GNU stat),
// its parent resolves to itself, `manifest` (when given) is a file beside it, and nothing is
// mounted at or below it (/proc/self/mountinfo); `rm` then stays on the folder's file system.
// When the folder cannot be identified now, the line only prints the skip message.
std::string guardedGeneratedRemoval(const std::string& path, const std::optional<std::string>& manifest);

// A 17-line `if` block that runs "pnpm store prune" only when pnpm's active store is one of
// `storePaths` or lies inside one, and resolves physically to itself.
std::string pnpmPruneCommand(const std::vector<std::string>& storePaths);

}  // namespace RecommendationBuilder
