#include "Persistence/ScanCacheArchive.h"

#include <exception>

#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Scanning/ScanSnapshotCoding.h"

namespace ScanCache {
namespace {

using namespace PropertyList;

// Unsigned 64-bit values travel through the signed integer form and are reinterpreted.
plist_t makeUnsigned(uint64_t value) {
    return makeInt(static_cast<int64_t>(value));
}
uint64_t unsignedAt(plist_t dict, const char* key) {
    return static_cast<uint64_t>(intAt(dict, key));
}

plist_t encodeIdentity(const RootIdentity& identity) {
    plist_t dict = makeDict();
    set(dict, "device", makeUnsigned(identity.own.device));
    set(dict, "inode", makeUnsigned(identity.own.inode));
    set(dict, "resolvedPath", makeString(identity.resolvedPath));
    set(dict, "resolvedDevice", makeUnsigned(identity.resolved.device));
    set(dict, "resolvedInode", makeUnsigned(identity.resolved.inode));
    return dict;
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
        if (!archive.snapshot.root) return {};
        Node root(makeDict());
        set(root.get(), "version", makeInt(archive.version));
        set(root.get(), "scopePath", makeString(archive.scopePath));
        if (archive.rootIdentity) set(root.get(), "rootIdentity", encodeIdentity(*archive.rootIdentity));
        set(root.get(), "snapshot", ScanSnapshotCoding::encode(archive.snapshot));
        return toBinary(root.get());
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
