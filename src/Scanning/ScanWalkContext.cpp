#include "Scanning/ScanWalkContext.h"

#include <dirent.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/ToolLocations.h"

std::vector<uint64_t> ScanWalk::devicesListingIdentities(const std::vector<MountTable::Mount>& mounts) {
    static const std::string_view kTypes[] = {"ext2", "ext3", "ext4", "xfs", "tmpfs"};
    std::vector<uint64_t> devices;
    for (const MountTable::Mount& mount : mounts) {
        if (std::find(std::begin(kTypes), std::end(kTypes), mount.type) == std::end(kTypes)) continue;
        unsigned major = 0;
        unsigned minor = 0;
        char end = 0;
        if (std::sscanf(mount.fileSystem.c_str(), "%u:%u%c", &major, &minor, &end) != 2) continue;
        const uint64_t device = makedev(major, minor);
        if (std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
    }
    return devices;
}

WalkEnvironment WalkEnvironment::make(const ScanCancellation& cancellation, HardLinkCollector& hardLinks,
                                      SharedFileKeySet& visitedFolders, const std::string& home) {
    WalkEnvironment environment;
    environment.cancellation = &cancellation;
    environment.hardLinks = &hardLinks;
    environment.visitedFolders = &visitedFolders;
    environment.folders = UserFolders::forHome(home);
    environment.recommendationPaths = ToolLocations::recommendationPaths(environment.folders);
    environment.userTrash = TrashFolders::userTrash();
    return environment;
}

WalkEnvironment WalkEnvironment::forScan(const std::string& scanRoot, const ScanCancellation& cancellation,
                                         HardLinkCollector& hardLinks, SharedFileKeySet& visitedFolders,
                                         const DiskScanner::ScanServices& services) {
    const std::string& home = services.home.empty() ? Paths::homeDirectory() : services.home;
    WalkEnvironment environment = make(cancellation, hardLinks, visitedFolders, home);
    environment.allowedDevices = DiskScanner::allowedDevices(scanRoot, home);
    environment.startupDiskScan = Paths::standardized(scanRoot) == "/";
    // Mount points are listed with links resolved: they name the walk's folders only when the
    // root's path has no link in it.
    if (Paths::resolvingSymlinks(Paths::standardized(scanRoot)) == Paths::standardized(scanRoot)) {
        if (std::optional<std::vector<MountTable::Mount>> mounts = MountTable::mounts()) {
            environment.listedIdentityDevices = ScanWalk::devicesListingIdentities(*mounts);
            environment.mountPoints.emplace();
            for (MountTable::Mount& mount : *mounts)
                environment.mountPoints->push_back(std::move(mount.mountPoint));
        }
    }
    const MediaLibraryAccess& media =
        services.mediaLibraryAccess ? *services.mediaLibraryAccess : MediaLibraryAccess::system();
    environment.scanPhotosLibraries = media.photosAuthorized();
    environment.scanMusicLibraries = media.mediaLibraryAuthorized();
    if (services.clock) environment.clock = services.clock;
    if (services.clones) environment.clones = services.clones;
    return environment;
}

bool WalkEnvironment::opensFolderFirst(std::string_view folder, std::string_view name) const {
    if (!mountPoints) return false;
    const size_t length = folder.size() + (folder.empty() || folder.back() != '/' ? 1 : 0) + name.size();
    return std::none_of(mountPoints->begin(), mountPoints->end(), [&](const std::string& point) {
        return point.size() == length && point.starts_with(folder) && point.ends_with(name);
    });
}

bool WalkEnvironment::takesListedIdentity(uint64_t device) const {
    return std::find(listedIdentityDevices.begin(), listedIdentityDevices.end(), device) !=
           listedIdentityDevices.end();
}

bool WalkEnvironment::isRecommendationPath(std::string_view path) const {
    return std::find(recommendationPaths.begin(), recommendationPaths.end(), path) !=
           recommendationPaths.end();
}

WalkState::WalkState(bool publishPartials, ScanProgressCallback progressCallback, const UptimeClock& clock,
                     LargestFileCollector* largest)
    : throttle(publishPartials, clock), progress(std::move(progressCallback)), largestFiles(largest) {}

void WalkState::reportProgress(const std::string& text) {
    if (progress) progress(text, visitedFolderCount, visitedFileCount);
}

DiskNodePtr WalkState::make(DiskNode node) const {
    return makeNode(std::move(node), nodes);
}

FolderTarget FolderTarget::start(std::string path, const WalkEnvironment& environment) {
    FolderTarget target;
    target.path = std::move(path);
    target.categories = DiskScanner::CategoryScope::of(target.path, environment.folders.home);
    return target;
}

FolderTarget FolderTarget::child(const FolderTarget& parent, int parentFd, std::string_view name,
                                 const WalkEnvironment& environment) {
    FolderTarget target;
    target.path = ScanWalk::childPath(parent.path, name);
    target.parentFd = parentFd;
    target.name = name;
    target.categories = parent.categories.child(parent.path, name, environment.folders.home);
    return target;
}

namespace ScanWalk {

std::string childPath(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (folder.empty() || folder.back() != '/') path += '/';
    path += name;
    return path;
}

std::string displayText(const std::string& path) {
    const std::string parent = Paths::lastComponent(Paths::deletingLastComponent(path));
    return parent + "/" + Paths::lastComponent(path);
}

std::string folderName(const std::string& path) {
    std::string name = Paths::lastComponent(path);
    return name.empty() ? path : name;
}

DiskNodePtr folderNode(const std::string& path, const std::string& name, int64_t bytes, DiskCategory category,
                       std::vector<DiskNodePtr> children, bool isPartial, NodeArena* arena) {
    DiskNode node;
    node.path = path;
    node.name = name;
    node.bytes = bytes;
    node.category = category;
    node.children = std::move(children);
    node.isDirectory = true;
    node.isPartial = isPartial;
    return makeNode(std::move(node), arena);
}

int openChildFolder(int folderFd, std::string_view name) {
    return ::openat(folderFd, name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

// Opens the folder entry `name` of `folderFd` and reads its identity through the descriptor;
// none when either fails (the entry is then read by name as any other).
OwnedDescriptor openAndStatFolder(int folderFd, std::string_view name, struct stat& info) {
    OwnedDescriptor fd(openChildFolder(folderFd, name));
    if (fd.isOpen() && ::fstat(fd.get(), &info) != 0) fd.reset();
    return fd;
}

}  // namespace

EntryKind classifyInFull(int folderFd, const std::string& folderPath, const FileKey* folderIdentity,
                         const DirectoryListing::Entry& entry, struct stat& info, OpenedFolder& opened,
                         const WalkEnvironment& environment, WalkState& state) {
    opened = {};
    if (isStartupAlias(folderPath, entry.name, environment) || entry.type == DT_LNK) return EntryKind::skipped;
    if (entry.type == DT_DIR && environment.opensFolderFirst(folderPath, entry.name)) {
        if (folderIdentity && entry.inode != 0 && environment.takesListedIdentity(folderIdentity->device)) {
            opened.fd.reset(openChildFolder(folderFd, entry.name));
            if (opened.fd.isOpen()) {
                info = {};
                info.st_mode = S_IFDIR;
                info.st_dev = static_cast<dev_t>(folderIdentity->device);
                info.st_ino = static_cast<ino_t>(entry.inode);
                opened.listedIdentity = true;
            }
        } else {
            opened.fd = openAndStatFolder(folderFd, entry.name, info);
        }
    }
    if (!opened.fd.isOpen() &&
        ::fstatat(folderFd, entry.name.data(), &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        return readFailed(folderPath, entry.name, errno, state);
    }
    return kindOfRead(folderPath, entry.name, info, opened, environment, state);
}

EntryKind kindOfRead(const std::string& folderPath, std::string_view name, const struct stat& info,
                     OpenedFolder& opened, const WalkEnvironment& environment, WalkState& state) {
    if (S_ISLNK(info.st_mode)) return EntryKind::skipped;
    const bool isFolder = S_ISDIR(info.st_mode);
    if (isFolder && (!environment.scanPhotosLibraries || !environment.scanMusicLibraries) &&
        DiskScanner::mediaPackageKind(name) != MediaPackageKind::none &&
        DiskScanner::skipMediaFolder(childPath(folderPath, name), environment.scanPhotosLibraries,
                                     environment.scanMusicLibraries, state.issues)) {
        opened = {};
        return EntryKind::skipped;
    }
    return isFolder ? EntryKind::folder : EntryKind::file;
}

EntryKind readFailed(const std::string& folderPath, std::string_view name, int error, WalkState& state) {
    state.issues.record(childPath(folderPath, name), DiskScanner::issueReason(error));
    return EntryKind::skipped;
}

MeasuredFile measureFileInFull(const struct stat& info, const std::string& folderPath, std::string_view name,
                               const WalkEnvironment& environment, WalkState& state) {
    if (!S_ISREG(info.st_mode)) return {};
    if (!environment.isDeviceAllowed(static_cast<uint64_t>(info.st_dev))) return {};
    auto path = [&] { return childPath(folderPath, name); };
    std::optional<int64_t> bytes = DiskScanner::allocatedBytes(info, path, *environment.clones);
    if (!bytes) {
        state.issues.record(path(), ScanIssueReason::allocatedSizeUnavailable);
        return {};
    }
    ++state.visitedFileCount;
    if (info.st_nlink >= 2 && !environment.hardLinks->claim(FileKey::of(info))) {
        return {FileResult::furtherLink, 0};
    }
    if (state.largestFiles && state.largestFiles->considers(*bytes)) {
        // What was moved to the Trash is not offered again as a large file.
        const std::string file = path();
        if (!TrashFolders::isInTrash(file, environment.userTrash)) state.largestFiles->record(file, *bytes);
    }
    return {FileResult::counted, *bytes};
}

OwnedDescriptor openFolder(FolderTarget& target) {
    if (target.opened.isOpen()) return std::move(target.opened);
    if (target.parentFd == AT_FDCWD)
        return OwnedDescriptor(::open(target.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return OwnedDescriptor(openChildFolder(target.parentFd, target.name));
}

std::optional<FileKey> admitFolder(const FolderTarget& folder, const WalkEnvironment& environment,
                                          WalkState& state) {
    if (environment.cancelled()) return std::nullopt;
    if (DiskScanner::skipMediaFolder(folder.path, environment.scanPhotosLibraries,
                                     environment.scanMusicLibraries, state.issues)) {
        return std::nullopt;
    }
    if (environment.startupDiskScan && DiskScanner::isStartupDiskAlias(folder.path)) return std::nullopt;
    struct stat info {};
    if (folder.info) {
        info = *folder.info;
    } else if (::stat(folder.path.c_str(), &info) != 0) {
        state.issues.record(folder.path, DiskScanner::issueReason(errno));
        return std::nullopt;
    }
    const FileKey identity = FileKey::of(info);
    if (!claimFolder(identity, environment, state)) return std::nullopt;
    return identity;
}

bool claimFolder(const FileKey& identity, const WalkEnvironment& environment, WalkState& state) {
    if (!environment.isDeviceAllowed(identity.device)) return false;
    if (FolderClaimOrder* order = environment.claimOrder; order && order->contests(identity)) {
        if (const std::optional<size_t> owner = order->rootFolderOwner(identity)) {
            if (*owner != state.rank) return false;
        } else {
            if (environment.visitedFolders->isClaimed(identity)) return false;
            order->waitForEarlierWalks(state.rank);
        }
    }
    if (!environment.visitedFolders->claim(identity)) return false;
    ++state.visitedFolderCount;
    return true;
}

bool confirmListedIdentity(int fd, FileKey& identity, uint64_t parentInode,
                           const WalkEnvironment& environment, WalkState& state) {
    const DirectoryListing::OwnEntries& own = state.listing.lastOwnEntries();
    if (own.self == identity.inode && own.parent == parentInode) return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const FileKey actual = FileKey::of(info);
    if (actual == identity) return true;
    // The listed identity was claimed and counted for a folder this is not.
    --state.visitedFolderCount;
    identity = actual;
    return claimFolder(actual, environment, state);
}

int watchFolder(const FolderTarget& folder, const WalkEnvironment& environment) {
    if (!environment.watches) return ScanFolderWatches::kUnwatched;
    if (folder.parentWatch == FolderTarget::kWatchedRoot) return environment.watches->root();
    return watchFolder(folder.parentWatch, folder.name, folder.path,
                       folder.parentFd == AT_FDCWD ? -1 : folder.parentFd, environment);
}

int watchFolder(int parentWatch, std::string_view name, const std::string& path, int parentFd,
                const WalkEnvironment& environment) {
    if (!environment.watches || parentWatch == ScanFolderWatches::kUnwatched)
        return ScanFolderWatches::kUnwatched;
    return environment.watches->watch(parentWatch, name, path, parentFd);
}

int appendListing(int fd, const WalkEnvironment& environment, WalkState& state) {
    const int error = state.listing.append(fd);
    if (error == 0 && environment.readAhead) environment.readAhead->noteFolder(state.readAheadProbe);
    return error;
}

OwnedDescriptor listFolder(FolderTarget& folder, const WalkEnvironment& environment, WalkState& state) {
    OwnedDescriptor fd = openFolder(folder);
    if (!fd.isOpen()) {
        state.issues.record(folder.path, DiskScanner::issueReason(errno));
        return fd;
    }
    if (int error = appendListing(fd.get(), environment, state); error != 0) {
        state.issues.record(folder.path, DiskScanner::issueReason(error));
        fd.reset();
    }
    return fd;
}

}  // namespace ScanWalk
