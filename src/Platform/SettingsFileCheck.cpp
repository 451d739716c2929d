#include "Platform/SettingsFileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SettingsFileCheck {
namespace {

// One item of a value as the toolkit's reader gives it to its value decoder, one byte per
// character as a stream is read from it: an escaped code beyond one byte becomes '?', as the
// toolkit's Latin-1 conversion makes it. Raw bytes beyond ASCII are kept but noted, as the reader
// decodes them as UTF-8 first and the byte count would differ.
struct Item {
    std::string bytes;
    bool hasRawNonAscii = false;
};

// The items of one value: split at commas outside quotes, quotes removed, escapes replaced. None
// for what the toolkit's writer never produces.
std::optional<std::vector<Item>> itemsOf(std::string_view value) {
    std::vector<Item> items(1);
    bool quoted = false;
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            items.emplace_back();
        } else if (c == ';' && !quoted) {
            break;  // a comment follows
        } else if (c != '\\') {
            items.back().bytes += c;
            items.back().hasRawNonAscii |= (c & 0x80) != 0;
        } else {
            if (++i == value.size()) return std::nullopt;  // continued on the next line
            const char e = value[i];
            static constexpr std::string_view kPlain = "\"'?\\;,=";
            static constexpr std::string_view kNamed = "abfnrtv";
            static constexpr std::string_view kNamedBytes = "\a\b\f\n\r\t\v";
            if (kPlain.find(e) != std::string_view::npos) {
                items.back().bytes += e;
            } else if (const size_t named = kNamed.find(e); named != std::string_view::npos) {
                items.back().bytes += kNamedBytes[named];
            } else if (e == 'x' || isOctal(e)) {
                const bool hex = e == 'x';
                uint32_t code = hex ? 0 : static_cast<uint32_t>(e - '0');
                size_t digits = hex ? 0 : 1;
                while (i + 1 < value.size() && (hex ? isHex(value[i + 1]) : isOctal(value[i + 1]))) {
                    const char d = value[++i];
                    const uint32_t digit = static_cast<uint32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                    code = std::min<uint32_t>(code * (hex ? 16 : 8) + digit, 0x110000);
                    ++digits;
                }
                if (digits == 0) return std::nullopt;
                items.back().bytes += code <= 0xFF ? static_cast<char>(code) : '?';
            } else {
                return std::nullopt;
            }
        }
    }
    for (Item& item : items) {
        item.bytes.erase(0, item.bytes.find_first_not_of(" \t"));
        item.bytes.erase(item.bytes.find_last_not_of(" \t") + 1);
    }
    return items;
}

// Reads the big-endian fields of a stream, never past its end.
class StreamReader {
public:
    explicit StreamReader(std::string_view bytes) : bytes_(bytes) {}

    bool number(size_t size, uint64_t& value) {
        if (bytes_.size() - position_ < size) return false;
        value = 0;
        for (size_t k = 0; k < size; ++k)
            value = (value << 8) | static_cast<unsigned char>(bytes_[position_++]);
        return true;
    }
    // A text: a byte count (all ones for none) and that many bytes of UTF-16. `ascii` receives
    // it when every unit is ASCII.
    bool text(std::string* ascii = nullptr) {
        uint64_t length = 0;
        if (!number(4, length)) return false;
        if (length == 0xFFFFFFFF) return true;
        if (length % 2 != 0 || bytes_.size() - position_ < length) return false;
        for (uint64_t k = 0; k < length; k += 2) {
            const auto high = static_cast<unsigned char>(bytes_[position_ + k]);
            const auto low = static_cast<unsigned char>(bytes_[position_ + k + 1]);
            if (ascii) *ascii += high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80';
        }
        position_ += length;
        return true;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

// A zone name as the time-zone database spells one.
bool isZoneName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("/_+-.").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// A stored value that is a date: the value type, a null flag, the day, the time of day and how
// the time is zoned, then nothing, an offset, or a time zone (by name, or as a fixed offset with its
// texts), and nothing after it.
bool isStoredDate(std::string_view stream) {
    constexpr uint64_t kDateTimeType = 16;
    StreamReader reader(stream);
    uint64_t type = 0, isNull = 0, day = 0, time = 0, zoning = 0, field = 0;
    if (!reader.number(4, type) || type != kDateTimeType || !reader.number(1, isNull) || isNull != 0 ||
        !reader.number(8, day) || !reader.number(4, time) || !reader.number(1, zoning)) {
        return false;
    }
    switch (zoning) {
        case 0:  // local time
        case 1:  // UTC
            break;
        case 2:  // offset from UTC
            if (!reader.number(4, field)) return false;
            break;
        case 3: {  // time zone
            std::string tag;
            if (!reader.text(&tag)) return false;
            if (tag == "OffsetFromUtc") {
                if (!reader.text() || !reader.number(4, field) || !reader.text() || !reader.text() ||
                    !reader.number(4, field) || !reader.text()) {
                    return false;
                }
            } else if (!isZoneName(tag)) {
                return false;
            }
            break;
        }
        default:
            return false;
    }
    return reader.atEnd();
}

}  // namespace

bool holdsOnlyKnownKinds(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '[' || line[first] == ';' || line[first] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::optional<std::vector<Item>> items = itemsOf(line.substr(equals + 1));
        if (!items) return false;
        for (const Item& item : *items) {
            const std::string_view bytes = item.bytes;
            for (std::string_view form : {std::string_view("@Variant("), std::string_view("@DateTime(")}) {
                if (!bytes.starts_with(form)) continue;
                if (item.hasRawNonAscii || bytes.back() != ')' ||
                    !isStoredDate(bytes.substr(form.size(), bytes.size() - form.size() - 1))) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace SettingsFileCheck
