#pragma once
// The "Storage orbit" card: a 72-point ring of mapped, outside-the-map and free space with its
// marker and the dashed halo of the selected cleanup footprint, the legend rows (buttons that
// pin a segment), and the badge of the selected footprint. Pointing at an arc or row shows its
// value in the ring's centre; clicking pins it; clicking the centre clears the pin.
//
// The owner passes the figures with `setInputs`; the card keeps only its hover and pin state.
// The ring follows the mapped bytes with a short animation, none while a scan is running (live
// previews arrive many times a second; their repaints are coalesced by the widget's update).
// GUI thread only.

#include "MainWindow/StatusViews/CapacityOverviewRules.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <cstdint>

class AnimationDriver;
class QLabel;
class CapacityLegendButton;

// The badge of the selected cleanup footprint beside the legend. It comes with a fade and a
// growth from 0.94 about its trailing edge while the card widens to make room for it over 0.22 s,
// and leaves the same way; its amount rolls to a new figure. Under reduce motion it only fades and
// the card's width changes at once.
class CapacityFootprintBadge : public QWidget {
    Q_OBJECT
public:
    explicit CapacityFootprintBadge(ViewEnvironment environment, QWidget* parent = nullptr);
    ~CapacityFootprintBadge() override;

    void setBytes(int64_t bytes);
    bool isPresent() const { return present_; }
    QString amountText() const { return amount_.text(); }
    bool isAnimating() const;
    // 0 … 1: how much of its width the badge takes in the card now.
    double extent() const;
    QSize sizeHint() const override;
    // Never narrower than it shows now: its texts are never cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fullWidth() const;
    bool followFrame();

    ViewEnvironment environment_;
    bool present_ = false;
    bool started_ = false;
    RollingText amount_;
    AnimatedValue shown_{0};   // fade and scale
    AnimatedValue extent_{0};  // share of its width in the card's layout
    int laidOutWidth_ = 0;
    AnimationDriver* driver_;
};

// The ring with its halo: the halo's 3-point line runs on a radius of 44 points (the circle of its
// 88-point frame), so the square is 92 points, the ring's 72 points in the middle.
class CapacityRing : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHaloRadius = 44;
    static constexpr double kSide = 92;
    static constexpr double kInset = (kSide - kCapacityRingSide) / 2;

    CapacityRing(ViewEnvironment environment, QWidget* parent = nullptr);
    ~CapacityRing() override;

    void setFigures(const CapacityFigures& figures, std::optional<CapacitySegment> active);
    bool isAnimating() const;
    QSize sizeHint() const override { return {int(kSide), int(kSide)}; }

signals:
    void hovered(std::optional<CapacitySegment> segment);
    void hoverEnded();
    void clicked(std::optional<CapacitySegment> segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool insideRing(const QPointF& local) const;
    QPointF ringPoint(const QPointF& local) const { return local - QPointF(kInset, kInset); }
    Animation animation(double seconds) const;

    ViewEnvironment environment_;
    CapacityFigures figures_;
    std::optional<CapacitySegment> active_;
    bool hasFigures_ = false;
    AnimatedValue mapped_, outside_, halo_;
    std::array<AnimatedValue, 3> emphasis_;  // 0 … 1 per segment: width and shadow
    AnimatedValue marker_;
    AnimatedValue markerShown_;  // 0 … 1: the marker's entrance (scale from 0.5 and fade)
    CapacitySegment markerSegment_ = CapacitySegment::mapped;  // kept while it fades out
    RollingText centreValue_;
    AnimationDriver* driver_;
};

class CapacityOverviewView : public QWidget {
    Q_OBJECT
public:
    explicit CapacityOverviewView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~CapacityOverviewView() override;

    void setInputs(const CapacityFigures& figures);
    const CapacityFigures& figures() const { return figures_; }
    const CapacityPinState& pins() const { return pins_; }
    std::optional<CapacitySegment> activeSegment() const { return pins_.active(figures_.cannotReconcile()); }

    CapacityRing* ring() const { return ring_; }
    CapacityLegendButton* legendButton(CapacitySegment segment) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ViewEnvironment environment_;
    CapacityFigures figures_;
    CapacityPinState pins_;
    CapacityRing* ring_;
    QLabel* title_;
    std::array<CapacityLegendButton*, 3> legend_{};
    QLabel* note_;
    CapacityFootprintBadge* badge_;
};

// One legend row: dot, title, value and, while pinned, the pin.
class CapacityLegendButton : public QAbstractButton {
    Q_OBJECT
public:
    CapacityLegendButton(CapacitySegment segment, ViewEnvironment environment, QWidget* parent = nullptr);
    ~CapacityLegendButton() override;

    void setRow(const CapacityLegendRow& row, bool active, bool pinned, bool anyActive);
    CapacitySegment segment() const { return segment_; }
    bool isTicking() const;
    // Its title, figure and pin side by side, measured as they are painted (in the widget's own
    // font metrics). A layout with room gives a button at least this width (its size policy is
    // Minimum), so neither text is cut.
    QSize sizeHint() const override;

signals:
    void hoverChanged(bool entering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static QFont titleFont();
    static QFont valueFont();
    double titleWidth() const;
    double valueWidth() const;

    CapacitySegment segment_;
    ViewEnvironment environment_;
    CapacityLegendRow row_{};
    bool active_ = false;
    bool pinned_ = false;
    bool hasRow_ = false;
    AnimatedValue fill_{0};     // capsule fill opacity
    AnimatedValue border_{0};   // capsule border opacity
    AnimatedValue opacity_{1};  // the whole row
    AnimatedValue pin_{0};      // 0 … 1: the pin symbol's fade (and scale from 0.7)
    AnimationDriver* driver_;
};
