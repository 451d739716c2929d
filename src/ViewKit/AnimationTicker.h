#pragma once
// The one frame clock of the application's animations. A view that has something moving adds
// itself as a client and is called once per frame until it removes itself; the ticker's timer
// runs only while it has at least one client, so an idle application takes no timer wake-ups.
// Views do not talk to it directly but through an AnimationDriver, which adds the view only
// while it animates and its window is on screen. Main thread only.

#include <QBasicTimer>
#include <QObject>

#include <functional>
#include <map>

class AnimationTicker : public QObject {
    Q_OBJECT
public:
    using ClientId = unsigned long long;
    static constexpr int kFrameIntervalMs = 16;

    explicit AnimationTicker(QObject* parent = nullptr);
    ~AnimationTicker() override;

    // The application's ticker, created on first use.
    static AnimationTicker& shared();

    // `onFrame` runs on every frame from the next one on, until `remove`.
    ClientId add(std::function<void()> onFrame);
    // Unknown or already removed ids are ignored. A client may remove itself (or others) from
    // inside its frame call.
    void remove(ClientId id);

    bool isRunning() const { return timer_.isActive(); }
    int clientCount() const { return static_cast<int>(clients_.size()); }
    // Frames delivered since the ticker was made: every timer wake-up it has taken. An idle
    // window's check reads it before and after a quiet spell.
    unsigned long long frameCount() const { return frameCount_; }

signals:
    void runningChanged(bool running);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void updateTimer();

    QBasicTimer timer_;
    ClientId nextId_ = 1;
    unsigned long long frameCount_ = 0;
    std::map<ClientId, std::function<void()>> clients_;
};
