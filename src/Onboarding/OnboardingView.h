#pragma once
// The first-run guide: a card centred on the window's background, with the page's artwork on
// its leading side and, beside it, the header, the page (title, text and the page's own block)
// and the footer. It owns the guide's state (OnboardingModel) for as long as it is on screen
// and draws itself from it, refreshing once per turn of the event loop after the state changed.
//
// Each page opens with the keyboard on its own action (the forward button, on the review page the
// primary scan choice), without the ring: when the guide appears, and when a page change takes
// away the control that had the focus. What the user does goes to the model: the footer's buttons and the
// step bar change the page, Return presses the page's default action (the forward button, on the review page
// the primary scan choice) unless a control that takes Return holds the focus with its ring showing (a
// button, a step, a choice: a control clicked shows no ring and leaves Return to the page), a
// folder dropped anywhere on the guide becomes the pending drop, and the
// application becoming active re-checks access on the access page. A refused drop or start shows
// the alert "Couldn’t start the scan" as a sheet over the guide's window, whose dismissal clears
// the message. In the welcome guide
// the close button and Escape ask to close it (`closeRequested`).
//
// Page changes cross-fade the artwork (0.24 s) and, in one ease-out of 0.22 s over the content
// column, cross-fade the header and the footer and fade the page in while it grows from 0.985;
// under reduce motion all of it changes at once. The drop
// overlay fades in over 0.18 s while a drag hovers over the guide. GUI thread only.

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QUrl>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "Onboarding/OnboardingModel.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ViewEnvironment.h"

class MotionValues;
class SheetHost;
class OnboardingAccessCard;
class OnboardingArtworkPanel;
class OnboardingFooter;
class OnboardingHeader;
class OnboardingScanChoiceList;
class QMimeData;
class QVBoxLayout;

namespace OnboardingViewParts {
class CardColumn;
class CardFrame;
class DropOverlay;
class PageTransition;
// A part of the content column (the header, the page or the footer) as a picture, and where it
// stands in the column.
struct PagePart {
    QImage image;
    QRect rect;
};
}  // namespace OnboardingViewParts

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(std::unique_ptr<OnboardingModel> model, ViewEnvironment environment = {},
                            QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel& model() { return *model_; }

    // --- Parts, for tests and the gallery
    OnboardingHeader* header() const { return header_; }
    OnboardingFooter* footer() const { return footer_; }
    OnboardingArtworkPanel* artwork() const { return artwork_; }
    // The page on screen: the scroll area holding it.
    QWidget* pageWidget() const { return page_; }
    // The access page's card and the review page's choices while their page shows, else null.
    OnboardingAccessCard* accessCard() const;
    OnboardingScanChoiceList* scanChoices() const;
    QWidget* card() const;
    // The alert while it is up or waits its turn (a sheet over the guide's window), else null.
    QMessageBox* alertBox() const { return alert_; }
    bool isDropTargeted() const { return dropTargeted_; }
    // The overlay a drag shows over the card (hidden once it has faded out).
    QWidget* dropOverlay() const;
    // The local file and folder links of a drag, in its order; a drag without any is refused.
    static QList<QUrl> droppableUrls(const QMimeData* data);
    // Shows or hides the drop overlay, as a drag entering or leaving the guide does.
    void setDropTargeted(bool targeted);
    // Applies the model's state now instead of on the next turn of the event loop.
    void refreshNow();

signals:
    // The close button or Escape, in the welcome guide only.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    // `leaving`: the column's parts before the change, when the change is animated.
    void showPage(OnboardingPage page, std::optional<std::array<OnboardingViewParts::PagePart, 3>> leaving);
    std::array<OnboardingViewParts::PagePart, 3> columnParts() const;
    // Lays the column out as it will rest once the new page is in: the change runs to there.
    void settleColumn();
    // Whether the review page's scan choices stand whole in its view; where they do not (a short
    // card), the footer offers "Continue", which brings them there.
    bool choicesBelow() const;
    void followChoices();
    void revealChoices();
    QWidget* buildPage(OnboardingPage page);
    void syncAlert();
    void pressDefault();
    // Whether the focused `focused` goes with the page shown now as `next` comes.
    bool leavesWithPage(const QWidget* focused, OnboardingPage next) const;
    // The page's own action: the forward button, on the review page the scan choices (on the
    // primary one); null while neither is shown.
    QWidget* pageAction() const;
    void focusPageAction();
    // The page the guide opens on is read once its window is active, after what the window's
    // activation has a screen reader read (the window and the focused button).
    void readOpeningPage();
    void connectAccessCard(OnboardingAccessCard* card);
    QRectF cardRect() const;
    void placeCard();

    std::unique_ptr<OnboardingModel> model_;
    ViewEnvironment environment_;

    OnboardingArtworkPanel* artwork_;
    OnboardingViewParts::CardColumn* column_;
    QVBoxLayout* columnLayout_;
    OnboardingHeader* header_;
    OnboardingFooter* footer_;
    QWidget* page_ = nullptr;
    QPointer<OnboardingAccessCard> accessCard_;
    QPointer<OnboardingScanChoiceList> scanChoices_;
    std::optional<OnboardingPage> shownPage_;
    bool choicesBelow_ = false;
    bool openingPageRead_ = false;
    OnboardingViewParts::PageTransition* transition_;
    OnboardingViewParts::CardFrame* frame_;
    OnboardingViewParts::DropOverlay* dropOverlay_;
    QPointer<QMessageBox> alert_;
    QPointer<SheetHost> alertHost_;  // where the alert is up or waits its turn
    static inline const QString kAlertKey = QStringLiteral("scanAlert");
    bool dropTargeted_ = false;
    // Turns come from the view timeline, which tests drive by hand.
    CoalescedRefresh refresh_{this, [this] { refresh(); }, &environment_.viewTimeline()};
};
