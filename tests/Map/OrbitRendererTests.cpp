// The orbit's renderer on scenes built by hand, without a widget: what the drawn picture holds,
// when the kept picture of the slices at rest is drawn anew, and what a frame after a hover
// change has to draw again.

#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitRenderer.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tavrik::test;

namespace {

// /r: a folder "a" (half), then the files "b" (30 %) and "c" (20 %).
DiskNodePtr threeSlices() {
    return folder("/r", {folder("/r/a", {file("/r/a/cache", 50)}), file("/r/b", 30), file("/r/c", 20)});
}

// The scene of a ring of `diameter` at rest, every slice and label where the layout puts it.
struct SceneFixture {
    explicit SceneFixture(double diameter = 300) {
        inputs.root = threeSlices();
        centre = OrbitRules::centreContent(inputs, 3, nullptr, diameter);
        scene.inputs = &inputs;
        scene.focus = &focus;
        scene.diameter = diameter;
        scene.revision = 1;
        const std::vector<OrbitItem> items = OrbitGeometry::items(*inputs.root);
        ids.reserve(items.size());
        for (const OrbitItem& item : items) {
            ids.push_back(item.id());
            scene.slices.push_back({item, ids.back()});
            scene.labels.push_back({item, ids.back()});
        }
        scene.centre.shown = &centre;
        scene.centre.size = &size;
        scene.centre.mascot = &PimmoArtwork::shared();
    }
    OrbitSceneSlice& slice(const std::string& id) {
        for (OrbitSceneSlice& slice : scene.slices) {
            if (slice.id == id) return slice;
        }
        ADD_FAILURE() << id;
        return scene.slices.front();
    }
    // The point in the middle of slice `id`, in the coordinates paint() draws in.
    QPointF middleOf(const std::string& id) {
        const OrbitItem& item = slice(id).drawn;
        const double d = scene.diameter;
        return OrbitGeometry::pointAt(QPointF(d / 2, d / 2), (item.start + item.end) / 2, d * 0.38) +
               QPointF(OrbitRenderer::kBleed, OrbitRenderer::kBleed);
    }

    OrbitMapInputs inputs;
    std::vector<std::string> ids;
    OrbitSearchFocus focus;
    OrbitCentreContent centre;
    RollingText size;
    OrbitScene scene;
};

// The scene drawn as a window draws the ring: into a picture of the window at `ratio`, the ring's
// top-left corner `origin` points into it (at 1.5 an odd point falls between device pixels),
// cropped back to the ring's own pixels.
QImage renderIn(OrbitRenderer& renderer, const OrbitScene& scene, double ratio, const QPoint& origin) {
    const double side = scene.diameter + 2 * OrbitRenderer::kBleed;
    const QSize pixels = (QSizeF(side + origin.x() + 1, side + origin.y() + 1) * ratio).toSize();
    QImage window(pixels, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    window.fill(QColor(32, 26, 46));
    {
        QPainter painter(&window);
        painter.translate(origin);
        renderer.paint(painter, scene);
    }
    const QPoint from = (QPointF(origin) * ratio).toPoint();
    return window.copy(QRect(from, (QSizeF(side, side) * ratio).toSize()));
}

}  // namespace

TEST(OrbitRenderer, ASceneRendersTheSquareWithItsBleedAtItsDensity) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        SceneFixture f(300);
        OrbitRenderer renderer;
        const QImage image = renderer.render(f.scene, ratio);
        EXPECT_EQ(image.size(), QSize(332, 332) * ratio);
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        // The slices at rest are kept as one picture of the square at the density drawn.
        EXPECT_EQ(renderer.restingPicture().size(), QSize(300, 300) * ratio);
        EXPECT_EQ(renderer.restingPicture().devicePixelRatio(), ratio);
    }
}

TEST(OrbitRenderer, TheRestingPictureIsKeptUntilTheSceneChangesUnderIt) {
    const struct {
        const char* name;
        std::function<void(OrbitScene&)> change;
        double ratio;
        bool drawnAnew;
    } changes[] = {
        {"nothing", [](OrbitScene&) {}, 1, false},
        {"a hover", [](OrbitScene& scene) { scene.slices[1].hover = scene.slices[1].hoverTarget = 1; }, 1, false},
        {"the ring's focus", [](OrbitScene& scene) { scene.focused = true; }, 1, false},
        {"a new revision", [](OrbitScene& scene) { ++scene.revision; }, 1, true},
        {"a new diameter", [](OrbitScene& scene) { scene.diameter = 280; }, 1, true},
        {"a new density", [](OrbitScene&) {}, 2, true},
        // Drawn frame by frame, and again once they come to rest.
        {"slices growing", [](OrbitScene& scene) { scene.slices[0].spanMoving = true; }, 1, true},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        SceneFixture f;
        OrbitRenderer renderer;
        renderer.render(f.scene, 1);
        const quint64 drawn = renderer.restingPicturesDrawn();
        change.change(f.scene);
        renderer.render(f.scene, change.ratio);
        EXPECT_EQ(renderer.restingPicturesDrawn(), drawn + (change.drawnAnew ? 1 : 0));
        // The next frame of the same scene draws none.
        renderer.render(f.scene, change.ratio);
        const bool moving = f.scene.slices[0].spanMoving;
        EXPECT_EQ(renderer.restingPicturesDrawn(), drawn + (change.drawnAnew ? 1 : 0) + (moving ? 1 : 0));
    }
}

TEST(OrbitRenderer, APictureStartedAheadIsTheOneTheFrameShows) {
    SceneFixture f;
    OrbitRenderer renderer;
    renderer.startRestingPicture(f.scene);
    EXPECT_EQ(renderer.restingPicturesDrawn(), 0u);
    renderer.render(f.scene, 1);
    EXPECT_EQ(renderer.restingPicturesDrawn(), 1u);
    EXPECT_EQ(renderer.restingPicture().size(), QSize(300, 300));
}

TEST(OrbitRenderer, AfterAHoverOnlyTheLiftedSlicesReachIsDrawnAgain) {
    SceneFixture f;
    OrbitRenderer renderer;
    // Nothing drawn yet: everything is due.
    EXPECT_FALSE(renderer.changedRegion(f.scene));
    renderer.render(f.scene, 1);
    const std::optional<QRegion> still = renderer.changedRegion(f.scene);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->isEmpty());

    OrbitSceneSlice& lifted = f.slice("/r/b");
    lifted.hover = 0.4;
    lifted.hoverTarget = 1;
    lifted.hoverMoving = true;
    renderer.startHoverParts(f.scene);
    const std::optional<QRegion> changed = renderer.changedRegion(f.scene);
    ASSERT_TRUE(changed);
    const QRegion reach = OrbitRenderer::sliceReach(f.scene, lifted.drawn)
                              .translated(int(OrbitRenderer::kBleed), int(OrbitRenderer::kBleed));
    EXPECT_TRUE(changed->contains(f.middleOf("/r/b").toPoint()));
    EXPECT_TRUE((*changed - reach).isEmpty());
    EXPECT_FALSE(changed->contains(f.middleOf("/r/a").toPoint()));
    EXPECT_FALSE(changed->contains(f.middleOf("/r/c").toPoint()));

    // Drawn lifted and come to rest there, nothing more is due.
    lifted.hover = 1;
    lifted.hoverMoving = false;
    renderer.render(f.scene, 1);
    EXPECT_TRUE(renderer.changedRegion(f.scene)->isEmpty());
    EXPECT_EQ(renderer.restingPicturesDrawn(), 1u);
}

// A hovered slice is drawn over the resting picture, which is copied in parts around the slice's
// place: wherever the ring stands in its window, also half a device pixel off at 1.5, the parts
// meet without a seam, so nothing beyond the slice's reach changes, along the part's top and
// bottom or anywhere else.
TEST(OrbitRenderer, AHoveredSliceChangesNothingBeyondItsReachWhereverTheRingStands) {
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (const QPoint& origin : {QPoint(0, 0), QPoint(1, 1)}) {
            for (const char* const id : {"/r/a", "/r/b"}) {
                SCOPED_TRACE(testing::Message()
                             << id << " at " << ratio << "x, at " << origin.x() << "," << origin.y());
                SceneFixture f;
                OrbitRenderer renderer;
                const QImage atRest = renderIn(renderer, f.scene, ratio, origin);
                OrbitSceneSlice& lifted = f.slice(id);
                lifted.hover = lifted.hoverTarget = 1;
                renderer.startHoverParts(f.scene);
                const QImage hovered = renderIn(renderer, f.scene, ratio, origin);
                const QRegion reach = OrbitRenderer::sliceReach(f.scene, lifted.drawn)
                                          .translated(int(OrbitRenderer::kBleed), int(OrbitRenderer::kBleed));
                int outside = 0;
                int inside = 0;
                for (int y = 0; y < atRest.height(); ++y) {
                    for (int x = 0; x < atRest.width(); ++x) {
                        if (atRest.pixel(x, y) == hovered.pixel(x, y)) continue;
                        ++(reach.contains((QPointF(x + 0.5, y + 0.5) / ratio).toPoint()) ? inside : outside);
                    }
                }
                EXPECT_EQ(outside, 0);
                EXPECT_GT(inside, 0);
            }
        }
    }
}

TEST(OrbitRenderer, EverythingIsDueWhenMoreThanHoversMoved) {
    const struct {
        const char* name;
        std::function<void(SceneFixture&)> change;
    } changes[] = {
        {"the sweep running", [](SceneFixture& f) { f.scene.reveal = 0.5; }},
        {"the labels fading in after the sweep", [](SceneFixture& f) { f.scene.sweeping = true; }},
        {"a slice leaving", [](SceneFixture& f) { f.scene.departing.push_back(f.scene.slices.back()); }},
        {"a slice growing", [](SceneFixture& f) { f.slice("/r/a").spanMoving = true; }},
        {"a new revision", [](SceneFixture& f) { ++f.scene.revision; }},
        {"a new density", [](SceneFixture& f) { f.scene.devicePixelRatio = 2; }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        SceneFixture f;
        OrbitRenderer renderer;
        renderer.render(f.scene, 1);
        change.change(f);
        EXPECT_FALSE(renderer.changedRegion(f.scene));
    }
}

// The centre's lines and its mascot, measured in their fonts, lie inside the centre disc at every
// size a ring with a mascot can have, whatever the centre shows: a hovered slice with its share,
// the way back to the parent, the folder with its count, a long name.
TEST(OrbitRenderer, TheCentresLinesLieInsideItsDisc) {
    const DiskNodePtr root = folder("/home/pat/Documents", {folder("/home/pat/Documents/Projects", {file("/home/pat/Documents/Projects/a", 62)}),
                                                           file("/home/pat/Documents/Client-Projects-Archive-2019-2024-final-copy.zip", 38)});
    struct Shown {
        const char* name;
        DiskNodePtr centre;
        bool canGoBack;
    };
    const Shown shown[] = {
        {"a hovered slice", root->children[0], false},
        {"a long name", root->children[1], false},
        {"the way back", nullptr, true},
        {"the folder", nullptr, false},
    };
    for (const double diameter : {180.0, 200.0, 240.0, 280.0, 300.0, 340.0, 400.0, 600.0}) {
        for (const Shown& s : shown) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(diameter));
            OrbitMapInputs inputs;
            inputs.root = root;
            inputs.canGoBack = s.canGoBack;
            const OrbitCentreContent content = OrbitRules::centreContent(inputs, 2, s.centre, diameter);
            ASSERT_FALSE(content.caption.isEmpty());
            const OrbitCentreFit fit = OrbitRenderer::centreFit(content, diameter);
            // Inside the disc's border, also while the centre grows under the pointer.
            const double radius = (diameter * OrbitRenderer::kCentreDiscRatio / 2 - 1) / OrbitRules::kCentreHoverScale;
            ASSERT_EQ(fit.widths.size(), 3u);
            const QFontMetricsF title(ViewFonts::font(content.titlePointSize, QFont::DemiBold, FontDesign::rounded));
            const QFontMetricsF size(ViewFonts::font(content.sizePointSize, QFont::Bold, FontDesign::rounded, true));
            const QFontMetricsF caption(ViewFonts::font(9, QFont::Medium));
            const double heights[] = {title.height(), size.height(), caption.height()};
            double y = fit.top;
            if (fit.mascotSize > 0) {
                EXPECT_LE(std::abs(y + fit.mascotSize / 2) + fit.mascotSize / 2, radius + 1e-9);
                y += fit.mascotSize + content.spacing;
            }
            for (size_t i = 0; i < 3; ++i) {
                const double far = std::max(std::abs(y), std::abs(y + heights[i]));
                EXPECT_LE(std::hypot(fit.widths[i] / 2, far), radius + 1e-9) << "line " << i;
                y += heights[i] + content.spacing;
            }
            // The share, the way back and the count are read whole on the rings of the window's
            // usual sizes.
            if (diameter >= 240) {
                EXPECT_DOUBLE_EQ(fit.widths[2], caption.horizontalAdvance(content.caption));
                EXPECT_GT(fit.mascotSize, 0);
            }
        }
    }
}
