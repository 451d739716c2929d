/*
 * Judges the copies of a duplicate group from their paths and records, then turns the judgements
 * into a set of paths to select. finderOnlyReason decides whether a copy may leave at all,
 * keepPlace ranks the folder it lies in, and keepScore ranks copies whose places are equal.
 * smartSelect elects one keeper from the last two and hands it to selectExtras, which drops the
 * copies that must stay. Calls share nothing but constant tables and a per-thread collator, so
 * they need no order among themselves.
 */
#include "Tools/Duplicates/DuplicateSelection.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Platform/NameCollation.h"
#include "Platform/TrashFolders.h"
#include "Scanning/SystemFolders.h"

namespace DuplicateSelection {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// The parameter is an unsigned char because tolower is undefined for negative values, which bytes
// of non-ASCII names can be where char is signed.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isPackageComponent(const std::string& component) {
    const std::string extension = lowered(Paths::extension(component));
    if (extension.empty()) return false;
    const auto& packages = packageExtensions();
    return std::find(packages.begin(), packages.end(), extension) != packages.end();
}

// `lower` must be lower case already, as only `component` is folded; the length test spares that
// copy when the sizes differ.
bool equalsLowered(std::string_view component, std::string_view lower) {
    return component.size() == lower.size() && lowered(component) == lower;
}

// The file manager's name order; one collator per thread, as the collator asks.
int collate(std::string_view a, std::string_view b) {
    thread_local const NameCollation::Collator collator;
    return collator.compare(a, b);
}

}  // namespace

// Built once, on the first call. The Linux names get their leading slash here because placeReason
// compares the roots with whole paths.
const std::vector<std::string>& protectedRoots() {
    static const std::vector<std::string> roots = [] {
        std::vector<std::string> all = {"/System", "/Library", "/Applications", "/private"};
        for (std::string_view name : SystemFolders::linuxRootNames()) all.push_back("/" + std::string(name));
        return all;
    }();
    return roots;
}

const std::array<std::string_view, 10>& packageExtensions() {
    static constexpr std::array<std::string_view, 10> extensions = {
        "app",          "bundle",    "framework",    "photoslibrary", "photolibrary",
        "aplibrary",    "musiclibrary", "tvlibrary", "ituneslibrary", "sparsebundle",
    };
    return extensions;
}

std::optional<std::string_view> finderOnlyReason(const DuplicateFile& file, const std::string& scope,
                                                 const UserFolders& folders) {
    if (std::optional<std::string_view> reason = placeReason(file, scope, folders)) return reason;
    if (file.noTrash) return file.noTrash.sentence();
    return std::nullopt;
}

// The first rule that matches wins, so the order of the blocks decides which sentence is shown. In
// a home searched as a whole, ".notes/Tool.app/x" outside the base folders is reported as inside a
// package, not as hidden, since packages are tested earlier.
std::optional<std::string_view> placeReason(const DuplicateFile& file, const std::string& scope,
                                            const UserFolders& folders) {
    const std::string& home = folders.home;
    const std::string path = Paths::standardizedFilePath(file.path);
    const std::string scopePath = Paths::standardizedFilePath(scope);
    const std::string base = scopePath == "/" ? home : scopePath;

    // A home of "/" would hold every path and switch the system roots off, so it does not count as
    // a home here.
    const bool inHome = home != "/" && Paths::isInside(path, home);
    if (!inHome) {
        for (const std::string& root : protectedRoots()) {
            // The character after the root must be a slash: "/Library2/a" is not held by
            // "/Library", because the character at index 8 is "2".
            if (path == root || (startsWith(path, root) && path.size() > root.size() && path[root.size()] == '/'))
                return kSystemLocation;
        }
    }
    // The added slash keeps "/data/photos2/a.jpg" out of the scope "/data/photos".
    if (!startsWith(path, base + "/")) return kOutsideScope;
    for (const std::string* library : folders.baseFolders()) {
        // A base folder set to the home folder or above it would hold every copy.
        if (Paths::isSameOrInside(home, *library)) continue;
        if (Paths::isInside(path, *library)) return kUserLibrary;
    }
    // These are the components of the whole path, those above the scope and the file's own name
    // included. A search run inside a hidden folder therefore finds only copies that must stay.
    const std::vector<std::string> components = Paths::components(path);
    if (std::any_of(components.begin(), components.end(), isPackageComponent)) return kInsidePackage;
    if (std::find(components.begin(), components.end(), "Library") != components.end()) return kInsideLibrary;
    if (std::any_of(components.begin(), components.end(),
                    [](const std::string& component) { return component.starts_with('.'); })) {
        return kHidden;
    }
    return std::nullopt;
}

// A movable copy ends between 10 (100 - 40 - 30 - 20) and 180, so the 1000 of a copy that must
// stay outranks it. A file "a (1).txt" in Documents with four path components gets 180 - 30 - 4 =
// 146.
int64_t keepScore(const DuplicateFile& file, const std::string& scope, const UserFolders& folders) {
    if (finderOnlyReason(file, scope, folders)) return 1000;
    const std::string& home = folders.home;
    const std::string& path = file.path;
    int64_t score = 100;
    // The user's documents, pictures, videos (the macOS "Movies") and music folders.
    for (std::string_view folder : {"/Documents/", "/Pictures/", "/Videos/", "/Music/"}) {
        if (startsWith(path, home + std::string(folder))) {
            score = 180;
            break;
        }
    }
    if (startsWith(path, home + "/Desktop/")) score += 45;
    if (startsWith(path, home + "/Downloads/")) score -= 40;
    const std::string name = lowered(Paths::lastComponent(path));
    // The marks are found anywhere in the folded name and cost 30 once, however many there are: "a
    // copy (1).txt" loses 30, not 60.
    if (name.find("copy") != std::string::npos || name.find("duplicate") != std::string::npos ||
        name.find(" (1)") != std::string::npos) {
        score -= 30;
    }
    // Depth costs at most 20, less than the 30 for a copy mark, so among copies in the same kind
    // of folder a deep plain name still beats a shallow marked one.
    score -= std::min<int64_t>(static_cast<int64_t>(Paths::components(path).size()), 20);
    return score;
}

// cacheOrTrash is the worst rank and returns at once, while hiddenOrTemporary is only noted,
// because a later component may still be worse: ".x/.cache/a" below the home ends as cacheOrTrash.
KeepPlace keepPlace(const DuplicateFile& file, const std::string& scope, const UserFolders& folders) {
    const std::string path = Paths::standardizedFilePath(file.path);
    // A disk without a Trash is most often a memory disk, gone at the next start.
    if (file.noTrash) return KeepPlace::hiddenOrTemporary;
    const std::string userTrash = Paths::appending(folders.data, "Trash");
    if (Paths::isSameOrInside(path, folders.cache) || Paths::isSameOrInside(path, userTrash))
        return KeepPlace::cacheOrTrash;
    const std::string scopePath = Paths::standardizedFilePath(scope);
    // The home is preferred even when the scope lies deeper in it. A copy outside both is judged
    // from "/", so all its folder names count.
    const std::string base = folders.home != "/" && Paths::isInside(path, folders.home) ? folders.home
                             : Paths::isInside(path, scopePath)                         ? scopePath
                                                                                        : std::string("/");
    // A temporary root counts only below the base, as folder names do: a home or a searched
    // folder that lies in one holds every copy there alike.
    bool hiddenOrTemporary = false;
    for (const std::string& root : {std::string("/tmp"), std::string("/var/tmp"), folders.temporary}) {
        // A root equal to the base is not inside it, so a search of "/tmp" itself marks nothing
        // here; an empty temporary folder is skipped.
        if (!root.empty() && Paths::isInside(root, base) && Paths::isInside(path, root)) hiddenOrTemporary = true;
    }
    const std::vector<std::string> components = Paths::components(path);
    const size_t first = Paths::components(base).size();
    std::string parent = base;
    for (size_t index = first; index < components.size(); ++index) {
        const std::string& component = components[index];
        // The last component is the file's name: a file called "tmp" is no temporary folder, but a
        // leading dot counts for it too.
        const bool folder = index + 1 < components.size();
        if (folder && (equalsLowered(component, ".cache") ||
                       TrashFolders::isTrashFolderByName(parent, component, userTrash))) {
            return KeepPlace::cacheOrTrash;
        }
        if (component.starts_with('.')) hiddenOrTemporary = true;
        if (folder && (equalsLowered(component, "tmp") || equalsLowered(component, "temp"))) hiddenOrTemporary = true;
        // Extended only after the checks, since isTrashFolderByName needs the folder that holds
        // the component, not the component's own path.
        parent = Paths::appending(parent, component);
    }
    return hiddenOrTemporary ? KeepPlace::hiddenOrTemporary : KeepPlace::lasting;
}

std::set<std::string> smartSelect(const DuplicateGroup& group, const std::string& scope,
                                  const UserFolders& folders) {
    if (group.files.empty()) return {};
    const DuplicateFile* keeper = &group.files.front();
    for (size_t index = 1; index < group.files.size(); ++index) {
        const DuplicateFile& candidate = group.files[index];
        const KeepPlace candidatePlace = keepPlace(candidate, scope, folders);
        const KeepPlace keeperPlace = keepPlace(*keeper, scope, folders);
        // Place goes before score. An ordinary copy scoring 96 replaces a hidden one scoring 1000,
        // and as selectExtras leaves the hidden copy alone, both stay.
        if (candidatePlace != keeperPlace) {
            if (candidatePlace < keeperPlace) keeper = &candidate;
            continue;
        }
        const int64_t candidateScore = keepScore(candidate, scope, folders);
        const int64_t keeperScore = keepScore(*keeper, scope, folders);
        // Strict comparisons throughout let the present keeper win a full tie, which makes the
        // earlier copy of the group the one that stays.
        bool better = candidateScore > keeperScore;
        if (candidateScore == keeperScore) {
            better = candidate.createdSeconds < keeper->createdSeconds ||
                     (candidate.createdSeconds == keeper->createdSeconds && collate(candidate.path, keeper->path) < 0);
        }
        if (better) keeper = &candidate;
    }
    return selectExtras(group, *keeper, scope, folders);
}

std::set<std::string> selectExtras(const DuplicateGroup& group, const DuplicateFile& keeping,
                                   const std::string& scope, const UserFolders& folders) {
    // Without this test a keeper from outside the group would match no path below, and all movable
    // copies could be selected with none left.
    const bool inGroup = std::any_of(group.files.begin(), group.files.end(),
                                     [&](const DuplicateFile& file) { return file.path == keeping.path; });
    if (!inGroup) return {};
    std::set<std::string> selected;
    for (const DuplicateFile& file : group.files) {
        if (file.path != keeping.path && !finderOnlyReason(file, scope, folders)) selected.insert(file.path);
    }
    return selected;
}

}  // namespace DuplicateSelection
