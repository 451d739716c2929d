#pragma once
// The three cards of the space tracker window's left column, each a rounded panel on the
// surface colour with a hairline border inside it, padded by 15:
//
// - DailyTrackingCard: the daily-tracking switch, its explanation, the status line and "Check
//   now". It reports the user's switch and button and shows what it is given; the window decides.
// - TotalsCard: what every tool has moved to the Trash so far, and the tool cleanups.
// - FreeSpaceTrendCard: the free space at the newest daily checks as a row of painted bars
//   (FreeSpaceTrendChart), with the change between the last two checks, or the first-checks
//   text while there are fewer than two.
//
// Texts come from SpaceTrackerRules; colours are Theme colours resolved while painting, so the
// cards follow the appearance. GUI thread only.

#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/SheetParts.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace SpaceTrackerParts {

inline constexpr int kCardPadding = 15;
inline constexpr double kCardRadius = 17;

// A card of the left column, its content laid out in `content()` with `spacing`.
class TrackerCard : public Panel {
    Q_OBJECT
public:
    explicit TrackerCard(int spacing, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }

private:
    QVBoxLayout* content_;
};

class DailyTrackingCard : public TrackerCard {
    Q_OBJECT
public:
    explicit DailyTrackingCard(QWidget* parent = nullptr);

    // The switch follows `dailyEnabled` without reporting it as the user's change.
    void setInputs(bool dailyEnabled, const QString& status, bool canCheckNow);

    QCheckBox* dailySwitch() const { return switch_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QString statusText() const { return status_->text(); }

signals:
    // The user turned daily tracking on or off.
    void switched(bool on);
    void checkNowPressed();

private:
    QCheckBox* switch_;
    Paragraph* status_;
    QPushButton* checkNow_;
};

class TotalsCard : public TrackerCard {
    Q_OBJECT
public:
    explicit TotalsCard(QWidget* parent = nullptr);
    void setTexts(const SpaceTrackerRules::TotalsTexts& texts);

    QString figureText() const { return figure_->text(); }
    QString itemsText() const { return items_->text(); }
    QString noteText() const;

private:
    TextLine* figure_;
    TextLine* items_;
    Paragraph* note_;
};

// The bar row: one column per check, oldest left, each an equal share of the width holding its
// bar (rounded, accent at the bar's opacity) above the day of the month. Each column's tool tip
// and accessible text is its date and free space. 92 high.
class FreeSpaceTrendChart : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    static constexpr int kHeight = 92;
    static constexpr double kSpacing = 5;
    static constexpr double kLabelGap = 4;
    static constexpr double kBarRadius = 5;

    explicit FreeSpaceTrendChart(QWidget* parent = nullptr);

    void setBars(std::vector<SpaceTrackerRules::TrendBar> bars);
    const std::vector<SpaceTrackerRules::TrendBar>& bars() const { return bars_; }
    // Column `index`'s bar as drawn at the current size, and its tool tip.
    QRectF barRect(int index) const;
    QString label(int index) const;
    // The column under `point`; -1 for none.
    int columnAt(const QPointF& point) const;

    std::vector<AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF columnRect(int index) const;
    double labelHeight() const;

    std::vector<SpaceTrackerRules::TrendBar> bars_;
    QStringList labels_;
    QStringList days_;
};

class FreeSpaceTrendCard : public TrackerCard {
    Q_OBJECT
public:
    explicit FreeSpaceTrendCard(QWidget* parent = nullptr);
    void setInputs(std::vector<SpaceTrackerRules::TrendBar> bars,
                   const std::optional<SpaceTrackerRules::ChangeLine>& change);

    FreeSpaceTrendChart* chart() const { return chart_; }
    // Whether the bars show (else the first-checks text), and the change line when it shows.
    bool showsBars() const;
    std::optional<SpaceTrackerRules::ChangeLine> shownChange() const { return shownChange_; }

private:
    QStackedLayout* body_;
    QWidget* barsPage_;
    FreeSpaceTrendChart* chart_;
    TextLine* change_;
    QWidget* firstChecks_;
    std::optional<SpaceTrackerRules::ChangeLine> shownChange_;
};

}  // namespace SpaceTrackerParts
