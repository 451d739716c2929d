#pragma once
// The review page's scan choices, all painted by one widget: large cards with a symbol tile, a
// title, a one-line detail shortened in the middle (a folder's name may be long) and an arrow.
// The primary choice is tinted with the accent. A card under the pointer grows to 1.012 and, unless
// it is primary, its outline strengthens, both over 0.16 s (at once and without growing under
// reduce motion); a card with keyboard focus gets a 2-point outline at once. A click, or Space on
// the focused card, activates it; Tab and the arrow keys move the focus from card to card. Return
// activates the focused card too; without a focused card it is the guide's (it starts the primary
// choice). Given the focus other than by the keyboard (the review page opening), the list holds
// its primary choice without the outline. GUI thread only.

#include <QWidget>

#include <optional>
#include <vector>

#include "Onboarding/OnboardingScanChoiceRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ViewEnvironment.h"

class MotionValues;

class OnboardingScanChoiceList : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    using ScanChoice = OnboardingScanChoiceRules::ScanChoice;

    explicit OnboardingScanChoiceList(ViewEnvironment environment, QWidget* parent = nullptr);

    void setChoices(std::vector<ScanChoice> choices);
    const std::vector<ScanChoice>& choices() const { return choices_; }

    // The card at rest (unscaled).
    QRectF cardRect(int index) const;
    std::optional<int> hoveredIndex() const { return hovered_; }
    // The card with keyboard focus; none while the focus came otherwise (it shows no outline).
    std::optional<int> focusedIndex() const { return hasKeyboardFocus() ? focused_ : std::nullopt; }
    // As drawn now.
    double cardScale(int index) const;
    OnboardingScanChoiceRules::Outline cardOutline(int index) const;
    // The detail as drawn in a card of the current width.
    QString shownDetail(int index) const;
    // The name assistive technology reads: the title, ". " and the detail.
    QString accessibleName(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;

signals:
    void choiceActivated(ScanChoiceKind kind);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasKeyboardFocus() const { return hasFocus() && keyboardFocus_; }
    std::vector<double> cardHeights(double width) const;
    std::optional<int> indexAt(const QPointF& point) const;
    QString detailText(int index) const;
    double titleWidth(double cardWidth) const;
    void setHovered(std::optional<int> index);
    void setFocusedIndex(int index);
    // Moves every card's outline and scale to its state now; a hover change animates.
    void retarget(bool animateHover);
    void activate(int index);

    std::vector<ScanChoice> choices_;
    std::optional<int> hovered_;
    std::optional<int> focused_;
    bool keyboardFocus_ = false;
    QFont titleFont_;
    QFont detailFont_;
    // Made last: a child made tells the list (event()), which reads the members above.
    MotionValues* motion_;
};
