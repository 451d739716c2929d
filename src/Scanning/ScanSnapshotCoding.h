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

// Write the value into a stream and return its dict.
PropertyList::BinaryStream::Ref write(PropertyList::BinaryStream& out, const ScanSnapshot& snapshot);
PropertyList::BinaryStream::Ref writeNode(PropertyList::BinaryStream& out, const DiskNode& node);
PropertyList::BinaryStream::Ref writeVolume(PropertyList::BinaryStream& out, const VolumeSpace& volume);

// The same as a new dict node owned by the caller (or by the container it is added to); null
// when it cannot be encoded.
plist_t encode(const ScanSnapshot& snapshot);
plist_t encodeNode(const DiskNode& node);

// Throw PropertyList::DecodeError on any fault.
ScanSnapshot decode(plist_t dict);
DiskNodePtr decodeNode(plist_t dict);
VolumeSpace decodeVolume(plist_t dict);

// Non-throwing entry points.
std::optional<ScanSnapshot> tryDecode(plist_t dict, std::string* error = nullptr);
std::string toBinary(const ScanSnapshot& snapshot);
std::optional<ScanSnapshot> fromBytes(std::string_view bytes, std::string* error = nullptr);

}  // namespace ScanSnapshotCoding
