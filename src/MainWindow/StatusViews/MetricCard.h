#pragma once
// One headline figure of the metrics row: a tinted symbol badge and title, a large value with a
// detail beside it, an optional percent badge and, on cards at least 285 points wide, an orbit
// whose arc shows the same share. The card is a button: an interactive card shows the arrow
// mark, lifts on hover and shrinks a little while pressed; a card that is not interactive takes
// no clicks. An interactive card is a stop of the Tab chain and shows the focus ring while the
// focus came from the keyboard. Every card follows the pointer (border tint, orbit swing). The card's help text is
// its owner's (`setToolTip`); the percent badge has its own, the share and its basis, shown while
// the pointer rests on the badge. GUI thread only.

#include "ViewKit/Theme.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

#include <QAbstractButton>
#include <QPixmap>

#include <optional>

class AnimationDriver;

struct MetricCardContent {
    QString title;
    QString value;  // "—" while there is no figure yet
    QString detail;
    QString symbol;
    ThemeColor tint = Theme::accent();
    bool animateReveal = false;
    bool isInteractive = false;
    std::optional<double> orbitFraction;
    QString orbitBasis;  // "of disk capacity", "of mapped space"
};

class MetricCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit MetricCard(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~MetricCard() override;

    void setContent(const MetricCardContent& content);
    const MetricCardContent& content() const { return content_; }
    bool isHovering() const { return hovering_; }
    bool isTicking() const;
    // The help text shown for a pointer resting at `position`: the badge's share over the badge,
    // else the card's own.
    QString helpAt(const QPointF& position) const;

    QSize sizeHint() const override { return {240, 96}; }
    QSize minimumSizeHint() const override { return {150, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool reduceMotion() const;
    double now() const;
    void setHovering(bool hovering);
    void animationsChanged();
    QString percentHelp() const;

    ViewEnvironment environment_;
    MetricCardContent content_;
    bool hovering_ = false;
    bool hasContent_ = false;
    AnimatedValue badgeScale_{1};
    RollingText value_;          // the figure, counting in when it arrives or changes
    RollingText percent_;        // the share badge's digits
    AnimatedValue hover_{0};     // 0 … 1: lift, arrow, orbit swing
    AnimatedValue fraction_{0};  // orbit arc
    AnimatedValue satellite_{0};
    AnimatedValue press_{1};
    AnimationDriver* driver_;
    QRectF percentRect_;  // where the percent badge was last drawn; empty without one
    // The card's still layers as last drawn, with what they were drawn for.
    struct StillKey {
        QSize size;
        double ratio = 0;
        QRgb tint = 0;
        QRgb surface = 0;
        QRgb border = 0;
        bool orbit = false;
        bool operator==(const StillKey&) const = default;
    };
    struct Still {
        StillKey key;
        QPixmap under;   // the fill, the orbit's disc and ring
        QPixmap border;
    };
    Still still_;
};
