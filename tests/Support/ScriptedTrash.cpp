#include "Support/ScriptedTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "Platform/GioTrash.h"
#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Support/TempDir.h"

namespace tavrik::test {

namespace {

bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The device of the item at `path`, or of the nearest folder above it that exists.
std::optional<dev_t> deviceAt(std::string path) {
    struct stat status;
    while (::lstat(path.c_str(), &status) != 0) {
        if (path == "/" || path.empty()) return std::nullopt;
        path = Paths::deletingLastComponent(path);
    }
    return status.st_dev;
}

}  // namespace

ScriptedTrash::ScriptedTrash(std::string bin)
    : files_(Paths::appending(bin, "files")), info_(Paths::appending(bin, "info")) {
    Paths::makeDirectories(files_, 0700);
    Paths::makeDirectories(info_, 0700);
    files_ = Paths::resolvingSymlinks(files_);
    info_ = Paths::resolvingSymlinks(info_);
}

ScriptedTrash::ScriptedTrash(std::shared_ptr<Trash> real) : real_(std::move(real)) {}

std::shared_ptr<ScriptedTrash> ScriptedTrash::overGio(std::function<void(const std::string& path)> beforeMove) {
    auto trash = std::make_shared<ScriptedTrash>(std::make_shared<GioTrash>());
    trash->beforeMove = std::move(beforeMove);
    return trash;
}

JobOutcome<TrashEntry> ScriptedTrash::moveToTrash(const PinnedItem& folder, const std::string& name,
                                                  const std::string& path) {
    {
        std::unique_lock lock(mutex_);
        asked_.push_back(path);
        released_.wait(lock, [&] { return !held_; });
    }
    if (beforeMove) beforeMove(path);
    if (refusal && (!refusing || refusing(path))) return JobOutcome<TrashEntry>::failed(*refusal);

    JobOutcome<TrashEntry> outcome = JobOutcome<TrashEntry>::failed("not moved");
    if (real_) {
        outcome = real_->moveToTrash(folder, name, path);
    } else if (takes && !takes(path)) {
        outcome = JobOutcome<TrashEntry>::failed(std::string(kNoTrashReason));
    } else {
        std::string target = Paths::appending(files_, name);
        for (int suffix = 2; exists(target); ++suffix) target = Paths::appending(files_, name + "." + std::to_string(suffix));
        const std::string infoFile = Paths::appending(info_, Paths::lastComponent(target) + ".trashinfo");
        // Its folders are held from here, as the real Trash holds its own.
        auto filesFolder = std::make_shared<const OwnedDescriptor>(::open(files_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        auto infoFolder = std::make_shared<const OwnedDescriptor>(::open(info_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const std::string infoName = Paths::lastComponent(infoFile);
        const int fd = ::openat(infoFolder->get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return JobOutcome<TrashEntry>::failed("no info file");
        const std::string text = "[Trash Info]\nPath=" + path + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written || ::renameat2(folder.descriptor(), name.c_str(), filesFolder->get(),
                                    Paths::lastComponent(target).c_str(), RENAME_NOREPLACE) != 0) {
            ::unlinkat(infoFolder->get(), infoName.c_str(), 0);
            return JobOutcome<TrashEntry>::failed("Unable to trash file " + path);
        }
        TrashEntry entry{target, infoFile, filesFolder, infoFolder};
        std::lock_guard lock(mutex_);
        entries_.push_back({path, entry});
        outcome = knowsEntries ? entry : TrashEntry{};
    }
    if (!outcome) return outcome;
    {
        std::lock_guard lock(mutex_);
        moved_.push_back(path);
    }
    if (afterMove) afterMove(path);
    return outcome;
}

bool ScriptedTrash::canTrash(const std::string& path) const {
    if (takes) return takes(path);
    return real_ ? real_->canTrash(path) : true;
}

bool ScriptedTrash::holds(const std::string& path) const {
    if (real_) return real_->holds(path);
    return Paths::deletingLastComponent(Paths::standardized(path)) == files_;
}

std::optional<TrashEntry> ScriptedTrash::entryMovedFrom(const std::string& originalPath,
                                                        std::chrono::system_clock::time_point since) const {
    if (!knowsEntries) return std::nullopt;
    if (real_) return real_->entryMovedFrom(originalPath, since);
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        struct stat status;
        if (entry->original == originalPath &&
            ::fstatat(entry->entry.itemFolder->get(), Paths::lastComponent(entry->entry.item).c_str(), &status,
                      AT_SYMLINK_NOFOLLOW) == 0)
            return entry->entry;
    }
    return std::nullopt;
}

void ScriptedTrash::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ScriptedTrash::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
}

std::vector<std::string> ScriptedTrash::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

std::vector<std::string> ScriptedTrash::moved() const {
    std::lock_guard lock(mutex_);
    return moved_;
}

std::vector<std::string> ScriptedTrash::held() const {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(files_.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::function<bool(const std::string& path)> ScriptedTrash::onlyOnTheDiskOf(const std::string& folder) {
    return [device = deviceAt(folder)](const std::string& path) { return device && deviceAt(path) == device; };
}

std::function<void(const std::string& path)> ScriptedTrash::swapForLinkTo(std::string target) {
    return [target = std::move(target)](const std::string& path) {
        ::rename(path.c_str(), (path + "-kept").c_str());
        ::symlink(target.c_str(), path.c_str());
    };
}

std::function<void(const std::string& path)> ScriptedTrash::mountInside(std::string inside) {
    return [inside = std::move(inside)](const std::string& path) { mountTmpfs(Paths::appending(path, inside)); };
}

JobOutcome<TrashEntry> moveToTrashAt(Trash& trash, const std::string& path) {
    const std::optional<PinnedItem> folder = PinnedItem::open(Paths::deletingLastComponent(path));
    if (!folder) return JobOutcome<TrashEntry>::failed("no folder at " + path);
    return trash.moveToTrash(*folder, Paths::lastComponent(path), path);
}

}  // namespace tavrik::test
