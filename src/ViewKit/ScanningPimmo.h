#pragma once
// The mascot inside a ring with an orbiting arc and dot, shown while work runs (see
// ScanningPimmoState for the motion). Its frame is `size` + 14 points square; the widget adds
// MascotPainting::kScanningBleed on every side for the arc's stroke and the dot's shadow. Its
// accessible name is "Scan in progress". The orbit asks the shared ticker for frames only while
// it turns and the widget is on screen. GUI thread only.

#include "ViewKit/ScanningPimmoState.h"
#include "ViewKit/ViewEnvironment.h"

#include <QWidget>

class AnimationDriver;
class PimmoArtwork;

class ScanningPimmo : public QWidget {
    Q_OBJECT
public:
    explicit ScanningPimmo(double size, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ScanningPimmo() override;

    double mascotSize() const { return size_; }
    double frameSide() const { return size_ + 14; }
    QRectF frameRect() const;
    const ScanningPimmoState& state() const { return state_; }
    bool isTicking() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double size_;
    const PimmoArtwork& artwork_;
    ScanningPimmoState state_;
    AnimationDriver* driver_;
};
