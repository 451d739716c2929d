#include "ViewKit/BrandPimmo.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/MotionPreferences.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

BrandPimmo::BrandPimmo(int selectedSafeCount, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      artwork_(environment.mascotArtwork()),
      state_(selectedSafeCount, environment.motionPreferences().reduceMotion(), environment.viewTimeline(),
             this,
             [this] {
                 update();
                 if (driver_) driver_->refresh();
             }),
      driver_(nullptr) {
    driver_ = new AnimationDriver(this, [this] { return state_.isAnimating(); });
    AccessibleItems::setHidden(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) { state_.setReduceMotion(reduce); });
}

BrandPimmo::~BrandPimmo() = default;

void BrandPimmo::setSelectedSafeCount(int count) {
    state_.setSelectedSafeCount(count);
}

bool BrandPimmo::isTicking() const {
    return driver_->isTicking();
}

QRectF BrandPimmo::mascotSquare() const {
    const double side = BrandPimmoState::kSide;
    return {QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)};
}

QSize BrandPimmo::sizeHint() const {
    const int side = qCeil(BrandPimmoState::kSide + 2 * MascotPainting::kBrandBleed);
    return {side, side};
}

void BrandPimmo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    MascotPainting::paintBrand(painter, mascotSquare(), state_.frame(), artwork_);
}

void BrandPimmo::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void BrandPimmo::leaveEvent(QEvent* event) {
    pointerGone();
    QWidget::leaveEvent(event);
}

void BrandPimmo::pointerGone() {
    if (state_.isHovering()) state_.pointerLeft();
}

void BrandPimmo::pointerAt(const QPointF& position) {
    const QRectF square = mascotSquare();
    if (square.contains(position)) {
        state_.pointerMoved(position - square.topLeft());
    } else {
        pointerGone();
    }
}
