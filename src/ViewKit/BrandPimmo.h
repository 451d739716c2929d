#pragma once
// The top bar's interactive mascot (see BrandPimmoState for its rules): a 38-point mascot that
// leans toward the pointer and sends out a ring pulse whenever the number of selected safe
// recommendations grows. The widget is 38 points plus a bleed of MascotPainting::kBrandBleed on
// every side, where the ring and the shadow may reach; only the 38-point square reacts to the
// pointer. It follows MotionPreferences and repaints through the shared ticker only while
// something moves. Hidden from assistive technology (decoration). GUI thread only.

#include "ViewKit/BrandPimmoState.h"
#include "ViewKit/ViewEnvironment.h"

#include <QWidget>

class AnimationDriver;
class PimmoArtwork;

class BrandPimmo : public QWidget {
    Q_OBJECT
public:
    explicit BrandPimmo(int selectedSafeCount, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~BrandPimmo() override;

    void setSelectedSafeCount(int count);
    // The pointer at `position` (widget coordinates), as the mouse handlers report it: over
    // the 38-point square it hovers, elsewhere it is gone.
    void pointerAt(const QPointF& position);
    void pointerGone();

    const BrandPimmoState& state() const { return state_; }
    bool isTicking() const;
    // The 38-point square in the widget's coordinates.
    QRectF mascotSquare() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const PimmoArtwork& artwork_;
    BrandPimmoState state_;
    AnimationDriver* driver_;
};
