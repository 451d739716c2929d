#pragma once
// Frames for one widget from the shared AnimationTicker, only while they are needed: the widget
// has something animating (asked through `isAnimating`) and it is on screen (visible, its window
// not minimized). Each frame repaints the widget and asks again; once nothing animates, the
// widget leaves the ticker. A widget calls `refresh()` after any change that may start an
// animation. Showing, hiding and minimizing are followed by themselves. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ViewKit/AnimationTicker.h"

class AnimationDriver : public QObject {
    Q_OBJECT
public:
    AnimationDriver(QWidget* widget, std::function<bool()> isAnimating,
                    AnimationTicker& ticker = AnimationTicker::shared());
    ~AnimationDriver() override;

    void refresh();
    bool isTicking() const { return client_ != 0; }
    // What a frame repaints, when not the whole widget (a widget that knows which part moved).
    void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnScreen() const;
    void watchWindow();
    void frame();

    QWidget* widget_;
    QPointer<QWidget> window_;
    std::function<bool()> isAnimating_;
    std::function<void()> repaint_;
    AnimationTicker& ticker_;
    AnimationTicker::ClientId client_ = 0;
};
