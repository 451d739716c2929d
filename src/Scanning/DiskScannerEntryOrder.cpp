#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <numeric>

#include "Platform/Paths.h"
#include "Scanning/DiskScanner.h"

namespace DiskScanner {
namespace {

constexpr std::array<std::string_view, 10> kHomePriority = {"Documents", "Downloads", "Desktop", ".codex",
                                                            ".claude",   "Library",   "Movies",  "Pictures",
                                                            "Music",     ".cache"};

// Case-insensitive, digits by numeric value; falls back to byte order when ICU has no
// collator.
class FinderOrder {
public:
    FinderOrder() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setStrength(icu::Collator::SECONDARY);
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    bool less(std::string_view a, std::string_view b) const {
        if (!collator_) return a < b;
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_FAILURE(status)) return a < b;
        return result == UCOL_LESS;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

const std::vector<std::string>& startupDiskAliases() {
    static const std::vector<std::string> aliases = {"/.nofollow", "/.resolve", "/System/Volumes",
                                                     "/Volumes"};
    return aliases;
}

bool isStartupDiskAlias(std::string_view path) {
    return path == "/.nofollow" || path == "/.resolve" || path == "/System/Volumes" || path == "/Volumes";
}

namespace {

// The entry of "/" that leads to the home folder ("home" for /home/pat); empty when the home
// folder is "/" itself or not absolute.
std::string rootEntryTowardsHome(const std::string& home) {
    if (home.size() < 2 || home.front() != '/') return {};
    return home.substr(1, home.find('/', 1) - 1);
}

// The folder that holds the user's home folder and those of the other users ("/home" for
// /home/pat); empty when the home folder is "/" itself or not absolute.
std::string homesFolder(const std::string& home) {
    if (home.size() < 2 || home.front() != '/') return {};
    return Paths::deletingLastComponent(home);
}

}  // namespace

bool hasPriorityOrder(const std::string& folder, const std::string& home) {
    if (folder == "/" || folder == home) return true;
    const std::string homes = homesFolder(home);
    return !homes.empty() && folder == homes;
}

std::vector<size_t> prioritizedOrder(const std::vector<std::string_view>& names, const std::string& folder,
                                     const std::string& home) {
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (!hasPriorityOrder(folder, home)) return order;

    std::vector<std::string_view> priority;
    const std::string homeName = Paths::lastComponent(home);
    const std::string towardsHome = rootEntryTowardsHome(home);
    if (folder == home) {
        priority.assign(kHomePriority.begin(), kHomePriority.end());
    } else if (folder == "/") {
        // The way to the home folder first.
        if (!towardsHome.empty()) priority.push_back(towardsHome);
    } else {
        priority.push_back(homeName);
    }

    std::vector<std::string> lastNames;
    lastNames.reserve(names.size());
    std::vector<size_t> ranks(names.size(), std::numeric_limits<size_t>::max());
    for (size_t index = 0; index < names.size(); ++index) {
        lastNames.push_back(Paths::lastComponent(names[index]));
        auto found = std::find(priority.begin(), priority.end(), std::string_view(lastNames[index]));
        if (found != priority.end()) ranks[index] = static_cast<size_t>(found - priority.begin());
    }
    FinderOrder finder;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
        return finder.less(lastNames[a], lastNames[b]);
    });
    return order;
}

std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder,
                                            const std::string& home) {
    std::vector<std::string_view> names(entries.begin(), entries.end());
    std::vector<size_t> order = prioritizedOrder(names, folder, home);
    std::vector<std::string> ordered;
    ordered.reserve(entries.size());
    for (size_t index : order)
        ordered.push_back(std::move(entries[index]));
    return ordered;
}

std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder) {
    return prioritizedEntries(std::move(entries), folder, Paths::homeDirectory());
}

}  // namespace DiskScanner
