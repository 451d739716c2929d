#include "Tools/AIStorage/AIStorageTestSupport.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <utility>

#include "Support/Variables.h"

namespace aistorage::test {
namespace {

thread_local int64_t walkedBytes = 0;
thread_local std::set<std::pair<dev_t, ino_t>>* walkedInodes = nullptr;

int addEntry(const char*, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_SL) return 0;
    if (walkedInodes->insert({info->st_dev, info->st_ino}).second) walkedBytes += info->st_blocks * 512;
    return 0;
}

}  // namespace

AIStorageServices servicesFor(const std::string& home, std::map<std::string, std::string> environment) {
    AIStorageServices services;
    services.home = home;
    services.environment = tavrik::test::variables(std::move(environment));
    return services;
}

const AIStorageLocation* locationAt(const AIStorageSnapshot& snapshot, const std::string& path) {
    for (const AIStorageGroup& group : snapshot.groups) {
        for (const AIStorageLocation& location : group.locations) {
            if (location.path == path) return &location;
        }
    }
    return nullptr;
}

const AIStorageGroup* groupOf(const AIStorageSnapshot& snapshot, const std::string& id) {
    for (const AIStorageGroup& group : snapshot.groups) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

int64_t treeBytes(const std::string& root) {
    std::set<std::pair<dev_t, ino_t>> inodes;
    walkedInodes = &inodes;
    walkedBytes = 0;
    ::nftw(root.c_str(), addEntry, 32, FTW_PHYS);
    walkedInodes = nullptr;
    return walkedBytes;
}

AIStorageSnapshot scanned(const AIStorageServices& services,
                          const std::vector<AIStorageCustomLocation>& tracked,
                          const AIStorageProgress& progress) {
    ScanCancellation cancellation;
    JobOutcome<AIStorageSnapshot> outcome = AIStorageScanner::scan(tracked, cancellation, progress, services);
    EXPECT_TRUE(outcome.hasValue());
    return outcome.hasValue() ? std::move(outcome).value() : AIStorageSnapshot{};
}

}  // namespace aistorage::test
