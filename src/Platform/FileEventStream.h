#pragma once
// A recursive, flushable file-event stream over inotify: one watch for every folder of the
// watched trees, and a watch on each folder above a root so that moving or deleting the root
// (or a folder that holds it) counts too. New folders are walked and watched right after the
// processing step that sees them appear, outside its lock (a flush waits for that walk within
// its deadline, else leaves the stream incomplete); a moved folder keeps its watches under its
// new path.
//
// The stream tells its owner only *that* something changed: the change handler runs once for
// every processed batch that held at least one relevant event. Events under the ignored
// folders (the application's own write locations) are not relevant and those folders are
// never watched; excluded folders and folders on other devices are never entered.
//
// The tree of watches is either built by the stream when it starts, or by its owner while the
// owner walks the tree anyway (a scan): then only the roots are watched at the start, the
// walker adds each folder with `watchFolder` right before it reads the folder's entries, and
// ends with `finishTree`.
//
// When the kernel dropped events (queue overflow), a new folder could not be watched, the
// walker did not cover the whole tree or a flush could not keep up, the stream is no longer
// complete: from then on every flush reports a change, and the owner should build a new
// stream. When the watches run out while the walker builds the tree, the stream gives every
// watch back at once (so other programs of the user keep theirs) and is of no further use.
//
// Threads: a reader thread processes events as they arrive, a bounded batch at a time;
// `flush()` may be called from any thread except from inside the handler, and processes on
// the caller's thread only what was queued when it was called. Event processing (and so every
// handler call) is serialised by one mutex, never held for more than one bounded batch.
// `watchFolder` may be called by several walking threads at once; while they add folders, the
// reader thread also makes the memory the watch table is about to grow into, so that no walk
// waits for a growth. The handler never runs after the destructor has returned. A walk of a
// folder that does not answer (on a mount that stopped answering) holds no lock, and a stream
// whose reader does not stop within a moment of its end lets the thread go instead of waiting
// for it: the thread keeps what it uses and ends once the folder answers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FileEventStream {
public:
    struct Options {
        // Folders watched with everything below them (absolute, symbolic links resolved).
        std::vector<std::string> roots;
        // Devices whose folders are entered; empty means any device.
        std::vector<uint64_t> allowedDevices;
        // Changes at or below these paths are not reported, and they are not watched; nor is
        // the making of a folder that leads to one of them.
        std::vector<std::string> ignoredFolders;
        // Files the owner (or its toolkit) replaces as a whole, a settings file say: changes to
        // the file and to the siblings its writers make on the way are not reported. Those are
        // the lock file "<name>.lock" and the temporary file "<name>.XXXXXX" (six letters or
        // digits) that is renamed over it, or that file before it is linked (made with
        // O_TMPFILE, reported as "#<inode>"); nothing else beside it is ignored.
        std::vector<std::string> ignoredFiles;
        // Never watched nor entered; a root at or below one of them cannot be watched.
        std::vector<std::string> excludedFolders = {"/proc", "/sys", "/dev", "/run"};
        // Most watches the stream may hold; 0 leaves only the kernel's limit. Of a limit of a
        // thousand or more, a few are kept for folders that appear after the tree was built.
        // Where the kernel runs out first, the stream keeps at most three quarters of the watches
        // it held then (`prioritize` gives the rest back), so other programs still find some.
        std::size_t watchLimit = 0;
        // False: only the roots are watched at the start; the owner adds the folders below.
        bool buildTree = true;
        // How long one flush may take before it gives up and marks the stream incomplete.
        std::chrono::milliseconds flushDeadline{1000};
        // False: no reader thread, events are processed only by `flush()` (tests).
        bool backgroundDelivery = true;
        // Called before a folder that appeared after the start is listed, off the processing
        // lock (tests: a folder that does not answer).
        std::function<void(const std::string& folder)> beforeListingNewFolder;
    };
    using ChangeHandler = std::function<void()>;

    // `path` is what the owner writes, or leads to it, as the stream tells it apart: an ignored
    // folder or a folder or file inside one, an ignored file with its lock and temporary
    // siblings, or a folder on the way to either. Its coming and going is the owner's own.
    static bool isOwnEntry(const std::string& path, const std::vector<std::string>& ignoredFolders,
                           const std::vector<std::string>& ignoredFiles);

    // Watches every folder of the roots. None when the roots cannot be watched: a root is
    // missing or excluded, inotify is unavailable, or the watches ran out (the limit above or
    // the kernel's).
    static std::unique_ptr<FileEventStream> start(Options options, ChangeHandler onChange);

    ~FileEventStream();
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Processes the events queued when it is called, calling the handler when any of them is
    // relevant (or unconditionally once the stream is no longer complete). A flush that cannot
    // keep up with its deadline marks the stream incomplete instead of reading on.
    void flush();

    // The handle of a root folder (in the order of `Options::roots`), for `watchFolder`.
    int rootHandle(std::size_t index = 0) const;
    // Watches the folder `name` inside the watched folder `parent` (a handle from `rootHandle`
    // or an earlier call) whose path is `path`; the walker calls it before reading the folder's
    // entries. `parentFd`, an open descriptor of the parent (or -1), reaches a folder whose path
    // is too long to name. Returns the folder's handle; kUnwatched when it is not watched: below
    // an unwatched folder, ignored or excluded, gone or unreadable (then the walker cannot read
    // it either); kNoRoom when the watches ran out (nothing is reported for it or below it).
    static constexpr int kUnwatched = -1;
    static constexpr int kNoRoom = -2;
    int watchFolder(int parent, std::string_view name, const std::string& path, int parentFd);
    // The walker is done; `complete` when it walked the whole tree.
    void finishTree(bool complete);

    // Watches the folders `wanted` (paths of folders in the watched trees, each after the folder
    // that holds it, the most important first): as many of the first as the limit and the kernel
    // allow, making room by giving up the watches of folders not wanted, deepest first, then of
    // wanted ones beyond those, the least important first; where the kernel ran out, it also
    // gives back what the stream holds beyond its share of it. `givingUp(path)` is called for each
    // folder whose watch goes, before the events still queued are counted and the watch is
    // removed; `watched(path)` for each wanted folder that got a watch, once it has it. Both run
    // under the processing lock and must not call the stream. Returns how many wanted folders
    // remain unwatched. Called once the tree is finished.
    using FolderCall = std::function<void(const std::string& path)>;
    std::size_t prioritize(const std::vector<std::string>& wanted, const FolderCall& givingUp,
                           const FolderCall& watched);

    std::size_t watchCount() const;
    bool isComplete() const;
    // The watches ran out while the walker built the tree.
    bool isFull() const;

private:
    class Core;
    explicit FileEventStream(std::shared_ptr<Core> core);

    // Shared with the reader thread, which a stream that goes lets go of when it does not stop
    // within a moment (it waits on a folder of a mount that stopped answering).
    std::shared_ptr<Core> core_;
};
