#include "Scanning/SystemFolders.h"

#include <algorithm>

namespace SystemFolders {

const std::array<std::string_view, 17>& linuxRootNames() {
    static constexpr std::array<std::string_view, 17> names = {
        "usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32", "etc", "opt",
        "var", "boot", "srv", "snap", "dev", "proc", "sys", "run",
    };
    return names;
}

bool isUnderLinuxRoot(std::string_view path, std::string_view fileSystemRoot) {
    if (fileSystemRoot == "/") fileSystemRoot = "";
    if (path.size() < fileSystemRoot.size() + 2 || !path.starts_with(fileSystemRoot) ||
        path[fileSystemRoot.size()] != '/')
        return false;
    const std::string_view rest = path.substr(fileSystemRoot.size() + 1);
    const std::string_view first = rest.substr(0, rest.find('/'));
    const auto& names = linuxRootNames();
    return std::find(names.begin(), names.end(), first) != names.end();
}

}  // namespace SystemFolders
