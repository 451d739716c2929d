/*
 * Turns trash info text into an original path and back. One line scanner, `read`, gathers the
 * fields; `originalPath` decodes and standardizes the path it found, while `recordsOrigin` only
 * asks whether the needed fields are present. `encodedPath` works the other way, writing escapes
 * that `percentDecoded` undoes.
 */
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
        // An escape cut short by the end of the text, such as a final "%4", fails the bounds test
        // and is kept. "%2F" gives 2 * 16 + 15 = 47, a slash. Decoded bytes are not looked at
        // again, so "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What one reading of an info file finds: whether it starts with its group, its first Path
// value as written, and whether a DeletionDate of the right form is there.
struct Fields {
    bool grouped = false;
    // A view into the text given to `read`, so it must not outlive that text.
    std::optional<std::string_view> path;
    bool dated = false;
};

bool isDate(std::string_view value) {
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    // Only the first 19 characters are compared, and by shape alone: text after the seconds is
    // accepted, and so is a month of 99.
    if (value.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool fits = shape[i] == 'd' ? (value[i] >= '0' && value[i] <= '9') : value[i] == shape[i];
        if (!fits) return false;
    }
    return true;
}

Fields read(std::string_view info) {
    Fields fields;
    size_t start = 0;
    for (bool first = true; start < info.size(); first = false) {
        size_t end = info.find('\n', start);
        if (end == std::string_view::npos) end = info.size();
        const std::string_view line = info.substr(start, end - start);
        if (first) {
            // The first line is used up here whatever it holds, so a Path there is not read. The
            // header must match exactly and end in a newline.
            fields.grouped = line == "[Trash Info]" && end < info.size();
        } else if (line.starts_with("Path=")) {
            // The first Path wins, even an empty one; for the date, one well-shaped line among
            // several is enough.
            if (!fields.path) fields.path = line.substr(5);
        } else if (line.starts_with("DeletionDate=")) {
            fields.dated = fields.dated || isDate(line.substr(13));
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::optional<std::string> originalPath(std::string_view info, const std::string& base) {
    const std::optional<std::string_view> written = read(info).path;
    if (!written) return std::nullopt;
    const std::string path = percentDecoded(*written);
    if (path.empty()) return std::nullopt;
    if (path.front() == '/') return Paths::standardized(path);
    // A relative path names a place on the volume: one that climbs out of it names none.
    const std::string onVolume = Paths::standardized(path);
    // Judged after decoding, so "%2E%2E/x" is refused just as "../x" is.
    if (onVolume.empty() || onVolume == "." || onVolume == ".." || onVolume.starts_with("../")) return std::nullopt;
    return Paths::standardized(Paths::appending(base, onVolume));
}

bool recordsOrigin(std::string_view info) {
    const Fields fields = read(info);
    return fields.grouped && fields.path && !fields.path->empty() && fields.dated;
}

std::string encodedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                          byte == '~' || byte == '/';
        if (kept) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

}  // namespace TrashInfo
