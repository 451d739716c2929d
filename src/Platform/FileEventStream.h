#pragma once
// A recursive, flushable file-event stream over inotify: one watch for every folder of the
// watched trees, and a watch on each folder above a root so that moving or deleting the root
// (or a folder that holds it) counts too. New folders are watched in the same processing step
// that sees them appear; a moved folder keeps its watches under its new path.
//
// The stream tells its owner only *that* something changed: the change handler runs once for
// every processed batch that held at least one relevant event. Events under the ignored
// folders (the application's own write locations) are not relevant and those folders are
// never watched; excluded folders and folders on other devices are never entered.
//
// When the kernel dropped events (queue overflow) or a new folder could not be watched, the
// stream is no longer complete: from then on every flush reports a change, and the owner
// should build a new stream.
//
// Threads: a reader thread processes events as they arrive; `flush()` may be called from
// any thread except from inside the handler, and processes on the caller's thread. Event
// processing (and so every handler call) is serialised by one mutex. The handler never runs
// after the destructor has returned.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class FileEventStream {
public:
    struct Options {
        // Folders watched with everything below them (absolute, symbolic links resolved).
        std::vector<std::string> roots;
        // Devices whose folders are entered; empty means any device.
        std::vector<uint64_t> allowedDevices;
        // Changes at or below these paths are not reported, and they are not watched.
        std::vector<std::string> ignoredFolders;
        // Never watched nor entered; a root at or below one of them cannot be watched.
        std::vector<std::string> excludedFolders = {"/proc", "/sys", "/dev", "/run"};
        // Most watches the stream may hold; 0 leaves only the kernel's limit.
        std::size_t watchLimit = 0;
        // False: no reader thread, events are processed only by `flush()` (tests).
        bool backgroundDelivery = true;
    };
    using ChangeHandler = std::function<void()>;

    // Watches every folder of the roots. None when the roots cannot be watched: a root is
    // missing or excluded, inotify is unavailable, or the watches ran out (the limit above or
    // the kernel's).
    static std::unique_ptr<FileEventStream> start(Options options, ChangeHandler onChange);

    ~FileEventStream();
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Processes every event that happened before the call, calling the handler when any of
    // them is relevant (or unconditionally once the stream is no longer complete).
    void flush();

    std::size_t watchCount() const;
    bool isComplete() const { return complete_.load(); }

private:
    struct Watch {
        int parent = -1;   // -1: a root, whose `name` is its full path
        std::string name;  // folder name inside the parent
        std::unordered_map<std::string, int> children;
        std::vector<std::string> guardedNames;  // entries leading down to a root (folders above it)
        bool tree = false;                      // a folder of a watched tree
    };
    struct PendingDir {
        std::string path;
        int parent;
        std::string name;
    };

    FileEventStream(Options options, ChangeHandler onChange, int inotifyFd, int wakeFd);

    bool watchTree(const std::string& path, int parent, const std::string& name, bool* watched = nullptr,
                   unsigned workers = 1);
    void listFolders(const std::string& folder, int wd, std::vector<char>& buffer,
                     std::vector<PendingDir>& found) const;
    bool guardAncestors(const std::string& root);
    bool skipped(const std::string& path) const;
    bool ignored(const std::string& path) const;
    bool deviceAllowed(uint64_t device) const;
    std::string pathOf(int wd) const;
    void attach(int wd, int parent, const std::string& name);
    void forget(int wd);
    void unwatchSubtree(int wd);

    void run();
    void drainLocked(bool flushing);
    bool handle(int wd, uint32_t mask, uint32_t cookie, const std::string& name,
                std::unordered_map<uint32_t, int>& movedAway);

    Options options_;
    ChangeHandler onChange_;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::vector<std::string> ignoredNames_;   // last components of the ignored folders
    std::unordered_map<int, Watch> watches_;  // guarded by processing_
    std::vector<char> readBuffer_;            // guarded by processing_
    mutable std::mutex processing_;
    std::atomic<bool> complete_{true};
    std::thread reader_;
};
