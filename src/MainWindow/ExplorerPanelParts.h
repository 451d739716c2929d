#pragma once
// The explorer panel's own small widgets: a painted button, the one-line list of matches, the
// folder trail, the canvas's pages and the category legend. Each paints what ExplorerRules
// decided and reports actions through callbacks. GUI thread only.

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainWindow/ExplorerRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ViewEnvironment.h"

class AnimationDriver;
class QMenu;
class QToolButton;
class QLabel;
class QPushButton;

namespace ExplorerParts {

// A button drawn by a function; its size is fixed by whoever makes it.
class Button : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const Button&)>;
    explicit Button(Painter painter, QWidget* parent = nullptr);
    void setPainter(Painter painter);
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
};

// The matches under the search row: as many chips as fit (3, 2 or 1) and a More menu, or one
// compact menu, or the no-matches row.
class MatchesRow : public QWidget {
public:
    explicit MatchesRow(QWidget* parent = nullptr);
    // `hovered` is the chip identifier the state holds.
    void setMatches(const std::vector<DiskNodePtr>& results, const QString& query, bool visible);
    const ExplorerRules::MatchLine& line() const { return line_; }
    std::function<void(const DiskNodePtr&)> onOpen;
    std::function<void(const std::string&, bool)> onHover;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The ideal width of a row with `chips` chips for the current results.
    double rowWidth(int chips) const;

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

// The canvas: one page per state; the map pages keep their views.
class CanvasPages : public QStackedWidget {
public:
    explicit CanvasPages(QWidget* parent = nullptr);
    QWidget* page(ExplorerRules::CanvasState state) const;
    void setPage(ExplorerRules::CanvasState state, QWidget* page);
    void show(ExplorerRules::CanvasState state);

private:
    std::array<QWidget*, 7> pages_{};
};

// The change of the shown folder (or to and from the List layout) over the canvas: the old
// picture fades out on top while the new page slides in from 24 points to the right (entering)
// or the left (going back). Under reduce motion nothing moves: the new page is there at once.
class FolderTransition : public QWidget {
public:
    FolderTransition(QWidget* canvas, ViewEnvironment environment);
    void start(const QPixmap& leaving, QWidget* arriving, double insertionOffset, bool animate);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    ViewEnvironment environment_;
    QPixmap leaving_;
    QPointer<QWidget> arriving_;
    double offset_ = 0;
    AnimatedValue progress_ = AnimatedValue(1);
    ::AnimationDriver* driver_ = nullptr;
};

// The legend grid: one painted row per category in columns 145 to 190 points wide.
class CategoryLegend : public QWidget, public AccessibleItemSource {
public:
    explicit CategoryLegend(QWidget* parent = nullptr);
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int columns(int width) const;
    void hoverRow(std::optional<size_t> row);

    std::vector<ExplorerRules::LegendRow> rows_;
    std::optional<size_t> pointerRow_;
};

}  // namespace ExplorerParts
