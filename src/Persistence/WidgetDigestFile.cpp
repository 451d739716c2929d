#include "Persistence/WidgetDigestFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Persistence/CappedFile.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/WidgetCenter.h"

#ifndef TAVRIK_WIDGET_GROUP_ID
#define TAVRIK_WIDGET_GROUP_ID ""
#endif

namespace WidgetDigestFile {
namespace {

// The digest is private to the user; the widget host runs as the same user.
constexpr mode_t kFileMode = 0600;

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string groupIdentifier() {
    return TAVRIK_WIDGET_GROUP_ID;
}

std::vector<std::string> locations(std::string_view groupIdentifier, std::string_view dataHome) {
    if (dataHome.empty()) return {};
    if (isSingleComponent(groupIdentifier)) {
        return {Paths::appending(Paths::appending(dataHome, groupIdentifier), kFileName)};
    }
    return {Paths::appending(dataHome, "Tavrik/Widget/Gist.plist"),
            Paths::appending(dataHome, "Zembrol/Widget/Gist.plist")};
}

std::vector<std::string> fileURLs() {
    return locations(groupIdentifier(), Paths::applicationSupportDirectory());
}

std::optional<WidgetDigest> load(const std::vector<std::string>& locations) {
    if (locations.empty()) return std::nullopt;
    const std::string* path = &locations[0];
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0) {
        if (errno != ENOENT || locations.size() < 2) return std::nullopt;
        path = &locations[1];
        if (::lstat(path->c_str(), &st) != 0) return std::nullopt;
    }
    std::string data;
    if (CappedFile::read(*path, kMaximumBytes, data) != CappedFile::ReadState::read) return std::nullopt;
    return WidgetDigest::fromBytes(data);
}

std::optional<WidgetDigest> load() {
    return load(fileURLs());
}

bool write(const WidgetDigest& digest, const std::vector<std::string>& locations, WidgetCenter& center) {
    if (locations.empty()) return false;
    const std::string data = digest.toBinary();
    if (data.empty() || data.size() > static_cast<size_t>(kMaximumBytes)) return false;
    const std::string& path = locations.front();
    std::error_code error;
    std::filesystem::create_directories(Paths::deletingLastComponent(path), error);
    if (error) return false;
    if (!AtomicFile::write(path, data, kFileMode)) return false;
    center.reloadTimelines(WidgetDigest::kind);
    return true;
}

void sweepTemporaries(const std::vector<std::string>& locations) {
    if (!locations.empty()) AtomicFile::sweepTemporaries(Paths::deletingLastComponent(locations.front()));
}

}  // namespace WidgetDigestFile
