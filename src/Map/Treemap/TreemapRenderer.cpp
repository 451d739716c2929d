#include "Map/Treemap/TreemapRenderer.h"

#include "Map/MapTexts.h"
#include "Map/Treemap/TreemapPlaces.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

using namespace TreemapPlaces;

namespace {

// What a tile draws reaches past its rectangle by its shadow and its accent glow.
constexpr double kReach = 16;

QFont noticeTitleFont() {
    return ViewFonts::font(12, QFont::DemiBold);
}
QFont noticeDetailFont() {
    return ViewFonts::font(11, QFont::Normal);
}
QFont listButtonFont() {
    return ViewFonts::font(11, QFont::DemiBold);
}
QFont hintFont() {
    return ViewFonts::font(12, QFont::Medium);
}

const QString& listButtonTitle() {
    static const QString title = QStringLiteral("See results in List");
    return title;
}

}  // namespace

TreemapNoticeLayout TreemapRenderer::noticeLayout(const TreemapSearchNotice& notice, const QSizeF& size) {
    const QFontMetricsF title(noticeTitleFont());
    const QFontMetricsF detail(noticeDetailFont());
    const QFontMetricsF button(listButtonFont());
    const double buttonWidth = 10 + 11 + 5 + button.horizontalAdvance(listButtonTitle()) + 10;
    const double lowerWidth = notice.showsListButton ? buttonWidth : detail.horizontalAdvance(notice.detail);
    const double lowerHeight = notice.showsListButton ? 27 : detail.height();
    const double contentWidth = std::max({25.0, title.horizontalAdvance(notice.title), lowerWidth});
    const double contentHeight = 25 + 7 + title.height() + 7 + lowerHeight;
    TreemapNoticeLayout layout;
    layout.box = QRectF(size.width() / 2 - contentWidth / 2 - 14, size.height() / 2 - contentHeight / 2 - 14,
                        contentWidth + 28, contentHeight + 28);
    const double centreX = layout.box.center().x();
    double y = layout.box.top() + 14;
    layout.symbol = QRectF(centreX - 12.5, y, 25, 25);
    y += 25 + 7;
    layout.titleBaseline = QPointF(centreX - title.horizontalAdvance(notice.title) / 2, y + title.ascent());
    y += title.height() + 7;
    layout.button = QRectF(centreX - buttonWidth / 2, y, buttonWidth, 27);
    layout.detailBaseline = QPointF(centreX - lowerWidth / 2, y + detail.ascent());
    return layout;
}

namespace {

QRectF cleanupHintRect(const QSizeF& size) {
    const QFontMetricsF metrics(hintFont());
    const double width = metrics.horizontalAdvance(TreemapRules::cleanupHint()) + 24;
    const double height = metrics.height() + 16;
    return {size.width() / 2 - width / 2, size.height() / 2 - height / 2, width, height};
}

}  // namespace

void TreemapRenderer::prepareFontsOnPool() {
    PoolPainting::prepareEachThread([] { TreemapTilePainter::prepareFonts(); });
}

std::optional<QRectF> TreemapRenderer::exploreButtonRect(const MapTile& tile, const QRectF& drawn, bool scanning) {
    if (!MapTexts::isExplorable(*tile.node) || !(tile.frame.width() > 130) || !(tile.frame.height() > 65) || scanning)
        return std::nullopt;
    const TreemapRules::ExploreButton button = TreemapRules::exploreButton(tile.level);
    return QRectF(drawn.right() - button.inset - button.side, drawn.top() + button.inset, button.side, button.side);
}

std::optional<QRectF> TreemapRenderer::overlayRect(const TreemapInputs& inputs, const TreemapPass& pass,
                                                   const QSizeF& size) {
    if (pass.overlay == TreemapOverlay::searchNotice) return noticeLayout(TreemapRules::searchNotice(inputs), size).box;
    if (pass.overlay == TreemapOverlay::cleanupHint) return cleanupHintRect(size);
    return std::nullopt;
}

QImage TreemapRenderer::render(const TreemapScene& scene, double ratio) {
    QImage image((QSizeF(scene.size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, scene);
    return image;
}

void TreemapRenderer::paint(QPainter& painter, const TreemapScene& scene) {
    painter.setRenderHint(QPainter::Antialiasing);
    scene_ = &scene;
    tiles_.emplace(*scene.inputs, *scene.pass, scene.press, scene.reduceMotion, scene.cellsMoving,
                   scene.devicePixelRatio, liftedShadows_);
    const auto done = qScopeGuard([this] {
        tiles_.reset();
        scene_ = nullptr;
    });
    if (scene.isMoving())
        paintMoving(painter);
    else
        paintResting(painter);
    if (scene.pass->overlay == TreemapOverlay::searchNotice) paintSearchNotice(painter);
    if (scene.pass->overlay == TreemapOverlay::cleanupHint) paintCleanupHint(painter);
}

void TreemapRenderer::fillBackdrop(QPainter& painter, const QRectF& band) const {
    const std::optional<QColor>& colour = scene().backdrop;
    if (!colour) return;
    // As the window's background is filled: its colour in place of what was there.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(band.isEmpty() ? area() : band & area(), *colour);
    painter.restore();
}

void TreemapRenderer::paintMoving(QPainter& painter) {
    // While tiles move between cells or fade, everything is drawn as it stands this frame.
    const auto paintBand = [&](QPainter& on, const QRectF& band) {
        fillBackdrop(on, band);
        const auto meets = [&](const QRectF& rect) {
            return band.isEmpty() || rect.adjusted(-kReach, -kReach, kReach, kReach).intersects(band);
        };
        for (const TreemapScene::Departing& gone : scene().departing) {
            if (gone.presence > 0 && meets(gone.rect))
                tiles_->paint(on, gone.tile, gone.rect, gone.presence, nullptr, false, TilePart::whole, band);
        }
        for (size_t i = 0; i < scene().tiles.size(); ++i) {
            if (meets(scene().tiles[i].drawn)) paintTiles(on, i, i + 1, false, TilePart::whole, band);
        }
    };
    // Into a picture of ours (a window's backing store), in bands on the pool's threads, as the
    // resting pictures are drawn: a moving frame redraws every tile.
    if (!PoolPainting::paintOverInBands(painter, area(), [&](const std::vector<QPainter*>& painters, const QRectF& band) {
            paintBand(*painters[0], band);
        }))
        paintBand(painter, QRectF());
}

void TreemapRenderer::paintTiles(QPainter& painter, size_t first, size_t last, bool rest, TilePart part,
                                 const QRectF& area, NestedOver* over) const {
    for (size_t i = first; i < last; ++i) {
        const MapTile& tile = tileAt(i);
        const TreemapSceneTile& standing = scene().tiles[i];
        const QRectF& rect = standing.drawn;
        if (rect.width() <= 0 || rect.height() <= 0) continue;
        const std::optional<QRectF> button = exploreButtonRect(tile, rect, scene().inputs->isScanning);
        // The explore button goes over the body and the nested tiles over the button: they
        // are not laid with the body there.
        if (over && button) over->pixels -= picturePixels(*button, over->picture->devicePixelRatio());
        tiles_->paint(painter, tile, rect, standing.presence, standing.state ? &*standing.state : nullptr, rest, part,
                      area, over);
        if (part == TilePart::shadow) continue;
        if (button && (area.isEmpty() || button->intersects(area))) {
            painter.save();
            painter.setOpacity(standing.presence);
            tiles_->paintExploreButton(painter, tile, *button);
            painter.restore();
        }
    }
}

size_t TreemapRenderer::subtreeEnd(size_t index) const {
    const int level = tileAt(index).level;
    size_t end = index + 1;
    while (end < scene().tiles.size() && tileAt(end).level > level)
        ++end;
    return end;
}

double TreemapRenderer::paintRatio(const QPainter& painter) const {
    return tiles_->paintRatio(painter);
}

bool TreemapRenderer::hasRestingPictures(double ratio) const {
    return hasLayers_ && layerKey_ == LayerKey{scene().size, ratio, scene().revision, static_cast<int>(Theme::appearance())};
}

void TreemapRenderer::ensureRestingPictures(double ratio, const RestingBand& then) {
    if (hasRestingPictures(ratio)) return;
    const LayerKey key{scene().size, ratio, scene().revision, static_cast<int>(Theme::appearance())};
    // Drawn anew into the pictures there are when they keep their size: new inputs then cost
    // no new storage, which the bands would first have to fault in page by page.
    const QSize pixels = (QSizeF(scene().size) * ratio).toSize();
    std::vector<QImage> pictures{std::move(resting_), std::move(nested_)};
    for (QImage& picture : pictures) {
        if (picture.size() != pixels || picture.devicePixelRatio() != ratio) {
            picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
        }
    }
    PoolPainting::paintInBands(pictures, QPoint(0, 0), [&](const std::vector<QPainter*>& painters, const QRectF& band) {
        paintRestingTiles(*painters[0], *painters[1], band);
        // Then the band's nested tiles over its top-level ones, pixel for pixel.
        const auto* nested = static_cast<const QImage*>(painters[1]->device());
        painters[0]->resetTransform();
        painters[0]->drawImage(QPointF(0, 0), *nested);
        if (!then) return;
        painters[0]->end();
        painters[1]->end();
        then(band, pictures[0], pictures[1]);
    });
    resting_ = std::move(pictures[0]);
    nested_ = std::move(pictures[1]);
    layerKey_ = key;
    hasLayers_ = true;
}

void TreemapRenderer::paintRestingTiles(QPainter& top, QPainter& nested, const QRectF& band) const {
    for (size_t i = 0; i < scene().tiles.size(); ++i) {
        if (!scene().tiles[i].drawn.adjusted(-kReach, -kReach, kReach, kReach).intersects(band)) continue;
        paintTiles(tileAt(i).level == 0 ? top : nested, i, i + 1, true, TilePart::whole, band);
    }
}

double TreemapRenderer::placeRadius(const MapTile& tile) {
    return tile.level == 0 ? 9.0 : 6.0;
}

QPainterPath TreemapRenderer::place(size_t index) const {
    return Painting::roundedRect(scene().tiles[index].drawn, placeRadius(tileAt(index)));
}

void TreemapRenderer::paintResting(QPainter& painter) {
    const double ratio = paintRatio(painter);
    std::vector<int> levels;
    std::vector<bool> live;
    levels.reserve(scene().tiles.size());
    live.reserve(scene().tiles.size());
    for (const MapTile& tile : scene().pass->tiles) {
        levels.push_back(tile.level);
        live.push_back(scene().tiles[live.size()].live);
    }
    const TreemapRules::LiveCuts cuts = TreemapRules::liveCuts(levels, live);
    const auto placeOf = [this](size_t index) {
        return Place{scene().tiles[index].drawn, placeRadius(tileAt(index))};
    };
    // The top-level tile each live nested tile lies in, and whether that one is live too.
    const auto topOf = [this](size_t index) {
        while (index > 0 && tileAt(index).level > 0)
            --index;
        return index;
    };
    const auto isLiveTop = [&cuts](size_t index) {
        return std::binary_search(cuts.ground.begin(), cuts.ground.end(), index);
    };
    std::vector<Place> groundCuts, nestedCuts, cutOfResting;
    for (const size_t index : cuts.ground) {
        groundCuts.push_back(placeOf(index));
        cutOfResting.push_back(groundCuts.back());
    }
    for (const size_t index : cuts.nested) {
        nestedCuts.push_back(placeOf(index));
        // One in a live top-level tile is cut with it.
        if (!isLiveTop(topOf(index))) cutOfResting.push_back(nestedCuts.back());
    }
    // In drawing order: the tiles at rest around the live ones and the live top-level tiles'
    // shadows; the live top-level tiles with the nested tiles at rest inside them; the live
    // nested tiles over what encloses them. Every pixel of it is drawn by one band with every
    // part in order.
    // The live nested tiles, each with the enclosing tiles at rest that show through its cut-out
    // place (a live top-level one is there already).
    struct LiveNested {
        size_t index = 0;
        std::vector<size_t> ancestors;
        QPainterPath place;
        QRectF reach;
    };
    // Where each live top-level tile draws: leaning, it reaches past its rectangle.
    std::vector<QRectF> groundReach;
    for (const size_t index : cuts.ground) {
        const TreemapSceneTile& tile = scene().tiles[index];
        const QRectF& rect = tile.drawn;
        const QTransform lean = tiles_->transform(tileAt(index), rect, tile.state ? &*tile.state : nullptr, false, nullptr);
        groundReach.push_back((lean.mapRect(rect) | rect).adjusted(-16, -16, 16, 16));
    }
    std::vector<LiveNested> liveNested;
    for (const size_t index : cuts.nested) {
        LiveNested live{index, {}, place(index), {}};
        // What a tile draws reaches past its rectangle by its shadow and its accent glow.
        live.reach = scene().tiles[index].drawn.adjusted(-16, -16, 16, 16);
        int level = tileAt(index).level;
        for (size_t j = index; j-- > 0 && level > 0;) {
            if (tileAt(j).level == level - 1) {
                if (level > 1 || !isLiveTop(j)) live.ancestors.push_back(j);
                --level;
            }
        }
        liveNested.push_back(std::move(live));
    }
    // Where the nested picture may go over each live top-level tile's body as the body is
    // written (its pixels): what the tile's place covers whole, less the live nested tiles' places
    // and what the other live top-level tiles reach (drawn after it).
    std::vector<QRegion> laidOver;
    {
        QRegion cut;
        for (const Place& live : nestedCuts)
            cut += pixelsOf(live, ratio).touched;
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            QRegion pixels = pixelsOf(groundCuts[i], ratio).whole - cut;
            for (size_t j = 0; j < cuts.ground.size(); ++j) {
                if (j != i) pixels -= picturePixels(groundReach[j], ratio);
            }
            laidOver.push_back(std::move(pixels));
        }
    }
    const auto paintBand = [&](QPainter& on, const QRectF& band, const QImage& resting, const QImage& nested) {
        const QRect pixels = QRect(QPoint(static_cast<int>(std::floor(band.left() * ratio)),
                                          static_cast<int>(std::floor(band.top() * ratio))),
                                   QPoint(static_cast<int>(std::ceil(band.right() * ratio)) - 1,
                                          static_cast<int>(std::ceil(band.bottom() * ratio)) - 1));
        fillBackdrop(on, band);
        drawPicturePart(on, resting, {}, cutOfResting, pixels);
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            if (groundReach[i].intersects(band))
                paintTiles(on, cuts.ground[i], cuts.ground[i] + 1, false, TilePart::shadow, band);
        }
        QRegion laid;
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            if (!groundReach[i].intersects(band)) continue;
            // Laid with the body at full opacity only: the copy below takes the painter's.
            NestedOver over{&nested, on.opacity() == 1 ? laidOver[i] : QRegion()};
            paintTiles(on, cuts.ground[i], cuts.ground[i] + 1, false, TilePart::body, band, &over);
            if (over.laid) laid += over.pixels;
        }
        if (!cuts.ground.empty()) drawPicturePart(on, nested, groundCuts, nestedCuts, pixels, laid);
        // The live nested tiles over what encloses them.
        for (const LiveNested& live : liveNested) {
            if (!live.reach.intersects(band)) continue;
            if (!live.ancestors.empty()) {
                on.save();
                on.setClipPath(live.place, Qt::IntersectClip);
                for (auto it = live.ancestors.rbegin(); it != live.ancestors.rend(); ++it)
                    paintTiles(on, *it, *it + 1, true, TilePart::body, live.place.boundingRect());
                on.restore();
            }
            // Drawn whole in every band it meets, as small as it is: its thin edges then come
            // out as one drawing of it gives them.
            paintTiles(on, live.index, subtreeEnd(live.index), false);
        }
    };
    // Drawn in bands on the pool's threads straight into what the painter draws on: the large
    // copies and fills run there inline and side by side, where on this thread every few hundred
    // rows of them would be handed to the pool and waited for, and no picture of the frame is
    // kept or copied. A device that is no picture of ours to write into takes it all from here.
    // The kept pictures are copied pixel for pixel, in parts around and within the live tiles'
    // places: a view whose corner falls between device pixels (an odd point at 1.5) is drawn from
    // the next whole device pixel, half a pixel on, so that the copies land on whole pixels. Half
    // a pixel off, every copied part's edges would come out half covered, and where two parts
    // meet (along each live tile's top and bottom, across the whole view) the backdrop would show
    // through as a line. Filled without antialiasing, the backdrop covers the same device pixels
    // either way.
    const QPointF shift = Painting::toWholeDevicePixel(painter.deviceTransform());
    const QTransform onDevice = painter.deviceTransform() * QTransform::fromTranslate(shift.x(), shift.y());
    QImage* image = PoolPainting::writablePixels(painter);
    if (!image) {
        ensureRestingPictures(ratio);
        painter.save();
        painter.setWorldTransform(painter.worldTransform() *
                                  QTransform::fromTranslate(shift.x() / ratio, shift.y() / ratio));
        paintBand(painter, area(), resting_, nested_);
        painter.restore();
    } else {
        // The live top-level tiles' kept shadows, drawn here before the bands start if they are
        // not kept yet (their copies into a pixel of nothing cost next to nothing): a band's
        // thread would otherwise draw one in the middle of the frame, and every other band
        // meeting it draw it again.
        {
            QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
            QPainter ahead(&none);
            ahead.setTransform(onDevice);
            for (const size_t index : cuts.ground) {
                if (scene().tiles[index].state) paintTiles(ahead, index, index + 1, false, TilePart::shadow, area());
            }
        }
        const QRect whole = onDevice.mapRect(area()).toAlignedRect();
        const auto [writable, within] = PoolPainting::writableArea(painter, *image, area());
        // Resting pictures drawn anew for a paint of all of the view, row for row over the
        // device's rows, draw each band of the frame as soon as the band's rows of them are done:
        // one hand-over to the pool rather than two, and the rows copied while they are fresh.
        const QPointF shift = onDevice.map(QPointF(0, 0));
        const bool together = !hasRestingPictures(ratio) && within.isEmpty() && writable == whole &&
                              onDevice.m11() == ratio && onDevice.m22() == ratio &&
                              shift == QPointF(std::round(shift.x()), std::round(shift.y())) &&
                              whole.size() == (QSizeF(scene().size) * ratio).toSize();
        if (together) {
            ensureRestingPictures(ratio, [&](const QRectF& band, const QImage& resting, const QImage& nested) {
                const QRect rows = onDevice.mapRect(band).toAlignedRect() & writable;
                PoolPainting::paintOver(*image, rows, onDevice, QRegion(),
                                        [&](const std::vector<QPainter*>& painters, const QRectF& part) {
                                            paintBand(*painters[0], part, resting, nested);
                                        });
            });
        } else {
            // A frame comes out the same however its rows are split, but this thread is left out
            // of the bands: taking them in strips of a few rows (each drawing whole again every
            // live nested tile it meets, and setting the leaning tile up again) made these frames
            // no faster, on a busy machine or an idle one.
            ensureRestingPictures(ratio);
            PoolPainting::paintOverInBands(*image, writable, onDevice, within,
                                           [&](const std::vector<QPainter*>& painters, const QRectF& band) {
                                               paintBand(*painters[0], band, resting_, nested_);
                                           });
        }
    }
}

void TreemapRenderer::paintSearchNotice(QPainter& painter) const {
    const TreemapSearchNotice notice = TreemapRules::searchNotice(*scene().inputs);
    const TreemapNoticeLayout layout = noticeLayout(notice, QSizeF(scene().size));
    const QPainterPath box = Painting::roundedRect(layout.box, 12);
    Painting::drawShadow(painter, box, Painting::withOpacity(Theme::accent(), 0.1), 8, QPointF(0, 3));
    painter.fillPath(box, Painting::withOpacity(Theme::surface(), 0.96));
    Painting::strokeInside(painter, box, QPen(QColor(Theme::border()), 1));
    // The scan indicator is a child widget placed over the symbol's frame.
    if (!notice.showsScanIndicator)
        SymbolCatalog::paint(painter, layout.symbol.adjusted(3, 3, -3, -3),
                             QStringLiteral("sparkle.magnifyingglass"), Theme::accent(), QFont::Medium);
    painter.setFont(noticeTitleFont());
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(layout.titleBaseline, notice.title);
    if (notice.showsListButton) {
        const QRectF button = layout.button;
        painter.fillPath(Painting::capsule(button), QColor(Theme::accentSoft()));
        const QFont font = listButtonFont();
        const QFontMetricsF metrics(font);
        SymbolCatalog::paint(painter, QRectF(button.left() + 10, button.center().y() - 5.5, 11, 11),
                             QStringLiteral("list.bullet"), Theme::accent(), QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor(Theme::accent()));
        painter.drawText(QPointF(button.left() + 10 + 11 + 5,
                                 button.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                         listButtonTitle());
    } else {
        painter.setFont(noticeDetailFont());
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(layout.detailBaseline, notice.detail);
    }
}

void TreemapRenderer::paintCleanupHint(QPainter& painter) const {
    const QRectF rect = cleanupHintRect(QSizeF(scene().size));
    const QPainterPath capsule = Painting::capsule(rect);
    painter.fillPath(capsule, Painting::withOpacity(Theme::surface(), 0.94));
    Painting::strokeInside(painter, capsule, QPen(QColor(Theme::border()), 1));
    const QFont font = hintFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(QPointF(rect.left() + 12, rect.top() + 8 + metrics.ascent()),
                     TreemapRules::cleanupHint());
}
