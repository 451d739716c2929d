// The treemap's renderer on scenes built by hand, without a widget: where tiles come out, what a
// live tile redraws, how moving and leaving tiles show, and when the kept pictures are drawn anew.

#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/Treemap/TreemapRenderer.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tavrik::test;

namespace {

// /r: a big folder "a" (with two files, large enough to nest), a file "b" and the remainder.
DiskNodePtr mixedFolder() {
    return folder("/r", {folder("/r/a", {file("/r/a/x", 400), file("/r/a/y", 200)}), file("/r/b", 250),
                         summary("/r", 150, {"/r/a", "/r/b"})});
}

// A pass of `root` in a view of `size` and its scene with every tile at rest in its cell.
struct SceneFixture {
    explicit SceneFixture(DiskNodePtr root, QSize size = {600, 400}) {
        inputs.root = std::move(root);
        pass = TreemapPass::compute(inputs, QSizeF(size));
        scene.inputs = &inputs;
        scene.pass = &pass;
        scene.size = size;
        scene.revision = 1;
        for (const MapTile& tile : pass.tiles)
            scene.tiles.push_back({TreemapRules::drawnRect(tile.frame), 1, std::nullopt, false});
    }
    size_t index(const std::string& id) const {
        for (size_t i = 0; i < pass.tiles.size(); ++i) {
            if (pass.tiles[i].id() == id) return i;
        }
        ADD_FAILURE() << id;
        return 0;
    }
    TreemapSceneTile& tile(const std::string& id) { return scene.tiles[index(id)]; }

    TreemapInputs inputs;
    TreemapPass pass;
    TreemapScene scene;
};

// The pixels of `a` and `b` that differ outside `spared` (points) and inside it.
struct Changes {
    int outside = 0;
    int inside = 0;
};
Changes changes(const QImage& a, const QImage& b, const QRectF& spared) {
    Changes found;
    const double ratio = a.devicePixelRatio();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++(spared.contains(QPointF(x + 0.5, y + 0.5) / ratio) ? found.inside : found.outside);
        }
    }
    return found;
}

// The scene drawn as a window draws a view: into a picture of the window at `ratio` (the
// window's own pixels, or a pixmap as a grab of it draws on), the view's top-left corner `origin`
// points into it (at 1.5 an odd point falls between device pixels), cropped back to the view's
// own pixels.
enum class Target { picture, pixmap };
QImage renderIn(TreemapRenderer& renderer, const TreemapScene& scene, double ratio, const QPoint& origin,
                Target target) {
    const QSize pixels = (QSizeF(scene.size + QSize(origin.x(), origin.y()) + QSize(1, 1)) * ratio).toSize();
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap(pixels);
    QPaintDevice* device = &picture;
    if (target == Target::picture) {
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
    } else {
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        device = &pixmap;
    }
    {
        QPainter painter(device);
        painter.translate(origin);
        renderer.paint(painter, scene);
    }
    const QImage window = target == Target::picture ? picture : pixmap.toImage();
    const QPoint from = (QPointF(origin) * ratio).toPoint();
    return window.copy(QRect(from, (QSizeF(scene.size) * ratio).toSize()));
}

int alphaAt(const QImage& image, const QPointF& point) {
    const QPointF pixel = point * image.devicePixelRatio();
    return qAlpha(image.pixel(static_cast<int>(pixel.x()), static_cast<int>(pixel.y())));
}

}  // namespace

TEST(TreemapRenderer, ASceneRendersAtItsDensityOverItsBackdrop) {
    for (const double ratio : {1.0, 2.0}) {
        for (const bool backdrop : {false, true}) {
            SCOPED_TRACE(testing::Message() << ratio << "x, backdrop " << backdrop);
            SceneFixture f(mixedFolder());
            if (backdrop) f.scene.backdrop = QColor(240, 240, 236);
            TreemapRenderer renderer;
            const QImage image = renderer.render(f.scene, ratio);
            EXPECT_EQ(image.size(), QSize(600, 400) * ratio);
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            // The tile's body fills its cell; the cell's corner, in the gap beside the rounded
            // tile, shows at most a trace of shadow unless the backdrop is filled there.
            const QRectF cell = f.pass.tiles[f.index("/r/b")].frame;
            EXPECT_GT(alphaAt(image, cell.center()), 200);
            const int corner = alphaAt(image, QPointF(cell.right() - 0.5, cell.top() + 0.5));
            if (backdrop)
                EXPECT_EQ(corner, 255);
            else
                EXPECT_LT(corner, 60);
            // Both pictures of the tiles at rest are kept, at the density drawn.
            EXPECT_EQ(renderer.keptPictureBytes(), 2 * qsizetype(600 * ratio) * qsizetype(400 * ratio) * 4);
        }
    }
}

TEST(TreemapRenderer, ALiveTileRedrawsOnlyWhereItReachesAndLeavesNoTrace) {
    const struct {
        const char* name;
        TreemapTileState state;
        bool pressed;
    } poses[] = {{"hovered", {true, 1, 0, 0, {0.3, 0.3}}, false},
                 {"tilted", {true, 1, 4, -3, {0.2, 0.2}}, false},
                 {"pressed", {false, 0, 0, 0, {0.5, 0.5}}, true}};
    // Where the view stands in what it is drawn on: where the window's pixels begin, or one point
    // in (at 1.5 the view's pixels then stand half a device pixel off the window's); on the
    // window's own pixels, or on a pixmap as a grab of it draws.
    struct Placing {
        double ratio;
        QPoint origin;
        Target target;
    };
    std::vector<Placing> placings;
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (const QPoint& origin : {QPoint(0, 0), QPoint(1, 1)}) {
            for (const Target target : {Target::picture, Target::pixmap})
                placings.push_back({ratio, origin, target});
        }
    }
    for (const Placing& at : placings) {
        // A nested tile, a top-level folder with nested tiles over it, a top-level file.
        for (const char* const id : {"/r/a/x", "/r/a", "/r/b"}) {
            for (const auto& pose : poses) {
                SCOPED_TRACE(testing::Message() << id << " " << pose.name << " at " << at.ratio << "x, at "
                                                << at.origin.x() << "," << at.origin.y()
                                                << (at.target == Target::pixmap ? " on a pixmap" : ""));
                SceneFixture f(mixedFolder());
                f.scene.backdrop = QColor(32, 26, 46);
                TreemapRenderer renderer;
                const auto render = [&] { return renderIn(renderer, f.scene, at.ratio, at.origin, at.target); };
                const QImage atRest = render();
                TreemapSceneTile& tile = f.tile(id);
                tile.state = pose.state;
                tile.live = true;
                if (pose.pressed) f.scene.press = TreemapScenePress{id, false, 1};
                const QImage live = render();
                // Its lifted shadow and its lean reach some 16 points past it.
                const Changes changed = changes(atRest, live, tile.drawn.adjusted(-20, -20, 20, 20));
                EXPECT_EQ(changed.outside, 0);
                EXPECT_GT(changed.inside, 0);
                // Back at rest, from the pictures kept.
                tile.state.reset();
                tile.live = false;
                f.scene.press.reset();
                EXPECT_EQ(render(), atRest);
            }
        }
    }
}

TEST(TreemapRenderer, AMovingSceneDrawsTilesWhereTheyStandAndFadesTheLeavingOnes) {
    // One file in the left half of the view, moving in from the right half; a leaving tile over the
    // left half's bottom.
    SceneFixture f(folder("/r", {file("/r/a", 100)}), {600, 400});
    const QRectF standing(310, 10, 280, 180);
    f.scene.tiles[0].drawn = standing;
    f.scene.cellsMoving = true;
    const QRectF leaving(10, 210, 280, 180);
    for (const double presence : {1.0, 0.5, 0.0}) {
        SCOPED_TRACE(presence);
        f.scene.departing = {{f.pass.tiles[0], leaving, presence}};
        const QImage image = TreemapRenderer().render(f.scene, 1);
        EXPECT_GT(alphaAt(image, standing.center()), 200);
        EXPECT_LT(alphaAt(image, QPointF(150, 100)), 10);  // where its cell lies, not where it stands
        const int left = alphaAt(image, leaving.center());
        if (presence == 1)
            EXPECT_GT(left, 200);
        else if (presence == 0)
            EXPECT_EQ(left, 0);
        else
            EXPECT_TRUE(left > 60 && left < 200) << left;
    }
}

TEST(TreemapRenderer, KeptPicturesAreDrawnAnewWhenTheSceneChangesUnderThem) {
    const struct {
        const char* name;
        std::function<void(SceneFixture&)> change;
        double ratio;
    } changes[] = {
        {"new inputs at a new revision",
         [](SceneFixture& f) {
             f.inputs.emphasis.cleanupMode = true;
             f.scene.revision = 2;
         },
         1},
        {"a new size",
         [](SceneFixture& f) {
             f.pass = TreemapPass::compute(f.inputs, QSizeF(500, 300));
             f.scene.size = QSize(500, 300);
             f.scene.tiles.clear();
             for (const MapTile& tile : f.pass.tiles)
                 f.scene.tiles.push_back({TreemapRules::drawnRect(tile.frame), 1, std::nullopt, false});
         },
         1},
        {"a new density", [](SceneFixture&) {}, 2},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        SceneFixture f(mixedFolder());
        TreemapRenderer renderer;
        const QImage before = renderer.render(f.scene, 1);
        change.change(f);
        const QImage after = renderer.render(f.scene, change.ratio);
        EXPECT_EQ(after, TreemapRenderer().render(f.scene, change.ratio));
        EXPECT_NE(after, before);
    }
}
