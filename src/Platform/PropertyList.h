#pragma once
// Property lists over libplist: an owning handle, builders for the value types the records
// use, binary output, and strict typed reads for decoders.
//
// Reading accepts binary or XML and refuses input nested deeper than kMaxDepth, and strings or
// keys holding a NUL character, before the parser sees it. Strings are byte strings: bytes that
// are not UTF-8 are carried through an escape in the private-use range U+10FF00..U+10FFFF, so
// any Linux file name round-trips.
// Signed 64-bit integers go through libplist's unsigned API and are reinterpreted. Dates are
// whole microseconds stored as a double of seconds since 2001: they round-trip exactly within
// about 136 years of 2001, and whole seconds far beyond that.
//
// Strict reads throw PropertyList::DecodeError; decoders catch it at their public boundary
// and return no value. All functions are thread-safe on distinct nodes.

#include <plist/plist.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Timestamp.h"

namespace PropertyList {

constexpr int kMaxDepth = 128;

struct Deleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
// An owned node (a whole tree). Children added to a dict or array are owned by it.
using Node = std::unique_ptr<void, Deleter>;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- building -------------------------------------------------------------------------
plist_t makeString(std::string_view bytes);
plist_t makeInt(int64_t value);
plist_t makeBool(bool value);
plist_t makeDate(Timestamp value);
plist_t makeDict();
plist_t makeArray();
// Takes ownership of `value`. The key is a byte string, escaped like any string.
void set(plist_t dict, std::string_view key, plist_t value);
void append(plist_t array, plist_t value);

// Binary property list of `root` ("bplist00"); empty on failure.
std::string toBinary(plist_t root);

// Writes a binary property list value by value, items before their container, with no tree of
// nodes in between: a large record costs its output and a table of the values written, not a
// copy of itself. Equal strings, integers, booleans, reals and dates are written once and
// shared. A stream runs twice (see writeBinary): first it only counts the objects, which sets
// how wide a reference is, then it writes them. Refs are only valid within one stream.
class BinaryStream {
public:
    using Ref = uint64_t;

    explicit BinaryStream(uint64_t objectBound);
    BinaryStream();  // counting

    Ref string(std::string_view bytes);  // a byte string, escaped like makeString
    Ref escapedString(std::string_view utf8);  // text already in escaped form
    Ref integer(int64_t value);
    Ref boolean(bool value);
    Ref real(double value);
    Ref date(Timestamp value);
    Ref storedDate(double seconds);  // seconds since 2001 as stored, already offset
    Ref data(std::string_view bytes);
    Ref array(std::span<const Ref> items);
    Ref dict(std::span<const Ref> keys, std::span<const Ref> values);
    void fail() { failed_ = true; }

    uint64_t objectCount() const { return counted_; }
    // The whole list with `top` as its root; empty when a value could not be written.
    std::string finish(Ref top);

private:
    Ref leaf();
    Ref begin();
    void references(std::span<const Ref> refs);
    uint64_t objectEnd(uint64_t index) const;
    bool holds(uint64_t index, std::string_view encoded) const;
    void growTable();

    bool counting_ = false;
    bool failed_ = false;
    uint64_t counted_ = 0;
    size_t refSize_ = 1;
    std::string out_;
    std::string scratch_;  // the encoded leaf about to be written
    std::vector<uint64_t> offsets_;
    // Open addressing over the leaves written, as object index + 1; 0 is an empty slot.
    std::vector<uint32_t> table_;
    size_t leaves_ = 0;
};

// A dict's entries collected in order, then written.
class DictEntries {
public:
    explicit DictEntries(BinaryStream& out) : out_(out) {}
    DictEntries& add(std::string_view key, BinaryStream::Ref value) {
        keys_.push_back(out_.string(key));
        values_.push_back(value);
        return *this;
    }
    BinaryStream::Ref done() { return out_.dict(keys_, values_); }

private:
    BinaryStream& out_;
    std::vector<BinaryStream::Ref> keys_, values_;
};

// Runs `write` on a counting stream, then on a writing one; `write` returns the root and must
// make the same calls both times. Empty on failure.
template <typename Write>
std::string writeBinary(Write&& write) {
    BinaryStream counter;
    write(counter);
    BinaryStream stream(counter.objectCount());
    return stream.finish(write(stream));
}
// XML form, for tests and tools.
std::string toXml(plist_t root);

// --- reading --------------------------------------------------------------------------
// Parses binary or XML. Returns null (and an error text) for anything unparsable, for input
// nested deeper than kMaxDepth, and for empty input.
Node parse(std::string_view bytes, std::string* error = nullptr);

// The date found by following `keys` down nested dicts of a binary property list, read in
// place without parsing the rest. None for XML, a missing key, a value of another type or
// malformed bytes: a caller that needs certainty parses the whole list.
std::optional<Timestamp> peekDate(std::string_view bytes, std::initializer_list<std::string_view> keys);

// Strict accessors: a missing key or a value of another type throws DecodeError.
plist_t requireKey(plist_t dict, const char* key);
plist_t optionalKey(plist_t dict, const char* key);  // null when absent
void requireDict(plist_t node);
void requireArray(plist_t node);
std::string readString(plist_t node);
int64_t readInt(plist_t node);
bool readBool(plist_t node);
Timestamp readDate(plist_t node);

uint32_t arraySize(plist_t array);
// Calls `visit` with every item of an array, in order. A parsed array is a linked list, so
// walking it by index would take time quadratic in its length.
void forEachItem(plist_t array, const std::function<void(plist_t)>& visit);
// One item by index, for a single look-up: on a parsed array it takes time linear in `index`.
plist_t arrayItem(plist_t array, uint32_t index);
// Calls `visit` with every key (decoded like a string) and value of a dict.
void forEachEntry(plist_t dict, const std::function<void(const std::string&, plist_t)>& visit);

// Convenience: requireKey + read.
inline std::string stringAt(plist_t dict, const char* key) { return readString(requireKey(dict, key)); }
inline int64_t intAt(plist_t dict, const char* key) { return readInt(requireKey(dict, key)); }
inline bool boolAt(plist_t dict, const char* key) { return readBool(requireKey(dict, key)); }
inline Timestamp dateAt(plist_t dict, const char* key) { return readDate(requireKey(dict, key)); }

// Low level, exposed for tests: the private-use escape of non-UTF-8 bytes.
std::string escapeBytes(std::string_view bytes);
std::string unescapeBytes(std::string_view utf8);

}  // namespace PropertyList
