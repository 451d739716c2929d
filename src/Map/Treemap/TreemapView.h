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
// Over the tiles lies the search notice (a search that no tile shows; it takes the pointer over
// its area, and its "See results in List" button) or the cleanup hint (clicks pass through).
//
// Motion: tiles move and resize between their old and new cells, entering tiles fade in and
// leaving ones fade out, only when the root's bytes change (not on a resize or a new search);
// hover, tilt and presses animate; nothing of it under reduce motion. Frames are asked for
// only while something moves on screen. GUI thread only: a paint draws parts of its pictures on
// the pool's threads while it waits for them.

#include "Map/MapPainting.h"
#include "Map/Treemap/TreemapRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/NodeMenu.h"
#include "ViewKit/ViewEnvironment.h"

#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <QPixmap>
#include <QRegion>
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
    bool isPressed(const std::string& id, bool explore) const;
    double pressAmount() const;

    // What lies beneath the view, when it is known to be one colour: its palette's window colour
    // in a window of its own, or what its host says. The view then fills it itself, band by band
    // (on the pool, with the rest of a frame), rather than the window thread filling all of it
    // first; otherwise it shows what is painted beneath it.
    void updateBackdrop();
    std::optional<QColor> backdrop() const;
    void fillBackdrop(QPainter& painter, const QRectF& area) const;
    // What of a tile to draw: all of it, its shadow alone, or all but its shadow.
    enum class TilePart { whole, shadow, body };
    // The nested tiles' picture, to be laid over a live top-level tile's body as the body's
    // pixels are written, rather than over the whole area in a pass of its own afterwards:
    // `pixels` (the picture's) where it may be, less what the tile draws later (its texts, its
    // explore button); `laid` says whether it was.
    struct NestedOver {
        const QImage* picture = nullptr;
        QRegion pixels;
        bool laid = false;
    };
    // `rest`: as the tile looks with no hover, tilt or press (for the resting pictures). `area`,
    // when not empty, bounds what the painter shows (a band of a picture): a leaning tile then
    // spares what lies outside it.
    void paintTile(QPainter& painter, const MapTile& tile, const QRectF& rect, double presence,
                   bool rest = false, TilePart part = TilePart::whole, const QRectF& area = {},
                   NestedOver* over = nullptr) const;
    // How a tile drawn in `rect` leans and shrinks now (pressed, tilted); `opacity`, when given,
    // is multiplied by the press's fade.
    QTransform tileTransform(const MapTile& tile, const QRectF& rect, bool rest, double* opacity) const;
    // Every tile (with its explore button) from `first` up to, not including, `last`.
    void paintTiles(QPainter& painter, size_t first, size_t last, bool rest,
                    TilePart part = TilePart::whole, const QRectF& area = {}, NestedOver* over = nullptr) const;
    // Whether a tile looks other than at rest now: hovered, fading its hover, tilted or pressed.
    bool isLive(const MapTile& tile) const;
    // The index after the last tile nested (at any depth) in tile `index`.
    size_t subtreeEnd(size_t index) const;
    // The density the painter draws at: its device's, or a target's of another (a render into a
    // picture of twice the density).
    double paintRatio(const QPainter& painter) const;
    // The resting pictures, drawn anew when what they show changed; then, in each band as soon
    // as its rows are drawn, `then(band, resting, nested)` with the pictures as they are drawn.
    using RestingBand = std::function<void(const QRectF& band, const QImage& resting, const QImage& nested)>;
    void ensureRestingPictures(double ratio, const RestingBand& then = {});
    bool hasRestingPictures(double ratio) const;
    // The tiles at rest whose drawn area meets `band`: top-level ones into `top`, nested ones
    // into `nested`. Reads only; runs on several threads at once.
    void paintRestingTiles(QPainter& top, QPainter& nested, const QRectF& band) const;
    // The resting pictures with the live tiles drawn over their cut-out places.
    void paintResting(QPainter& painter);
    // The place a tile takes in the resting pictures (cut out while it is live): its drawn
    // rectangle, rounded by this radius.
    QPainterPath place(const MapTile& tile) const;
    static double placeRadius(const MapTile& tile);
    void paintExploreButton(QPainter& painter, const MapTile& tile, const QRectF& rect) const;
    void paintSearchNotice(QPainter& painter) const;
    void paintCleanupHint(QPainter& painter) const;

    ViewEnvironment environment_;
    ViewTimeline& timeline_;
    bool reduceMotion_ = false;

    TreemapInputs inputs_;
    TreemapPass pass_;
    std::unordered_map<std::string, size_t> indexByID_;
    std::unordered_map<std::string, TileState> states_;
    std::optional<std::string> hoveredID_;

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

    // The tiles at rest, kept as two pictures, all of them and the nested tiles alone, drawn anew
    // only when what they show changes (inputs, size, pixel ratio, appearance, reduce motion). A
    // paint at rest copies the first; a frame with tiles that look other than at rest copies it
    // around their places (TreemapRules::liveCuts) and draws them live there, a live top-level
    // tile under what is nested in it, from the second: a hover frame costs one copy to the
    // screen and the live tiles, never a copy of a picture. The frame is drawn in bands on the
    // pool's threads straight into the pixels the painter draws on (a window's backing store),
    // so no picture of the live tiles is kept.
    struct LayerKey {
        QSize size;
        double ratio = 0;
        quint64 revision = 0;
        int appearance = 0;
        bool operator==(const LayerKey&) const = default;
    };
    QImage resting_;
    QImage nested_;
    LayerKey layerKey_;
    bool hasLayers_ = false;
    quint64 revision_ = 0;
    // The instant a paint draws, while it draws.
    std::optional<double> frameTime_;
    // The lifted shadows of the live tiles, drawn once per shape.
    mutable MapPainting::SoftShadowPictures liftedShadows_;
    std::function<QColor()> hostBackdrop_;
    // The backdrop of the frame being painted, resolved on the window thread for its bands.
    std::optional<QColor> frameBackdrop_;

    AnimationDriver* driver_ = nullptr;
    ScanOrbitIndicator* indicator_ = nullptr;
};
