#include "Platform/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace PropertyList {
namespace {

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01 (UTC).
constexpr int64_t kEpochOffsetSeconds = 978307200;

// --- non-UTF-8 escape ------------------------------------------------------------------

// Length of the valid UTF-8 sequence at `p` (1..4), or 0 when invalid. Rejects overlong
// forms, surrogates and code points above U+10FFFF. `codePoint` receives the value.
size_t validSequence(const unsigned char* p, size_t available, uint32_t& codePoint) {
    unsigned char c = p[0];
    if (c < 0x80) {
        codePoint = c;
        return 1;
    }
    size_t length;
    uint32_t value;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    // U+10FF00 + byte, in UTF-8: F4 8F (BC | byte >> 6) (80 | byte & 3F)
    out.push_back(static_cast<char>(0xF4));
    out.push_back(static_cast<char>(0x8F));
    out.push_back(static_cast<char>(0xBC | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

// --- binary date fix-up ----------------------------------------------------------------

uint64_t readBigEndian(const unsigned char* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = (value << 8) | p[i];
    return value;
}

// --- dates ------------------------------------------------------------------------------

// libplist makes and splits dates only through 32-bit seconds, which wrap for dates more than
// 68 years from 2001. Its date node holds the exact double, though, and its binary reader and
// writer pass that double through untouched: a date is made by reading a one-object list that
// holds it, and read back by writing the node out alone.

// A date node of exactly `seconds` after 2001-01-01; null when libplist refuses it.
plist_t dateNode(double seconds) {
    unsigned char bytes[8 + 9 + 1 + 32] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    bytes[8] = 0x33;  // a date: an 8-byte big-endian double
    uint64_t raw = 0;
    std::memcpy(&raw, &seconds, 8);
    for (int i = 0; i < 8; ++i) bytes[9 + i] = static_cast<unsigned char>(raw >> (56 - 8 * i));
    bytes[17] = 8;  // the offset table: the one object starts at byte 8
    unsigned char* trailer = bytes + 18;
    trailer[6] = 1;    // offset size
    trailer[7] = 1;    // reference size
    trailer[15] = 1;   // one object, the top object 0
    trailer[31] = 17;  // where the offset table starts
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes), sizeof bytes, &node);
    return node;
}

// The seconds after 2001-01-01 that a date node holds, exactly.
double exactDate(plist_t node) {
    char* buffer = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &buffer, &length);
    double value = 0;
    if (buffer && length >= 17 && static_cast<unsigned char>(buffer[8]) == 0x33) {
        uint64_t raw = 0;
        for (int i = 0; i < 8; ++i) raw = (raw << 8) | static_cast<unsigned char>(buffer[9 + i]);
        std::memcpy(&value, &raw, 8);
    }
    if (buffer) plist_to_bin_free(buffer);
    return value;
}

struct Trailer {
    size_t offsetSize = 0, refSize = 0;
    uint64_t objectCount = 0, topObject = 0, offsetTable = 0;
};

bool readTrailer(std::string_view bytes, Trailer& t) {
    if (bytes.size() < 8 + 32 || bytes.substr(0, 6) != "bplist") return false;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size() - 32;
    t.offsetSize = end[6];
    t.refSize = end[7];
    t.objectCount = readBigEndian(end + 8, 8);
    t.topObject = readBigEndian(end + 16, 8);
    t.offsetTable = readBigEndian(end + 24, 8);
    const uint64_t tableEnd = bytes.size() - 32;
    if (t.offsetSize < 1 || t.offsetSize > 8 || t.refSize < 1 || t.refSize > 8) return false;
    if (t.objectCount == 0 || t.topObject >= t.objectCount) return false;
    if (t.offsetTable < 8 || t.offsetTable > tableEnd) return false;
    if (t.objectCount > (tableEnd - t.offsetTable) / t.offsetSize) return false;
    return true;
}

// --- nesting checks before parsing -----------------------------------------------------

// Reads the count of the object (container or string) whose marker is at `offset`; returns the
// offset of its first reference or character, or 0 when the bytes are malformed.
uint64_t containerReferences(const unsigned char* data, uint64_t limit, uint64_t offset, uint64_t& count) {
    count = data[offset] & 0x0F;
    uint64_t position = offset + 1;
    if (count == 0x0F) {
        if (position >= limit || (data[position] & 0xF0) != 0x10) return 0;
        size_t size = size_t{1} << (data[position] & 0x0F);
        if (size > 8 || position + 1 + size > limit) return 0;
        count = readBigEndian(data + position + 1, size);
        position += 1 + size;
    }
    return position;
}

bool binaryDepthWithin(std::string_view bytes, int maxDepth) {
    Trailer t;
    if (!readTrailer(bytes, t)) return true;  // let the parser refuse it
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t limit = t.offsetTable;
    std::vector<int> deepestSeen(t.objectCount, -1);
    std::vector<std::pair<uint64_t, int>> stack{{t.topObject, 1}};
    while (!stack.empty()) {
        auto [object, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth) return false;
        if (object >= t.objectCount || deepestSeen[object] >= depth) continue;
        deepestSeen[object] = depth;
        uint64_t offset = readBigEndian(data + t.offsetTable + object * t.offsetSize, t.offsetSize);
        if (offset >= limit) continue;
        const unsigned kind = data[offset] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) continue;
        uint64_t count = 0;
        uint64_t position = containerReferences(data, limit, offset, count);
        if (position == 0) continue;
        const uint64_t references = kind == 0xD ? count * 2 : count;
        if (references > (limit - position) / t.refSize) continue;
        for (uint64_t r = 0; r < references; ++r) {
            stack.emplace_back(readBigEndian(data + position + r * t.refSize, t.refSize), depth + 1);
        }
    }
    return true;
}

// A binary property list may reference one container from many places, and the parser copies
// it for each reference: a few hundred bytes can stand for billions of nodes. A tree written
// without such sharing has at most one node per reference, and every reference takes at least
// one byte, so more nodes than bytes means crafted input. Runs after binaryDepthWithin, which
// refuses cycles, so the recursion is at most kMaxDepth deep.
uint64_t expandedCount(const unsigned char* data, const Trailer& t, uint64_t object,
                       std::vector<uint64_t>& memo, uint64_t cap) {
    if (object >= t.objectCount) return 1;
    if (memo[object] != 0) return memo[object];
    uint64_t total = 1;
    const uint64_t limit = t.offsetTable;
    uint64_t offset = readBigEndian(data + t.offsetTable + object * t.offsetSize, t.offsetSize);
    const unsigned kind = offset < limit ? data[offset] >> 4 : 0;
    if (kind == 0xA || kind == 0xC || kind == 0xD) {
        uint64_t count = 0;
        uint64_t position = containerReferences(data, limit, offset, count);
        const uint64_t references = kind == 0xD ? count * 2 : count;
        if (position != 0 && references <= (limit - position) / t.refSize) {
            for (uint64_t r = 0; r < references && total <= cap; ++r) {
                uint64_t child = readBigEndian(data + position + r * t.refSize, t.refSize);
                total += expandedCount(data, t, child, memo, cap);
            }
        }
    }
    memo[object] = std::min(total, cap + 1);
    return memo[object];
}

bool binaryExpansionWithin(std::string_view bytes) {
    Trailer t;
    if (!readTrailer(bytes, t)) return true;
    std::vector<uint64_t> memo(t.objectCount, 0);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return expandedCount(data, t, t.topObject, memo, bytes.size()) <= bytes.size();
}

// libplist keeps strings as C strings with a length and aborts the process when the two
// disagree, which a string holding a NUL makes them do. No name or text this application
// writes holds one, so a binary property list with such a string (a dictionary key is a string
// too) is refused before the parser sees it.
bool binaryStringsFreeOfNul(std::string_view bytes) {
    Trailer t;
    if (!readTrailer(bytes, t)) return true;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t limit = t.offsetTable;
    for (uint64_t object = 0; object < t.objectCount; ++object) {
        const uint64_t offset = readBigEndian(data + t.offsetTable + object * t.offsetSize, t.offsetSize);
        if (offset >= limit) continue;
        const unsigned kind = data[offset] >> 4;
        if (kind != 0x5 && kind != 0x6) continue;
        uint64_t count = 0;
        const uint64_t position = containerReferences(data, limit, offset, count);
        if (position == 0) continue;
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (count > (limit - position) / unit) continue;  // runs past the objects: the parser refuses it
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* p = data + position + i * unit;
            if (p[0] == 0 && (unit == 1 || p[1] == 0)) return false;
        }
    }
    return true;
}

bool xmlDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos) return true;
            i = end + 3;
            continue;
        }
        size_t close = text.find('>', i);
        if (close == std::string_view::npos) return true;
        std::string_view tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.empty() || tag.front() == '!' || tag.front() == '?') continue;
        bool closing = tag.front() == '/';
        bool selfClosing = tag.back() == '/';
        std::string_view name = tag.substr(closing ? 1 : 0);
        name = name.substr(0, name.find_first_of(" \t\r\n/"));
        if (name != "array" && name != "dict") continue;
        if (closing) {
            --depth;
        } else if (!selfClosing && ++depth > maxDepth) {
            return false;
        }
    }
    return true;
}

// --- binary writer -----------------------------------------------------------------------

uint64_t bytesFor(uint64_t value) {
    size_t size = 1;
    while (size < 8 && (value >> (8 * size)) != 0) ++size;
    return size;
}

void appendBigEndian(std::string& out, uint64_t value, size_t size) {
    for (size_t i = size; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendInteger(std::string& out, uint64_t value) {
    // Integers take 1, 2, 4 or 8 bytes; values with the top bit set are negative signed
    // integers and always take eight.
    const size_t needed = bytesFor(value);
    const size_t size = needed == 1 ? 1 : needed == 2 ? 2 : needed <= 4 ? 4 : 8;
    out.push_back(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    appendBigEndian(out, value, size);
}

void appendMarker(std::string& out, unsigned kind, uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((kind << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((kind << 4) | 0x0F));
    appendInteger(out, count);
}

void appendReal(std::string& out, unsigned kind, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    out.push_back(static_cast<char>((kind << 4) | 3));
    appendBigEndian(out, bits, 8);
}

// Our dates are whole microseconds. libplist's reader truncates a date to whole microseconds,
// which loses one about half the time, so each is stored half a microsecond later; truncation
// then gives back the exact value.
double offsetDate(double micros) {
    return (micros + (micros >= 0 ? 0.5 : -0.5)) / 1e6;
}

// The value of a stored date. Stored dates lie half a microsecond past their value, so
// truncating toward zero gives it back. None beyond about ±290,000 years, where the
// microseconds no longer fit a timestamp.
std::optional<Timestamp> storedTimestamp(double seconds) {
    const double micros = std::trunc(seconds * 1e6);
    constexpr double kLimit = 9.0e18;
    if (!std::isfinite(micros) || micros > kLimit || micros < -kLimit) return std::nullopt;
    return Timestamp(std::chrono::microseconds(static_cast<int64_t>(micros) + kEpochOffsetSeconds * 1'000'000));
}

bool plainAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c != 0 && (c & 0x80) == 0; });
}

// Writes a libplist tree through a stream: containers after their items.
BinaryStream::Ref emitNode(BinaryStream& out, plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return out.boolean(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return out.integer(static_cast<int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return out.real(value);
        }
        case PLIST_DATE:
            return out.storedDate(offsetDate(std::round(exactDate(node) * 1e6)));
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (!text) break;
            return out.escapedString(std::string_view(text, length));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* data = plist_get_data_ptr(node, &length);
            return out.data(std::string_view(data ? data : "", data ? length : 0));
        }
        case PLIST_ARRAY: {
            std::vector<BinaryStream::Ref> items;
            forEachItem(node, [&](plist_t item) { items.push_back(emitNode(out, item)); });
            return out.array(items);
        }
        case PLIST_DICT: {
            std::vector<BinaryStream::Ref> keys, values;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (it) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key) break;
                keys.push_back(out.escapedString(key));
                std::free(key);
                values.push_back(emitNode(out, value));
            }
            std::free(it);
            return out.dict(keys, values);
        }
        default:
            break;
    }
    out.fail();
    return 0;
}

[[noreturn]] void fail(const char* what) { throw DecodeError(what); }

// libplist's array and dict iterators are plain allocations, given back with free().
struct FreeDeleter {
    void operator()(void* iterator) const { std::free(iterator); }
};
using OwnedIterator = std::unique_ptr<void, FreeDeleter>;

}  // namespace

BinaryStream::BinaryStream() : counting_(true) {}

BinaryStream::BinaryStream(uint64_t objectBound) : refSize_(bytesFor(objectBound)), out_("bplist00") {}

uint64_t BinaryStream::objectEnd(uint64_t index) const {
    return index + 1 < offsets_.size() ? offsets_[index + 1] : out_.size();
}

// Objects are written whole, one after another, so object `index` spans its offset to the next.
bool BinaryStream::holds(uint64_t index, std::string_view encoded) const {
    const uint64_t start = offsets_[index];
    return objectEnd(index) - start == encoded.size() && out_.compare(start, encoded.size(), encoded) == 0;
}

void BinaryStream::growTable() {
    std::vector<uint32_t> old = std::move(table_);
    table_.assign(std::max<size_t>(1024, old.size() * 2), 0);
    const size_t mask = table_.size() - 1;
    for (uint32_t slot : old) {
        if (slot == 0) continue;
        const uint64_t start = offsets_[slot - 1];
        const std::string_view encoded(out_.data() + start, objectEnd(slot - 1) - start);
        size_t i = std::hash<std::string_view>{}(encoded) & mask;
        while (table_[i] != 0) i = (i + 1) & mask;
        table_[i] = slot;
    }
}

BinaryStream::Ref BinaryStream::begin() {
    offsets_.push_back(out_.size());
    return offsets_.size() - 1;
}

BinaryStream::Ref BinaryStream::leaf() {
    if (counting_) return counted_++;
    if ((leaves_ + 1) * 2 > table_.size()) growTable();
    const size_t mask = table_.size() - 1;
    size_t i = std::hash<std::string_view>{}(scratch_) & mask;
    for (; table_[i] != 0; i = (i + 1) & mask) {
        if (holds(table_[i] - 1, scratch_)) return table_[i] - 1;
    }
    const Ref index = begin();
    if (index >= UINT32_MAX) {
        failed_ = true;
        return 0;
    }
    out_.append(scratch_);
    table_[i] = static_cast<uint32_t>(index + 1);
    ++leaves_;
    return index;
}

BinaryStream::Ref BinaryStream::string(std::string_view bytes) {
    if (counting_) return counted_++;
    return plainAscii(bytes) ? escapedString(bytes) : escapedString(escapeBytes(bytes));
}

BinaryStream::Ref BinaryStream::escapedString(std::string_view text) {
    if (counting_) return counted_++;
    scratch_.clear();
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        appendMarker(scratch_, 0x5, text.size());
        scratch_.append(text);
        return leaf();
    }
    std::u16string units;
    units.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = validSequence(p + i, text.size() - i, codePoint);
        if (length == 0) {
            failed_ = true;
            return 0;
        }
        i += length;
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(codePoint));
        }
    }
    appendMarker(scratch_, 0x6, units.size());
    for (char16_t unit : units) appendBigEndian(scratch_, unit, 2);
    return leaf();
}

BinaryStream::Ref BinaryStream::integer(int64_t value) {
    scratch_.clear();
    appendInteger(scratch_, static_cast<uint64_t>(value));
    return leaf();
}

BinaryStream::Ref BinaryStream::boolean(bool value) {
    scratch_.assign(1, static_cast<char>(value ? 0x09 : 0x08));
    return leaf();
}

BinaryStream::Ref BinaryStream::real(double value) {
    scratch_.clear();
    appendReal(scratch_, 0x2, value);
    return leaf();
}

BinaryStream::Ref BinaryStream::date(Timestamp value) {
    const int64_t micros = value.time_since_epoch().count() - kEpochOffsetSeconds * 1'000'000;
    return storedDate(offsetDate(static_cast<double>(micros)));
}

BinaryStream::Ref BinaryStream::storedDate(double seconds) {
    scratch_.clear();
    appendReal(scratch_, 0x3, seconds);
    return leaf();
}

BinaryStream::Ref BinaryStream::data(std::string_view bytes) {
    if (counting_) return counted_++;
    const Ref index = begin();
    appendMarker(out_, 0x4, bytes.size());
    out_.append(bytes);
    return index;
}

void BinaryStream::references(std::span<const Ref> refs) {
    for (Ref ref : refs) appendBigEndian(out_, ref, refSize_);
}

BinaryStream::Ref BinaryStream::array(std::span<const Ref> items) {
    if (counting_) return counted_++;
    const Ref index = begin();
    appendMarker(out_, 0xA, items.size());
    references(items);
    return index;
}

BinaryStream::Ref BinaryStream::dict(std::span<const Ref> keys, std::span<const Ref> values) {
    if (counting_) return counted_++;
    if (keys.size() != values.size()) {
        failed_ = true;
        return 0;
    }
    const Ref index = begin();
    appendMarker(out_, 0xD, keys.size());
    references(keys);
    references(values);
    return index;
}

std::string BinaryStream::finish(Ref top) {
    if (counting_ || failed_ || offsets_.empty() || bytesFor(offsets_.size() - 1) > refSize_) return {};
    table_ = {};
    const uint64_t tableOffset = out_.size();
    const size_t offsetSize = bytesFor(tableOffset);
    out_.reserve(out_.size() + offsets_.size() * offsetSize + 32);
    for (uint64_t offset : offsets_) appendBigEndian(out_, offset, offsetSize);
    out_.append(6, '\0');
    out_.push_back(static_cast<char>(offsetSize));
    out_.push_back(static_cast<char>(refSize_));
    appendBigEndian(out_, offsets_.size(), 8);
    appendBigEndian(out_, top, 8);
    appendBigEndian(out_, tableOffset, 8);
    return std::move(out_);
}

std::string escapeBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII other than NUL are copied as they are, in one step.
        size_t run = i;
        while (run < bytes.size() && p[run] != 0 && p[run] < 0x80) ++run;
        if (run > i) {
            out.append(bytes.substr(i, run - i));
            i = run;
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = validSequence(p + i, bytes.size() - i, codePoint);
        if (length == 0 || codePoint == 0 || codePoint >= 0x10FF00) {
            // Invalid bytes, and real characters of the escape range, go byte by byte.
            size_t count = length == 0 ? 1 : length;
            for (size_t k = 0; k < count; ++k) appendEscaped(out, p[i + k]);
            i += count;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string unescapeBytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        if (i + 4 <= utf8.size() && p[i] == 0xF4 && p[i + 1] == 0x8F && (p[i + 2] & 0xFC) == 0xBC &&
            (p[i + 3] & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((p[i + 2] & 0x03) << 6) | (p[i + 3] & 0x3F)));
            i += 4;
        } else {
            out.push_back(static_cast<char>(p[i]));
            ++i;
        }
    }
    return out;
}

plist_t makeString(std::string_view bytes) { return plist_new_string(escapeBytes(bytes).c_str()); }
plist_t makeInt(int64_t value) { return plist_new_uint(static_cast<uint64_t>(value)); }
plist_t makeBool(bool value) { return plist_new_bool(value ? 1 : 0); }

plist_t makeDate(Timestamp value) {
    const int64_t micros = value.time_since_epoch().count() - kEpochOffsetSeconds * 1'000'000;
    return dateNode(static_cast<double>(micros) / 1e6);
}

plist_t makeDict() { return plist_new_dict(); }
plist_t makeArray() { return plist_new_array(); }
void set(plist_t dict, std::string_view key, plist_t value) {
    plist_dict_set_item(dict, escapeBytes(key).c_str(), value);
}
void append(plist_t array, plist_t value) { plist_array_append_item(array, value); }

std::string toBinary(plist_t root) {
    if (!root) return {};
    return writeBinary([root](BinaryStream& out) { return emitNode(out, root); });
}

std::string toXml(plist_t root) {
    char* buffer = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &buffer, &length);
    if (!buffer) return {};
    std::string out(buffer, length);
    plist_to_xml_free(buffer);
    return out;
}

Node parse(std::string_view bytes, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error) *error = why;
        return Node{};
    };
    if (bytes.empty()) return refuse("empty property list");
    if (bytes.size() > UINT32_MAX) return refuse("property list too large");
    const bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (binary ? !binaryDepthWithin(bytes, kMaxDepth) : !xmlDepthWithin(bytes, kMaxDepth)) {
        return refuse("property list nested too deeply");
    }
    if (binary && !binaryExpansionWithin(bytes)) return refuse("property list shares containers");
    // XML text never holds a NUL byte; inside a string or key it would abort the parser's reader.
    if (binary ? !binaryStringsFreeOfNul(bytes) : bytes.find('\0') != std::string_view::npos) {
        return refuse("property list holds a NUL character");
    }
    plist_t root = nullptr;
    if (binary) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (!root) return refuse("not a property list");
    return Node(root);
}

std::optional<Timestamp> peekDate(std::string_view bytes, std::initializer_list<std::string_view> keys) {
    Trailer t;
    if (!readTrailer(bytes, t)) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t limit = t.offsetTable;
    const auto offsetOf = [&](uint64_t object) -> std::optional<uint64_t> {
        if (object >= t.objectCount) return std::nullopt;
        const uint64_t offset = readBigEndian(data + t.offsetTable + object * t.offsetSize, t.offsetSize);
        if (offset < 8 || offset >= limit) return std::nullopt;
        return offset;
    };
    std::optional<uint64_t> offset = offsetOf(t.topObject);
    for (std::string_view key : keys) {
        if (!offset || data[*offset] >> 4 != 0xD) return std::nullopt;
        uint64_t count = 0;
        const uint64_t position = containerReferences(data, limit, *offset, count);
        if (position == 0 || count > (limit - position) / t.refSize / 2) return std::nullopt;
        std::optional<uint64_t> found;
        for (uint64_t i = 0; i < count && !found; ++i) {
            const std::optional<uint64_t> keyOffset =
                offsetOf(readBigEndian(data + position + i * t.refSize, t.refSize));
            if (!keyOffset || data[*keyOffset] >> 4 != 0x5) continue;
            uint64_t length = 0;
            const uint64_t text = containerReferences(data, limit, *keyOffset, length);
            if (text == 0 || length != key.size() || length > limit - text) continue;
            if (std::memcmp(data + text, key.data(), key.size()) == 0)
                found = readBigEndian(data + position + (count + i) * t.refSize, t.refSize);
        }
        if (!found) return std::nullopt;
        offset = offsetOf(*found);
    }
    if (!offset || data[*offset] != 0x33 || *offset + 9 > limit) return std::nullopt;
    const uint64_t raw = readBigEndian(data + *offset + 1, 8);
    double seconds = 0;
    std::memcpy(&seconds, &raw, 8);
    return storedTimestamp(seconds);
}

plist_t optionalKey(plist_t dict, const char* key) {
    requireDict(dict);
    return plist_dict_get_item(dict, key);
}

plist_t requireKey(plist_t dict, const char* key) {
    plist_t value = optionalKey(dict, key);
    if (!value) throw DecodeError(std::string("missing key \"") + key + "\"");
    return value;
}

void requireDict(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DICT) fail("expected a dictionary");
}

void requireArray(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) fail("expected an array");
}

std::string readString(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) fail("expected a string");
    // Read in place with its length: copying it out checks the length against the first NUL
    // and aborts the process on a mismatch.
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value) fail("expected a string");
    const std::string_view text(value, length);
    if (text.find('\0') != std::string_view::npos) fail("string holds a NUL character");
    return unescapeBytes(text);
}

int64_t readInt(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UINT) fail("expected an integer");
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<int64_t>(value);
}

bool readBool(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN) fail("expected a boolean");
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

Timestamp readDate(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DATE) fail("expected a date");
    // Stored dates lie half a microsecond past their value (see the writer), so truncating
    // toward zero gives the value back.
    std::optional<Timestamp> date = storedTimestamp(exactDate(node));
    if (!date) fail("date out of range");
    return *date;
}

uint32_t arraySize(plist_t array) {
    requireArray(array);
    return plist_array_get_size(array);
}

plist_t arrayItem(plist_t array, uint32_t index) {
    plist_t item = plist_array_get_item(array, index);
    if (!item) fail("array index out of range");
    return item;
}

void forEachItem(plist_t array, const std::function<void(plist_t)>& visit) {
    requireArray(array);
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(array, &iterator);
    if (!iterator) return;
    const OwnedIterator owned(iterator);
    while (true) {
        plist_t item = nullptr;
        plist_array_next_item(array, iterator, &item);
        if (!item) break;
        visit(item);
    }
}

// libplist hands a key out only as a copy, which aborts on a key holding a NUL; `parse` refuses
// such input, so every key read here is a plain C string.
void forEachEntry(plist_t dict, const std::function<void(const std::string&, plist_t)>& visit) {
    requireDict(dict);
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dict, &iterator);
    if (!iterator) return;
    const OwnedIterator owned(iterator);
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iterator, &key, &value);
        if (!key) break;
        std::string name = unescapeBytes(key);
        std::free(key);
        visit(name, value);
    }
}

}  // namespace PropertyList
