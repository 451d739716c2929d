#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Platform/Paths.h"
#include "Scanning/DiskScanner.h"

namespace DiskScanner {

DiskCategory category(const std::string& path) {
    std::vector<std::string> parts = Paths::components(path);
    for (std::string& part : parts) {
        std::transform(part.begin(), part.end(), part.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    auto has = [&](std::string_view text) { return std::find(parts.begin(), parts.end(), text) != parts.end(); };
    auto hasAny = [&](std::initializer_list<std::string_view> texts) {
        return std::any_of(texts.begin(), texts.end(), has);
    };
    if (hasAny({".codex", ".claude"})) return DiskCategory::agent;
    if (hasAny({"docker", "com.docker.docker"})) return DiskCategory::docker;
    if (hasAny({"huggingface", "models", "mlx"})) return DiskCategory::models;
    if (hasAny({"node_modules", ".next", "deriveddata", ".build", "build"})) return DiskCategory::build;
    if (has("pnpm") && has("store")) return DiskCategory::safe;
    if (hasAny({".cache", ".npm", ".pnpm-store", "caches"})) return DiskCategory::safe;
    if (hasAny({"system", "private", "library", "applications"})) return DiskCategory::system;
    return DiskCategory::files;
}

}  // namespace DiskScanner
