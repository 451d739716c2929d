#pragma once
// The main window's wait for the frame that draws a new map. A new map (a scan's partial tree or
// its finished map) is costly to draw, so it gets a frame of its own: the window's and the
// sidebar's refreshes for it are held until that frame is done, and run on the frames after.
//
// The rules, in `MapFrameWaitRules` (plain, no timers, no window):
// - A map is new when it is another tree than the one last seen. A partial tree is waited for
//   when it is the scan's first, or when the window refreshed since the last wait ended, so that
//   the cards, the top bar and the sidebar still follow a scan at least every other frame. A
//   finished map is always waited for. Nothing is waited for while nothing is painted (hidden).
// - A finished map that comes while a partial tree's frame is awaited takes the wait over: the
//   next frame, not the one awaited, must draw it alone. Another partial tree changes nothing.
// - After the frame: a finished map's tiles glide into place over the frames that follow, and
//   the wait goes on while they move; otherwise the wait ends.
//
// `MapFrameWait` runs the rules: it watches the window for the frame (an update request after
// the map view took the map), takes the step after it on a timer, and ends the wait by a
// timeout when no frame comes (150 ms) or the glide does not end (450 ms from its first frame).
// Main thread only.

#include <QObject>

#include <functional>
#include <utility>

class QTimer;

class MapFrameWaitRules {
public:
    enum class Start {
        none,      // nothing new to wait for, or nothing painted
        wait,      // a wait starts
        takeOver,  // a finished map takes over the wait under way
    };
    // A step of the model shows `snapshot` (the finished map) and `preview` (the running scan's
    // partial tree), either null; they are only told apart, never read. `painted`: the window
    // is shown.
    Start mapShown(const void* snapshot, const void* preview, bool painted);

    enum class AfterFrame {
        end,             // the wait ends
        startSettling,   // a finished map's tiles glide: the wait goes on, bounded from now
        stillSettling,   // they still glide
    };
    // The frame awaited was drawn; `mapMoving`: the map's tiles are gliding.
    AfterFrame frameDrawn(bool mapMoving);

    // The window refreshed.
    void refreshed() { refreshedSinceWait_ = true; }
    // The wait ended (after its frame, by its timeout, or because the window went away).
    void end();

    bool isWaiting() const { return waiting_; }
    // The map awaited is a finished one, whose tiles may glide after its frame.
    bool settles() const { return settles_; }

private:
    const void* shownSnapshot_ = nullptr;
    const void* shownPreview_ = nullptr;
    bool refreshedSinceWait_ = true;
    bool waiting_ = false;
    bool settles_ = false;
    bool settling_ = false;
};

class MapFrameWait : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameTimeoutMilliseconds = 150;
    static constexpr int kSettleTimeoutMilliseconds = 450;

    struct Hooks {
        // Holds the refreshes that wait (true) or lets them run on the next turn (false).
        std::function<void(bool hold)> hold;
        // The map view took the map: the window's next frame draws it.
        std::function<bool()> mapTaken;
        // The map's tiles are gliding into place.
        std::function<bool()> mapMoving;
    };
    struct Timeouts {
        int frameMilliseconds = kFrameTimeoutMilliseconds;
        int settleMilliseconds = kSettleTimeoutMilliseconds;
    };
    explicit MapFrameWait(Hooks hooks, QObject* parent = nullptr) : MapFrameWait(std::move(hooks), {}, parent) {}
    MapFrameWait(Hooks hooks, Timeouts timeouts, QObject* parent = nullptr);

    // A step of the model (see MapFrameWaitRules::mapShown). `window`: the top-level window whose
    // frames draw the map; none while it is hidden.
    void mapShown(const void* snapshot, const void* preview, QObject* window);
    // The window refreshed.
    void refreshed() { rules_.refreshed(); }
    // Ends the wait now (the window is hidden); nothing when none runs.
    void end();
    bool isWaiting() const { return rules_.isWaiting(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterFrame();

    Hooks hooks_;
    Timeouts timeouts_;
    MapFrameWaitRules rules_;
    QObject* window_ = nullptr;  // watched for the frame while waiting
    QTimer* timeout_;            // ends the wait when no frame comes, or the glide goes on
    QTimer* step_;               // the step after the frame being drawn
};
