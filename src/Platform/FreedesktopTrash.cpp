#include "Platform/FreedesktopTrash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "Platform/MountTable.h"
#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"
#include "Platform/TrashInfo.h"

namespace FreedesktopTrash {
namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID;

// The status of `name` in the folder open as `dirFd` ("" for that folder itself); a final link is
// followed only with `follow`.
bool statAt(int dirFd, const char* name, bool follow, struct statx& status) {
    int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (*name == '\0') flags |= AT_EMPTY_PATH;
    return ::statx(dirFd, name, flags, kWanted, &status) == 0;
}

bool isFolder(const struct statx& status) {
    return S_ISDIR(status.stx_mode);
}

bool isOwnFolder(const struct statx& status) {
    return isFolder(status) && status.stx_uid == ::geteuid();
}

// Whether a rename can take an item out of a folder with status `from` into one with status `to`:
// the same disk, and the same mount where the kernel tells (a bind mount of the same disk is
// another mount, and a rename across it fails).
bool renameReaches(const struct statx& from, const struct statx& to) {
    if (from.stx_dev_major != to.stx_dev_major || from.stx_dev_minor != to.stx_dev_minor) return false;
    if ((from.stx_mask & STATX_MNT_ID) && (to.stx_mask & STATX_MNT_ID))
        return from.stx_mnt_id == to.stx_mnt_id;
    return true;
}

// Whether this user may make and remove entries in the folder `name` of `dirFd` ("." for that
// folder itself), by the effective ids a mkdir or a rename is checked with.
bool canWriteInto(int dirFd, const char* name) {
    return ::faccessat(dirFd, name, W_OK | X_OK, AT_EACCESS) == 0;
}

OwnedDescriptor openFolder(int dirFd, const char* name, bool follow) {
    return OwnedDescriptor(
        ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
}

// The path the kernel keeps for an open folder.
std::optional<std::string> pathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string buffer(4096, '\0');
    while (true) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length <= 0) return std::nullopt;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            if (buffer.front() != '/') return std::nullopt;
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A trash folder the rules picked: open when it exists (and, in a move, once it was made).
struct Picked {
    std::string path;
    std::string top;  // empty for the home trash
    OwnedDescriptor folder;
    OwnedDescriptor files;  // open in a move only
    OwnedDescriptor info;
    TrashRefusal refusal;
    int error = 0;
    bool full = false;  // a trash folder could not be made for want of space or inodes
};

bool isFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// No trash for the item; or, when making a trash folder failed with `error` for want of room,
// a disk too full to make one, which is no refusal of the rules.
Picked refused(int error = 0) {
    Picked picked;
    if (isFull(error)) {
        picked.full = true;
    } else {
        picked.refusal = TrashRefusal::noTrash();
    }
    return picked;
}

// Whether the trash folder open as `trash` has, or can be given, a "files" folder a rename from
// the item's folder (status `from`) reaches and an "info" folder this user can write; with
// `make`, makes what is missing and opens both.
bool prepareParts(Picked& picked, const struct statx& from, bool make) {
    for (const char* part : {"files", "info"}) {
        const bool files = part[0] == 'f';
        struct statx status {};
        if (!statAt(picked.folder.get(), part, true, status)) {
            if (errno != ENOENT) return false;
            if (!make) {
                struct statx trash {};
                if (!canWriteInto(picked.folder.get(), ".") || !statAt(picked.folder.get(), "", false, trash))
                    return false;
                if (files && !renameReaches(from, trash)) return false;
                continue;
            }
            if (::mkdirat(picked.folder.get(), part, 0700) != 0 && errno != EEXIST) {
                picked.full = isFull(errno);
                return false;
            }
            if (!statAt(picked.folder.get(), part, true, status)) return false;
        }
        if (!isFolder(status) || !canWriteInto(picked.folder.get(), part)) return false;
        if (files && !renameReaches(from, status)) return false;
        if (make) {
            OwnedDescriptor opened = openFolder(picked.folder.get(), part, true);
            if (!opened.isOpen()) return false;
            (files ? picked.files : picked.info) = std::move(opened);
        }
    }
    return true;
}

// The home trash for an item whose folder has status `from`. Without `make`, a trash folder that
// is missing counts when the nearest folder above it that exists is one this user can write, on
// the item folder's mount.
Picked homeTrash(const Desktop& desktop, const struct statx& from, bool make) {
    Picked picked;
    picked.path = Paths::appending(desktop.dataDirectory, "Trash");
    if (picked.path.empty() || picked.path.front() != '/') return refused();
    if (make && !Paths::makeDirectories(picked.path, 0700)) return refused(errno);
    picked.folder = openFolder(AT_FDCWD, picked.path.c_str(), true);
    if (picked.folder.isOpen())
        return prepareParts(picked, from, make) ? std::move(picked) : refused(picked.full ? ENOSPC : 0);
    if (make || errno != ENOENT) return refused();
    std::string existing = Paths::deletingLastComponent(picked.path);
    struct statx status {};
    while (!statAt(AT_FDCWD, existing.c_str(), true, status)) {
        if (errno != ENOENT || existing == "/" || existing.empty()) return refused();
        existing = Paths::deletingLastComponent(existing);
    }
    if (!isFolder(status) || !canWriteInto(AT_FDCWD, existing.c_str()) || !renameReaches(from, status))
        return refused();
    return picked;
}

// The top of the volume of the folder open as `folderFd` (status `folder`), as GIO finds it: the
// highest folder above it on the same disk, walked through each folder's own "..".
OwnedDescriptor topOf(int folderFd, const struct statx& folder, struct statx& top) {
    OwnedDescriptor current = openFolder(folderFd, ".", true);
    top = folder;
    while (current.isOpen()) {
        OwnedDescriptor parent = openFolder(current.get(), "..", true);
        struct statx above {};
        if (!parent.isOpen() || !statAt(parent.get(), "", false, above)) return OwnedDescriptor();
        const bool sameDisk =
            above.stx_dev_major == top.stx_dev_major && above.stx_dev_minor == top.stx_dev_minor;
        if (!sameDisk || above.stx_ino == top.stx_ino) break;
        current = std::move(parent);
        top = above;
    }
    return current;
}

// The trash folder of the volume holding the item's folder (open as `folderFd`, status `from`).
Picked volumeTrash(int folderFd, const struct statx& from, const Desktop& desktop, bool make) {
    struct statx topStatus {};
    const OwnedDescriptor top = topOf(folderFd, from, topStatus);
    const std::optional<std::string> topPath = top.isOpen() ? pathOf(top.get()) : std::nullopt;
    if (!topPath || !renameReaches(from, topStatus)) return refused();
    if (desktop.refusesTrash && desktop.refusesTrash(*topPath)) return refused();
    const std::string uid = std::to_string(::geteuid());
    Picked picked;
    picked.top = *topPath;

    // "<top>/.Trash/<uid>", when an administrator made ".Trash" a sticky folder: used when "<uid>"
    // is this user's folder there, or can be made; anything else there is passed over.
    struct statx status {};
    if (statAt(top.get(), ".Trash", false, status) && isFolder(status) && (status.stx_mode & S_ISVTX)) {
        const OwnedDescriptor shared = openFolder(top.get(), ".Trash", false);
        struct statx own {};
        if (shared.isOpen() && statAt(shared.get(), uid.c_str(), false, own)) {
            if (isOwnFolder(own)) picked.folder = openFolder(shared.get(), uid.c_str(), false);
        } else if (shared.isOpen() && errno == ENOENT) {
            if (make && ::mkdirat(shared.get(), uid.c_str(), 0700) == 0) {
                picked.folder = openFolder(shared.get(), uid.c_str(), false);
            } else if (!make && canWriteInto(shared.get(), ".")) {
                picked.path = Paths::appending(Paths::appending(*topPath, ".Trash"), uid);
                return picked;
            }
        }
        if (picked.folder.isOpen()) {
            picked.path = Paths::appending(Paths::appending(*topPath, ".Trash"), uid);
            return prepareParts(picked, from, make) ? std::move(picked) : refused(picked.full ? ENOSPC : 0);
        }
    }

    // Else "<top>/.Trash-<uid>": this user's folder, or one this user can make there.
    const std::string own = ".Trash-" + uid;
    picked.path = Paths::appending(*topPath, own);
    if (!statAt(top.get(), own.c_str(), false, status)) {
        if (errno != ENOENT) return refused();
        if (!make) return canWriteInto(top.get(), ".") ? std::move(picked) : refused();
        if (::mkdirat(top.get(), own.c_str(), 0700) != 0) return refused(errno);
        if (!statAt(top.get(), own.c_str(), false, status)) return refused();
        // A volume that ignores owners (FAT) makes a folder that is not this user's.
        if (!isOwnFolder(status)) {
            ::unlinkat(top.get(), own.c_str(), AT_REMOVEDIR);
            return refused();
        }
    }
    if (!isOwnFolder(status)) return refused();
    picked.folder = openFolder(top.get(), own.c_str(), false);
    if (!picked.folder.isOpen()) return refused();
    return prepareParts(picked, from, make) ? std::move(picked) : refused(picked.full ? ENOSPC : 0);
}

// The one rule: where the entry `name` of the folder open as `folderFd` goes, and with `make`
// its trash folders made and opened.
Picked pick(int folderFd, const std::string& name, const Desktop& desktop, bool make) {
    Picked picked;
    struct statx item {};
    struct statx folder {};
    if (!statAt(folderFd, name.c_str(), false, item) || !statAt(folderFd, "", false, folder)) {
        picked.error = errno;
        return picked;
    }
    if (MountTable::isMountPoint(folderFd, name)) {
        picked.refusal = TrashRefusal::mountPoint();
        return picked;
    }
    struct statvfs volume {};
    if (::fstatvfs(folderFd, &volume) == 0 && (volume.f_flag & ST_RDONLY)) return refused();
    // GIO sends anything on the home folder's disk to the home trash, and nowhere else.
    struct stat home {};
    if (::stat(desktop.homeDirectory.c_str(), &home) == 0 &&
        home.st_dev == ::makedev(item.stx_dev_major, item.stx_dev_minor)) {
        return homeTrash(desktop, folder, make);
    }
    return volumeTrash(folderFd, folder, desktop, make);
}

// Whether `path`, the links on its way followed but not a final one, names the object `object`.
bool leadsTo(const std::string& path, const struct stat& object) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && status.st_dev == object.st_dev && status.st_ino == object.st_ino;
}

std::string systemReason(int error) {
    return std::strerror(error);
}

// Writes all of `text` to `fd`; false on any short or failed write.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// An entry of a trash folder the move made, and what it found there once it was made; none
// when the move found nothing.
struct MadeEntry {
    std::string name;
    const struct stat* made = nullptr;
};

// Whether the entry `name` of the folder open as `folderFd` is still the object `object`.
bool isStill(int folderFd, const std::string& name, const struct stat& object) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           status.st_dev == object.st_dev && status.st_ino == object.st_ino;
}

// The end of a move that found the Trash changed: the item goes back into the folder it came from
// (`folderFd`, under its own `name`, or, when that was taken in the meantime, under the next name
// the Trash itself would give it), and its info file goes, each only while the folders the move
// held still hold what the move put there. So no put-back ever takes another item along for this
// one, and no info file of this move is left to be read as another item's. Returns why the move
// failed, saying where the item is.
std::string putBack(const TrashEntry& entry, const MadeEntry& item, const MadeEntry& info, int folderFd,
                    const std::string& name) {
    const int files = entry.itemFolder->get();
    const bool itemHeld = item.made && isStill(files, item.name, *item.made);
    const bool infoHeld = isStill(entry.infoFolder->get(), info.name, *info.made);
    std::optional<std::string> back;
    constexpr int kNames = 100;
    for (int attempt = 1; itemHeld && !back && attempt <= kNames; ++attempt) {
        const std::string candidate = nameInTrash(name, attempt);
        if (::renameat2(files, item.name.c_str(), folderFd, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            back = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (infoHeld) ::unlinkat(entry.infoFolder->get(), info.name.c_str(), 0);
    const std::string changed(kTrashChanged);
    if (back && *back == name) return changed + " Tavrik left it where it was.";
    if (back) {
        return changed +
               " Its name was taken in the meantime, so Tavrik put it back in its folder as \u201C" + *back +
               "\u201D.";
    }
    if (!itemHeld)
        return changed + " Another program moved it on from there, so Tavrik cannot tell where it is.";
    const std::optional<std::string> held = pathOf(files);
    return changed + " It is at " + (held ? Paths::appending(*held, item.name) : entry.item) + ".";
}

}  // namespace

Choice choose(int folderFd, const std::string& name, const Desktop& desktop) {
    Picked picked = pick(folderFd, name, desktop, false);
    Choice choice;
    choice.refusal = picked.refusal;
    choice.error = picked.error;
    if (!picked.refusal && picked.error == 0) {
        choice.trashFolder = std::move(picked.path);
        choice.top = std::move(picked.top);
    }
    return choice;
}

// Weak, so that a test executable's own definition takes its place at link time (GCC and Clang
// on ELF: where both are linked, the strong definition wins over the weak one, whichever the
// linker meets first). A weak function is never inlined, so the move calls the one linked.
__attribute__((weak)) void moveStepPassed(MoveStep) {}

JobOutcome<TrashEntry> move(int folderFd, const std::string& name, const std::string& path,
                            const Desktop& desktop) {
    using Outcome = JobOutcome<TrashEntry>;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Outcome::failed("Error trashing file " + path + ": " + systemReason(EINVAL));
    Picked picked = pick(folderFd, name, desktop, true);
    if (picked.error != 0)
        return Outcome::failed("Error trashing file " + path + ": " + systemReason(picked.error));
    if (picked.full) return Outcome::failed(std::string(kFullDisk));
    if (picked.refusal) return Outcome::failed(std::string(picked.refusal.sentence()));

    const std::string text = infoText(path, picked.top, std::time(nullptr));
    // A bound on the names tried, far above any Trash's real collisions.
    constexpr int kAttempts = 100'000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const std::string trashName = nameInTrash(name, attempt);
        const std::string infoName = trashName + ".trashinfo";
        const int fd = ::openat(picked.info.get(), infoName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (isFull(errno)) return Outcome::failed(std::string(kUnrecordedMove));
            return Outcome::failed("Unable to create trashing info file for " + path + ": " +
                                   systemReason(errno));
        }
        struct stat infoFile {};
        const bool written = writeAll(fd, text) && ::fstat(fd, &infoFile) == 0;
        if (::close(fd) != 0 || !written) {
            ::unlinkat(picked.info.get(), infoName.c_str(), 0);
            return Outcome::failed(std::string(kUnrecordedMove));
        }
        moveStepPassed(MoveStep::infoWritten);
        const int renamed =
            ::renameat2(folderFd, name.c_str(), picked.files.get(), trashName.c_str(), RENAME_NOREPLACE);
        if (renamed != 0) {
            const int error = errno;
            ::unlinkat(picked.info.get(), infoName.c_str(), 0);
            // An entry of "files" left without its info file keeps its name.
            if (error == EEXIST) continue;
            if (error == EXDEV)
                return Outcome::failed("Unable to trash file " + path + " across filesystem boundaries");
            return Outcome::failed("Unable to trash file " + path + ": " + systemReason(error));
        }
        TrashEntry entry{Paths::appending(Paths::appending(picked.path, "files"), trashName),
                         Paths::appending(Paths::appending(picked.path, "info"), infoName),
                         std::make_shared<const OwnedDescriptor>(std::move(picked.files)),
                         std::make_shared<const OwnedDescriptor>(std::move(picked.info))};
        // The trash folder, its "files" or its "info" swapped (for a link, or renamed away) while
        // the item went in: the Trash as it is seen by path then lacks the item or its info file,
        // and nothing could restore it. Both go back, through the folders held, never the paths.
        struct stat item {};
        const bool found =
            ::fstatat(entry.itemFolder->get(), trashName.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found || !leadsTo(entry.item, item) || !leadsTo(entry.info, infoFile)) {
            moveStepPassed(MoveStep::puttingBack);
            return Outcome::failed(
                putBack(entry, {trashName, found ? &item : nullptr}, {infoName, &infoFile}, folderFd, name));
        }
        moveStepPassed(MoveStep::renamed);
        return entry;
    }
    return Outcome::failed("Unable to trash file " + path + ": every name in the Trash is taken");
}

std::string infoText(const std::string& originalPath, const std::string& top, std::time_t deleted) {
    std::string recorded = originalPath;
    // A volume's trash records paths from its top, so that the volume can be mounted elsewhere.
    if (!top.empty()) {
        const std::string prefix = top == "/" ? top : top + "/";
        if (originalPath.size() > prefix.size() && originalPath.compare(0, prefix.size(), prefix) == 0)
            recorded = originalPath.substr(prefix.size());
    }
    std::tm local{};
    ::localtime_r(&deleted, &local);
    char date[32];
    if (std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        std::strcpy(date, "9999-12-31T23:59:59");
    return "[Trash Info]\nPath=" + TrashInfo::encodedPath(recorded) + "\nDeletionDate=" + date + "\n";
}

std::string nameInTrash(const std::string& name, int attempt) {
    if (attempt <= 1) return name;
    const std::string number = "." + std::to_string(attempt);
    const size_t dot = name.find('.', 1);
    if (dot == std::string::npos) return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace FreedesktopTrash
