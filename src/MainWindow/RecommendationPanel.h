#pragma once
// The recommendations sidebar: header (title, jump menu, storage tools menu when compact,
// preview button), status block with the storage tool tiles, the scrolling list of sections,
// the review note and the selection footer, on one card 390 points wide. The panel draws its
// inputs and reports every user action through signals; the main window's binding applies them
// to its state and the model (RecommendationPanelBinding).
//
// The scrolling list is replaced, and so starts at the top, whenever the scan generation
// changes. Each section carries the anchor of its generation ("safe-12"); `scrollToAnchor`
// brings one to the top of the list. The two recommendation groups and the largest-files group
// sit in slots built by factories: the sidebar groups by default, others in tests.
//
// The footer eases the changes its selection buttons make and the copy feedback's coming and
// going over 0.18 s on the house curve (numbers roll, buttons fade to their new look); other
// changes show at once. While a cleanup runs, the Clean button turns an
// activity indicator. Under reduce motion nothing moves, and nothing takes frames at rest or
// while hidden. GUI thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tools/TavrikTool.h"
#include "MainWindow/RecommendationPanelRules.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/ViewEnvironment.h"

class AnimationDriver;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A group of one kind of recommendation with its check boxes and its expanded flag.
class RecommendationGroupSlot : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setInputs(const QString& title, int64_t bytes, RecommendationKind kind,
                           const std::vector<Recommendation>& items, const std::set<std::string>& selectedIDs,
                           bool isExpanded) = 0;
signals:
    // The whole selection with this group's one change applied.
    void selectedIDsChanged(const std::set<std::string>& selectedIDs);
    void expandedChanged(bool isExpanded);
    void inspectRequested(const Recommendation& item);
    void hoverChanged(const Recommendation& item, bool isHovering);
};

// The largest files of the map (or, while scanning, found so far).
class LargestFilesSlot : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setInputs(const std::vector<LargeFile>& files, bool isPartial, bool isExpanded) = 0;
signals:
    void expandedChanged(bool isExpanded);
    void hoverChanged(const LargeFile& file, bool isHovering);
};

struct RecommendationPanelSections {
    std::function<RecommendationGroupSlot*(QWidget* parent)> recommendationGroup;
    std::function<LargestFilesSlot*(QWidget* parent)> largestFiles;
    // The sidebar's recommendation and largest-files groups.
    static RecommendationPanelSections standard(ViewEnvironment environment);
};

struct RecommendationPanelInputs {
    bool compact = false;
    int64_t scanGeneration = 0;
    std::vector<Recommendation> safe;
    std::vector<Recommendation> review;
    std::set<std::string> selectedIDs;
    int64_t safeBytes = 0;
    int64_t reviewBytes = 0;
    std::vector<LargeFile> largestFiles;  // the map's, else the running scan's
    bool largestFilesPartial = false;
    bool safeExpanded = true;
    bool reviewExpanded = true;
    bool largestFilesExpanded = true;
    bool isShowingCachedScan = false;
    bool mapNeedsRefresh = false;
    RecommendationPanelRules::StatusCardInputs card;
    RecommendationPanelRules::FooterInputs footer;
    RecommendationPanelRules::PreviewButton preview;
};

class RecommendationPanel : public QWidget {
    Q_OBJECT
public:
    // Empty factories: the standard groups.
    explicit RecommendationPanel(RecommendationPanelSections sections = {}, ViewEnvironment environment = {},
                                 QWidget* parent = nullptr);
    ~RecommendationPanel() override;

    void setInputs(const RecommendationPanelInputs& inputs);
    const RecommendationPanelInputs& inputs() const { return inputs_; }

    // Scrolls the list so that the section with `anchor` is at its top (easing out over 0.22 s,
    // at once under reduce motion); whether it exists.
    bool scrollToAnchor(const std::string& anchor);
    // A jump is still easing the list to its section.
    bool isScrolling() const { return scrolling_; }

    // For tests and the gallery.
    QScrollArea* list() const { return list_; }
    QWidget* anchorWidget(const std::string& anchor) const;
    QToolButton* jumpButton() const { return jumpButton_; }
    QMenu* jumpMenu() const { return jumpMenu_; }
    QToolButton* toolsButton() const { return toolsButton_; }
    QAbstractButton* previewButton() const { return preview_; }
    std::vector<QAbstractButton*> toolTiles() const { return tiles_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* reviewNote() const { return reviewNote_; }
    QWidget* statusCard() const { return card_; }
    QPushButton* selectSafeButton() const { return selectSafe_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* cleanButton() const { return clean_; }
    QPushButton* cardScanAgainButton() const { return cardScanAgain_; }
    QString footprintText() const;
    QWidget* safeChip() const { return safeChip_; }
    // The footer is easing a change made by its buttons or the copy feedback.
    bool isFooterAnimating() const;
    // The Clean button's activity indicator, shown while a cleanup runs; whether it is turning
    // (taking frames) now.
    QWidget* cleanActivityIndicator() const;
    bool isCleanIndicatorSpinning() const;
    QString safeChipText() const;
    QString reviewChipText() const;

signals:
    // The panel was put on screen: a jump requested while it was hidden can be made now.
    void shownOnScreen();
    void sectionJumpChosen(RecommendationPanelRules::Section section);
    void toolChosen(TavrikTool tool);
    void previewPressed();
    void selectSafePressed();
    void clearAllPressed();
    void copyPressed();
    void cleanPressed();
    void scanAgainPressed();
    void selectedIDsChanged(const std::set<std::string>& selectedIDs);
    void sectionExpandedChanged(RecommendationPanelRules::Section section, bool isExpanded);
    void inspectRequested(const Recommendation& item);
    void recommendationHovered(const Recommendation& item, bool isHovering);
    void largeFileHovered(const LargeFile& file, bool isHovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void rebuildList();
    void refreshList();
    void refreshHeader();
    void refreshFooter();
    bool stepScroll();
    double footerProgress() const;
    bool stepFooter();

    RecommendationPanelSections sections_;
    ViewEnvironment environment_;
    RecommendationPanelInputs inputs_;
    std::optional<int64_t> listGeneration_;
    AnimatedValue listScroll_;
    Animation scrollAnimation_;
    QPointer<QWidget> scrollAnchor_;
    bool scrolling_ = false;
    AnimationDriver* scrollDriver_ = nullptr;
    AnimatedValue footerFade_{1};
    AnimationDriver* footerDriver_ = nullptr;
    int footerAction_ = 0;  // inside a selection button's signal
    bool shownCopied_ = false;
    bool fontsPrepared_ = false;

    QVBoxLayout* layout_;
    QToolButton* jumpButton_ = nullptr;
    QMenu* jumpMenu_ = nullptr;
    QToolButton* toolsButton_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QAbstractButton* preview_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* tileRow_ = nullptr;
    std::vector<QAbstractButton*> tiles_;
    QScrollArea* list_ = nullptr;
    RecommendationGroupSlot* safeGroup_ = nullptr;
    RecommendationGroupSlot* reviewGroup_ = nullptr;
    LargestFilesSlot* filesGroup_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* cardMascots_ = nullptr;
    QWidget* scanningMascot_ = nullptr;
    QWidget* restingMascot_ = nullptr;
    QLabel* cardTitle_ = nullptr;
    QLabel* cardSubtitle_ = nullptr;
    QPushButton* cardScanAgain_ = nullptr;
    QLabel* reviewNote_ = nullptr;
    QWidget* footprint_ = nullptr;
    QWidget* footprintBlock_ = nullptr;
    // The selection's totals, said as the selection changes.
    AnnouncedState totalsSpoken_;
    QWidget* safeChip_ = nullptr;
    QWidget* reviewChip_ = nullptr;
    QPushButton* selectSafe_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clean_ = nullptr;
};
