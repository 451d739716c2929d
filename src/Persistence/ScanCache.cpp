#include "Persistence/ScanCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <utility>

#include "Persistence/CappedFile.h"
#include "Platform/AtomicFile.h"
#include "Platform/FreedMemory.h"
#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/SerialQueue.h"
#include "Platform/Sha256.h"

namespace ScanCache {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

SerialQueue& writeQueue() {
    static SerialQueue queue(kWriteQueueLabel);
    return queue;
}

// Reads a saved-scan file that is a regular file of at most the environment's largest size.
using FileState = CappedFile::ReadState;
FileState readSavedFile(const std::string& path, std::string& bytes, const Environment& environment) {
    return CappedFile::read(path, environment.maxArchiveBytes, bytes);
}

// The scope "/" may not have children that name the root through another route.
bool hasForbiddenRootChild(const DiskNode& root) {
    for (const DiskNodePtr& child : root.children) {
        if (child && (child->path == "/.nofollow" || child->path == "/.resolve")) return true;
    }
    return false;
}

QString staleKey(const std::string& folder) {
    return QString::fromStdString(kStaleKeyPrefix + scopeDigest(scopePath(folder)));
}

// Checks the archive read from a file against the live scope; the stored snapshot when it
// belongs to this scope's folder as it is now.
std::optional<ScanSnapshot> accept(std::string_view bytes, const std::string& scope,
                                   const RootIdentity& live) {
    std::optional<Archive> archive = decodeArchive(bytes);
    if (!archive) return std::nullopt;
    if (archive->version != kArchiveVersion) return std::nullopt;
    if (archive->scopePath != scope) return std::nullopt;
    if (!archive->rootIdentity || *archive->rootIdentity != live) return std::nullopt;
    if (!archive->snapshot.root || archive->snapshot.root->path != scope) return std::nullopt;
    if (scope == "/" && hasForbiddenRootChild(*archive->snapshot.root)) return std::nullopt;
    // The folder must not have changed while the file was read and checked.
    std::optional<RootIdentity> again = RootIdentity::read(scope);
    if (!again || *again != live) return std::nullopt;
    return std::move(archive->snapshot);
}

// The bytes of the saved-scan file of `scope`: the current folder's, or the legacy folder's
// when the current one has no file. None when neither holds a readable file.
std::optional<std::string> readScope(const std::string& scope, const Environment& environment) {
    struct Folder {
        const char* name;
        bool fallsBack;  // a missing file here sends the load on to the next folder
    };
    for (const Folder& support : {Folder{kSupportFolder, true}, Folder{kLegacySupportFolder, false}}) {
        std::optional<std::string> file = fileURL(scope, support.name, environment);
        if (!file) return std::nullopt;
        std::string bytes;
        switch (readSavedFile(*file, bytes, environment)) {
            case FileState::missing:
                if (support.fallsBack) continue;
                return std::nullopt;
            case FileState::refused:
                return std::nullopt;
            case FileState::read:
                return bytes;
        }
    }
    return std::nullopt;
}

// The saved snapshot of `scope`, whose root was just read as `live`.
std::optional<ScanSnapshot> loadScope(const std::string& scope, const RootIdentity& live,
                                      const Environment& environment) {
    std::optional<std::string> bytes = readScope(scope, environment);
    if (!bytes) return std::nullopt;
    return accept(*bytes, scope, live);
}

// True when the saved scan of `scope` is a sound one finished after `finishedAt`.
bool holdsNewer(const std::string& scope, const RootIdentity& identity, Timestamp finishedAt,
                const Environment& environment) {
    std::optional<std::string> bytes = readScope(scope, environment);
    if (!bytes) return false;
    // A saved scan dated after now was finished under a clock that was wrong or has been set
    // back since; taking it as the newer one would block every later save of the scope.
    const Timestamp now = environment.now ? environment.now() : nowTimestamp();
    const auto newer = [&](Timestamp stored) { return stored <= now && stored >= finishedAt; };
    // Decoding a whole saved scan costs many times its size; its date alone settles the
    // common case, where the saved scan is older.
    if (std::optional<Timestamp> date = PropertyList::peekDate(*bytes, {"snapshot", "finishedAt"});
        date && !newer(*date))
        return false;
    std::optional<ScanSnapshot> stored = accept(*bytes, scope, identity);
    return stored && newer(stored->finishedAt);
}

// The queued part of a save. Every failure ends it quietly.
void write(const std::string& scope, const RootIdentity& identity, ScanSnapshot snapshot,
           const Environment& environment) {
    std::optional<std::string> file = fileURL(scope, kSupportFolder, environment);
    if (!file) return;
    std::optional<RootIdentity> now = RootIdentity::read(scope);
    if (!now || *now != identity) return;
    if (holdsNewer(scope, identity, snapshot.finishedAt, environment)) return;

    const std::string data = encodeArchive(Archive{kArchiveVersion, scope, identity, std::move(snapshot)});
    if (data.empty() || data.size() > environment.maxArchiveBytes) return;

    const std::string folder = Paths::deletingLastComponent(*file);
    if (!Paths::makeDirectories(folder, kFolderMode)) return;
    {
        OwnedDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (handle.get() < 0 || ::fchmod(handle.get(), kFolderMode) != 0) return;
    }
    // Created with mode 0600 and renamed over the old file in one step.
    AtomicFile::write(*file, data, kFileMode);
}

}  // namespace

const Environment& standardEnvironment() {
    static QSettingsStore defaults;
    static const Environment environment{
        [] { return Paths::applicationSupportDirectory(); },
        [] { return nowTimestamp(); },
        &defaults,
    };
    return environment;
}

std::string scopePath(const std::string& folder) {
    return Paths::standardized(folder);
}

std::string scopeDigest(const std::string& scopePath) {
    return sha256Hex(scopePath);
}

std::optional<std::string> fileURL(const std::string& scopePath, const std::string& supportFolder,
                                   const Environment& environment) {
    std::string support = environment.applicationSupport ? environment.applicationSupport() : std::string();
    if (support.empty()) return std::nullopt;
    std::string scans = Paths::appending(Paths::appending(support, supportFolder), "Scans");
    return Paths::appending(scans, scopeDigest(scopePath) + ".plist");
}

std::optional<ScanSnapshot> load(const std::string& folder, const Environment& environment) {
    try {
        const std::string scope = scopePath(folder);
        std::optional<RootIdentity> live = RootIdentity::read(scope);
        if (!live) return std::nullopt;
        return loadScope(scope, *live, environment);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void save(ScanSnapshot snapshot, const std::string& folder, const Environment& environment) {
    try {
        std::string scope = scopePath(folder);
        std::optional<RootIdentity> identity = RootIdentity::read(scope);
        if (!identity) return;
        writeQueue().async([scope = std::move(scope), identity = std::move(*identity),
                            snapshot = std::move(snapshot), environment]() mutable {
            try {
                write(scope, identity, std::move(snapshot), environment);
            } catch (const std::exception&) {
            }
            // The encoded file and its tables were freed on this thread, into its own arena.
            FreedMemory::release();
        });
    } catch (const std::exception&) {
    }
}

void markStale(const std::string& folder, const Environment& environment) {
    try {
        if (!environment.defaults || !environment.now) return;
        environment.defaults->setValue(staleKey(folder), SettingsDate::value(environment.now()));
    } catch (const std::exception&) {
    }
}

void markStaleHolding(const std::string& path, const Environment& environment) {
    markStaleHolding(std::vector<std::string>{path}, environment);
}

void markStaleHolding(const std::vector<std::string>& paths, const Environment& environment) {
    if (paths.empty()) return;
    markStale("/", environment);
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        std::string folder = Paths::deletingLastComponent(Paths::standardized(path));
        while (folder.size() > 1 && folder.front() == '/' && folders.insert(folder).second)
            folder = Paths::deletingLastComponent(folder);
    }
    for (const std::string& folder : folders) {
        for (const char* support : {kSupportFolder, kLegacySupportFolder}) {
            const std::optional<std::string> file = fileURL(scopePath(folder), support, environment);
            struct stat saved;
            if (file && ::stat(file->c_str(), &saved) == 0) {
                markStale(folder, environment);
                break;
            }
        }
    }
}

bool needsRefresh(const ScanSnapshot& snapshot, const std::string& folder, const Environment& environment) {
    try {
        if (!environment.defaults) return false;
        std::optional<Timestamp> mark = SettingsDate::date(environment.defaults->value(staleKey(folder)));
        return mark && *mark > snapshot.finishedAt;
    } catch (const std::exception&) {
        return false;
    }
}

void finishPendingWrites() {
    writeQueue().sync();
}

void sweepTemporaries(const Environment& environment) {
    try {
        // Any scope's file name gives the folder; the legacy folder is never written.
        if (std::optional<std::string> file = fileURL("/", kSupportFolder, environment)) {
            AtomicFile::sweepTemporaries(Paths::deletingLastComponent(*file));
        }
    } catch (const std::exception&) {
    }
}

}  // namespace ScanCache
