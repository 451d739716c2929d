#pragma once
// Small property lists crafted to hold a NUL character inside a string or key. libplist's own
// string reader aborts the process on one, so every reader of saved files must refuse them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

// A widget-digest-shaped XML property list whose folder name holds a raw NUL byte.
inline std::string xmlWithNulInString() {
    using namespace std::string_view_literals;
    return std::string(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>scopeName</key><string>Home\0</string></dict></plist>"sv);
}

// A one-byte-count binary string object: ASCII (marker 5) from `bytes`, or UTF-16 (marker 6)
// from `units`.
inline std::string asciiObject(std::string_view bytes) {
    return static_cast<char>(0x50 | bytes.size()) + std::string(bytes);
}
inline std::string utf16Object(const std::vector<uint16_t>& units) {
    std::string out(1, static_cast<char>(0x60 | units.size()));
    for (uint16_t unit : units) out += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    return out;
}

// A binary property list of one dictionary holding `keyObject` => `valueObject`.
inline std::string binaryDictionary(const std::string& keyObject, const std::string& valueObject) {
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    offsets.push_back(out.size());
    out += {static_cast<char>(0xD1), 1, 2};
    offsets.push_back(out.size());
    out += keyObject;
    offsets.push_back(out.size());
    out += valueObject;
    const size_t table = out.size();
    for (size_t offset : offsets) out += static_cast<char>(offset);
    std::string trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = static_cast<char>(offsets.size());
    trailer[31] = static_cast<char>(table);
    return out + trailer;
}

}  // namespace tavrik::test
