#pragma once
// The duplicate finder: the tool window where the user chooses what to search, watches the search
// run, reads and filters what was found, picks the copies to move, confirms the move and reads its
// report. Fixed at 760 × 640; from top to bottom the header (title, the folder the next search
// covers, "Done"), the scope row (only while the map shows the startup disk), the control card
// (moving, searching or idle) and the content: the introduction (or the error of a search that
// could not read its folder) until a result exists, then the summary row, the measured line, the
// groups (filter bar and group list, or a notice), the note about the results and the selection bar.
//
// The window reads the disk map model's duplicate slice, the selection, the mapped folder and
// whether a scan runs, and refreshes at most once per turn of the event loop after any of them
// changed; what it shows is decided by DuplicateWindowRules. It keeps only view state
// (DuplicateViewState and the group filter's cache); every search, scope choice, selection and move
// is a model operation. Its two sheets (the confirmation of a move and the move's report) stack on
// it through its own sheet host; the confirmation is put up as every tool's is
// (MoveSheetPresenting). While copies are being moved the window cannot be closed.
// GUI thread only.

#include <QPointer>
#include <QUuid>

#include <map>
#include <optional>

#include "Platform/UserFolders.h"
#include "ToolWindows/Duplicates/DuplicateGroupFilter.h"
#include "ToolWindows/Duplicates/DuplicateViewState.h"
#include "ToolWindows/Duplicates/DuplicateWindowRules.h"
#include "ToolWindows/ToolWindow.h"
#include "ToolWindows/ToolWindowContext.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/CoalescedRefresh.h"

class DiskMapModel;
class DuplicateFilterBar;
class DuplicateGroupList;
class DuplicateNoticeView;
class Panel;
class Paragraph;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class ScanOrbitIndicator;
class ScopeButton;
class TextLine;

class DuplicateResultsView final : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QSize kSize{760, 640};

    explicit DuplicateResultsView(const ToolWindowContext& context, QWidget* parent = nullptr);
    ~DuplicateResultsView() override;

    bool mayClose() const override;

    // Brings everything on screen up to date with the model now rather than at the next turn of
    // the event loop.
    void refreshNow();

    // What is on screen, for tests and pictures.
    const DuplicateViewState& viewState() const { return state_; }
    QString subtitle() const;
    QPushButton* doneButton() const { return done_; }
    bool showsScopeRow() const;
    ScopeButton* scopeButton(bool wholeDisk) const { return wholeDisk ? wholeDisk_ : homeFolder_; }
    const DuplicateWindowRules::ControlCard& controlCard() const { return card_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* stopButton() const { return stop_; }
    bool isBusyIndicatorShown() const;
    DuplicateWindowRules::ContentState contentState() const { return contentState_; }
    DuplicateNoticeView* introNotice() const { return intro_; }
    DuplicateNoticeView* noCopiesNotice() const { return noCopies_; }
    const std::optional<DuplicateWindowRules::SummaryRow>& summaryRow() const { return summary_; }
    QString resultNote() const;
    QString selectionLine() const;
    QString selectionDetail() const;
    QPushButton* moveSelectedButton() const { return moveSelected_; }
    DuplicateFilterBar* filterBar() const { return filterBar_; }
    DuplicateGroupList* groupList() const { return list_; }
    DuplicateNoticeView* noMatchNotice() const { return noMatch_; }
    QPushButton* showAllSizesButton() const { return showAllSizes_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeScopeRow();
    QWidget* makeControlCard();
    QWidget* makeResults();
    QWidget* makeGroups();
    QWidget* makeSelectionBar();

    void refresh();
    void applyControlCard();
    // Has a screen reader say what changed wherever the focus is: a new result (or an error),
    // each phase of a search and, now and then, its progress.
    void announce(const DuplicatesModelState::Search& duplicates);
    void forgetGroups();
    void refreshGroups(const DuplicatesModelState::Search& duplicates, const std::set<std::string>& selected,
                       const DuplicateGroupFilterCache::Groups& visible);
    void syncSheets();
    // Folds the paths of a new result in the background for the filter cache.
    void foldAhead(const std::shared_ptr<const DuplicateScanResult>& result);
    void chooseScope(bool wholeDisk);
    void setSearchText(const QString& text);
    void setMinimum(int64_t minimumExtraBytes);
    void smartSelect();

    DiskMapModel& model_;        // the map: its folder and whether it scans
    DuplicatesModel& finder_;
    ViewEnvironment environment_;
    DuplicateViewState state_;
    DuplicateGroupFilterCache filterCache_;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
    QUuid shownReport_;
    QUuid foldingRevision_;
    UserFolders folders_;  // the model's: what it judges copies by  // the result whose paths are being or were folded ahead
    // What the group list was last given, to lay it out again only when that changed.
    std::optional<DuplicateGroupFilterCache::Key> listedKey_;
    std::map<std::string, int> listedCounts_;
    // The search text or the size filter changed since the list was last scrolled to its top.
    bool filterChanged_ = false;

    DuplicateWindowRules::ControlCard card_;
    DuplicateWindowRules::ContentState contentState_ = DuplicateWindowRules::ContentState::intro;
    std::optional<DuplicateWindowRules::SummaryRow> summary_;
    AnnouncedState phaseSpoken_;
    // The phase the card showed at the last refresh.
    QString phaseShown_;
    AnnouncedState outcomeSpoken_;
    // The groups a filter leaves, said as the search or the minimum size changes.
    AnnouncedCount filterSpoken_;

    QWidget* headerTile_ = nullptr;
    QWidget* controlCard_ = nullptr;
    QHBoxLayout* summaryRow_ = nullptr;
    QWidget* measuredSpace_ = nullptr;
    QWidget* noteSpace_ = nullptr;
    TextLine* resultNoteLine_ = nullptr;
    TextLine* subtitle_ = nullptr;
    QPushButton* done_ = nullptr;
    QWidget* scopeRow_ = nullptr;
    ScopeButton* homeFolder_ = nullptr;
    ScopeButton* wholeDisk_ = nullptr;
    ScanOrbitIndicator* busy_ = nullptr;
    TextLine* cardTitle_ = nullptr;
    TextLine* cardDetail_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* find_ = nullptr;
    QStackedWidget* content_ = nullptr;
    DuplicateNoticeView* intro_ = nullptr;
    TextLine* summaryGroups_ = nullptr;
    TextLine* summaryExtras_ = nullptr;
    TextLine* summaryFiles_ = nullptr;
    TextLine* summaryShown_ = nullptr;
    TextLine* measured_ = nullptr;
    QStackedWidget* groupsArea_ = nullptr;
    DuplicateNoticeView* noCopies_ = nullptr;
    DuplicateFilterBar* filterBar_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    DuplicateGroupList* list_ = nullptr;
    DuplicateNoticeView* noMatch_ = nullptr;
    QPushButton* showAllSizes_ = nullptr;
    Paragraph* resultNote_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    TextLine* selectionLine_ = nullptr;
    TextLine* selectionDetail_ = nullptr;
    QPushButton* moveSelected_ = nullptr;
};
