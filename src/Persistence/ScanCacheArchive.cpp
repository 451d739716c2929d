#include "Persistence/ScanCacheArchive.h"

#include <sys/stat.h>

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
    set(dict, "device", makeUnsigned(identity.device));
    set(dict, "inode", makeUnsigned(identity.inode));
    set(dict, "resolvedPath", makeString(identity.resolvedPath));
    set(dict, "resolvedDevice", makeUnsigned(identity.resolvedDevice));
    set(dict, "resolvedInode", makeUnsigned(identity.resolvedInode));
    return dict;
}

RootIdentity decodeIdentity(plist_t dict) {
    RootIdentity identity;
    identity.device = unsignedAt(dict, "device");
    identity.inode = unsignedAt(dict, "inode");
    identity.resolvedPath = stringAt(dict, "resolvedPath");
    identity.resolvedDevice = unsignedAt(dict, "resolvedDevice");
    identity.resolvedInode = unsignedAt(dict, "resolvedInode");
    return identity;
}

}  // namespace

std::optional<RootIdentity> RootIdentity::read(const std::string& path) {
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return std::nullopt;
    std::string resolved = Paths::resolvingSymlinks(path);
    struct stat target;
    if (::lstat(resolved.c_str(), &target) != 0) return std::nullopt;
    return RootIdentity{static_cast<uint64_t>(own.st_dev), static_cast<uint64_t>(own.st_ino),
                        std::move(resolved), static_cast<uint64_t>(target.st_dev),
                        static_cast<uint64_t>(target.st_ino)};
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
