#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "Platform/Paths.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/SystemFolders.h"

namespace DiskScanner {
namespace {

// One bit per component name the rules look for. The category is decided from the set of
// names present, so a path is scanned once without building its components.
enum : uint32_t {
    kCodex = 1u << 0,
    kClaude = 1u << 1,
    kDocker = 1u << 2,
    kDockerData = 1u << 3,
    kHuggingFace = 1u << 4,
    kModels = 1u << 5,
    kMlx = 1u << 6,
    kNodeModules = 1u << 7,
    kNext = 1u << 8,
    kDerivedData = 1u << 9,
    kDotBuild = 1u << 10,
    kBuild = 1u << 11,
    kPnpm = 1u << 12,
    kStore = 1u << 13,
    kCache = 1u << 14,
    kNpm = 1u << 15,
    kPnpmStore = 1u << 16,
    kCaches = 1u << 17,
    kSystem = 1u << 18,
    kPrivate = 1u << 19,
    kLibrary = 1u << 20,
    kApplications = 1u << 21,
};

struct Keyword {
    std::string_view name;  // lower case
    uint32_t flag;
};

constexpr std::array<Keyword, 22> kKeywords = {{
    {".codex", kCodex},
    {".claude", kClaude},
    {"docker", kDocker},
    {"com.docker.docker", kDockerData},
    {"huggingface", kHuggingFace},
    {"models", kModels},
    {"mlx", kMlx},
    {"node_modules", kNodeModules},
    {".next", kNext},
    {"deriveddata", kDerivedData},
    {".build", kDotBuild},
    {"build", kBuild},
    {"pnpm", kPnpm},
    {"store", kStore},
    {".cache", kCache},
    {".npm", kNpm},
    {".pnpm-store", kPnpmStore},
    {"caches", kCaches},
    {"system", kSystem},
    {"private", kPrivate},
    {"library", kLibrary},
    {"applications", kApplications},
}};

// ASCII-only lower-casing, as the C locale does.
bool equalsLowered(std::string_view component, std::string_view lower) {
    if (component.size() != lower.size()) return false;
    for (size_t index = 0; index < component.size(); ++index) {
        char c = component[index];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[index]) return false;
    }
    return true;
}

// For each length, the keywords of that length (bit i for kKeywords[i]): a component is only
// compared with those, and most names of files match no keyword's length at all.
constexpr std::array<uint32_t, 18> kKeywordsOfLength = [] {
    std::array<uint32_t, 18> keywords{};
    for (size_t index = 0; index < kKeywords.size(); ++index)
        keywords[kKeywords[index].name.size()] |= uint32_t{1} << index;
    return keywords;
}();
static_assert(kKeywords.size() <= 32);

uint32_t componentFlags(std::string_view component) {
    if (component.size() >= kKeywordsOfLength.size()) return 0;
    uint32_t candidates = kKeywordsOfLength[component.size()];
    for (; candidates != 0; candidates &= candidates - 1) {
        const Keyword& keyword = kKeywords[static_cast<size_t>(std::countr_zero(candidates))];
        if (equalsLowered(component, keyword.name)) return keyword.flag;
    }
    return 0;
}

// `path` + "/" + `name` == `whole`, spelled as ScanWalk::childPath joins them.
bool isChildPath(std::string_view path, std::string_view name, std::string_view whole) {
    const bool slash = path.empty() || path.back() != '/';
    return whole.size() == path.size() + (slash ? 1 : 0) + name.size() && whole.starts_with(path) &&
           (!slash || whole[path.size()] == '/') && whole.ends_with(name);
}

bool isSystemRoot(std::string_view component) {
    const auto& names = SystemFolders::linuxRootNames();
    return std::find(names.begin(), names.end(), component) != names.end();
}

}  // namespace

DiskCategory category(const std::string& path) { return category(path, Paths::homeDirectory()); }

DiskCategory category(std::string_view path, std::string_view home) {
    return CategoryScope::of(path, home).category();
}

CategoryScope CategoryScope::of(std::string_view path, std::string_view home) {
    CategoryScope scope;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (!component.empty()) scope.names_ |= componentFlags(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    scope.underSystemRoot_ = SystemFolders::isUnderLinuxRoot(path);
    scope.inHome_ = home.size() > 1 && Paths::isSameOrInside(path, home);
    return scope;
}

CategoryScope CategoryScope::child(std::string_view path, std::string_view name, std::string_view home) const {
    CategoryScope scope = *this;
    if (!name.empty()) scope.names_ |= componentFlags(name);
    // The first component changes only below the root (or an empty path, which joins as "/").
    if (path.empty() || path == "/") scope.underSystemRoot_ = isSystemRoot(name);
    // A child is inside the home folder when its folder is; otherwise only the home folder
    // itself can be the child, since a name holds no slash.
    if (!inHome_) scope.inHome_ = home.size() > 1 && isChildPath(path, name, home);
    return scope;
}

DiskCategory CategoryScope::category() const {
    const uint32_t flags = names_;
    if (flags & (kCodex | kClaude)) return DiskCategory::agent;
    if (flags & (kDocker | kDockerData)) return DiskCategory::docker;
    if (flags & (kHuggingFace | kModels | kMlx)) return DiskCategory::models;
    if (flags & (kNodeModules | kNext | kDerivedData | kDotBuild | kBuild)) return DiskCategory::build;
    if ((flags & kPnpm) && (flags & kStore)) return DiskCategory::safe;
    if (flags & (kCache | kNpm | kPnpmStore | kCaches)) return DiskCategory::safe;
    if (flags & (kSystem | kPrivate | kLibrary | kApplications)) return DiskCategory::system;
    if (underSystemRoot_ && !inHome_) return DiskCategory::system;
    return DiskCategory::files;
}

}  // namespace DiskScanner
