#include "ViewKit/BrandPimmoState.h"

#include "ViewKit/ViewTimeline.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr double kTiltPerPoint = 0.42;
constexpr double kHoverScale = 1.06;
constexpr double kHoverShadowOpacity = 0.22;
constexpr double kPulseSmall = 0.78;
constexpr double kPulseLarge = 1.38;
constexpr double kPulseGrowth = 0.48;
constexpr double kPulseLifetime = 0.5;

}  // namespace

BrandPimmoState::Tilt BrandPimmoState::tiltFor(const QPointF& pointer) {
    const double half = kSide / 2;
    return {std::clamp((half - pointer.y()) * kTiltPerPoint, -kMaxTilt, kMaxTilt),
            std::clamp((pointer.x() - half) * kTiltPerPoint, -kMaxTilt, kMaxTilt)};
}

BrandPimmoState::BrandPimmoState(int selectedSafeCount, bool reduceMotion, ViewTimeline& timeline,
                                 QObject* context, std::function<void()> changed)
    : timeline_(timeline),
      context_(context),
      changed_(std::move(changed)),
      count_(selectedSafeCount),
      reduceMotion_(reduceMotion) {}

Animation BrandPimmoState::tiltAnimation() const {
    return Animation::springy(0.24, 0.82).unlessReduced(reduceMotion_);
}

void BrandPimmoState::pointerMoved(const QPointF& pointer) {
    if (reduceMotion_) return;
    const double now = timeline_.now();
    hovering_ = true;
    hover_.setTarget(1, Animation::house(0.14), now);
    const Tilt tilt = tiltFor(pointer);
    tiltX_.setTarget(tilt.x, tiltAnimation(), now);
    tiltY_.setTarget(tilt.y, tiltAnimation(), now);
    notify();
}

void BrandPimmoState::pointerLeft() {
    if (reduceMotion_) return;
    const double now = timeline_.now();
    hovering_ = false;
    hover_.setTarget(0, Animation::house(0.14), now);
    tiltX_.setTarget(0, tiltAnimation(), now);
    tiltY_.setTarget(0, tiltAnimation(), now);
    notify();
}

void BrandPimmoState::setSelectedSafeCount(int count) {
    const int old = count_;
    count_ = count;
    if (count <= old || reduceMotion_) return;
    const unsigned long long token = ++pulseToken_;
    pulseExpanded_.jumpTo(0);
    pulseVisible_ = true;
    notify();
    QPointer<QObject> guard(context_);
    const bool hasContext = context_ != nullptr;
    timeline_.post(context_, [this, token, guard, hasContext] {
        if (hasContext && !guard) return;
        if (token != pulseToken_) return;
        pulseExpanded_.setTarget(1, Animation::easeOut(kPulseGrowth), timeline_.now());
        notify();
    });
    timeline_.postAfter(context_, kPulseLifetime, [this, token, guard, hasContext] {
        if (hasContext && !guard) return;
        if (token != pulseToken_) return;
        pulseVisible_ = false;
        notify();
    });
}

void BrandPimmoState::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == reduceMotion_) return;
    reduceMotion_ = reduceMotion;
    if (!reduceMotion) return;
    hovering_ = false;
    hover_.jumpTo(0);
    tiltX_.jumpTo(0);
    tiltY_.jumpTo(0);
    pulseVisible_ = false;
    notify();
}

BrandPimmoState::Frame BrandPimmoState::frame() const {
    const double now = timeline_.now();
    Frame frame;
    frame.tiltX = tiltX_.valueAt(now);
    frame.tiltY = tiltY_.valueAt(now);
    const double lift = reduceMotion_ ? 0 : hover_.valueAt(now);
    frame.scale = 1 + (kHoverScale - 1) * lift;
    frame.shadowOpacity = kHoverShadowOpacity * lift;
    frame.pulseShown = pulseVisible_ && !reduceMotion_;
    const double expanded = pulseExpanded_.valueAt(now);
    frame.pulseScale = kPulseSmall + (kPulseLarge - kPulseSmall) * expanded;
    frame.pulseOpacity = 1 - expanded;
    return frame;
}

bool BrandPimmoState::isAnimating() const {
    const double now = timeline_.now();
    return tiltX_.isAnimating(now) || tiltY_.isAnimating(now) || hover_.isAnimating(now) ||
           (pulseVisible_ && pulseExpanded_.isAnimating(now));
}

void BrandPimmoState::notify() {
    if (changed_) changed_();
}
