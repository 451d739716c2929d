#pragma once
// The step every part of the application takes after it moved or wrote files: it hands over
// the paths it touched (asked to move, moved or not), so that the scan session no longer reuses
// a map of a folder that holds any of them. The file events the session watches leave out the
// application's own changes; this is how they reach it. Callable from any thread.

#include <functional>
#include <string>
#include <vector>

using PathsChanged = std::function<void(const std::vector<std::string>& paths)>;
