#include "Persistence/WidgetDigestStore.h"

#include <chrono>

#include "Persistence/WidgetDigestFile.h"
#include "Platform/LocalSocketWidgetCenter.h"
#include "Platform/Paths.h"

namespace {

constexpr auto kHeartbeatInterval = std::chrono::seconds(300);

}  // namespace

WidgetDigestStore::Environment WidgetDigestStore::systemEnvironment() {
    return Environment{
        [] { return WidgetDigestFile::fileURLs(); },
        [] { return nowTimestamp(); },
        Paths::homeDirectory(),
        std::make_shared<LocalSocketWidgetCenter>(),
    };
}

WidgetDigestStore& WidgetDigestStore::shared() {
    static WidgetDigestStore store(systemEnvironment());
    return store;
}

WidgetDigestStore::WidgetDigestStore(Environment environment)
    : environment_(std::move(environment)), queue_("com.tavrik.widget-digest") {}

void WidgetDigestStore::write(const WidgetDigest& digest) const {
    WidgetDigestFile::write(digest, environment_.locations(), *environment_.widgetCenter);
}

void WidgetDigestStore::update(
    std::function<std::optional<WidgetDigest>(const std::optional<WidgetDigest>&)> change) {
    queue_.async([this, change = std::move(change)] {
        const std::optional<WidgetDigest> loaded = WidgetDigestFile::load(environment_.locations());
        if (std::optional<WidgetDigest> changed = change(loaded)) write(*changed);
    });
}

void WidgetDigestStore::save(WidgetDigest digest) {
    queue_.async([this, digest = std::move(digest)] { write(digest); });
}

void WidgetDigestStore::markScanState(WidgetScanState state, std::optional<std::string> scope) {
    update([this, state, scope = std::move(scope)](
               const std::optional<WidgetDigest>& loaded) -> std::optional<WidgetDigest> {
        const bool startsWithFolder = state == WidgetScanState::scanning && scope.has_value();
        if (startsWithFolder && (!loaded || loaded->hasCompletedScan == false)) {
            return initialScanDigest(*scope);
        }
        if (!loaded) return std::nullopt;
        if (state != WidgetScanState::scanning && loaded->scanState == state) return std::nullopt;
        WidgetDigest digest = *loaded;
        digest.needsRefresh = true;
        digest.scanState = state;
        digest.scanStateChangedAt = environment_.now();
        if (startsWithFolder) digest.activeScanScopeName = scopeName(*scope);
        return digest;
    });
}

void WidgetDigestStore::markNeedsRefresh() {
    update([](const std::optional<WidgetDigest>& loaded) -> std::optional<WidgetDigest> {
        if (!loaded) return std::nullopt;
        if (loaded->needsRefresh == true && !loaded->scanState) return std::nullopt;
        WidgetDigest digest = *loaded;
        digest.needsRefresh = true;
        digest.scanState.reset();
        digest.scanStateChangedAt.reset();
        digest.activeScanScopeName.reset();
        return digest;
    });
}

void WidgetDigestStore::markInterruptedScanStopped() {
    update([this](const std::optional<WidgetDigest>& loaded) -> std::optional<WidgetDigest> {
        if (!loaded || loaded->scanState != WidgetScanState::scanning) return std::nullopt;
        WidgetDigest digest = *loaded;
        digest.scanState = WidgetScanState::stopped;
        digest.scanStateChangedAt = environment_.now();
        return digest;
    });
}

void WidgetDigestStore::refreshActiveScanHeartbeat() {
    update([this](const std::optional<WidgetDigest>& loaded) -> std::optional<WidgetDigest> {
        if (!loaded || loaded->scanState != WidgetScanState::scanning) return std::nullopt;
        const Timestamp now = environment_.now();
        if (loaded->scanStateChangedAt && now - *loaded->scanStateChangedAt < kHeartbeatInterval) {
            return std::nullopt;
        }
        WidgetDigest digest = *loaded;
        digest.scanStateChangedAt = now;
        return digest;
    });
}

void WidgetDigestStore::updateMovedToTrashBytes(int64_t bytes) {
    update([bytes](const std::optional<WidgetDigest>& loaded) -> std::optional<WidgetDigest> {
        if (!loaded) return std::nullopt;
        WidgetDigest digest = *loaded;
        digest.movedToTrashBytes = bytes < 0 ? 0 : bytes;
        return digest;
    });
}

void WidgetDigestStore::finishPendingWrites() {
    queue_.sync();
}

std::string WidgetDigestStore::scopeName(const std::string& path, const std::string& homeDirectory) {
    const std::string standard = Paths::standardized(path);
    if (standard == "/") return "Startup disk";
    if (standard == homeDirectory) return "Home folder";
    return Paths::lastComponent(path);
}

std::string WidgetDigestStore::scopeName(const std::string& path) const {
    return scopeName(path, environment_.homeDirectory);
}

std::optional<VolumeSpace> WidgetDigestStore::volumeCapacity(const std::string& path) {
    return VolumeSpace::read(path);
}

WidgetDigest WidgetDigestStore::initialScanDigest(const std::string& folder) const {
    const std::string standard = Paths::standardized(folder);
    const Timestamp now = environment_.now();
    const VolumeSpace capacity = volumeCapacity(folder).value_or(VolumeSpace{});
    WidgetDigest digest;
    digest.scopeName = scopeName(folder);
    digest.isStartupDisk = standard == "/";
    digest.isHomeFolder = standard == environment_.homeDirectory;
    digest.freeBytes = capacity.free;
    digest.totalBytes = capacity.total;
    digest.scannedAt = now;
    digest.needsRefresh = true;
    digest.scanState = WidgetScanState::scanning;
    digest.scanStateChangedAt = now;
    digest.hasCompletedScan = false;
    digest.activeScanScopeName = digest.scopeName;
    return digest;
}
