#pragma once
// The application's side of the widget digest: the operations that keep the digest file in
// step with the disk map. Each operation returns at once and runs later, in submission
// order, as one block on the store's serial queue "com.tavrik.widget-digest"; every block
// except `save` reads the file, changes a few fields and writes the whole digest back, so
// two changes never interleave. Nothing is cached in memory: the file is the only state.
// "No change" means nothing is written and no reload is requested. Nothing is reported.
//
// The application uses `shared()`, whose queue is created on first use; tests build their
// own store over a temporary folder, a fixed clock and a recording widget centre. Any thread
// may call the operations; `finishPendingWrites` must not be called from the queue itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Persistence/WidgetDigest.h"
#include "Platform/SerialQueue.h"
#include "Platform/Timestamp.h"
#include "Scanning/VolumeSpace.h"

class WidgetCenter;

class WidgetDigestStore {
public:
    struct Environment {
        // Ordered digest locations, asked on every read and write (WidgetDigestFile::locations).
        std::function<std::vector<std::string>()> locations;
        std::function<Timestamp()> now;
        std::string homeDirectory;  // standardized
        std::shared_ptr<WidgetCenter> widgetCenter;
    };

    // The build's locations, the system clock, the user's home folder and the local-socket
    // widget centre.
    static Environment systemEnvironment();
    // The process-wide store over the system environment, created on first use.
    static WidgetDigestStore& shared();

    explicit WidgetDigestStore(Environment environment);
    WidgetDigestStore(const WidgetDigestStore&) = delete;
    WidgetDigestStore& operator=(const WidgetDigestStore&) = delete;

    // Writes exactly `digest`, replacing the file. A published map leaves the scan-state
    // fields absent, which clears a pending scan state.
    void save(WidgetDigest digest);
    // A scan start (`scanning` with its folder), a stop (`stopped`) or a failure (`attention`).
    // A scan start with no digest, or over the initial digest of an earlier start, writes a
    // fresh initial digest for the folder; otherwise the map stays, marked as needing refresh.
    // Repeating `stopped` or `attention` changes nothing.
    void markScanState(WidgetScanState state, std::optional<std::string> scope = std::nullopt);
    // Flags the map as stale and drops any pending scan state.
    void markNeedsRefresh();
    // Turns a left-over `scanning` state, whatever its age, into `stopped`.
    void markInterruptedScanStopped();
    // Renews the time of a `scanning` state once it is 300 seconds old (or absent).
    void refreshActiveScanHeartbeat();
    // Stores the running total, negative values as 0; writes even when unchanged.
    void updateMovedToTrashBytes(int64_t bytes);
    // Blocks until every block queued before the call has run.
    void finishPendingWrites();

    // "Startup disk" for "/", "Home folder" for the home folder, else the last component of
    // `path` as given.
    static std::string scopeName(const std::string& path, const std::string& homeDirectory);
    std::string scopeName(const std::string& path) const;
    // Free and total bytes of the volume holding `path` (symbolic links resolved), each at
    // least 0; none when the file system cannot be asked.
    static std::optional<VolumeSpace> volumeCapacity(const std::string& path);
    // The digest of a scan that starts before any map exists.
    WidgetDigest initialScanDigest(const std::string& folder) const;

private:
    // Runs `change` on the queue over the loaded digest; writes what it returns.
    void update(std::function<std::optional<WidgetDigest>(const std::optional<WidgetDigest>&)> change);
    void write(const WidgetDigest& digest) const;

    Environment environment_;
    SerialQueue queue_;
};
