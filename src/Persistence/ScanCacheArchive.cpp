/*
 * Encodes an archive to property-list bytes, decodes it back, and reads the root identity stored
 * with it. Encoding streams entries to the output, while decoding parses a node tree and looks up
 * the same keys, so a key renamed on one side alone breaks the round trip. Exceptions derived from
 * std::exception end inside the encode and decode functions, which return an empty string or
 * nullopt instead.
 */
#include "Persistence/ScanCacheArchive.h"

#include <exception>

#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Scanning/ScanSnapshotCoding.h"

namespace ScanCache {
namespace {

using namespace PropertyList;

// Unsigned 64-bit values travel through the signed integer form and are reinterpreted.
BinaryStream::Ref writeUnsigned(BinaryStream& out, uint64_t value) {
    // The largest value, 18446744073709551615, goes out as -1, and unsignedAt casts -1 back to the
    // same number.
    return out.integer(static_cast<int64_t>(value));
}
uint64_t unsignedAt(plist_t dict, const char* key) {
    return static_cast<uint64_t>(intAt(dict, key));
}

BinaryStream::Ref writeIdentity(BinaryStream& out, const RootIdentity& identity) {
    return DictEntries(out)
        .add("device", writeUnsigned(out, identity.own.device))
        .add("inode", writeUnsigned(out, identity.own.inode))
        .add("resolvedPath", out.string(identity.resolvedPath))
        .add("resolvedDevice", writeUnsigned(out, identity.resolved.device))
        .add("resolvedInode", writeUnsigned(out, identity.resolved.inode))
        .done();
}

RootIdentity decodeIdentity(plist_t dict) {
    RootIdentity identity;
    identity.own.device = unsignedAt(dict, "device");
    identity.own.inode = unsignedAt(dict, "inode");
    identity.resolvedPath = stringAt(dict, "resolvedPath");
    identity.resolved.device = unsignedAt(dict, "resolvedDevice");
    identity.resolved.inode = unsignedAt(dict, "resolvedInode");
    return identity;
}

}  // namespace

// Equality compares both keys and the resolved text, so a link that now leads to another folder no
// longer matches the saved identity.
std::optional<RootIdentity> RootIdentity::read(const std::string& path) {
    std::optional<FileIdentity> own = FileIdentity::read(path);
    if (!own) return std::nullopt;
    std::string resolved = Paths::resolvingSymlinks(path);
    std::optional<FileIdentity> target = FileIdentity::read(resolved);
    if (!target) return std::nullopt;
    return RootIdentity{own->key(), std::move(resolved), target->key()};
}

std::string encodeArchive(const Archive& archive) {
    try {
        // A snapshot without a root gives the same empty string as a failed encoding, so callers
        // cannot tell the two apart.
        if (!archive.snapshot.root) return {};
        // Written as a stream: a large snapshot is never copied into a tree of nodes first.
        return writeBinary([&](BinaryStream& out) {
            DictEntries root(out);
            root.add("version", out.integer(archive.version)).add("scopePath", out.string(archive.scopePath));
            // An absent identity leaves the key out altogether, and decodeArchive looks it up as
            // optional, so nullopt survives the round trip. The nested dictionary is written
            // before add receives its Ref.
            if (archive.rootIdentity) root.add("rootIdentity", writeIdentity(out, *archive.rootIdentity));
            return root.add("snapshot", ScanSnapshotCoding::write(out, archive.snapshot)).done();
        });
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<Archive> decodeArchive(std::string_view bytes) {
    try {
        Node root = parse(bytes);
        if (!root) return std::nullopt;
        Archive archive;
        archive.version = intAt(root.get(), "version");
        archive.scopePath = stringAt(root.get(), "scopePath");
        if (plist_t identity = optionalKey(root.get(), "rootIdentity"))
            archive.rootIdentity = decodeIdentity(identity);
        archive.snapshot = ScanSnapshotCoding::decode(requireKey(root.get(), "snapshot"));
        return archive;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ScanCache
