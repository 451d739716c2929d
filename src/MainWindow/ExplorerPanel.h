#pragma once
// The explorer card of the main window: the header with the colouring and layout switches and
// the sidebar toggle, the search row, the one-line list of matches, the folder navigation row
// (Back, Forward, the trail and the status line), the map canvas and the category legend (or
// the one-line category strip while the window is short).
//
// The panel reads the main window state and the disk map model and rebuilds itself from them,
// once per turn of the event loop in which a slice it reads changed (the window's layout,
// explorer and sheets, the hovered match or legend category; the model's map, scan activity,
// exploration, notices and selection); the search field's focus only repaints its frame. Every
// decision comes from ExplorerRules, and every action goes back to MainWindowState (or the
// model for scanning). It keeps only what the widgets need between rebuilds.
//
// Names and paths are shown as plain text: middle-elided in chips, crumbs and the subtitle,
// with "&" doubled in menus. GUI thread only.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "MainWindow/ExplorerRules.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/ViewEnvironment.h"

class DiskMapModel;
class ExplorationProgressOverlay;
class ExplorerListView;
class ExplorerStatusLine;
class MainWindowState;
class OrbitMapView;
class QLabel;
class QShortcut;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class ScanActivityPill;
class TextLine;
class TreemapView;

namespace ExplorerParts {
class Button;
class CategoryLegend;
class MatchesRow;
class Trail;
class CanvasPages;
class FolderTransition;
}  // namespace ExplorerParts

class AnimationDriver;
class CoalescedRefresh;

class ExplorerPanel : public QWidget {
    Q_OBJECT
public:
    // The card's rounded corners; inside them it is filled with the opaque surface colour.
    static constexpr int kCornerRadius = 13;
    ExplorerPanel(MainWindowState& state, DiskMapModel& model, ViewEnvironment environment = {},
                  QWidget* parent = nullptr);
    ~ExplorerPanel() override;

    // The height the card's parts other than the canvas take (its padding included): the card
    // is that and its canvas's height.
    int heightAroundCanvas() const;

    // Below 750 points of content height the legend becomes the one-line strip.
    void setCompactLegend(bool compact);
    bool compactLegend() const { return compactLegend_; }

    // Reads everything again and brings every section up to date. Runs on the turn after a
    // change it follows; public for tests and benchmarks.
    void rebuild();
    // Runs a rebuild that waits for the next turn now (tests read the panel right after a step).
    void flushRebuild();
    bool isRebuildPending() const;
    int rebuildCount() const { return rebuildCount_; }

    // What the panel shows now, for tests, benchmarks and the main window.
    ExplorerRules::CanvasState canvasState() const { return canvasState_; }
    QWidget* currentCanvasPage() const;
    const ExplorerRules::MatchLine& matchLine() const;
    const ExplorerStatusInputs& statusInputs() const { return statusInputs_; }
    ExplorerStatusLine* statusLine() const { return statusLine_; }
    QString matchCountText() const;
    OrbitMapView* orbitView() const { return orbit_; }
    TreemapView* treemapView() const { return treemap_; }
    ExplorerListView* listView() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* matchesRow() const;
    QWidget* backButton() const;
    QWidget* forwardButton() const;
    // The folder trail's crumbs, menu and separators, left to right.
    const std::vector<QWidget*>& trailParts() const;
    // The map view that takes the keyboard in the canvas shown now (the list's rows, the orbit's
    // ring, the treemap); none while the canvas shows no map.
    QWidget* mapKeyboardTarget() const;
    // Opacity of the sidebar toggle's "Map focus" text as drawn now.
    double mapFocusTextOpacity() const;

    // How the header's switches fit the card's width now.
    ExplorerRules::HeaderForm headerForm() const { return headerForm_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildSearch(QVBoxLayout* column);
    void buildNavigation(QVBoxLayout* column);
    void buildCanvas(QVBoxLayout* column);
    void buildCategories(QVBoxLayout* column);
    void updateHeader();
    ExplorerRules::HeaderForm fittingHeaderForm(const std::vector<ExplorerRules::ModeSegment>& colouring,
                                                const std::vector<ExplorerRules::ModeSegment>& layouts) const;
    void updateSearch(const std::vector<DiskNodePtr>& results);
    // Shows what of the search row fits the card's width (ExplorerRules::searchRowFit).
    void fitSearchRow();
    void updateNavigation(const ExplorerRules::CategoryBytes& bytes);
    void updateCanvas(const std::shared_ptr<const SearchMatches>& results);
    void updateCategories(const ExplorerRules::CategoryBytes& bytes, int64_t rootBytes);
    void fillStripMenu(const ExplorerRules::Strip& strip);
    void submitSearch();
    void applyMargins();
    void placeOverlays();

    MainWindowState& state_;
    DiskMapModel& model_;
    ViewEnvironment environment_;
    bool compactLegend_ = false;
    bool rebuilding_ = false;
    int rebuildCount_ = 0;
    std::unique_ptr<CoalescedRefresh> refresh_;
    // The compact strip's menu as last built, so it is rebuilt only when its items change.
    using StripMenuItem = std::tuple<QString, bool, std::optional<DiskCategory>>;
    std::vector<StripMenuItem> stripMenuItems_;

    QVBoxLayout* column_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    TextLine* subtitle_ = nullptr;
    ExplorerRules::HeaderForm headerForm_ = ExplorerRules::HeaderForm::full;
    std::vector<ExplorerParts::Button*> colouring_;
    std::vector<ExplorerParts::Button*> layoutButtons_;
    ExplorerParts::Button* sidebarToggle_ = nullptr;
    AnimatedValue mapFocusText_{0};  // opacity of the toggle's "Map focus" text
    ::AnimationDriver* mapFocusDriver_ = nullptr;

    QLineEdit* search_ = nullptr;
    QWidget* searchFrame_ = nullptr;
    AnnouncedCount matchesSpoken_;
    ExplorerParts::Button* clearSearch_ = nullptr;
    ExplorerParts::Button* focusSearch_ = nullptr;
    // Ctrl+F while the focus button has given way to a narrow card.
    QShortcut* findShortcut_ = nullptr;
    QWidget* searchTitle_ = nullptr;
    QLabel* matchCount_ = nullptr;
    int matchCountWidth_ = 0;
    ExplorerParts::MatchesRow* matches_ = nullptr;
    QWidget* matchesSpacer_ = nullptr;
    DiskNodePtr largestMatch_;  // of the results the row was last built with; Return opens it

    ExplorerParts::Button* back_ = nullptr;
    ExplorerParts::Button* forward_ = nullptr;
    ExplorerParts::Trail* trail_ = nullptr;
    ExplorerStatusLine* statusLine_ = nullptr;
    ExplorerStatusInputs statusInputs_;

    ExplorerParts::CanvasPages* canvas_ = nullptr;
    OrbitMapView* orbit_ = nullptr;
    TreemapView* treemap_ = nullptr;
    ExplorerListView* list_ = nullptr;
    ExplorerRules::CanvasState canvasState_ = ExplorerRules::CanvasState::noMap;
    std::optional<QString> emptyMessage_;  // of the empty-map page as it was made
    ExplorationProgressOverlay* exploration_ = nullptr;
    ScanActivityPill* activityPill_ = nullptr;
    ExplorerParts::FolderTransition* transition_ = nullptr;
    // What the folder transition follows: the shown folder's path and the List layout.
    std::optional<std::string> shownPath_;
    bool shownList_ = false;
    bool everShown_ = false;
    QWidget* canvasSpacer_ = nullptr;

    ExplorerParts::CategoryLegend* legend_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* stripTotal_ = nullptr;
    QToolButton* stripMenu_ = nullptr;
};
