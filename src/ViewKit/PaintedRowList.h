#pragma once
// A scrolling list of painted rows: one widget paints every row, so a list of 100,000 entries
// costs the few rows on screen and nothing more. Rows have one fixed height, or each its own
// height given with the rows (a wrapped text), and are known by a string identifier (a node's
// id); what a row shows, which parts of it react to the pointer (its regions: the row body, a
// chevron, …), its tool tip and its accessibility text come from a PaintedRowDelegate. The list
// keeps only view state: the scroll position, the hovered and pressed row and region, and the
// move animations of rows.
//
// - `setRows` takes the identifiers in order; a row that was listed before and now stands
//   elsewhere slides from its old place to its new one with the animation given (the row follows
//   its identifier, not its index).
// - `scrollTo(id, centre|top, animation)` scrolls a row into the middle or to the top of the
//   visible area, clamped to the content; `scrollToOffset` does the same for a position.
// - The pointer: `rowHovered(id, true/false)` as the row under the pointer changes (the old
//   row's leave first), `rowClicked(id, region)` when a press and its release fall on the same
//   row and region, `rowContextMenuRequested(id, globalPos)` for the context menu. A region
//   the delegate reports disabled takes no click. Scrolling under a still pointer moves the hover;
//   after a menu or a sheet closed, the hover is where the pointer is then (PointerHover).
// - The keyboard, for a list whose delegate names the controls of its rows (`controls`): the list
//   is one stop of the Tab chain holding a focused control. Up and Down (Page Up, Page Down,
//   Home, End) move between lines of controls, across rows, and scroll the line into view; Left
//   and Right move between the controls of a line; Space and Return press the focused control as
//   a click would (`rowClicked`, never while it is disabled); the menu key and Shift+F10 ask for
//   the line's menu (`regionMenuRequested`). The focused control shows the focus ring
//   (FocusRing) while the focus came from the keyboard. The focus follows its control through
//   `setRows` by row identifier and region, or stays at the nearest line when the control left.
// - Assistive technology sees a list of every row (`accessibleItem`), in view or not, and each
//   row's controls as items inside it, with the control's role, name, state and action; pressing
//   it clicks its region. A control in the body region that acts is the row itself. A row with
//   no name of its own but controls is an entry named by its first control, or, when that is a
//   title (a control that neither takes the focus nor does anything), named by it: an entry when
//   the title is plain text across the row's body (a download), else a card, a group. A row with
//   neither (a gap between cards) is no item. An item is known by the row's
//   identifier and the region, never by a text made of both.
// - Idle means idle: frames are asked for only while a scroll or a row move animates and the
//   list is on screen (AnimationDriver).
// GUI thread only.

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ViewEnvironment.h"

#include <QMarginsF>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class AnimationDriver;
class PointerHover;
class QScrollBar;

// What the delegate is told about a row it paints.
struct PaintedRowState {
    bool hovered = false;
    // The region under the pointer, or PaintedRowDelegate::kNoRegion.
    int hoveredRegion = -1;
    // The region pressed and still under the pointer, or kNoRegion.
    int pressedRegion = -1;
};

// A control drawn inside a row (a toggle, a button, or a line of text the keyboard stops at),
// as the keyboard and assistive technology see it.
struct PaintedControl {
    // The region a click on it lands in: its identity within the row.
    int region = 0;
    // Up and Down move between lines; Left and Right between the controls of one line, in the
    // order the delegate lists them.
    int line = 0;
    // In the row's own coordinates; the focus ring is drawn just inside it.
    QRectF rect;
    double radius = 6;
    // False: seen by assistive technology only (a card's title), never focused.
    bool focusable = true;
    // Role, name, hint, value, checked state, disabled with its reason, actions. The list fills in
    // the key, the part, the place and the focus.
    AccessibleItem item;

    // A control of `role` named `label`; the rest as above.
    static PaintedControl of(int region, int line, const QRectF& rect, QAccessible::Role role, const QString& label) {
        PaintedControl control;
        control.region = region;
        control.line = line;
        control.rect = rect;
        control.item.role = role;
        control.item.label = label;
        return control;
    }
};

class PaintedRowDelegate {
public:
    static constexpr int kNoRegion = -1;
    static constexpr int kBodyRegion = 0;

    virtual ~PaintedRowDelegate() = default;

    // Paints row `index` into `rect` (the list's coordinates, one row height high).
    virtual void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) = 0;
    // The region of row `index` under `point`, given in the row's own coordinates (0, 0 at its
    // top left) for a row of `size`: kBodyRegion by default, kNoRegion where nothing reacts.
    virtual int regionAt(int index, const QPointF& point, const QSizeF& size) const;
    // Whether a region takes clicks right now (a button disabled while scanning does not).
    virtual bool isRegionEnabled(int index, int region) const;
    virtual QString toolTip(int index, int region) const;
    // The row as assistive technology sees it; the list fills in the key and the place.
    virtual AccessibleItem accessibleItem(int index) const;
    // Buttons inside row `index` that assistive technology sees as items of their own (an
    // explore button), each with its region; `item.rect` is given in the row's own coordinates
    // for a row of `size`. The list fills in the key; pressing such an item clicks its region.
    struct RegionItem {
        int region = kBodyRegion;
        AccessibleItem item;
    };
    virtual std::vector<RegionItem> accessibleRegions(int index, const QSizeF& size) const;
    // The controls of row `index` for a row of `size`, by line and, within a line, from leading
    // to trailing. A list whose rows have none takes no keyboard focus. A control in the body
    // region stands for the row itself, and one in a region of `accessibleRegions` for that
    // button: assistive technology sees each once, as the control.
    virtual std::vector<PaintedControl> controls(int index, const QSizeF& size) const;
    // The controls of a row that acts as a whole and may hold buttons of its own (a folder's
    // explore button), on one line: the row (`row`, drawn in `rect` with corners of `radius`),
    // then each button where `buttons` places it, its ring a circle or capsule.
    static std::vector<PaintedControl> rowAndButtons(const QRectF& rect, double radius, AccessibleItem row,
                                                     std::vector<RegionItem> buttons);
    // Something the delegate draws is still moving (a row's tint fading): the list keeps
    // drawing frames while this holds.
    virtual bool isAnimating() const;
};

class PaintedRowList : public QWidget, public AccessibleRowSource {
    Q_OBJECT
public:
    enum class Alignment { centre, top };

    // `delegate` must outlive the list.
    explicit PaintedRowList(PaintedRowDelegate& delegate, ViewEnvironment environment = {},
                            QWidget* parent = nullptr);
    ~PaintedRowList() override;

    void setRowHeight(double height);
    void setRowSpacing(double spacing);
    // Space around the rows inside the scrolled content.
    void setContentMargins(const QMarginsF& margins);
    double rowHeight() const { return rowHeight_; }

    // The rows in order. Rows already listed at another place slide there with `moveAnimation`;
    // with it, new rows also fade in, and rows that leave fade out where they stood when their
    // owner took their picture first (`holdLeavingRows`). Without it rows come and go at once.
    void setRows(std::vector<std::string> ids, const Animation& moveAnimation = Animation::none());
    // The same with a height for each row, in the order of `ids` (one entry per row; a missing
    // entry takes the fixed row height).
    void setRows(std::vector<std::string> ids, std::vector<double> heights,
                 const Animation& moveAnimation = Animation::none());
    // Takes a picture of the visible rows as they are drawn now, before the owner changes what
    // its delegate paints, so that the rows the next `setRows` removes can fade out. Nothing while
    // the list is off screen.
    void holdLeavingRows();
    // Where the picture of a row that left may show while it fades out: its `place` less every
    // row drawn solid in the same frame (`solidRows`: rows that stay, settled or sliding through),
    // so that a fading row never lies over a row that stays. A row fading in is no solid row: at
    // the place of one that left, the two fade across each other.
    static QPainterPath leavingRowArea(const QRectF& place, const std::vector<QRectF>& solidRows);
    const std::vector<std::string>& rows() const { return ids_; }
    int indexOf(const std::string& id) const;
    // The delegate's content changed for the same rows: repaint and re-read the hover's region.
    void rowsChanged();
    // Only these rows' content changed: repaint just them (where they are on screen). Also
    // asks for frames while the delegate animates.
    void rowsChanged(const std::vector<std::string>& ids);

    // The row's rectangle in the list's coordinates, where it is drawn now (scroll and move).
    QRectF rowRect(int index) const;
    double contentHeight() const;
    // The largest scroll offset: the content less the visible height, at least 0.
    double maximumScrollOffset() const;
    // The offset the list is scrolled to (or heading to, while a scroll animates).
    double scrollOffset() const { return scroll_.target(); }
    double currentScrollOffset() const;

    // Scrolls so that row `id` stands in the vertical middle (or at the top) of the visible
    // area, as far as the content allows. Nothing for an identifier that is not listed.
    void scrollTo(const std::string& id, Alignment alignment, const Animation& animation);
    void scrollToOffset(double offset, const Animation& animation);

    // The hovered row's identifier and region (kNoRegion when none).
    const std::optional<std::string>& hoveredRow() const { return hoveredID_; }
    int hoveredRegion() const { return hoveredRegion_; }
    // Forgets the hover (without reports), e.g. when the owner's hover was reset elsewhere.
    void clearHover();

    // Rows painted by the last paint: the visible ones only.
    int lastPaintedRowCount() const { return lastPainted_; }
    bool isAnimating() const;
    bool isTicking() const;

    // The pointer at `position` in list coordinates, as the mouse handlers report it.
    void pointerAt(const QPointF& position);
    void pointerGone();

    // Makes the list a stop of the Tab chain that keys move through (its delegate lists the
    // controls of its rows). Off by default: a list without controls stays out of the chain.
    void setKeyboardNavigable(bool navigable);
    // The focused control: its row's identifier and its region (none before the list was entered).
    std::optional<std::pair<std::string, int>> focusedControl() const;
    // Focuses the control `region` of row `id` as a key would (scrolled into view, ring shown
    // while the list has the focus). False when the row has no such focusable control.
    bool focusControl(const std::string& id, int region);
    // The focused control's rectangle in the list's coordinates; empty without one on screen.
    QRectF focusedControlRect() const;
    // The controls of row `index` as the delegate lists them now.
    std::vector<PaintedControl> controlsOf(int index) const;
    // Whether the focused control shows the focus ring now: the list has the focus, and it came
    // from the keyboard (a menu the keys opened and closed again keeps it).
    bool showsFocusRing() const { return FocusRing::shows(this); }

    // The rows on screen and their controls.
    std::vector<AccessibleItem> accessibleItems() const override;
    int accessibleRowCount() const override;
    int accessibleRowIndex(const QString& key) const override;
    AccessibleItem accessibleRow(int index) const override;
    std::vector<AccessibleItem> accessibleRowParts(int index) const override;
    void activateAccessibleItem(const QString& key) override;
    void activateAccessiblePart(const QString& key, int part) override;
    void showAccessibleMenu(const QString& key, int part) override;

signals:
    void rowHovered(const std::string& id, bool hovering);
    void rowClicked(const std::string& id, int region);
    void rowContextMenuRequested(const std::string& id, const QPoint& globalPosition);
    // The menu of a row's region: a right click there (kNoRegion where nothing reacts), or the
    // menu key on the focused control.
    void regionMenuRequested(const std::string& id, int region, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Where the keyboard focus is: a control of a row, with the line and its place in the line
    // to fall back on when the control leaves.
    struct Focus {
        std::string id;
        int index = 0;
        int region = 0;
        int line = 0;
        int slot = 0;
    };
    // The focused control as the delegate lists it now, with its row; none without one.
    struct FocusedControl {
        int index;
        PaintedControl control;
    };
    std::optional<FocusedControl> focusedNow() const;
    // The focusable lines of row `index`, in order.
    std::vector<int> linesOf(const std::vector<PaintedControl>& controls) const;
    // Focuses line `line` of row `index` at `slot` (clamped), or at `region` when the line holds it.
    bool focusLine(int index, int line, int slot, std::optional<int> region = std::nullopt);
    // Moves to the next (or previous) focusable line, across rows; false at the end.
    bool stepLine(bool forward);
    void stepInLine(bool forward);
    void pageFocus(bool forward);
    void focusEnd(bool last);
    // Brings the focus back onto a control after the rows or their content changed.
    void settleFocus();
    void focusChanged();
    void scrollIntoView(int index, const QRectF& controlRect);
    void pressFocused();
    void openMenuOf(int index, const PaintedControl& control);
    const PaintedControl* findControl(const std::vector<PaintedControl>& controls, int region) const;
    // The row an accessible item's key names; -1 for none.
    int indexOfKey(const QString& key) const;
    // The part of its row's item the control in `region` is (-1: the row itself).
    int accessiblePart(int region) const;
    // The control that is the row itself (one in the body region that acts); null for none.
    const PaintedControl* rowControl(const std::vector<PaintedControl>& controls) const;
    // Row `index` as assistive technology sees it, from its controls; `title` is set to the
    // region of the control that names a card (kNoRegion for none).
    AccessibleItem rowItem(int index, const std::vector<PaintedControl>& controls, int* title) const;
    // The items inside row `index`: its buttons and its controls but the card's title.
    std::vector<AccessibleItem> rowParts(int index, const std::vector<PaintedControl>& controls, int title) const;
    // The rows that are items (in order), made when first asked for after the rows changed.
    const std::vector<int>& listedRows() const;
    mutable std::optional<std::vector<int>> listedRows_;

    struct Hit {
        int index = -1;
        int region = PaintedRowDelegate::kNoRegion;
    };
    double now() const;
    double slotTop(int index) const;
    double slotHeight(int index) const;
    // The row whose slot (with the spacing after it) holds `y`, in content coordinates below the
    // top margin; may lie outside the rows.
    int slotAt(double y) const;
    // The first and last row whose slot meets the visible area at `offset`.
    std::pair<int, int> slotRange(double offset) const;
    double moveOffset(const std::string& id, double at) const;
    Hit hitAt(const QPointF& position) const;
    void setHover(const Hit& hit);
    void updateRow(const std::optional<std::string>& id);
    void updateScrollBar();
    void syncScrollBar();
    void afterChange();
    double clampOffset(double offset) const;

    PaintedRowDelegate& delegate_;
    ViewTimeline& timeline_;
    AnimationDriver* driver_ = nullptr;
    PointerHover* pointerHover_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    bool syncingScrollBar_ = false;

    double rowHeight_ = 40;
    double rowSpacing_ = 0;
    QMarginsF margins_;
    std::vector<std::string> ids_;
    // Rows of their own heights: each row's height, and the sum of the heights above each row
    // (one more entry, the sum of all). Both empty while every row has `rowHeight_`.
    std::vector<double> heights_;
    std::vector<double> heightsAbove_;
    // Rows by identifier (views into ids_), made when first asked for after a change of rows:
    // a search can list 100,000 rows, and typing should not wait for an index it rarely needs.
    const std::unordered_map<std::string_view, int>& indexByID() const;
    mutable std::unordered_map<std::string_view, int> indexByID_;
    mutable bool indexed_ = true;
    // Rows sliding to their new place: their offset from it, heading to 0.
    std::unordered_map<std::string, AnimatedValue> moving_;
    // Rows fading in (0 to 1), and rows that left fading out over where they stood.
    std::unordered_map<std::string, AnimatedValue> appearing_;
    struct Leaving {
        QRectF rect;
        QPixmap picture;
        AnimatedValue opacity;
    };
    std::vector<Leaving> leaving_;
    // The picture `holdLeavingRows` took, with the visible rows' places in it, for one setRows.
    QPixmap heldPicture_;
    std::unordered_map<std::string, QRectF> heldRects_;
    AnimatedValue scroll_;

    std::optional<QPointF> pointer_;
    std::optional<std::string> hoveredID_;
    int hoveredRegion_ = PaintedRowDelegate::kNoRegion;
    std::optional<std::string> pressedID_;
    int pressedRegion_ = PaintedRowDelegate::kNoRegion;
    int lastPainted_ = 0;

    std::optional<Focus> focus_;
    // The ring shows: the focus came from the keyboard, or a key moved it since.
    bool keyboardFocus_ = false;
    // The focused control's checked state as last reported, to announce a change of it.
    std::optional<bool> focusedChecked_;
    // The menu key's press opened a menu: the desktop's context menu event for the same key
    // opens none.
    bool menuKeyPressed_ = false;
};
