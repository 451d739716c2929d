#include "Platform/TrashInfo.h"

#include "Platform/Paths.h"

namespace TrashInfo {
namespace {

// "%XX" escapes decoded; anything else kept as written.
std::string percentDecoded(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> originalPath(std::string_view info, const std::string& base) {
    const size_t start = info.find("\nPath=");
    if (start == std::string_view::npos) return std::nullopt;
    const size_t valueStart = start + 6;
    const size_t end = info.find('\n', valueStart);
    const std::string path =
        percentDecoded(info.substr(valueStart, end == std::string_view::npos ? end : end - valueStart));
    if (path.empty()) return std::nullopt;
    if (path.front() == '/') return Paths::standardized(path);
    // A relative path names a place on the volume: one that climbs out of it names none.
    const std::string onVolume = Paths::standardized(path);
    if (onVolume.empty() || onVolume == "." || onVolume == ".." || onVolume.starts_with("../")) return std::nullopt;
    return Paths::standardized(Paths::appending(base, onVolume));
}

}  // namespace TrashInfo
