#pragma once
// One treemap tile drawn as it stands in a frame. A tile is drawn in parts, each on its own: its
// shadow on the ground, its body (in one pass a pixel at a time where it is live and the painter
// lets it be written so, or leaning; else in layered fills), its edges and its texts. A leaning
// tile's outline, edges and texts follow the lean; its fills are laid out flat and clipped to the
// leaning outline. Reads only: the bands of a frame draw with one painter on several threads.

#include "Map/MapPainting.h"
#include "Map/Treemap/LeaningTile.h"
#include "Map/Treemap/MapTileRules.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <optional>
#include <string>
#include <vector>

class QPainter;
struct TreemapInputs;
struct TreemapPass;

// A tile's pointer state at a frame's instant; tiles the pointer never came to have none.
struct TreemapTileState {
    bool hovering = false;
    // The hover's brightening, 0 to 1.
    double hover = 0;
    // Degrees about the horizontal and the vertical axis.
    double tiltX = 0;
    double tiltY = 0;
    // The pointer highlight's centre, as a fraction of the tile's width and height.
    QPointF highlightCenter{0.5, 0.5};
};

// A tile of the pass where it stands at a frame's instant.
struct TreemapSceneTile {
    QRectF drawn;
    // Fading in: 0 to 1.
    double presence = 1;
    std::optional<TreemapTileState> state;
    // Looks other than at rest: hovered, fading its hover, tilted or pressed.
    bool live = false;
};

// The tile or explore button held pressed, and how far the press has gone in, 0 to 1.
struct TreemapScenePress {
    std::string id;
    bool explore = false;
    double amount = 0;
};

class TreemapTilePainter {
public:
    // What of a tile to draw: all of it, its shadow alone, or all but its shadow.
    enum class Part { whole, shadow, body };
    // The nested tiles' picture, to be laid over a live top-level tile's body as the body's
    // pixels are written, rather than over the whole area in a pass of its own afterwards:
    // `pixels` (the picture's) where it may be, less what the tile draws later (its texts, its
    // explore button); `laid` says whether it was.
    struct NestedOver {
        const QImage* picture = nullptr;
        QRegion pixels;
        bool laid = false;
    };
    // `cellsMoving`: tiles move between cells, so a live tile's shadow is drawn, not kept in
    // `liftedShadows`.
    TreemapTilePainter(const TreemapInputs& inputs, const TreemapPass& pass, const std::optional<TreemapScenePress>& press,
                       bool reduceMotion, bool cellsMoving, double defaultRatio,
                       MapPainting::SoftShadowPictures& liftedShadows);

    // `state` is null for a tile at rest (`rest`: as it looks with no hover, tilt or press, for
    // the resting pictures) or one the pointer never came to. `area`, when not empty, bounds what
    // the painter shows (a band of a picture): a leaning tile then spares what lies outside it.
    void paint(QPainter& painter, const MapTile& tile, const QRectF& rect, double presence,
               const TreemapTileState* state, bool rest, Part part = Part::whole, const QRectF& area = {},
               NestedOver* over = nullptr) const;
    // How a tile drawn in `rect` leans and shrinks now (pressed, tilted); `opacity`, when given,
    // is multiplied by the press's fade.
    QTransform transform(const MapTile& tile, const QRectF& rect, const TreemapTileState* state, bool rest,
                         double* opacity) const;
    void paintExploreButton(QPainter& painter, const MapTile& tile, const QRectF& rect) const;
    // The density the painter draws at: its device's, or a target's of another.
    double paintRatio(const QPainter& painter) const;

    // The fonts the tiles' texts are drawn in, to load ahead on the threads that draw them.
    static void prepareFonts();

private:
    // Everything the parts of one tile share.
    struct Drawing;
    void paintShadow(Drawing& d) const;
    // Body, washes (in its gradient's stops), glow and, where plain, the edges, a pixel at a time
    // (LeaningTile), with the nested tiles' picture laid over the body as it is written.
    void paintWrittenBody(Drawing& d, bool plainEdges, NestedOver* nested) const;
    // Body, safe hatching, washes and glow as fills, one over another.
    void paintLayeredBody(Drawing& d, const std::vector<QColor>& washes) const;
    void paintEdges(Drawing& d, bool plainEdges) const;
    void paintTexts(Drawing& d) const;
    bool isPressed(const std::string& id, bool explore) const;

    const TreemapInputs& inputs_;
    const TreemapPass& pass_;
    const std::optional<TreemapScenePress>& press_;
    bool reduceMotion_ = false;
    bool cellsMoving_ = false;
    double defaultRatio_ = 1;
    MapPainting::SoftShadowPictures& liftedShadows_;
};
