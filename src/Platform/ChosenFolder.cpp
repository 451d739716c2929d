#include "Platform/ChosenFolder.h"

#include <string_view>

#include "Platform/Paths.h"

ChosenFolder ChosenFolder::read(const std::string& path) {
    const std::string standard = Paths::standardizedFilePath(path);
    return ChosenFolder{standard, Paths::resolvingSymlinks(standard)};
}

namespace {

// The innermost chosen folder that holds `path` (standardized), or null.
const ChosenFolder* holderOf(const std::string& path, const std::vector<ChosenFolder>& chosen) {
    const ChosenFolder* holder = nullptr;
    for (const ChosenFolder& folder : chosen) {
        if (folder.path.empty() || folder.resolved.empty() || !Paths::isSameOrInside(path, folder.path)) continue;
        if (!holder || folder.path.size() > holder->path.size()) holder = &folder;
    }
    return holder;
}

}  // namespace

std::string leadsBelowChosen(const std::string& path, const std::vector<ChosenFolder>& chosen) {
    const std::string standard = Paths::standardizedFilePath(path);
    const ChosenFolder* holder = holderOf(standard, chosen);
    if (!holder) return standard;
    std::string_view below = std::string_view(standard).substr(holder->path.size());
    while (!below.empty() && below.front() == '/') below.remove_prefix(1);
    return below.empty() ? holder->resolved : Paths::appending(holder->resolved, below);
}

bool isDirectBelowChosen(const std::string& path, const std::vector<ChosenFolder>& chosen) {
    return Paths::resolvingSymlinks(Paths::standardizedFilePath(path)) == leadsBelowChosen(path, chosen);
}
