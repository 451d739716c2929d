#pragma once
// The treemap's pixels: a scene (the pass's tiles where they stand at one instant, each with its
// hover, tilt and presence, the press, the tiles fading out, the overlay) drawn at a density.
// The view (TreemapView) keeps the motion and the pointer and hands the renderer a scene per
// frame; tests and tools build scenes of their own and render them without a widget.
//
// The tiles at rest are kept as two pictures, all of them and the nested tiles alone, drawn anew
// only when what they show changes (the scene's revision, size or density, the appearance). A
// frame at rest copies the first; a frame with tiles that look other than at rest copies it
// around their places (TreemapRules::liveCuts) and draws them live there, a live top-level tile
// under what is nested in it, from the second: a hover frame costs one copy to the screen and
// the live tiles, never a copy of a picture. A frame is drawn in bands on the pool's threads
// straight into the pixels the painter draws on (a window's backing store), and no pool task
// waits for another thread's painting: what the bands share (the live tiles' kept shadows) is
// drawn on the calling thread before they start. One frame at a time, from one thread.

#include "Map/MapPainting.h"
#include "Map/Treemap/TreemapRules.h"
#include "Map/Treemap/TreemapTilePainter.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

// One frame of the treemap: what it shows, where and how every tile stands at the frame's
// instant. Reads the inputs and the pass it points to; they outlive the frame.
struct TreemapScene {
    const TreemapInputs* inputs = nullptr;
    const TreemapPass* pass = nullptr;
    // The view's size in points, and the density a painter that names none draws at.
    QSize size;
    double devicePixelRatio = 1;
    // Raised whenever what the tiles show at rest changes other than by size, density or
    // appearance (new inputs, reduce motion): the kept pictures are drawn anew.
    quint64 revision = 0;
    bool reduceMotion = false;
    // What lies beneath, when it is one colour: the frame fills it itself, band by band.
    std::optional<QColor> backdrop;
    // Per tile of the pass, in its order.
    std::vector<TreemapSceneTile> tiles;
    // Tiles move between their cells this frame: a live tile's shadow is drawn afresh, not kept.
    bool cellsMoving = false;
    // Tiles that left the map, fading out where they were last drawn.
    struct Departing {
        MapTile tile;
        QRectF rect;
        double presence = 0;
    };
    std::vector<Departing> departing;
    std::optional<TreemapScenePress> press;

    // Every tile drawn as it stands (moving between cells, fading in or out), with no kept picture.
    bool isMoving() const { return cellsMoving || !departing.empty(); }
};

// The parts of the overlay over the tiles, laid out around the view's centre.
struct TreemapNoticeLayout {
    QRectF box;
    QRectF symbol;
    QPointF titleBaseline;
    QRectF button;
    QPointF detailBaseline;
};

class TreemapRenderer {
public:
    // Draws `scene` into what `painter` draws on (antialiased), over what is there.
    void paint(QPainter& painter, const TreemapScene& scene);
    // `scene` alone in a new transparent picture of its size at `ratio`.
    QImage render(const TreemapScene& scene, double ratio);

    // The bytes of the pictures kept between frames.
    qsizetype keptPictureBytes() const { return resting_.sizeInBytes() + nested_.sizeInBytes(); }

    // Loads the fonts of the tiles' texts on each of the pool's threads, where tiles are drawn,
    // without waiting.
    static void prepareFontsOnPool();

    // The explore button's square of a tile drawn in `drawn`, when it shows one.
    static std::optional<QRectF> exploreButtonRect(const MapTile& tile, const QRectF& drawn, bool scanning);
    // The overlay's rectangle (search notice or cleanup hint), and the notice's parts, in a view
    // of `size`.
    static std::optional<QRectF> overlayRect(const TreemapInputs& inputs, const TreemapPass& pass, const QSizeF& size);
    static TreemapNoticeLayout noticeLayout(const TreemapSearchNotice& notice, const QSizeF& size);

private:
    using TilePart = TreemapTilePainter::Part;
    using NestedOver = TreemapTilePainter::NestedOver;

    const TreemapScene& scene() const { return *scene_; }
    const MapTile& tileAt(size_t index) const { return scene_->pass->tiles[index]; }
    QRectF area() const { return QRectF(QPointF(0, 0), QSizeF(scene_->size)); }
    void paintMoving(QPainter& painter);
    // The resting pictures with the live tiles drawn over their cut-out places.
    void paintResting(QPainter& painter);
    // Every tile (with its explore button) from `first` up to, not including, `last`.
    void paintTiles(QPainter& painter, size_t first, size_t last, bool rest, TilePart part = TilePart::whole,
                    const QRectF& area = {}, NestedOver* over = nullptr) const;
    // The index after the last tile nested (at any depth) in tile `index`.
    size_t subtreeEnd(size_t index) const;
    // The density the painter draws at: its device's, or a target's of another (a render into a
    // picture of twice the density).
    double paintRatio(const QPainter& painter) const;
    void fillBackdrop(QPainter& painter, const QRectF& area) const;
    // The resting pictures, drawn anew when what they show changed; then, in each band as soon
    // as its rows are drawn, `then(band, resting, nested)` with the pictures as they are drawn.
    using RestingBand = std::function<void(const QRectF& band, const QImage& resting, const QImage& nested)>;
    void ensureRestingPictures(double ratio, const RestingBand& then = {});
    bool hasRestingPictures(double ratio) const;
    // The tiles at rest whose drawn area meets `band`: top-level ones into `top`, nested ones
    // into `nested`. Reads only; runs on several threads at once.
    void paintRestingTiles(QPainter& top, QPainter& nested, const QRectF& band) const;
    // The place a tile takes in the resting pictures (cut out while it is live): its drawn
    // rectangle, rounded by this radius.
    QPainterPath place(size_t index) const;
    static double placeRadius(const MapTile& tile);
    void paintSearchNotice(QPainter& painter) const;
    void paintCleanupHint(QPainter& painter) const;

    // The scene being painted, while it is.
    const TreemapScene* scene_ = nullptr;
    std::optional<TreemapTilePainter> tiles_;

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
    // The lifted shadows of the live tiles, drawn once per shape.
    MapPainting::SoftShadowPictures liftedShadows_;
};
