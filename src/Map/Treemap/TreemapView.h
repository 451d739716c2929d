#pragma once
// The treemap: the shown folder's children as nested, squarified tiles filling the whole view.
// The main window hands it TreemapInputs as one value (`setInputs`); the view keeps only
// transient state per tile, keyed by the tile's identifier (hover, tilt toward the pointer, the
// pointer highlight's centre, presence while fading in or out) and sends every action out as a
// signal. What it shows comes from the widget-free rules (TreemapLayout, TreemapRules,
// MapTileRules).
//
// One widget paints every tile. Hits go to the topmost tile under the pointer (the layout's
// pre-order read backwards, so a nested tile wins over its parent), within a rounded shape of
// radius 6 over the tile's drawn rectangle; a folder's explore button in its top-right corner
// has its own hit region and takes the click alone. While a scan runs folder and remainder tiles
// take no click, no explore buttons show and tiles neither hover nor tilt.
//
// The keyboard: the view is one stop of the Tab chain holding one of the top-level tiles (the
// first when it is entered); the arrow keys move it by where the tiles lie (TreemapRules::keyStep)
// and, outside a scan, hover it as the pointer would; Return or Space opens it as a click does;
// the menu key opens its menu. It shows the focus ring while the focus came from the keyboard.
//
// Over the tiles lies the search notice (a search that no tile shows; it takes the pointer over
// its area, and its "See results in List" button) or the cleanup hint (clicks pass through).
//
// Motion: tiles move and resize between their old and new cells, entering tiles fade in and
// leaving ones fade out, only when the root's bytes change (not on a resize or a new search);
// hover, tilt and presses animate; nothing of it under reduce motion. Frames are asked for
// only while something moves on screen. A paint hands TreemapRenderer the scene as it stands at
// the frame's instant. GUI thread only: a paint draws parts of its pictures on the pool's threads
// while it waits for them.

#include "Map/Treemap/TreemapRenderer.h"
#include "Map/Treemap/TreemapRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/NodeMenu.h"
#include "ViewKit/ViewEnvironment.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class AnimationDriver;
class ScanOrbitIndicator;

class TreemapView : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    explicit TreemapView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    // The one colour the host paints beneath the view (resolved at every paint, so it follows
    // the appearance); none when what lies beneath is more than that.
    void setBackdrop(std::function<QColor()> colour);
    ~TreemapView() override;

    void setInputs(const TreemapInputs& inputs);
    const TreemapInputs& inputs() const { return inputs_; }

    // Loads the fonts of the tiles' texts on each of the pool's threads, where tiles are drawn,
    // without waiting. A thread loads its own font engines on first use, one thread at a time
    // under Qt's font lock, and the first map drawn on a cold pool spends most of its frame
    // waiting for them. For a quiet moment before a map is due, such as a scan's start.
    static void prepareTileFontsOnPool();

    // What the view shows now, for the main window, tests and benchmarks.
    const TreemapPass& pass() const { return pass_; }
    // The tile with this identifier in the current pass; null when none.
    const MapTile* tile(const std::string& id) const;
    MapTileLook look(const MapTile& tile) const;
    // The tile's drawn rectangle where it stands now (moving between cells while animating).
    QRectF drawnRect(const std::string& id) const;
    // The explore button's square of a tile that shows one, in the view's coordinates.
    std::optional<QRectF> exploreButtonRect(const MapTile& tile) const;

    struct TileState {
        bool hovering = false;
        AnimatedValue hover;
        AnimatedValue tiltX;
        AnimatedValue tiltY;
        QPointF highlightCenter{0.5, 0.5};
    };
    // The state of the tile with this identifier; null while it has none (never hovered).
    const TileState* tileState(const std::string& id) const;
    // The current tilt (degrees about the horizontal and the vertical axis) of a tile, at rest
    // or on its way.
    QPointF tilt(const std::string& id) const;

    // The bytes of the pictures the view keeps between paints, for benchmarks.
    qsizetype keptPictureBytes() const;

    // The topmost tile under `point` (view coordinates) and whether the point is on its explore
    // button; null over empty space or the search notice.
    struct Hit {
        const MapTile* tile = nullptr;
        bool explore = false;
        bool listButton = false;
    };
    Hit hitAt(const QPointF& point) const;

    // The overlay's rectangle (search notice or cleanup hint) and the notice's list button.
    std::optional<QRectF> overlayRect() const;
    std::optional<QRectF> listButtonRect() const;
    // The search notice's scan indicator (shown while a scan runs and nothing matches yet).
    const ScanOrbitIndicator* scanIndicator() const { return indicator_; }

    // The context menu's items for the tile with this identifier.
    std::vector<NodeMenuItem> menuItems(const std::string& id) const;
    // The tile the keys act on; none before the view was entered.
    const std::optional<std::string>& keyboardTile() const { return keyTileID_; }
    QString toolTipAt(const QPointF& point) const;

    bool isAnimating() const;
    bool isTicking() const;

    // The pointer at `point` (view coordinates), and the pointer leaving, as the mouse handlers
    // report them.
    void pointerAt(const QPointF& point);
    void pointerGone();

    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;

signals:
    void selectRequested(const DiskNodePtr& node);
    void inspectRequested(const DiskNodePtr& node);
    void exploreRequested(const DiskNodePtr& node);
    void showListRequested();
    void hoverReported(const DiskNodePtr& node, bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What a press landed on.
    struct Press {
        std::string id;
        bool explore = false;
        bool listButton = false;
    };
    // A tile that left the map, fading out where it was last drawn.
    struct Departing {
        MapTile tile;
        QRectF rect;
        AnimatedValue presence;
    };
    struct Motion {
        QRectF from;
        AnimatedValue presence = AnimatedValue(1);
    };

    double now() const;
    Animation motion(const Animation& animation) const { return animation.unlessReduced(reduceMotion_); }
    void relayout(bool animate);
    void setReduceMotion(bool reduce);
    void setHoveredTile(const MapTile* tile);
    void updateTilt(const MapTile* tile, const std::optional<QPointF>& point);
    void refreshAnimation();
    void placeScanIndicator();
    double pressAmount() const;
    // Moves the keys' tile to `index` of the pass (hovering it outside a scan).
    void setKeyboardTile(size_t index);
    void openKeyboardMenu();
    void showMenu(const DiskNodePtr& node, const QPoint& globalPosition);

    // What lies beneath the view, when it is known to be one colour: its palette's window colour
    // in a window of its own, or what its host says. The view then fills it itself, band by band
    // (on the pool, with the rest of a frame), rather than the window thread filling all of it
    // first; otherwise it shows what is painted beneath it.
    void updateBackdrop();
    std::optional<QColor> backdrop() const;
    // Where a tile is drawn now: in its cell, or on its way there (`motion`).
    QRectF drawnRect(const MapTile& tile, const Motion* motion) const;
    // Whether the tile with this identifier and pointer state looks other than at rest now:
    // hovered, fading its hover, tilted or pressed.
    bool isLive(const std::string& id, const TileState* state) const;
    // Every tile where it stands now, for the renderer.
    TreemapScene scene() const;

    ViewEnvironment environment_;
    ViewTimeline& timeline_;
    bool reduceMotion_ = false;

    TreemapInputs inputs_;
    TreemapPass pass_;
    std::unordered_map<std::string, size_t> indexByID_;
    std::unordered_map<std::string, TileState> states_;
    std::optional<std::string> hoveredID_;
    // The keys' tile; `keyHover_` while the hover is the keys' rather than the pointer's.
    std::optional<std::string> keyTileID_;
    bool keyHover_ = false;
    // The menu key's press opened the menu: the desktop's context menu event for it opens none.
    bool menuKeyPressed_ = false;

    // Moving between cells after a change of the root's bytes: each tile's cell at the start,
    // and the progress of all of them, 0 to 1.
    std::unordered_map<std::string, Motion> motions_;
    AnimatedValue frameProgress_ = AnimatedValue(1);
    std::vector<Departing> departing_;

    // Passing to a new emphasis (category, cleanup mode, spotlight, focused match, inspection):
    // the picture of the tiles as they were, fading out over them as they are now.
    QPixmap emphasisFrom_;
    AnimatedValue emphasisFade_ = AnimatedValue(0);

    std::optional<Press> press_;
    bool pressInside_ = false;
    AnimatedValue pressed_;
    std::optional<QPointF> pointer_;

    // The tiles' pixels, and the pictures of them kept between paints.
    TreemapRenderer renderer_;
    quint64 revision_ = 0;
    // The instant a paint draws, while it draws.
    std::optional<double> frameTime_;
    std::function<QColor()> hostBackdrop_;

    AnimationDriver* driver_ = nullptr;
    ScanOrbitIndicator* indicator_ = nullptr;
};
