#pragma once
// The saved forms of ScanSnapshot, DiskNode, LargeFile, VolumeSpace and DiskCategory as
// property-list values with keys equal to the field names. Decoding is strict: a missing
// required key, a wrong type or an unknown category title fails the whole snapshot.

#include <optional>
#include <string>

#include "Platform/PropertyList.h"
#include "Scanning/ScanSnapshot.h"

namespace ScanSnapshotCoding {

// The most children a saved folder may have: a walk keeps a folder's highest-ranked children
// and folds the rest into one "Other" child, so a scan never produces more. A saved folder with
// more was not written by a scan and is refused before any child is read.
inline constexpr uint32_t kMaxChildren = 18;

// Returns a new dict node owned by the caller (or by the container it is added to).
plist_t encode(const ScanSnapshot& snapshot);
plist_t encodeNode(const DiskNode& node);
plist_t encodeVolume(const VolumeSpace& volume);

// Throw PropertyList::DecodeError on any fault.
ScanSnapshot decode(plist_t dict);
DiskNodePtr decodeNode(plist_t dict);
VolumeSpace decodeVolume(plist_t dict);

// Non-throwing entry points.
std::optional<ScanSnapshot> tryDecode(plist_t dict, std::string* error = nullptr);
std::string toBinary(const ScanSnapshot& snapshot);
std::optional<ScanSnapshot> fromBytes(std::string_view bytes, std::string* error = nullptr);

}  // namespace ScanSnapshotCoding
