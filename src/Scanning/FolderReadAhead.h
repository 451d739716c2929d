#pragma once
// Reads a tree's folders ahead of a scan's walks when the tree is not in memory yet.
//
// A walk goes through its part of the tree one folder at a time and waits for the disk at every
// folder it lists and every file it measures, so on a cold cache each walk keeps one request in
// flight and the disk idles between them. A few threads that only list folders and read their
// files' metadata, racing through the same tree ahead of the walks, keep many requests in flight;
// the walks then find what they ask for in memory. The readers count nothing and decide nothing:
// what a scan measures is what its walks read, in the walks' own order.
//
// It sleeps until a walk finds itself reading from the disk (its thread's block-read count, looked
// at every few folders), so a scan of a tree that is in memory pays next to nothing. It never
// follows a symbolic link, never reads a folder twice and never reads one on a device the scan
// does not measure.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Scanning/ItemMeasurement.h"

class DirectoryListing;
struct stat;

class FolderReadAhead {
public:
    static constexpr size_t kThreads = 8;

    // `roots`: the folders to read, the first one first; `allowedDevices`: the devices whose
    // folders are read (none: every device).
    FolderReadAhead(std::vector<std::string> roots, std::optional<std::vector<uint64_t>> allowedDevices,
                    size_t threads = kThreads);
    // Stops the reading and waits for its threads.
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // What one walk read from the disk, looked at every few folders it lists. Made and used on
    // the walk's thread.
    class Probe {
    public:
        Probe();

    private:
        friend class FolderReadAhead;
        int64_t baseline_;
        unsigned folders_ = 0;
    };
    // Told by a walk that it listed a folder; once one walk has read enough from the disk, the
    // reading starts. Any thread, each with its own probe.
    void noteFolder(Probe& probe);
    // Starts the reading now; later calls do nothing.
    void start();
    bool isStarted() const { return started_.load(std::memory_order_relaxed); }
    // Waits until every folder reachable from the roots has been read (tests).
    void waitUntilDone();
    // Folders listed so far.
    size_t foldersRead() const { return foldersRead_.load(std::memory_order_relaxed); }

    // The disk blocks (512 bytes) the calling thread has read since it started.
    static int64_t blocksReadByThisThread();

private:
    void run();
    void read(const std::string& path, DirectoryListing& listing, std::vector<std::string>& found);
    bool isDeviceAllowed(uint64_t device) const;
    // False for a folder read before (a bind mount can show a folder inside itself).
    bool firstVisit(const struct stat& folder);

    const std::optional<std::vector<uint64_t>> allowedDevices_;
    const size_t threadCount_;
    std::atomic<bool> started_ = false;
    std::atomic<bool> stopping_ = false;
    std::atomic<size_t> foldersRead_ = 0;
    std::once_flag startOnce_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::string> pending_;  // read from the back
    size_t reading_ = 0;
    FileKeySet visited_;
    std::vector<std::jthread> threads_;
};
