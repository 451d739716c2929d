#include "Scanning/FinderActions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "Platform/Paths.h"

namespace FinderActions {
namespace {

std::string standardizedAbsolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return Paths::standardized(path);
    char buffer[PATH_MAX];
    const std::string current =
        getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
    return Paths::standardized(path.empty() ? current : Paths::appending(current, path));
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string nearestFolderOfStandardized(std::string candidate) {
    while (candidate != "/" && !isFolder(candidate))
        candidate = Paths::deletingLastComponent(candidate);
    return candidate;
}

}  // namespace

std::string nearestExistingFolder(const std::string& path) {
    return nearestFolderOfStandardized(standardizedAbsolute(path));
}

void reveal(const std::string& path, FileManagerHandOff& fileManager, FileManagerHandOff::Unanswered unanswered) {
    const std::string item = standardizedAbsolute(path);
    if (exists(item)) {
        fileManager.showItem(item, nearestFolderOfStandardized(Paths::deletingLastComponent(item)),
                             std::move(unanswered));
    } else {
        fileManager.openFolder(nearestFolderOfStandardized(item), std::move(unanswered));
    }
}

void openFolder(const std::string& path, FileManagerHandOff& fileManager, FileManagerHandOff::Unanswered unanswered) {
    fileManager.openFolder(nearestExistingFolder(path), std::move(unanswered));
}

}  // namespace FinderActions
