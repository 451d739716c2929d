#pragma once
// The explorer list: the explored folder's contents, or the search matches under it, as a
// scrolling column of painted rows under a fixed header (title, count line, the compact scan
// pill while a scan runs, and the Largest/Name sort control whose selection slides between its
// two buttons). With nothing to list it shows an empty state whose two texts say why, and
// during a search a "Clear search" button.
//
// The main window hands it ExplorerListInputs as one value (`setInputs`); the view keeps only
// its sort order (size first, never stored), the hovered row and the list's scroll position,
// and sends every action out as a signal. Which rows, in which order, and how each looks come
// from ExplorerListRules. The rows are a PaintedRowList: 54 points high, one widget paints the
// visible ones.
//
// The keyboard: the sort control is one stop of the Tab chain (Left and Right move between its
// two buttons, Space or Return chooses one), the rows the next (PaintedRowList: Up and Down move
// between rows, Return opens the row as a click does, Right reaches a folder's explore button, the
// menu key opens the row's menu).
//
// Scrolling follows three rules, on changes only: a new sort order scrolls to the top
// (animated), a new query scrolls to the top at once (a space added at either end is no new
// query), and a node inspected from elsewhere that is listed, and not the row under the pointer,
// comes to the middle. A new folder starts at the top. Motion follows MotionPreferences.
// GUI thread only.

#include "Map/ExplorerList/ExplorerListRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/NodeMenu.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class AnimationDriver;
class PaintedRowList;
class PimmoMascot;
class QPixmap;
class QPushButton;
class ScanActivityPill;
class ScanOrbitIndicator;

class ExplorerListView : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 52;
    static constexpr double kRowHeight = 54;
    // A row of a list too short for three whole rows of kRowHeight (a small screen): the name
    // alone, without the path under it.
    static constexpr double kShortRowHeight = 40;
    // The row's chevron region (the body is PaintedRowDelegate::kBodyRegion).
    static constexpr int kChevronRegion = 1;

    explicit ExplorerListView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ExplorerListView() override;

    void setInputs(const ExplorerListInputs& inputs);
    // The same, taking the inputs over: a search's result list is not copied.
    void setInputs(ExplorerListInputs&& inputs);
    const ExplorerListInputs& inputs() const { return inputs_; }

    bool sortByName() const { return sortByName_; }
    // What a press on a sort button does: choosing the selected one again changes nothing.
    void setSortByName(bool byName);

    // What the view shows now, for the main window, tests and benchmarks.
    const std::vector<DiskNodePtr>& rows() const { return rows_; }
    ExplorerListHeader header() const;
    ExplorerEmptyState emptyState() const;
    bool showsEmptyState() const { return rows_.empty(); }
    const std::optional<std::string>& hoveredID() const { return hoveredID_; }
    ExplorerRowLook rowLook(int index) const;
    // How far row `id`'s hover tint has faded in, 0 to 1.
    double hoverTint(const std::string& id) const;
    // How far row `id`'s size and share texts have rolled over to their latest values, 0 to 1.
    double numberRoll(const std::string& id) const;
    // The sort button's rectangle (Name when `byName`), in the view's coordinates.
    QRectF sortButtonRect(bool byName) const;
    // The compact scan pill while a scan runs.
    std::optional<QRectF> scanPillRect() const;
    // The empty state's scan indicator, shown in place of the mascot while a scan runs.
    ScanOrbitIndicator* scanIndicator() const { return indicator_; }
    // The row's context menu items.
    std::vector<NodeMenuItem> menuItems(int index) const;

    PaintedRowList* listWidget() const { return list_; }
    // How far a new folder's list has faded in, 0 to 1.
    double listEntry() const;
    // The size of a new folder's list while it enters, from 0.965 up to 1, about its centre.
    double listEntryScale() const;
    QPushButton* clearSearchButton() const { return clearSearch_; }
    // Puts the pointer on row `index` of the list (as a mouse move would), for pictures and tests.
    void hoverRow(int index);
    bool isTicking() const;

    // The two sort buttons, as assistive technology sees them.
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;
    // The sort button the keys are on (Name when true).
    bool focusedSortByName() const { return focusedSortByName_; }

signals:
    void openRequested(const DiskNodePtr& node);
    void inspectRequested(const DiskNodePtr& node);
    void exploreRequested(const DiskNodePtr& node);
    void clearSearchRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    class RowDelegate;
    friend class RowDelegate;

    double now() const;
    Animation motion(const Animation& animation) const { return animation.unlessReduced(reduceMotion_); }
    void recomputeRows(const Animation& moves);
    void layoutChildren();
    QPixmap listPicture() const;
    void rowHovered(const std::string& id, bool hovering);
    void rowClicked(const std::string& id, int region);
    void showMenu(const std::string& id, const QPoint& globalPosition);
    const DiskNodePtr* nodeWithID(const std::string& id) const;
    void paintHeader(QPainter& painter);
    void paintEmptyState(QPainter& painter);

    ViewEnvironment environment_;
    ViewTimeline& timeline_;
    bool reduceMotion_ = false;
    NameCollation::Collator collator_;
    double rowHeight_ = kRowHeight;

    ExplorerListInputs inputs_;
    bool hasInputs_ = false;
    std::vector<DiskNodePtr> rows_;
    bool sortByName_ = false;
    bool focusedSortByName_ = false;
    std::optional<std::string> hoveredID_;
    // The rows' hover tints, fading in and out by row.
    std::unordered_map<std::string, AnimatedValue> rowHover_;
    // Per row: the share bar's fill, the dimming of its texts, and the fade from its last
    // inspected or spotlit marking.
    struct RowMotion {
        AnimatedValue share;
        AnimatedValue foreground = AnimatedValue(1);
        bool inspected = false;
        bool spotlit = false;
        MapPaint background;
        std::optional<MapStroke> border;
        MapPaint fromBackground;
        std::optional<MapStroke> fromBorder;
        AnimatedValue marking = AnimatedValue(1);
        // The size and share texts roll from their former values when the bytes change.
        RollingText sizeLine;
        RollingText shareLine;
    };
    std::unordered_map<std::string, RowMotion> rowMotions_;
    void updateRowMotions(bool newRoot);
    // The sort selection's place: 0 under Largest, 1 under Name.
    AnimatedValue sortSelection_;
    // A new folder's list fades in: 0 when it appears, 1 when it shows fully.
    AnimatedValue listEntry_ = AnimatedValue(1);

    std::unique_ptr<RowDelegate> delegate_;
    PaintedRowList* list_ = nullptr;
    PimmoMascot* mascot_ = nullptr;
    ScanOrbitIndicator* indicator_ = nullptr;
    ScanActivityPill* pill_ = nullptr;
    QPushButton* clearSearch_ = nullptr;
    // Over the list while a new folder's list fades in: the card's surface, fading away.
    QWidget* veil_ = nullptr;
    AnimationDriver* driver_ = nullptr;
};
