#pragma once
// The AI storage tool's window ("AI Cache & Logs") over the AIStorageModel the main window owns,
// so a result, a selection and running work outlive the window. Top to bottom: the header (tool
// tile, title, the menu of tracked folders, "Add folder…", "Done"), the summary card, a banner
// while sizes are stale after a move, then the search bar with the tool cards (or the
// placeholder of a search without results), the scanning state, or the empty or stopped state;
// the cleanup bar; and a fixed note.
//
// The window keeps only view state: the search text and which sheet is up. It changes the model
// only through its operations (and the cleanup bar's "Clear", which empties the selection), and
// measures on its own only when it comes on screen with no result and no scan running. It reads
// the model's slices and redraws once per turn of the event loop in which any of them changed.
// Its sheets (add and edit a tracked folder, the cleanup confirmation and report, the alert of
// a refused replacement) come up through the window's own sheet host. While a move runs the
// window cannot be closed and its header's controls are disabled. GUI thread only.

#include <QPointer>
#include <QSize>

#include <string>
#include <vector>

#include "ToolWindows/AIStorage/AIStorageViewRules.h"
#include "ToolWindows/ToolWindow.h"
#include "ToolWindows/ToolWindowContext.h"
#include "ViewKit/CoalescedRefresh.h"

struct AIStorageCard;
class AIStorageCleanupBar;
class AIStorageGroupList;
class AIStoragePlaceholder;
class AIStorageSearchBar;
class AIStorageSummaryCard;
class QMenu;
class QPushButton;
class QShortcut;
class QStackedWidget;
class QToolButton;
class TextLine;
class NoteLine;
class QVBoxLayout;

class AIStorageView : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{630, 480};
    static constexpr QSize kIdealSize{760, 640};
    static constexpr const char* kAddKey = "aiStorageAddLocation";
    static constexpr const char* kEditKey = "aiStorageEditLocation";
    static constexpr const char* kAlertKey = "aiStorageReplacementError";

    explicit AIStorageView(const ToolWindowContext& context, QWidget* parent = nullptr);
    // `home` is the folder paths show as "~" and the panels start in. Everything passed must
    // outlive the window.
    AIStorageView(AIStorageModel& model, FolderChooser& chooser, ViewEnvironment environment, std::string home,
                  QWidget* parent = nullptr);
    ~AIStorageView() override;

    // Not while files are being moved.
    bool mayClose() const override;
    QSize sizeHint() const override;
    // The sheet opens at the ideal size, whatever the wrapped note's height for that width.
    bool hasHeightForWidth() const override { return false; }

    // --- What the controls do
    // Opens the add sheet (the model adds and scans when it accepts the folder).
    void showAddLocation();
    // Opens the edit sheet of a tracked folder.
    void editLocation(const AIStorageCustomLocation& location);
    // Lets the user point a tracked folder at another folder; a refusal shows the alert.
    void chooseReplacement(const AIStorageCustomLocation& location);
    // Opens the confirmation of the selected locations.
    void showCleanupConfirmation();
    // The row menu of the location at `path` (the caller owns it); null for a path not listed.
    QMenu* makeRowMenu(const std::string& path);

    // --- For tests and the gallery
    // Redraws now if a redraw is waiting for the next turn.
    void refreshNow();
    int refreshCount() const { return refresh_.count(); }
    AIStorageViewRules::Content shownContent() const { return content_; }
    QString searchText() const;
    void setSearchText(const QString& text);
    QToolButton* trackedMenuButton() const { return trackedMenu_; }
    QPushButton* addFolderButton() const { return addFolder_; }
    QPushButton* doneButton() const { return done_; }
    AIStorageSummaryCard* summaryCard() const { return summary_; }
    AIStorageSearchBar* searchBar() const { return searchBar_; }
    AIStorageGroupList* groupList() const { return groups_; }
    AIStorageCleanupBar* cleanupBar() const { return cleanupBar_; }
    // The placeholder shown now (empty, stopped or no matches), or null.
    AIStoragePlaceholder* shownPlaceholder() const;
    bool showsBanner() const;
    bool showsCleanupBar() const;

protected:
    void appeared() override;

private:
    void build();
    void refresh();
    void rebuildTrackedMenu();
    std::vector<AIStorageCard> cards(const std::vector<AIStorageGroup>& visible,
                                     const std::set<std::string>& cleanablePaths) const;
    const AIStorageCustomLocation* trackedEntry(const std::string& path) const;
    const AIStorageLocation* listedLocation(const std::string& path) const;
    void addMenuItems(QMenu* menu, const std::vector<AIStorageViewRules::MenuItem>& items, const std::string& path);
    // A menu item of the location or tracked folder at `path`.
    void perform(AIStorageViewRules::MenuItem item, const std::string& path);
    void showMenu(const std::string& path, const QPoint& globalPosition);
    void reveal(const std::string& path);
    void presentAlert();

    AIStorageModel& model_;
    FolderChooser& chooser_;
    ViewEnvironment environment_;
    std::string home_;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
    AIStorageViewRules::Content content_ = AIStorageViewRules::Content::empty;
    std::vector<AIStorageCustomLocation> menuFolders_;  // what the tracked-folder menu was built from
    bool searchChanged_ = false;  // the search text changed since the cards were last scrolled up

    QWidget* headerTile_ = nullptr;
    QWidget* subtitle_ = nullptr;
    QWidget* headerSpace_ = nullptr;
    QVBoxLayout* bannerLayout_ = nullptr;
    QVBoxLayout* resultLayout_ = nullptr;
    QVBoxLayout* cleanupLayout_ = nullptr;
    QWidget* noteSpace_ = nullptr;
    NoteLine* note_ = nullptr;
    QToolButton* trackedMenu_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    QPushButton* done_ = nullptr;
    AIStorageSummaryCard* summary_ = nullptr;
    QWidget* summarySpace_ = nullptr;
    QWidget* banner_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* resultPage_ = nullptr;
    AIStorageSearchBar* searchBar_ = nullptr;
    QStackedWidget* resultPages_ = nullptr;
    AIStorageGroupList* groups_ = nullptr;
    AIStoragePlaceholder* noMatches_ = nullptr;
    QWidget* scanningPage_ = nullptr;
    AIStoragePlaceholder* emptyPage_ = nullptr;
    QWidget* cleanupHolder_ = nullptr;
    AIStorageCleanupBar* cleanupBar_ = nullptr;
    QShortcut* findShortcut_ = nullptr;
};
