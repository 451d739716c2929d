// The duplicate search from start to result: checks the folder, collects the size candidates,
// runs the sampled and the whole-file pass with a regrouping after each, checks every copy of a
// verified group once more, drops groups of unchanged clones and assembles the result.

#include "Tools/Duplicates/DuplicateScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "Platform/NameCollation.h"
#include "Platform/Paths.h"
#include "Platform/GioTrash.h"
#include "Platform/TrashFolders.h"
#include "Tools/Duplicates/DuplicateScanWork.h"

DuplicateScanServices DuplicateScanServices::system() {
    DuplicateScanServices services;
    services.home = Paths::homeDirectory();
    services.userTrash = TrashFolders::userTrash();
    services.trash = std::make_shared<GioTrash>();
    return services;
}

namespace DuplicateScanner {
namespace {

// Files of equal size and equal digest, in the order of the candidates they came from.
using DigestKey = std::pair<int64_t, DuplicateDigest>;

std::optional<FileTreeEntryMetadata> lstatPath(const std::string& path) {
    return FileTreeEntryMetadata::read(AT_FDCWD, path.c_str());
}

// Sorts copies by path in the name order people expect (numbers by value, case ignored); paths
// that order equal keep their order.
void sortCopies(std::vector<DuplicateFile>& files, const NameCollation::Collator& collator) {
    std::vector<std::pair<std::string, size_t>> keys(files.size());
    for (size_t index = 0; index < files.size(); ++index) {
        collator.appendSortKey(files[index].path, keys[index].first);
        keys[index].second = index;
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DuplicateFile> sorted;
    sorted.reserve(files.size());
    for (const auto& key : keys) sorted.push_back(std::move(files[key.second]));
    files = std::move(sorted);
}

// Builds the groups from the verified digests: every copy is checked once more against its
// record; groups of fewer than two copies left, and groups of unchanged clones, are dropped.
std::vector<DuplicateGroup> verifiedGroups(std::map<DigestKey, std::vector<DuplicateFile>> byDigest,
                                           int64_t& unreadable, const ClonedFileSpace::Source& clones) {
    const NameCollation::Collator collator;
    std::vector<DuplicateGroup> groups;
    for (auto& [key, files] : byDigest) {
        if (files.size() < 2) continue;
        std::vector<DuplicateFile> kept;
        for (DuplicateFile& file : files) {
            const std::optional<FileTreeEntryMetadata> metadata = lstatPath(file.path);
            if (metadata && metadataMatches(file, *metadata)) {
                kept.push_back(std::move(file));
            } else {
                ++unreadable;
            }
        }
        if (kept.size() < 2 || areUnchangedClones(kept, clones)) continue;
        sortCopies(kept, collator);
        DuplicateGroup group;
        group.bytesPerFile = key.first;
        group.digest.assign(reinterpret_cast<const char*>(key.second.data()), key.second.size());
        group.id = DuplicateGroup::idFor(group.bytesPerFile, group.digest);
        group.files = std::move(kept);
        groups.push_back(std::move(group));
    }
    sortDuplicateGroups(groups);
    return groups;
}

// Marks the copies the Trash cannot take, each asked on its own: a folder of a disk can be
// read-only, or bound read-only, while another folder of it is not.
void markCopiesWithoutTrash(std::vector<DuplicateGroup>& groups, const Trash& trash) {
    for (DuplicateGroup& group : groups) {
        for (DuplicateFile& file : group.files)
            file.noTrash = trash.refusalFor(file.path);
    }
}

}  // namespace

const std::array<std::string_view, 10>& skippedPackages() {
    static constexpr std::array<std::string_view, 10> kPackages = {
        "app",       "bundle",       "framework",    "photoslibrary", "photolibrary",
        "aplibrary", "musiclibrary", "tvlibrary",    "ituneslibrary", "sparsebundle"};
    return kPackages;
}

bool isSkippedPackage(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() > 13) return false;  // longer than any package extension
    std::string lower(extension);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto& packages = skippedPackages();
    return std::find(packages.begin(), packages.end(), lower) != packages.end();
}

namespace detail {

std::optional<CollectionSetup> setupFor(const std::string& rootPath, const DuplicateScanServices& services) {
    CollectionSetup setup;
    setup.root = Paths::standardized(Paths::resolvingSymlinks(rootPath));
    const std::optional<FileTreeEntryMetadata> root = lstatPath(setup.root);
    if (!root || !S_ISDIR(static_cast<mode_t>(root->mode))) return std::nullopt;
    const int probe = ::open(setup.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0) return std::nullopt;
    ::close(probe);
    setup.allowedDevices.push_back(root->device);
    setup.wholeDisk = setup.root == "/";
    if (setup.wholeDisk && !services.home.empty()) {
        if (const std::optional<FileTreeEntryMetadata> home = lstatPath(services.home)) {
            setup.allowedDevices.push_back(home->device);
        }
    }
    setup.userTrash = services.userTrash;
    return setup;
}

}  // namespace detail

// Weak, so that a test executable's own definition takes its place at link time (GCC and Clang
// on ELF: where both are linked, the strong definition wins over the weak one, whichever the
// linker meets first). A weak function is never inlined, so the search calls the one linked.
__attribute__((weak)) void passFinished(DuplicateScanPhase) {}

JobOutcome<DuplicateScanResult> scan(const std::string& rootPath, const ScanCancellation& cancellation,
                                     const DuplicateScanProgress& progress, const DuplicateScanServices& services) {
    using Outcome = JobOutcome<DuplicateScanResult>;
    const std::optional<detail::CollectionSetup> found = detail::setupFor(rootPath, services);
    if (!found) return Outcome::failed(std::string(kUnreadableFolder));
    const detail::CollectionSetup& setup = *found;

    std::optional<detail::Collection> collection = detail::collect(setup, cancellation, progress, *services.clock);
    if (!collection || cancellation.isCancelled()) return Outcome::cancelled();
    int64_t unreadable = collection->unreadable;
    const std::vector<DuplicateFile>& candidates = collection->candidates;

    // Sampled digests: only files whose size and samples match another file's go on.
    std::vector<DuplicateFile> verification;
    if (!candidates.empty()) {
        auto digests = detail::hashPass(candidates, DuplicateScanPhase::sampling, kSamplingWorkers, cancellation,
                                        progress, *services.clock);
        if (!digests) return Outcome::cancelled();
        passFinished(DuplicateScanPhase::sampling);
        std::map<DigestKey, std::vector<size_t>> bySample;
        for (size_t index = 0; index < candidates.size(); ++index) {
            if (!(*digests)[index]) {
                ++unreadable;
                continue;
            }
            bySample[{candidates[index].bytes, *(*digests)[index]}].push_back(index);
        }
        for (const auto& [key, indices] : bySample) {
            if (indices.size() < 2) continue;
            for (size_t index : indices) verification.push_back(candidates[index]);
        }
        // Largest first, so that no worker starts a long file while the other runs out of work.
        std::stable_sort(verification.begin(), verification.end(),
                         [](const DuplicateFile& a, const DuplicateFile& b) { return a.bytes > b.bytes; });
    }
    if (cancellation.isCancelled()) return Outcome::cancelled();

    // Whole-file digests prove the sample matches equal byte for byte.
    std::map<DigestKey, std::vector<DuplicateFile>> byDigest;
    if (!verification.empty()) {
        auto digests = detail::hashPass(verification, DuplicateScanPhase::verifying, kVerifyingWorkers,
                                        cancellation, progress, *services.clock);
        if (!digests) return Outcome::cancelled();
        passFinished(DuplicateScanPhase::verifying);
        for (size_t index = 0; index < verification.size(); ++index) {
            if (!(*digests)[index]) {
                ++unreadable;
                continue;
            }
            byDigest[{verification[index].bytes, *(*digests)[index]}].push_back(std::move(verification[index]));
        }
    }
    if (cancellation.isCancelled()) return Outcome::cancelled();
    // Past the last checkpoint: the search completes even if cancelled now.

    DuplicateScanResult result;
    result.groups = verifiedGroups(std::move(byDigest), unreadable, *services.clones);
    if (services.trash) markCopiesWithoutTrash(result.groups, *services.trash);
    result.revision = QUuid::createUuid();
    result.filesVisited = collection->filesVisited;
    result.unreadableFiles = unreadable;
    result.scope = setup.root;
    result.scannedAt = nowTimestamp();
    result.deriveTotals();
    return result;
}

}  // namespace DuplicateScanner
