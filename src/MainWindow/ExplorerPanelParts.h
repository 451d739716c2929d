#pragma once
// The explorer panel's own small widgets: a painted button, the one-line list of matches, the
// folder trail, the canvas's pages and the category legend. Each paints what ExplorerRules
// decided and reports actions through callbacks. GUI thread only.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainWindow/ExplorerRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

class AnimationDriver;
class QMenu;
class QToolButton;
class QLabel;
class QPushButton;

namespace ExplorerParts {

// A button drawn by a function; its size is fixed by whoever makes it. It is a stop of the Tab
// chain (Space or Return presses it) and shows the focus ring, rounded by `setFocusRadius`
// (none given: a capsule), while the focus came from the keyboard.
class Button : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const Button&)>;
    explicit Button(Painter painter, QWidget* parent = nullptr);
    void setPainter(Painter painter);
    void setFocusRadius(double radius) { focusRadius_ = radius; }
    bool hovered() const { return underMouse(); }
    // The size the layout offers first; the minimum stays whatever is set.
    void setSizeHint(QSize hint) {
        hint_ = hint;
        updateGeometry();
    }
    QSize sizeHint() const override { return hint_.isValid() ? hint_ : QAbstractButton::sizeHint(); }
    std::function<void(bool)> onHover;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Painter painter_;
    QSize hint_;
    std::optional<double> focusRadius_;
};

// The matches under the search row: as many chips as fit (3, 2 or 1) and a More menu, or one
// compact menu, or the no-matches row.
class MatchesRow : public QWidget {
public:
    explicit MatchesRow(QWidget* parent = nullptr);
    // `hovered` is the chip identifier the state holds.
    // `folder` is the path of the folder the map shows, below which a match is named.
    void setMatches(const std::vector<DiskNodePtr>& results, const QString& query, bool visible,
                    const std::string& folder = {});
    const ExplorerRules::MatchLine& line() const { return line_; }
    std::function<void(const DiskNodePtr&)> onOpen;
    std::function<void(const std::string&, bool)> onHover;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The ideal width of a row with `chips` chips for the current results.
    double rowWidth(int chips) const;
    // Its buttons in the order they are drawn (chips, More, the compact menu), shown or not.
    std::vector<QWidget*> controls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange();
    void fillMenu(QMenu* menu, int first, int end, int refine, bool withHelp);
    double chipWidth(const DiskNode& node) const;

    // The results a chip or menu can reach (at most 15), and how many there are in all.
    std::vector<DiskNodePtr> results_;
    int count_ = 0;
    QString query_;
    std::string folder_;
    bool shown_ = false;
    ExplorerRules::MatchLine line_;
    std::vector<Button*> chips_;
    QToolButton* more_ = nullptr;
    QToolButton* compact_ = nullptr;
};

// The breadcrumbs: the scan root, the "Earlier folders" menu and the last two folders.
class Trail : public QWidget {
public:
    explicit Trail(QWidget* parent = nullptr);
    // `rootLabel` and `rootPath` name the scan root.
    void setTrail(const std::vector<DiskNodePtr>& folders, const QString& rootLabel, const QString& rootPath);
    std::function<void(int)> onGoTo;  // a trail position
    QToolButton* earlierMenu() const { return earlier_; }
    const std::vector<QWidget*>& crumbs() const { return crumbs_; }

private:
    std::vector<QWidget*> crumbs_;  // crumbs and separators, left to right
    QToolButton* earlier_ = nullptr;
    std::vector<DiskNodePtr> shown_;
    QString rootLabel_;
    QString rootPath_;
};

// The canvas: one page per state; the map pages keep their views. It needs the room of the page
// it shows, not of the largest page it holds.
class CanvasPages : public QStackedWidget {
public:
    explicit CanvasPages(QWidget* parent = nullptr);
    QWidget* page(ExplorerRules::CanvasState state) const;
    void setPage(ExplorerRules::CanvasState state, QWidget* page);
    void show(ExplorerRules::CanvasState state);
    QSize minimumSizeHint() const override;

private:
    std::array<QWidget*, 7> pages_{};
};

// The change of the shown folder (or to and from the List layout) over the canvas: the old
// picture fades out on top while the new page fades in, grows from `insertionScale` about its
// centre and slides in from 24 points to the right (entering) or the left (going back). A live
// page cannot be scaled, so while it grows it is drawn from a picture of it taken again for every
// frame, with whatever moves on it (the orbit's opening sweep). Under reduce motion the old
// picture only fades out over the new page.
class FolderTransition : public QWidget {
public:
    FolderTransition(QWidget* canvas, ViewEnvironment environment);
    void start(const QPixmap& leaving, QWidget* arriving, double insertionOffset, double insertionScale,
               bool animate);
    bool isAnimating() const;
    // How far the change has come, 0 to 1.
    double progress() const;
    // The scale the new page is drawn at now: 1 when it is not growing.
    double arrivingScale() const;
    // Where the new page is drawn now: from the page's place at rest (its parent's coordinates)
    // to where it shows; the identity when none arrives.
    QTransform arrivingTransform() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    ViewEnvironment environment_;
    QPixmap leaving_;
    QPointer<QWidget> arriving_;
    bool growing_ = false;  // the new page is drawn from its picture
    double offset_ = 0;
    double scale_ = 1;
    AnimatedValue progress_ = AnimatedValue(1);
    ::AnimationDriver* driver_ = nullptr;
};

// A frame of 3 points around a row of segments, on the window background. The raised highlight
// behind the selected segment is the frame's: when the selection moves it travels from the old
// segment to the new one as one shape (at once under reduce motion).
class SwitchFrame : public QWidget {
public:
    SwitchFrame(QWidget* parent, ViewEnvironment environment);
    // `index` is the selected segment, or -1 for none.
    void select(int index);
    // The width of segment `index` and its count badge (none at 0 or less). A badge coming or
    // going springs the width and scales the badge in from 0.7 with a fade (at once under reduce
    // motion, or when not `animated`).
    void setSegment(int index, double width, int badge, bool animated = true);
    int badgeShown(int index) const;
    double badgeAppearance(int index) const;
    // The turn of the orbit glyph's dot in degrees: a new turn springs the dot along its ring
    // (at once under reduce motion).
    void setGlyphTurn(double degrees);
    double glyphTurn() const;
    bool isTravelling() const;
    // Where the highlight is drawn at `now`; empty without a selection.
    QRectF highlightAt(double now) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF segmentRect(int index) const;
    void applyWidths();
    bool widthsSettled() const;

    struct Segment {
        AnimatedValue width;
        AnimatedValue appearance;
        int badge = 0;  // the last count above 0
    };

    ViewEnvironment environment_;
    std::vector<Segment> segments_;
    ::AnimationDriver* driver_ = nullptr;
    int selected_ = -1;
    QRectF from_;
    AnimatedValue travel_{1};
    AnimatedValue glyphTurn_{0};
    bool glyphTurnSet_ = false;
};

// The search field: a rounded frame whose fill shows focus and whose border also marks a query.
// Gaining or losing focus eases the fill and border over 0.16 s (at once under reduce motion).
class SearchFrame : public QWidget {
public:
    SearchFrame(QWidget* parent, ViewEnvironment environment, std::function<bool()> focused,
                std::function<bool()> active);
    // Follows the focus; called after every change of it.
    void sync();
    bool isEasing() const;
    // 0 unfocused … 1 focused, as drawn now.
    double focusAmount() const;
    // The frame as it looks under its children, in its own coordinates: its fill and its border.
    void paintFrame(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewEnvironment environment_;
    std::function<bool()> focused_;
    std::function<bool()> active_;
    ::AnimationDriver* driver_ = nullptr;
    AnimatedValue focus_{0};
};

// The search field, a child of the search frame on the explorer card. It paints what lies under
// it (the card's surface, then the frame) itself and is opaque to the toolkit, so that the caret's
// blinks and every keystroke repaint the field alone, never the frame, the card or the window
// behind it.
class SearchField : public QLineEdit {
public:
    explicit SearchField(SearchFrame* frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SearchFrame* frame_;
};

// The legend grid: one painted row per category in columns 145 to 190 points wide. A row's size
// counts to its new value when the folder in view changes.
class CategoryLegend : public QWidget, public AccessibleItemSource {
public:
    explicit CategoryLegend(ViewEnvironment environment, QWidget* parent = nullptr);
    // True while a size is still counting.
    bool isCounting() const;
    // True while a row's fill, border, ring, opacity or share bar is still moving.
    bool isEasing() const;
    // The share bar's filled fraction of row `index` as drawn now.
    double shownShare(size_t index) const;
    void setRows(std::vector<ExplorerRules::LegendRow> rows);
    std::function<void(DiskCategory)> onClick;
    std::function<void(DiskCategory, bool, int64_t)> onHover;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The row at `point`, if any.
    std::optional<size_t> rowAt(const QPoint& point) const;
    QRectF rowRect(size_t index) const;

    // Each row is a button to assistive technology: the title with its size and share, its hint,
    // selected while it is the focus, dimmed while it cannot be used.
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;
    // The keyboard: the legend is one stop of the Tab chain while a row can be chosen; the arrow
    // keys move between the rows that can (a category with nothing in it, or every row while the
    // map shows the cleanup's colours, cannot) as they stand in the grid (KeyboardRules::gridStep),
    // passing over the others, and Space or Return chooses the row as a click does. The row the
    // keys are on; none before the legend was entered, nor while no row can be chosen.
    std::optional<size_t> keyboardRow() const { return keyRow_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int columns(int width) const;
    void hoverRow(std::optional<size_t> row);
    void setKeyboardRow(size_t row);
    // The row the keys land on from `from` by `key` (none: not a key that moves, or no row to
    // go to), passing over the rows that cannot be chosen.
    std::optional<size_t> keyStep(std::optional<size_t> from, int key, Qt::KeyboardModifiers modifiers) const;
    std::optional<size_t> firstEnabledRow() const;

    ViewEnvironment environment_;
    std::vector<ExplorerRules::LegendRow> rows_;
    std::vector<RollingText> sizes_;  // one per row, following its size text
    // One per row: what eases when the focus, the hover or the bytes change.
    struct RowLook {
        AnimatedValue opacity, fill, border, ring, rotation, bar, share;
    };
    std::vector<RowLook> looks_;
    ::AnimationDriver* driver_ = nullptr;
    std::optional<size_t> pointerRow_;
    std::optional<size_t> keyRow_;
};

}  // namespace ExplorerParts
