#include "DevCleanupTestSupport.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <utility>

namespace devcleanup::test {

DevCleanupServices servicesFor(const std::string& home) {
    DevCleanupServices services;
    services.home = home;
    services.userTrash = home + "/.local/share/Trash";
    return services;
}

DevCleanupResult scanned(const std::string& scope, const DevCleanupServices& services,
                         const DevCleanupScanner::Progress& progress) {
    const ScanCancellation cancellation;
    JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, progress, services);
    EXPECT_TRUE(outcome.hasValue()) << scope << ": " << outcome.failureReason();
    return outcome.hasValue() ? std::move(*outcome) : DevCleanupResult{};
}

const DevCleanupItem* itemAt(const DevCleanupResult& result, const std::string& path) {
    for (const DevCleanupItem& item : result.items) {
        if (item.path == path) return &item;
    }
    return nullptr;
}

std::string makeProject(const tavrik::test::TempDir& dir, const std::string& project, const std::string& folder,
                        const std::string& manifest, size_t bytes) {
    if (!manifest.empty()) dir.writeFile(project + "/" + manifest, "");
    dir.writeFile(project + "/" + folder + "/sub/file", bytes);
    return dir / (project + "/" + folder);
}

namespace {
std::set<std::pair<dev_t, ino_t>>* seenInodes = nullptr;
int64_t walkedBytes = 0;
}  // namespace

int64_t treeBytes(const std::string& root) {
    std::set<std::pair<dev_t, ino_t>> seen;
    seenInodes = &seen;
    walkedBytes = 0;
    ::nftw(
        root.c_str(),
        [](const char*, const struct stat* info, int, struct FTW*) {
            if (seenInodes->insert({info->st_dev, info->st_ino}).second) walkedBytes += info->st_blocks * 512;
            return 0;
        },
        16, FTW_PHYS);
    return walkedBytes;
}

}  // namespace devcleanup::test
