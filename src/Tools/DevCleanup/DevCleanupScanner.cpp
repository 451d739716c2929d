// The search's entry, the recognition rules, and the measuring phase.

#include "Tools/DevCleanup/DevCleanupScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Platform/TrashFolders.h"
#include "Scanning/DirectoryListing.h"
#include "Scanning/ScanProgressThrottle.h"
#include "Scanning/WorkerThreads.h"
#include "Tools/DevCleanup/DevCleanupDiscovery.h"

namespace DevCleanupScanner {
namespace {

// An upper limit: two candidates get two workers, ten get four.
constexpr size_t kMeasuringWorkers = 4;
const char* const kMeasuringLabel = "Checking generated folders";

// Follows links, so a linked marker file counts and a dangling link does not. Any kind of entry
// will do, and a failed lookup, for example for lack of access, reads as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// What the measuring workers share, behind `lock`; never held during file system work or
// while progress is reported.
struct MeasuringState {
    MeasuringState(size_t count, const UptimeClock& clock) : results(count), throttle(false, clock) {
        throttle.progressDue();  // the first report waits its interval
    }

    std::mutex lock;
    size_t nextIndex = 0;
    // A slot stays empty when its folder changed before measuring ended, so readers have to skip
    // empty ones.
    std::vector<std::optional<DevMeasuredCandidate>> results;  // by candidate index
    int64_t unreadable = 0;
    int64_t completed = 0;
    ScanProgressThrottle throttle;
};

class Measuring {
public:
    // Keeps references to its arguments, which must outlive the run, and needs a clock in the
    // services. The mount table is read once here, before measuring starts, and then shared by the
    // workers without the lock.
    Measuring(const std::vector<DevCandidate>& candidates, const ScanCancellation& cancellation,
              const Progress& progress, const DevCleanupServices& services)
        : candidates_(candidates),
          cancellation_(cancellation),
          progress_(progress),
          services_(services),
          mountPoints_(MountTable::mountPoints()),
          state_(candidates.size(), *services.clock) {}

    // The measured candidates by index and the unreadable entries of all of them; none when
    // cancelled.
    std::optional<std::pair<std::vector<std::optional<DevMeasuredCandidate>>, int64_t>> run() {
        const auto count = static_cast<int64_t>(candidates_.size());
        if (progress_) progress_(DevCleanupScanPhase::measuring, kMeasuringLabel, 0, count);
        WorkerThreads::run(std::min(kMeasuringWorkers, candidates_.size()), [this] { worker(); });
        // Workers that stop early leave slots unfilled, which would look like changed folders; the
        // partial results are dropped instead.
        if (cancellation_.isCancelled()) return std::nullopt;
        std::lock_guard guard(state_.lock);
        return std::make_pair(std::move(state_.results), state_.unreadable);
    }

private:
    // Takes the next unclaimed candidate until none is left or the search is cancelled. Measuring
    // happens outside the lock, so a large folder holds up one worker and not the others.
    void worker() {
        const auto count = static_cast<int64_t>(candidates_.size());
        for (;;) {
            if (cancellation_.isCancelled()) return;
            size_t index = 0;
            {
                std::lock_guard guard(state_.lock);
                if (state_.nextIndex >= candidates_.size()) return;
                // Claiming and advancing under one lock gives each index to a single worker, which
                // is then the only one to fill that slot.
                index = state_.nextIndex++;
            }
            const DevCandidate& candidate = candidates_[index];
            // Fresh for each candidate, because its count and hard links are attributed to this
            // folder alone.
            FileTreeWalkTally tally;
            const FileTreeMeasurement measured =
                measure(candidate.path, candidate.identity.device, cancellation_, tally, {}, services_);
            // A cancelled walk may have ended early, so its figures must not be stored as a
            // measurement.
            if (cancellation_.isCancelled()) return;
            std::optional<DevMeasuredCandidate> accepted;
            // Checked after measuring, so a folder replaced or modified meanwhile is left out of
            // the items. It still adds one unreadable entry to the total, on top of what the walk
            // counted.
            if (isUnchanged(candidate)) {
                // One extra unreadable entry keeps the folder in the list but makes isMovable()
                // false, so it cannot be selected.
                if (hasMountBelow(candidate.path)) ++tally.unreadable;
                DevCleanupItem item;
                item.path = candidate.path;
                item.kind = candidate.kind;
                item.bytes = measured.bytes;
                item.identity = candidate.identity;
                item.unreadableItems = tally.unreadable;
                item.contentsFingerprint = measured.fingerprint.value_or(FileTreeFingerprint{});
                if (services_.trash) item.noTrash = services_.trash->refusalFor(candidate.path);
                // Only the hard links are moved out of the tally; its unreadable count is still
                // needed below.
                accepted = DevMeasuredCandidate{std::move(item), std::move(tally.hardLinks)};
            } else {
                ++tally.unreadable;
            }
            int64_t completed = 0;
            bool report = false;
            {
                std::lock_guard guard(state_.lock);
                state_.results[index] = std::move(accepted);
                state_.unreadable += tally.unreadable;
                completed = ++state_.completed;
                // The last folder is reported even if the throttle's interval has not passed, so
                // the count reaches the total. The call itself is made after the lock is released,
                // so reports of two workers can arrive out of order, 6 before 5.
                report = state_.throttle.progressDue() || completed == count;
            }
            if (report && progress_) progress_(DevCleanupScanPhase::measuring, candidate.path, completed, count);
        }
    }

    // The folder is still the directory discovery found, unmodified.
    static bool isUnchanged(const DevCandidate& candidate) {
        struct stat info {};
        // lstat does not follow links, so a link put in the folder's place fails the directory
        // test.
        return ::lstat(candidate.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
               FileIdentity::of(info).sameAs(candidate.identity);
    }

    // A mount point at or below the folder; also true when the mount table could not be read.
    bool hasMountBelow(const std::string& folder) const {
        // Without a mount table nothing can be ruled out, so each folder measured in this run
        // counts as incomplete and none can be moved.
        return !mountPoints_ || MountTable::hasMountBelow(folder, *mountPoints_);
    }

    const std::vector<DevCandidate>& candidates_;
    const ScanCancellation& cancellation_;
    const Progress& progress_;
    const DevCleanupServices& services_;
    const std::optional<std::vector<std::string>> mountPoints_;
    MeasuringState state_;
};

}  // namespace

// The name only proposes a kind; a marker file has to confirm it. /w/app/node_modules is accepted
// when /w/app/package.json exists, while a "target" folder with no Cargo.toml beside it is left
// alone. Names are compared exactly, including case.
std::optional<DevCleanupKind> kind(const std::string& path, std::string_view name) {
    if (name == "node_modules") {
        const std::string parent = Paths::deletingLastComponent(path);
        if (exists(Paths::appending(parent, "package.json")) ||
            exists(Paths::appending(parent, "pnpm-workspace.yaml"))) {
            return DevCleanupKind::node;
        }
        return std::nullopt;
    }
    if (name == "target") {
        if (exists(Paths::appending(Paths::deletingLastComponent(path), "Cargo.toml"))) return DevCleanupKind::rust;
        return std::nullopt;
    }
    if (name == "venv" || name == ".venv") {
        // Here the marker lies inside the folder itself, not beside it as for the other kinds.
        if (exists(Paths::appending(path, "pyvenv.cfg"))) return DevCleanupKind::python;
        return std::nullopt;
    }
    if (name == ".build") {
        if (exists(Paths::appending(Paths::deletingLastComponent(path), "Package.swift"))) {
            return DevCleanupKind::swift;
        }
        return std::nullopt;
    }
    if (name == ".next") {
        if (exists(Paths::appending(Paths::deletingLastComponent(path), "package.json"))) {
            return DevCleanupKind::next;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Plain names must match exactly, but package extensions match in any case: "Photos.PhotosLibrary"
// is skipped, ".GIT" is not.
bool isSkippedName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kNames = {".Trash", ".git",    ".hg",     ".svn",
                                                               ".cache", ".npm",    ".rustup", ".cargo"};
    static constexpr std::array<std::string_view, 10> kPackages = {
        "app",          "bundle",       "framework", "photoslibrary", "photolibrary",
        "aplibrary",    "musiclibrary", "tvlibrary", "ituneslibrary", "sparsebundle"};
    if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return true;
    std::string extension = Paths::extension(name);
    if (extension.empty()) return false;
    // Going through unsigned char matters for names with non-ASCII bytes, since tolower is
    // undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kPackages.begin(), kPackages.end(), extension) != kPackages.end();
}

// Both the search and stillMatchesContents() measure through here, so their fingerprints come from
// the same walk options and can be compared.
FileTreeMeasurement measure(const std::string& path, uint64_t device, const ScanCancellation& cancellation,
                            FileTreeWalkTally& tally, const EntryProgress& progress,
                            const DevCleanupServices& services) {
    FileTreeWalkOptions options;
    options.recordFingerprint = true;
    options.clones = services.clones;
    options.clock = services.clock;
    int64_t examined = 0;
    if (progress) {
        // The walk reports increments and the caller gets a running total: 100 and then 50 arrive
        // as 100 and 150.
        options.progress = [&](int64_t entries) {
            examined += entries;
            progress(examined);
        };
    }
    return FileTreeMeasurementWalk::measure(path, device, cancellation, tally, options);
}

// Settles files hard-linked from several of the folders, then returns the items in their incoming
// order with the number of folders it marked. The holders point into `measured`, so that vector
// must not change size and its items must not be moved out before settling is done.
std::pair<std::vector<DevCleanupItem>, int64_t> ownedItems(std::vector<std::optional<DevMeasuredCandidate>> measured) {
    std::vector<HardLinkHolder> holders;
    std::vector<DevCleanupItem*> held;
    for (std::optional<DevMeasuredCandidate>& candidate : measured) {
        if (!candidate) continue;
        holders.push_back({&candidate->item.bytes, candidate->item.unreadableItems == 0 ? 1 : 0,
                           &candidate->hardLinks});
        // Grows in step with the holders, so a mark's index finds its item even though empty slots
        // were skipped.
        held.push_back(&candidate->item);
    }
    const std::vector<bool> marks = HardLinkOwnership::settle(holders);
    int64_t marked = 0;
    for (size_t index = 0; index < marks.size(); ++index) {
        if (!marks[index]) continue;
        // A marked folder that was complete until now stops being selectable. The separate count
        // lets the search add these marks to its own total.
        ++held[index]->unreadableItems;
        ++marked;
    }
    std::vector<DevCleanupItem> items;
    items.reserve(held.size());
    for (DevCleanupItem* item : held) items.push_back(std::move(*item));
    return {std::move(items), marked};
}

// Measures the whole tree again and compares fingerprints. An item with unmeasured entries is
// refused at once, because its fingerprint cannot vouch for what was not seen.
bool stillMatchesContents(const DevCleanupItem& item, const EntryProgress& progress,
                          const DevCleanupServices& services) {
    if (item.unreadableItems != 0) return false;
    const ScanCancellation never;
    FileTreeWalkTally tally;
    const FileTreeMeasurement measured = measure(item.path, item.identity.device, never, tally, progress, services);
    // A walk that yields no fingerprint compares unequal to the stored one, so it counts as a
    // mismatch.
    return tally.unreadable == 0 && measured.fingerprint == item.contentsFingerprint;
}

JobOutcome<DevCleanupResult> scan(const std::string& scope, const ScanCancellation& cancellation,
                                  const Progress& progress, const DevCleanupServices& services) {
    using Outcome = JobOutcome<DevCleanupResult>;
    DiscoverySetup setup;
    // Links are resolved before anything is listed, so the item paths and the result's scope share
    // the same prefix.
    setup.rootPath = Paths::resolvingSymlinks(Paths::standardized(scope));
    struct stat rootInfo {};
    if (setup.rootPath.empty() || setup.rootPath.front() != '/' || ::lstat(setup.rootPath.c_str(), &rootInfo) != 0) {
        return Outcome::failed("The folder to search could not be found.");
    }
    if (!S_ISDIR(rootInfo.st_mode)) return Outcome::failed("The item to search is not a folder.");
    if (progress) progress(DevCleanupScanPhase::discovering, setup.rootPath, 1, 0);
    // What a trash folder holds is on its way out, wherever the search starts: moving it to the
    // Trash again frees nothing, and its restore would lead back into the Trash. The folders the
    // walk passes over by name are the ones a search cannot start in.
    if (TrashFolders::isInTrashByName(setup.rootPath, services.userTrash)) {
        DevCleanupResult nothing = DevCleanupResult::assembled(setup.rootPath, {}, 0);
        nothing.inTrash = true;
        return nothing;
    }

    setup.rootKey = FileKey::of(rootInfo);
    setup.devices.insert(static_cast<uint64_t>(rootInfo.st_dev));
    struct stat homeInfo {};
    // The home folder may be on another volume than the file system root, so a search from the
    // root admits its device too. If both are on one device, the set still holds a single entry.
    if (setup.rootPath == services.fileSystemRoot && ::lstat(services.home.c_str(), &homeInfo) == 0) {
        setup.devices.insert(static_cast<uint64_t>(homeInfo.st_dev));
    }

    const int rootFd = ::open(setup.rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DirectoryListing listing;
    const bool listed = rootFd >= 0 && listing.append(rootFd) == 0;
    if (rootFd >= 0) ::close(rootFd);
    // An unreadable search folder fails the search, whereas unreadable entries further down are
    // only counted in the result.
    if (!listed) return Outcome::failed("The folder to search could not be read.");
    for (size_t offset = 0; offset < listing.end();) {
        const DirectoryListing::Entry entry = listing.entry(offset);
        setup.roots.push_back(Paths::appending(setup.rootPath, entry.name));
        // Entries are reached by offset, each one giving the position of the next.
        offset = entry.next;
    }

    std::optional<Discovered> discovered = discover(setup, cancellation, progress, services);
    if (!discovered) return Outcome::cancelled();
    std::vector<DevCandidate>& candidates = discovered->candidates;
    // Path order is set before measuring, and ownedItems() keeps it. The stable sort by size below
    // then leaves equal sizes in path order: /a with 5, /b with 9 and /c with 5 end as /b, /a, /c.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DevCandidate& a, const DevCandidate& b) { return a.path < b.path; });

    auto measured = Measuring(candidates, cancellation, progress, services).run();
    if (!measured) return Outcome::cancelled();
    auto [items, marked] = ownedItems(std::move(measured->first));
    std::stable_sort(items.begin(), items.end(),
                     [](const DevCleanupItem& a, const DevCleanupItem& b) { return a.bytes > b.bytes; });
    // Three separate counts make up the total: 2 from discovery, 3 from measuring and 1 folder
    // marked for its hard links give 6.
    return DevCleanupResult::assembled(setup.rootPath, std::move(items),
                                       discovered->unreadable + measured->second + marked);
}

}  // namespace DevCleanupScanner
