#pragma once
// The developer cleanup tool window ("Dev Cleanup", 760 × 640): it searches a folder for
// generated project folders and moves the ones the user selects to the Trash. Top to bottom: the
// header with "Done"; the scope bar (the folder searched, "Home", "Choose Folder"); the summary
// (the footprint of the last search, and the search's or the move's progress with "Stop", or
// "Scan again"); the rescan banner after a move; the main area (the search and selection bar
// over the group cards, or the scanning mascot, or an empty state); and, under a result, the
// action bar with the selection and "Move selected to Trash".
//
// The window reads everything from the DevCleanupModel the main window owns and keeps only view
// state: the search text, the page counts of the cards and the visible-folder cache. It follows
// the model's state once per event-loop turn, starts a search when it appears without a result,
// puts up the confirmation before a move and the report after one (the report also when the
// move ended while the window was closed), and cannot be closed while folders are being moved.
// GUI thread only.

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ToolWindows/DevCleanup/DevCleanupViewRules.h"
#include "ToolWindows/DevCleanup/DevCleanupVisibleCache.h"
#include "ToolWindows/ToolWindow.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/ViewEnvironment.h"

class DevCleanupGroupList;
class DevCleanupModel;
class FolderChooser;
class QAbstractButton;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ScanOrbitIndicator;
class Paragraph;
class TextLine;
struct ToolWindowContext;

class DevCleanupView : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QSize kSize{760, 640};

    explicit DevCleanupView(const ToolWindowContext& context, QWidget* parent = nullptr);
    // `home`: the folder "Home" searches; the user's home folder when empty.
    DevCleanupView(DevCleanupModel& model, FolderChooser& folderChooser, ViewEnvironment environment = {},
                   std::string home = {}, QWidget* parent = nullptr);
    ~DevCleanupView() override;

    bool mayClose() const override;

    // What is on screen, for tests and the gallery.
    DevCleanupViewRules::MainArea mainArea() const { return shownArea_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* homeButton() const { return home_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    QPushButton* selectVisibleButton() const { return selectVisible_; }
    QPushButton* clearSelectionButton() const { return clearSelection_; }
    QPushButton* moveButton() const { return move_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearSearchButton() const { return clearSearch_; }
    DevCleanupGroupList* groups() const { return groups_; }
    QWidget* actionBar() const { return actionBar_; }
    QWidget* banner() const { return banner_; }
    // The texts of the scope bar, the summary, the banner, the count, the action bar and the
    // empty state (or the search without results) shown now.
    QString scopeText() const;
    bool scopeIsPath() const;  // shown in the monospaced design
    QString footprintText() const;
    QString measuredText() const;
    QString progressText() const;  // the summary's right side: its lines, or the unreadable label
    QString bannerText() const;
    QString countText() const;
    QString selectionText() const;  // both lines of the action bar
    QString emptyTitle() const;
    QString emptyDescription() const;
    QString emptySymbol() const;
    // The empty state's description as laid out, or null while none shows.
    QWidget* emptyDescriptionLabel() const;
    // The summary's count of unreadable entries (shown only when idle with some).
    QWidget* unreadableLabel() const { return unreadable_; }

    // Follows the model now instead of at the end of the event-loop turn.
    void refreshNow();

protected:
    void appeared() override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Unavailable;

    void build();
    QWidget* makeHeader();
    QWidget* makeScopeBar();
    QWidget* makeSummary();
    QWidget* makeBanner();
    QWidget* makeMainArea();
    QWidget* makeSearchBar();
    QWidget* makeActionBar();

    void refresh();
    void refreshGroups(const DevCleanupVisibleCache::Value& visible);
    void chooseFolder();
    void searchFolder(const std::string& folder);
    void selectVisible();
    void toggleGroup(DevCleanupKind kind);
    std::string homeFolder() const;

    DevCleanupModel& model_;
    FolderChooser& folderChooser_;
    ViewEnvironment environment_;
    std::string homeFolder_;
    DevCleanupVisibleCache visibleCache_;
    // Each selectable folder in view by its path, with its kind; for the computation it stands for.
    std::unordered_map<std::string_view, DevCleanupKind> eligibleKinds_;
    int64_t eligibleKindsStamp_ = -1;
    DevCleanupViewRules::Paging paging_;
    DevCleanupViewRules::MainArea shownArea_ = DevCleanupViewRules::MainArea::empty;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
    bool scrollToTop_ = false;
    bool scopeIsPath_ = false;
    AnnouncedState outcomeSpoken_;
    AnnouncedCount countSpoken_;

    QPushButton* done_ = nullptr;
    TextLine* scope_ = nullptr;
    QPushButton* home_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    TextLine* footprint_ = nullptr;
    TextLine* measured_ = nullptr;
    bool compact_ = false;
    QWidget* headerTile_ = nullptr;
    TextLine* subtitle_ = nullptr;
    QWidget* summary_ = nullptr;
    QBoxLayout* footprintLines_ = nullptr;
    TextLine* caption_ = nullptr;
    QStackedWidget* side_ = nullptr;
    ScanOrbitIndicator* indicator_ = nullptr;
    QWidget* progressColumn_ = nullptr;
    TextLine* progressFirst_ = nullptr;
    Paragraph* progressWrapped_ = nullptr;
    TextLine* progressSecond_ = nullptr;
    QPushButton* stop_ = nullptr;
    QWidget* unreadable_ = nullptr;
    TextLine* unreadableText_ = nullptr;
    QPushButton* scanAgain_ = nullptr;
    QWidget* banner_ = nullptr;
    TextLine* bannerText_ = nullptr;
    QStackedWidget* main_ = nullptr;
    QStackedWidget* results_ = nullptr;
    QPushButton* selectVisible_ = nullptr;
    QPushButton* clearSelection_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clearSearch_ = nullptr;
    TextLine* count_ = nullptr;
    DevCleanupGroupList* groups_ = nullptr;
    Unavailable* noMatches_ = nullptr;
    Unavailable* empty_ = nullptr;
    QWidget* actionBar_ = nullptr;
    TextLine* selectionLine_ = nullptr;
    TextLine* selectionNote_ = nullptr;
    QPushButton* move_ = nullptr;
};
