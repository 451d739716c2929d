#include "Map/Treemap/TreemapTilePainter.h"

#include "Map/MapPaintColors.h"
#include "Map/Treemap/TreemapPlaces.h"
#include "Map/Treemap/TreemapRules.h"
#include "ViewKit/Painting.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <utility>

namespace {

// Where a tile's texts stand: the name's top and the size badge's below the tile's top, and the
// large size text's inset from its left and bottom edges (and its name's from the left).
constexpr double kNameTop = 8;
constexpr double kBadgeTop = 9;
constexpr double kTextInset = 10;

QFont nameFont(const MapTileLook& look) {
    return ViewFonts::font(look.namePointSize, QFont::DemiBold);
}
QFont badgeFont() {
    return ViewFonts::font(11, QFont::Medium);
}
QFont largeSizeFont(const MapTileLook& look) {
    return ViewFonts::font(look.largeSizePointSize, QFont::Bold, FontDesign::rounded);
}

// `top` laid over `bottom`, as the painter's source-over blends them.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    if (a <= 0) return Qt::transparent;
    const auto mix = [&](double t, double b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a;
    };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())), static_cast<float>(a));
}

}  // namespace

// One tile as this drawing of it stands: its look, its lean and the painter's ground under it.
struct TreemapTilePainter::Drawing {
    QPainter& painter;
    const MapTile& tile;
    const QRectF& rect;
    const TreemapTileState* state;
    MapTileLook look;
    double hover = 0;
    QColor spotlight{};
    DiskCategory category{};
    QColor fill{};
    QColor ink{};
    QTransform transform{};
    // In perspective: the outline, edges and texts follow the lean, the fills are laid out flat.
    bool leaning = false;
    // The painter's transform under the tile (upright, the painter moves with the tile).
    QTransform ground{};
    QRectF area{};
    // Within a band of a picture, an upright tile's shapes as far as they show there.
    QRectF within{};
    double ratio = 1;
    LeaningTile::Look lean{};
    QColor innerEdge{};
    QColor outerEdge{};

    // Runs `draw` with the painter leaning as the tile does around `anchor`.
    template <typename Draw>
    void leaningAt(const QPointF& anchor, const Draw& draw) {
        if (!leaning) {
            draw();
            return;
        }
        painter.setTransform(LeaningTile::locallyAffine(transform, anchor) * ground);
        draw();
        painter.setTransform(ground);
    }
    // Fills `brush` (laid out flat, leaning with the tile around `anchor`) over the tile's shape.
    // `reach`, when not empty, bounds where the brush is other than clear (flat).
    void fillBody(QBrush brush, const QPointF& anchor, const QRectF& reach = {}) {
        if (!leaning)
            MapPainting::fillRoundedRect(painter, rect, look.cornerRadius, brush, 0, within);
        else
            LeaningTile::fillFlat(painter, lean, std::move(brush), anchor, reach);
    }
    // Whether something drawn within `bounds` (flat) shows in the area.
    bool shows(const QRectF& bounds) const {
        return area.isEmpty() || (leaning ? transform.mapRect(bounds) : bounds).adjusted(-4, -4, 4, 4).intersects(area);
    }
};

TreemapTilePainter::TreemapTilePainter(const TreemapInputs& inputs, const TreemapPass& pass,
                                       const std::optional<TreemapScenePress>& press, bool reduceMotion,
                                       bool cellsMoving, double defaultRatio,
                                       MapPainting::SoftShadowPictures& liftedShadows)
    : inputs_(inputs),
      pass_(pass),
      press_(press),
      reduceMotion_(reduceMotion),
      cellsMoving_(cellsMoving),
      defaultRatio_(defaultRatio),
      liftedShadows_(liftedShadows) {}

void TreemapTilePainter::prepareFonts() {
    // Names (whose direction isolates load the marks font's engine too), size badges, and the
    // smallest size of a large tile's size text, the most common.
    ViewFonts::prepare({{13, QFont::DemiBold}, {12, QFont::DemiBold}, {11, QFont::Medium}, {14, QFont::Bold, FontDesign::rounded}});
}

bool TreemapTilePainter::isPressed(const std::string& id, bool explore) const {
    return press_ && press_->id == id && press_->explore == explore;
}

double TreemapTilePainter::paintRatio(const QPainter& painter) const {
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22())
        return device.m11();
    return defaultRatio_;
}

QTransform TreemapTilePainter::transform(const MapTile& tile, const QRectF& rect, const TreemapTileState* state,
                                         bool rest, double* opacity) const {
    QTransform transform;
    const QPointF centre = rect.center();
    transform.translate(centre.x(), centre.y());
    if (!rest && isPressed(tile.id(), false)) {
        const double amount = press_->amount;
        const MapPressLook press = MapTileRules::pressLook(false, true, reduceMotion_);
        const double scale = 1 + (press.scale - 1) * amount;
        transform.scale(scale, scale);
        if (opacity) *opacity *= 1 + (press.opacity - 1) * amount;
    }
    if (state) {
        if (state->tiltX != 0) transform.rotate(state->tiltX, Qt::XAxis);
        if (state->tiltY != 0) transform.rotate(state->tiltY, Qt::YAxis);
    }
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

void TreemapTilePainter::paint(QPainter& painter, const MapTile& tile, const QRectF& rect, double presence,
                               const TreemapTileState* state, bool rest, Part part, const QRectF& area,
                               NestedOver* nested) const {
    if (rest) state = nullptr;
    Drawing d{painter, tile, rect, state,
              MapTileRules::look(tile, inputs_.emphasis, pass_.query, pass_.flags(tile, inputs_), inputs_.isScanning,
                                 state && state->hovering)};
    d.hover = state ? state->hover : 0.0;
    d.spotlight = inputs_.emphasis.spotlightColor;
    d.category = d.look.colorCategory;
    d.fill = Theme::categoryFill(d.category);
    d.ink = Theme::categoryInk(d.category);
    d.area = area;

    painter.save();
    double opacity = presence;
    d.transform = transform(tile, rect, state, rest, &opacity);
    // A leaning tile's fills are laid out flat (the brushes at the lean near where they matter)
    // and clipped to the leaning outline: at the few degrees a tile leans the two look alike, and
    // a flat brush fills many times faster than one in perspective.
    d.leaning = !d.transform.isAffine();
    painter.setOpacity(painter.opacity() * opacity);
    if (part != Part::body) paintShadow(d);
    if (part == Part::shadow) {
        painter.restore();
        return;
    }
    d.ground = painter.transform();
    if (!d.leaning) painter.setTransform(d.transform, true);
    d.within = d.transform.isIdentity() ? area : QRectF();
    d.ratio = paintRatio(painter);
    d.lean.rect = rect;
    d.lean.cornerRadius = d.look.cornerRadius;
    // Upright, the painter is moved and scaled with the tile already.
    d.lean.lean = d.leaning ? d.transform : QTransform();

    // The even washes over the body: the hover's, then the spotlight's.
    std::vector<QColor> washes;
    if (d.look.liveHover && d.hover > 0) washes.push_back(Painting::withOpacity(Qt::white, 0.13 * d.hover));
    if (d.look.spotlightWashOpacity > 0)
        washes.push_back(Painting::withOpacity(d.spotlight, d.look.spotlightWashOpacity));
    // A leaning tile takes them into the body's gradient, one fill for three: a wash laid over a
    // gradient is the gradient of its stops washed.
    // So does a live one large enough to lean, upright (as it starts to lean, or has settled),
    // where the painter lets it be written a pixel at a time: the whole tile in one pass, as in
    // the frames around it.
    const bool writtenBody =
        !d.look.safeMarked && (d.leaning || (state && d.look.hasPointerHighlight && LeaningTile::rasterizes(painter)));
    d.lean.from = Painting::withOpacity(d.fill, d.look.bodyOpacityFrom);
    d.lean.to = Painting::withOpacity(d.fill, d.look.bodyOpacityTo);
    if (writtenBody) {
        for (const QColor& wash : washes) {
            d.lean.from = over(wash, d.lean.from);
            d.lean.to = over(wash, d.lean.to);
        }
    }
    if (d.look.hasPointerHighlight && d.look.liveHover && state && d.hover > 0) {
        const double w = tile.frame.width();
        const double h = tile.frame.height();
        d.lean.glows = true;
        d.lean.glow = {QPointF(rect.left() + state->highlightCenter.x() * rect.width(),
                               rect.top() + state->highlightCenter.y() * rect.height()),
                       0.68 * std::max(w, h), 0.27 * d.hover, 0.07 * d.hover};
    }
    d.innerEdge = Painting::withOpacity(Qt::white, d.look.innerEdgeOpacity);
    d.outerEdge = MapPaintColors::resolve(d.look.outerEdge.paint, d.category, d.spotlight);
    // An accent glow goes between the edges, a dashed edge in place of the outer one.
    const bool plainEdges = d.look.glowOpacity <= 0 && d.look.outerEdge.dashOn <= 0;
    if (writtenBody)
        paintWrittenBody(d, plainEdges, nested);
    else
        paintLayeredBody(d, washes);
    paintEdges(d, plainEdges);
    paintTexts(d);
    painter.restore();
}

void TreemapTilePainter::paintShadow(Drawing& d) const {
    // The shadow stays on the ground while the tile leans; a live tile's is kept as a picture.
    if (d.look.shadow.color == MapColor::clear) return;
    const QColor shadow = MapPaintColors::resolve(d.look.shadow, d.category, d.spotlight);
    if (d.state && !cellsMoving_)
        liftedShadows_.paint(d.painter, d.rect, d.look.cornerRadius, shadow, d.look.shadowRadius, d.look.shadowOffset);
    else
        MapPainting::paintSoftShadow(d.painter, d.rect, d.look.cornerRadius, shadow, d.look.shadowRadius,
                                     d.look.shadowOffset, d.area);
}

void TreemapTilePainter::paintWrittenBody(Drawing& d, bool plainEdges, NestedOver* nested) const {
    if (plainEdges) {
        d.lean.hasEdges = true;
        d.lean.inner = {1, 1, d.innerEdge};
        d.lean.outer = {0, d.look.outerEdge.width, d.outerEdge};
    }
    // The nested tiles over the body as it is written, but where the tile's texts go over them
    // (they come later): its header's and its size's rows.
    LeaningTile::Overlay overlay;
    if (nested && nested->picture && !nested->pixels.isEmpty() && plainEdges) {
        const double pictureRatio = nested->picture->devicePixelRatio();
        // With a few points to spare: the texts lean with the tile, and antialias.
        constexpr double kSpare = 6;
        const double header =
            kBadgeTop + std::max(QFontMetricsF(nameFont(d.look)).height(), QFontMetricsF(badgeFont()).height()) + kSpare;
        overlay.picture = nested->picture;
        overlay.pixels = nested->pixels;
        const auto spare = [&](const QRectF& flat) {
            overlay.pixels -= TreemapPlaces::picturePixels(d.transform.mapRect(flat), pictureRatio);
        };
        const QRectF& rect = d.rect;
        if (d.look.showsName || d.look.size == MapTileSize::badge)
            spare(QRectF(rect.left(), rect.top(), rect.width(), header));
        if (d.look.size == MapTileSize::large) {
            const double height = QFontMetricsF(largeSizeFont(d.look)).height() + kTextInset + kSpare;
            spare(QRectF(rect.left(), rect.bottom() - height, rect.width(), height));
        }
        nested->pixels = overlay.pixels;
    }
    const bool laid = LeaningTile::draw(d.painter, d.lean, d.area, d.ratio, overlay.picture ? &overlay : nullptr);
    if (nested) nested->laid = laid && overlay.picture;
}

void TreemapTilePainter::paintLayeredBody(Drawing& d, const std::vector<QColor>& washes) const {
    QPainter& painter = d.painter;
    const QRectF& rect = d.rect;
    const QPointF centre = rect.center();
    if (d.leaning) {
        painter.save();
        LeaningTile::clipToOutline(painter, d.lean, d.area);
    }
    QLinearGradient body(rect.topLeft(), rect.bottomRight());
    body.setColorAt(0, d.lean.from);
    body.setColorAt(1, d.lean.to);
    d.fillBody(body, centre);
    if (d.look.safeMarked) {
        painter.save();
        if (!d.leaning)
            painter.setClipPath(MapPainting::roundedRectWithin(rect, d.look.cornerRadius, d.within), Qt::IntersectClip);
        painter.setPen(QPen(Painting::withOpacity(d.ink, 0.16), 1));
        std::vector<QLineF> lines = MapTileRules::safeHatching(rect.size());
        for (QLineF& line : lines) {
            line.translate(rect.topLeft());
            // Straight lines stay straight in perspective: their ends are all that lean.
            if (d.leaning) line = d.transform.map(line);
        }
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        painter.restore();
    }
    for (const QColor& wash : washes)
        d.fillBody(wash, centre);
    if (d.lean.glows) {
        QRadialGradient glow = LeaningTile::glowGradient(d.lean.glow);
        // Clear past its circle: a leaning tile's fill spares what lies beyond.
        d.fillBody(glow, d.lean.glow.centre, LeaningTile::glowReach(d.lean.glow));
    }
    if (d.leaning) painter.restore();
}

void TreemapTilePainter::paintEdges(Drawing& d, bool plainEdges) const {
    QPainter& painter = d.painter;
    const QRectF& rect = d.rect;
    const MapTileLook& look = d.look;
    // Inner edge, inset by a point, then the outer edge with its glow.
    const auto fillEdge = [&](const QRectF& band, double width, const QBrush& brush) {
        if (d.leaning)
            LeaningTile::drawEdge(painter, d.lean, band, width, brush, d.ratio);
        else
            MapPainting::fillRoundedEdge(painter, band, look.cornerRadius, width, brush, d.within);
    };
    // Within a band of a picture, an upright tile's plain edges are written pixel by pixel, both
    // at once: their fills cost far more in setup than in pixels. A written body has its edges
    // already.
    const bool edgesDrawn =
        d.lean.hasEdges ||
        (!d.within.isEmpty() && plainEdges &&
         MapPainting::fillRoundedEdgesDirectly(painter, {{rect.adjusted(1, 1, -1, -1), look.cornerRadius, 1, d.innerEdge},
                                                         {rect, look.cornerRadius, look.outerEdge.width, d.outerEdge}}));
    if (!edgesDrawn) fillEdge(rect.adjusted(1, 1, -1, -1), 1, d.innerEdge);
    if (look.glowOpacity > 0 || look.outerEdge.dashOn > 0) {
        // Rare on a leaning tile (an inspected or focused one, the remainder): drawn in perspective.
        if (d.leaning) painter.setTransform(d.transform * d.ground);
        if (look.glowOpacity > 0)
            MapPainting::paintSoftShadow(painter, rect, look.cornerRadius,
                                         Painting::withOpacity(Theme::accent(), look.glowOpacity), 6, {}, d.within);
        if (look.outerEdge.dashOn > 0) {
            QPen edge = MapPaintColors::pen(look.outerEdge, d.category, d.spotlight);
            edge.setCapStyle(Qt::FlatCap);
            // Filled as an outline: dashes stroked by the painter would break at a band's edge.
            painter.fillPath(Painting::insideStroke(Painting::roundedRect(rect, look.cornerRadius), edge), edge.brush());
        }
        if (d.leaning) painter.setTransform(d.ground);
    }
    if (!edgesDrawn && look.outerEdge.dashOn <= 0) fillEdge(rect, look.outerEdge.width, d.outerEdge);
}

void TreemapTilePainter::paintTexts(Drawing& d) const {
    QPainter& painter = d.painter;
    const QRectF& rect = d.rect;
    const MapTileLook& look = d.look;
    const DiskNode& node = *d.tile.node;
    const QColor text = Painting::withOpacity(d.ink, look.inkOpacity);
    if (look.showsName) {
        const QFont font = nameFont(look);
        const QFontMetricsF metrics(font);
        double x = rect.left() + kTextInset;
        double width = look.nameWidth;
        const double top = rect.top() + kNameTop;
        if (d.shows(QRectF(x, top, std::max(0.0, width), metrics.height()))) d.leaningAt(QPointF(x, top), [&] {
            if (!look.symbol.isEmpty()) {
                const double side = look.symbolPointSize;
                SymbolCatalog::paint(painter, QRectF(x, top + (metrics.height() - side) / 2, side, side), look.symbol,
                                     text, node.isSummary ? QFont::Normal : QFont::DemiBold);
                x += side + 5;
                width -= side + 5;
            }
            MapPainting::paintHighlightedLine(painter, SearchHighlightedName::runs(node.name, pass_.query), font,
                                              QPointF(x, top + metrics.ascent()), std::max(0.0, width), text,
                                              Theme::accent());
        });
    }
    if (look.size == MapTileSize::large) {
        const ViewFonts::FittedText fitted = ViewFonts::fitted(look.sizeText, largeSizeFont(look),
                                                               std::max(0.0, rect.width() - 2 * kTextInset), 0.65);
        const QFontMetricsF metrics(fitted.font);
        const QPointF baseline(rect.left() + kTextInset, rect.bottom() - kTextInset - metrics.descent());
        const QRectF bounds(baseline.x(), baseline.y() - metrics.ascent(), rect.width(), metrics.height());
        if (d.shows(bounds)) d.leaningAt(baseline, [&] {
            painter.setFont(fitted.font);
            painter.setPen(text);
            painter.drawText(baseline, fitted.text);
        });
    } else if (look.size == MapTileSize::badge) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(look.sizeText);
        const QPointF baseline(rect.right() - look.badgeRightPadding - width, rect.top() + kBadgeTop + metrics.ascent());
        if (d.shows(QRectF(baseline.x(), baseline.y() - metrics.ascent(), width, metrics.height())))
            d.leaningAt(baseline, [&] {
                painter.setFont(font);
                painter.setPen(Painting::withOpacity(d.ink, 0.75));
                painter.drawText(baseline, look.sizeText);
            });
    }
}

void TreemapTilePainter::paintExploreButton(QPainter& painter, const MapTile& tile, const QRectF& rect) const {
    const DiskCategory category = tile.node->category;
    painter.save();
    if (isPressed(tile.id(), true)) {
        const double amount = press_->amount;
        const MapPressLook press = MapTileRules::pressLook(true, true, reduceMotion_);
        const double scale = 1 + (press.scale - 1) * amount;
        painter.translate(rect.center());
        painter.scale(scale, scale);
        painter.translate(-rect.center());
        painter.setOpacity(painter.opacity() * (1 + (press.opacity - 1) * amount));
    }
    const QPainterPath disc = Painting::ellipse(rect);
    painter.fillPath(disc, QColor(Theme::categoryFill(category)));
    Painting::strokeInside(painter, disc, QPen(Painting::withOpacity(Theme::categoryInk(category), 0.3), 1));
    const double glyph = 10;
    SymbolCatalog::paint(painter, QRectF(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph),
                         QStringLiteral("arrow.right"), Theme::categoryInk(category), QFont::Bold);
    painter.restore();
}
