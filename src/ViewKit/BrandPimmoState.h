#pragma once
// What the top bar's interactive mascot shows, without the widget: the tilt toward the pointer,
// the hover lift and the ring pulse when the number of selected safe recommendations grows.
//
// - Pointer at (x, y) in the 38-point square (origin top-left, y down): hovering, tiltX =
//   (19 − y) × 0.42 and tiltY = (x − 19) × 0.42, each clamped to ±8 degrees; the tilts move with a
//   spring (response 0.24 s, damping 0.82), the hover lift (scale 1.06, shadow 0.22) with the
//   house curve over 0.14 s. Pointer gone: no hover, tilts back to 0.
// - Count rising (and only rising): a new pulse token; the ring shows small (0.78) and opaque at
//   once, grows to 1.38 while fading out with an ease-out of 0.48 s from the next turn of the main
//   loop, and is removed 0.5 s after the rise. Steps of an older pulse find a newer token and do
//   nothing, so a second rise restarts the ring and only its own removal counts.
// - Reduce motion: pointer events change nothing, nothing animates and no pulse starts;
//   switching it on drops the hover, the tilts and the ring at once.
//
// `changed` is called after every change the view must draw. Main thread only.

#include "ViewKit/AnimatedValue.h"

#include <QPointF>

#include <functional>

class QObject;
class ViewTimeline;

class BrandPimmoState {
public:
    static constexpr double kSide = 38;
    static constexpr double kMaxTilt = 8;

    struct Tilt {
        double x = 0;
        double y = 0;
    };
    static Tilt tiltFor(const QPointF& pointer);

    // `context` (the view) bounds the life of scheduled pulse steps; may be null.
    BrandPimmoState(int selectedSafeCount, bool reduceMotion, ViewTimeline& timeline, QObject* context,
                    std::function<void()> changed = {});

    void pointerMoved(const QPointF& pointer);
    void pointerLeft();
    void setSelectedSafeCount(int count);
    void setReduceMotion(bool reduceMotion);

    int selectedSafeCount() const { return count_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool isHovering() const { return hovering_; }
    bool isPulseVisible() const { return pulseVisible_; }
    bool isPulseExpanded() const { return pulseExpanded_.target() == 1; }
    unsigned long long pulseToken() const { return pulseToken_; }

    // What to draw now.
    struct Frame {
        double tiltX = 0;
        double tiltY = 0;
        double scale = 1;
        double shadowOpacity = 0;
        bool pulseShown = false;
        double pulseScale = 0.78;
        double pulseOpacity = 1;
    };
    Frame frame() const;
    bool isAnimating() const;

private:
    Animation tiltAnimation() const;
    void notify();

    ViewTimeline& timeline_;
    QObject* context_;
    std::function<void()> changed_;
    int count_;
    bool reduceMotion_;
    bool hovering_ = false;
    bool pulseVisible_ = false;
    unsigned long long pulseToken_ = 0;
    AnimatedValue tiltX_;
    AnimatedValue tiltY_;
    AnimatedValue hover_;          // 0 resting, 1 lifted
    AnimatedValue pulseExpanded_;  // 0 small and opaque, 1 grown and faded
};
