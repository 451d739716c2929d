#pragma once
// What follows every move to the Trash, in one place. Each mover is handed its own `PathsChanged`
// step (`stepOf`), which every run of checked moves calls once, as it ends, with every path it was
// asked to move, moved or not (CheckedMoves). The step
//
//   - at once, on the mover's own thread: marks the scan session and every saved map holding a
//     path stale (`markStale`, handed in: the session cache and the saved-map store); after a
//     download move also the widget's map, whatever map it shows (`markWidgetMapStale`, handed
//     in: the widget digest), since Downloads lies in the maps of the home and of the whole disk;
//   - then on the main thread: tells every follower except the mover's own what moved. The map on
//     screen marks itself stale where it holds a path, every other tool drops what it showed, and
//     capacity is read again; whether or not the main window is shown.
//
// A follower says which mover it belongs to, and is never told that mover's own moves: the map's
// cleanup scans again after it, a tool keeps its own results. Files the application writes
// rather than moves (a saved report) take `markStale` alone: no tool's results are wrong then.
//
// Who calls a step: every run of checked moves, as it ends (CheckedMoves), and the map's cleanup
// after a package manager's own cache cleanup, run or failed, with the recommendation's folders
// (CleanupExecutor), since such a command changes files without the checked move.
//
// Made once per process, on the main thread (AppServices); followers come and go with the objects
// they name as their context. `stepOf` and `markStale` may be called on any thread.

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/PathsChanged.h"

class AfterMove : public QObject {
    Q_OBJECT
public:
    enum class Mover {
        mapCleanup,  // the map's own cleanup of recommendations
        duplicates,
        aiStorage,
        devCleanup,
        downloads,   // the space tracker's recent downloads
        none,        // a follower of no mover: told every move
    };

    explicit AfterMove(PathsChanged markStale, std::function<void()> markWidgetMapStale = {},
                       QObject* parent = nullptr);
    ~AfterMove() override;

    // The step `mover`'s runs are handed. Any thread.
    PathsChanged stepOf(Mover mover) const;
    // Marks the scan session and the saved maps alone (for files the application writes). Any thread.
    const PathsChanged& markStale() const { return markStale_; }

    // Calls `follow` on the main thread after every move of another mover than `self`, for as
    // long as `context` lives.
    void follow(Mover self, QObject* context, std::function<void(const std::vector<std::string>& paths)> follow);

signals:
    // On the main thread, once for every step taken.
    void moved(AfterMove::Mover mover, const std::vector<std::string>& paths);

private:
    // The main thread's side of the steps, shared with every step handed out: steps that come after
    // this object went are dropped.
    struct Link {
        std::mutex mutex;
        AfterMove* target = nullptr;
    };

    PathsChanged markStale_;
    std::function<void()> markWidgetMapStale_;
    std::shared_ptr<Link> link_;
};
