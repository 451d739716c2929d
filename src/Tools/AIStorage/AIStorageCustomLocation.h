#pragma once
// A folder the user added for tracking, and its saved form: a dictionary with exactly the keys
// "path", "tool" (the tool's raw value) and "kind" (the kind's title), written in that order.
// Decoding is strict: all three keys are required, the tool and kind must match a raw value or
// a title exactly, no default is substituted, and other keys are ignored. A failed element
// fails alone; what the caller does with a list that holds one is the caller's choice. Plain
// values; the functions are thread-safe.

#include <plist/plist.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/AIStorage/AIStorageRecords.h"

struct AIStorageCustomLocation {
    std::string path;  // as the user chose it
    AIStorageToolID tool = AIStorageToolID::other;
    AIStorageKind kind = AIStorageKind::appData;

    bool operator==(const AIStorageCustomLocation&) const = default;
};

enum class AIStorageDecodeError {
    keyNotFound,    // "path", "tool" or "kind" is missing
    typeMismatch,   // the element is not a dictionary, or a value is not a string
    dataCorrupted,  // a tool or kind text that matches no case
};

// A stored list read element by element. An element that does not decode (one written by a
// newer version, with a kind this one does not know) is kept as it was stored, so that saving
// the list writes it back unchanged, and the folder it names stays protected meanwhile.
struct AIStorageStoredList {
    std::vector<AIStorageCustomLocation> locations;  // the elements that decode, in stored order
    std::vector<std::string> undecodedElements;      // each one element as a binary property list
    std::vector<std::string> undecodedPaths;         // the "path" texts of those that have one

    bool operator==(const AIStorageStoredList&) const = default;
};

namespace AIStorageCustomLocationCoding {

// A new dictionary node owned by the caller.
plist_t encode(const AIStorageCustomLocation& location);
// None, with the reason in `error` when given, for an element that does not decode.
std::optional<AIStorageCustomLocation> decode(plist_t node, AIStorageDecodeError* error = nullptr);

// The tracked folders as a binary property list array.
std::string encodeList(const std::vector<AIStorageCustomLocation>& locations);
// None when the bytes are not a property list array or any element fails to decode.
std::optional<std::vector<AIStorageCustomLocation>> decodeList(std::string_view bytes);

// None when the bytes are not a property list array; otherwise every element, decoded or kept.
std::optional<AIStorageStoredList> decodeStoredList(std::string_view bytes);
// The tracked folders, then the kept elements unchanged, as one binary property list array.
std::string encodeStoredList(const std::vector<AIStorageCustomLocation>& locations,
                             const std::vector<std::string>& undecodedElements);

}  // namespace AIStorageCustomLocationCoding
