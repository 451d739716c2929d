/*
 * Paints the mascot with its orbit by joining a motion state, which derives the angle from the
 * clock, to a driver, which asks that state whether frames are still needed. Being shown, or a
 * change of reduce motion, updates the state first and then refreshes the driver; each paint reads
 * the angle afresh.
 */
#include "ViewKit/ScanningPimmo.h"

#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/MotionPreferences.h"

#include <QPainter>
#include <QtMath>

ScanningPimmo::ScanningPimmo(double size, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      size_(size),
      artwork_(environment.mascotArtwork()),
      state_(environment.motionPreferences().reduceMotion(), environment.viewTimeline()),
      driver_(new AnimationDriver(this, [this] { return state_.isOrbiting(); })) {
    setAccessibleName(QStringLiteral("Scan in progress"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) {
                // The state changes first because the driver's condition reads it. The explicit
                // update covers the stop, when no further frame may come to paint the orbit at
                // rest.
                state_.setReduceMotion(reduce);
                update();
                driver_->refresh();
            });
}

ScanningPimmo::~ScanningPimmo() = default;

QRectF ScanningPimmo::frameRect() const {
    const double side = frameSide();
    return {QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)};
}

bool ScanningPimmo::isTicking() const {
    return driver_->isTicking();
}

QSize ScanningPimmo::sizeHint() const {
    const int side = qCeil(frameSide() + 2 * MascotPainting::kScanningBleed);
    return {side, side};
}

void ScanningPimmo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_.cameOnScreen();
    driver_->refresh();
}

void ScanningPimmo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    MascotPainting::paintScanning(painter, frameRect(), size_, state_.rotationDegrees(), artwork_);
}
