#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/Treemap/TreemapView.h"
#include "Support/AccessibilityAudit.h"
#include "ViewKit/PictureDifference.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tavrik::test;

namespace {

// /r: a big folder "a" (with two files, large enough to nest), a file "b" and the remainder.
DiskNodePtr mixedFolder() {
    return folder("/r", {folder("/r/a", {file("/r/a/x", 400), file("/r/a/y", 200)}), file("/r/b", 250),
                         summary("/r", 150, {"/r/a", "/r/b"})});
}

struct TreemapHarness {
    explicit TreemapHarness(DiskNodePtr root, QSize size = {600, 400}, bool reduceMotion = false)
        : environment(reduceMotion), view(environment.view()) {
        view.resize(size);
        inputs.root = std::move(root);
        view.setInputs(inputs);
        view.show();
        settle();
        QObject::connect(&view, &TreemapView::selectRequested,
                         [this](const DiskNodePtr& node) { selected.push_back(node->name); });
        QObject::connect(&view, &TreemapView::exploreRequested,
                         [this](const DiskNodePtr& node) { explored.push_back(node->name); });
        QObject::connect(&view, &TreemapView::hoverReported,
                         [this](const DiskNodePtr& node, bool on) { hovers.emplace_back(node->name, on); });
        QObject::connect(&view, &TreemapView::showListRequested, [this] { ++listRequests; });
    }

    void settle() { environment.timeline.advance(2); }
    void set(const std::function<void(TreemapInputs&)>& change) {
        change(inputs);
        view.setInputs(inputs);
    }
    const MapTile& tile(const std::string& id) const {
        const MapTile* found = view.tile(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    // A point inside the tile's drawn rectangle, clear of its explore button and of nested tiles.
    QPoint bodyPoint(const std::string& id) const {
        const QRectF rect = view.drawnRect(id);
        return QPointF(rect.left() + 12, rect.bottom() - 8).toPoint();
    }
    void click(const QPoint& point) { QTest::mouseClick(&view, Qt::LeftButton, {}, point); }

    ViewTestEnvironment environment;
    TreemapView view;
    TreemapInputs inputs;
    std::vector<std::string> selected, explored;
    std::vector<std::pair<std::string, bool>> hovers;
    int listRequests = 0;
};

using Names = std::vector<std::string>;

std::string summaryID(const TreemapHarness& h) {
    for (const MapTile& tile : h.view.pass().tiles) {
        if (tile.node->isSummary) return tile.id();
    }
    return {};
}

}  // namespace

TEST(TreemapView, ClicksSelectTilesTheExploreButtonExploresAndScanningBlocksFolders) {
    TreemapHarness h(mixedFolder());
    // The nested file lies over its folder: the click reaches the file only.
    h.click(h.bodyPoint("/r/a/x"));
    h.click(h.bodyPoint("/r/b"));
    h.click(h.bodyPoint(summaryID(h)));
    EXPECT_EQ(h.selected, (Names{"x", "b", "Other"}));

    const std::optional<QRectF> button = h.view.exploreButtonRect(h.tile("/r/a"));
    ASSERT_TRUE(button);
    h.click(button->center().toPoint());
    EXPECT_EQ(h.explored, Names{"a"});
    EXPECT_EQ(h.selected.size(), 3u);  // the button takes the click alone

    // While scanning: no explore buttons, folder and remainder tiles take no click, files do.
    h.selected.clear();
    h.explored.clear();
    h.set([](TreemapInputs& in) { in.isScanning = true; });
    EXPECT_FALSE(h.view.exploreButtonRect(h.tile("/r/a")));
    h.click(button->center().toPoint());
    h.click(h.bodyPoint(summaryID(h)));
    h.click(h.bodyPoint("/r/b"));
    EXPECT_EQ(h.selected, Names{"b"});
    EXPECT_TRUE(h.explored.empty());

    // A press that leaves the tile before the release selects nothing.
    h.selected.clear();
    QTest::mousePress(&h.view, Qt::LeftButton, {}, h.bodyPoint("/r/b"));
    h.view.pointerAt(QPointF(h.bodyPoint("/r/a/x")));
    QTest::mouseRelease(&h.view, Qt::LeftButton, {}, h.bodyPoint("/r/a/x"));
    EXPECT_TRUE(h.selected.empty());
}

// A tile's explore button is a button of its own to assistive technology: pressing it explores.
TEST(TreemapView, ExploreButtonsAreAccessibleButtons) {
    TreemapHarness h(mixedFolder());
    const std::vector<AccessibleItem> items = h.view.accessibleItems();
    const auto explore = std::find_if(items.begin(), items.end(), [](const AccessibleItem& item) {
        return item.label == QStringLiteral("Explore inside a");
    });
    ASSERT_NE(explore, items.end());
    EXPECT_EQ(explore->role, QAccessible::Button);
    EXPECT_EQ(explore->rect, *h.view.exploreButtonRect(h.tile("/r/a")));
    h.view.activateAccessibleItem(explore->key);
    EXPECT_EQ(h.explored, Names{"a"});
    EXPECT_TRUE(h.selected.empty());
}

TEST(TreemapView, ExploreButtonNeedsACellWiderThan130AndHigherThan65) {
    const struct {
        QSize size;
        bool shown;
    } cases[] = {{{130, 100}, false}, {{200, 65}, false}, {{131, 66}, true}};
    for (const auto& c : cases) {
        TreemapHarness h(folder("/r", {folder("/r/a", {file("/r/a/x", 10)})}), c.size);
        EXPECT_EQ(h.view.exploreButtonRect(h.tile("/r/a")).has_value(), c.shown) << c.size.width();
    }
}

TEST(TreemapView, MenuItemsFollowTheNodeAndTheScan) {
    TreemapHarness h(mixedFolder());
    const auto titles = [&](const std::string& id) {
        std::vector<std::pair<QString, bool>> out;
        for (const NodeMenuItem& item : h.view.menuItems(id))
            out.emplace_back(item.title, item.enabled);
        return out;
    };
    using Items = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(titles("/r/b"), (Items{{"Inspect", true}, {"Copy path", true}, {"Show in File Manager", true}}));
    EXPECT_EQ(titles(summaryID(h)), (Items{{"Inspect", true},
                                           {"Explore inside", true},
                                           {"Copy parent path", true},
                                           {"Open parent in the file manager", true}}));
    h.set([](TreemapInputs& in) { in.isScanning = true; });
    EXPECT_EQ(
        titles("/r/a"),
        (Items{
            {"Inspect", true}, {"Explore inside", false}, {"Copy path", true}, {"Show in File Manager", true}}));
}

TEST(TreemapView, PointerTiltsLargeTopTilesAndHoverReportsPauseWhileScanning) {
    // One child fills the whole 400 × 200 view: its cell is the view, its drawn tile 3 points smaller.
    TreemapHarness h(folder("/r", {file("/r/big", 100)}), {400, 200});
    const QPointF origin = h.view.drawnRect("/r/big").topLeft();
    const auto tiltTargets = [&] {
        const TreemapView::TileState* state = h.view.tileState("/r/big");
        return std::make_tuple(state->tiltX.target(), state->tiltY.target(), state->highlightCenter);
    };
    h.view.pointerAt(origin + QPointF(100, 50));
    EXPECT_EQ(tiltTargets(), std::make_tuple(1.5, -1.5, QPointF(0.25, 0.25)));
    h.view.pointerAt(origin + QPointF(300, 150));
    EXPECT_EQ(tiltTargets(), std::make_tuple(-1.5, 1.5, QPointF(0.75, 0.75)));
    h.settle();
    EXPECT_NEAR(h.view.tilt("/r/big").y(), 1.5, 0.01);  // the spring arrives
    h.view.pointerGone();
    EXPECT_EQ(tiltTargets(), std::make_tuple(0.0, 0.0, QPointF(0.5, 0.5)));
    EXPECT_EQ(h.hovers, (std::vector<std::pair<std::string, bool>>{{"big", true}, {"big", false}}));

    // A scan starting clears the hover and the tilt without a report; pointing then does nothing.
    h.view.pointerAt(origin + QPointF(10, 10));
    h.hovers.clear();
    h.set([](TreemapInputs& in) { in.isScanning = true; });
    EXPECT_FALSE(h.view.tileState("/r/big")->hovering);
    EXPECT_EQ(h.view.tileState("/r/big")->tiltX.target(), 0);
    h.view.pointerAt(origin + QPointF(100, 50));
    EXPECT_TRUE(h.hovers.empty());
    EXPECT_EQ(h.view.tileState("/r/big")->tiltX.target(), 0);
}

TEST(TreemapView, AHoveredTileThatLeavesTheMapIsReportedLeftFirst) {
    TreemapHarness h(folder("/r", {file("/r/big", 100)}), {400, 200});
    h.view.pointerAt(h.view.drawnRect("/r/big").topLeft() + QPointF(10, 10));
    h.hovers.clear();
    h.set([](TreemapInputs& in) { in.root = folder("/r", {file("/r/other", 100)}); });
    EXPECT_EQ(h.hovers, (std::vector<std::pair<std::string, bool>>{{"big", false}, {"other", true}}));
    EXPECT_EQ(h.view.tileState("/r/big"), nullptr);
}

// Tiles pass to a new category focus over 0.14 s and to the cleanup colouring over 0.2 s; under
// reduce motion they change at once.
TEST(TreemapView, TilesEaseIntoANewEmphasisUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        TreemapHarness h(mixedFolder(), {600, 400}, reduce);
        ASSERT_FALSE(h.view.isAnimating());
        h.set([](TreemapInputs& in) { in.emphasis.selectedCategory = DiskCategory::files; });
        EXPECT_EQ(h.view.isAnimating(), !reduce) << reduce;
        h.environment.timeline.advance(0.1);
        EXPECT_EQ(h.view.isAnimating(), !reduce) << reduce;
        h.environment.timeline.advance(0.05);
        EXPECT_FALSE(h.view.isAnimating()) << reduce;
        h.set([](TreemapInputs& in) { in.emphasis.cleanupMode = true; });
        h.environment.timeline.advance(0.15);
        EXPECT_EQ(h.view.isAnimating(), !reduce) << reduce;
        h.environment.timeline.advance(0.06);
        EXPECT_FALSE(h.view.isAnimating()) << reduce;
    }
}

TEST(TreemapView, SmallTilesAndReducedMotionNeverTilt) {
    // A cell of exactly 180 points in width.
    TreemapHarness small(folder("/r", {file("/r/f", 100)}), {180, 200});
    small.view.pointerAt(small.view.drawnRect("/r/f").topLeft() + QPointF(5, 5));
    EXPECT_EQ(small.view.tileState("/r/f")->tiltX.target(), 0);

    TreemapHarness reduced(folder("/r", {file("/r/f", 100)}), {400, 200}, true);
    reduced.view.pointerAt(reduced.view.drawnRect("/r/f").topLeft() + QPointF(5, 5));
    EXPECT_TRUE(reduced.view.tileState("/r/f")->hovering);
    EXPECT_EQ(reduced.view.tileState("/r/f")->tiltX.target(), 0);
}

TEST(TreemapView, SearchNoticeButtonShowsTheListAndTheCleanupHintLetsClicksThrough) {
    TreemapHarness h(mixedFolder());
    h.set([](TreemapInputs& in) {
        in.searchText = QStringLiteral("deep");
        in.matchingIDs = {"/r/a/x/deep"};
    });
    ASSERT_EQ(h.view.pass().overlay, TreemapOverlay::searchNotice);
    const std::optional<QRectF> button = h.view.listButtonRect();
    ASSERT_TRUE(button);
    h.click(button->center().toPoint());
    EXPECT_EQ(h.listRequests, 1);
    // The notice takes the pointer over its area: the tile under it is not clicked.
    h.click(h.view.overlayRect()->topLeft().toPoint() + QPoint(4, 4));
    EXPECT_TRUE(h.selected.empty());

    h.set([](TreemapInputs& in) {
        in.searchText.clear();
        in.emphasis.cleanupMode = true;
    });
    ASSERT_EQ(h.view.pass().overlay, TreemapOverlay::cleanupHint);
    const QPoint underHint = h.view.overlayRect()->center().toPoint();
    const TreemapView::Hit hit = h.view.hitAt(underHint);
    ASSERT_NE(hit.tile, nullptr);
    h.click(underHint);
    EXPECT_EQ(h.selected, Names{hit.tile->node->name});
}

TEST(TreemapView, TilesMoveAndFadeOnlyWhenTheRootsBytesChange) {
    TreemapHarness h(folder("/r", {file("/r/a", 500), file("/r/b", 500)}));
    const QRectF before = h.view.drawnRect("/r/a");

    // A resize lays out at once.
    h.view.resize(500, 400);
    EXPECT_FALSE(h.view.isAnimating());
    EXPECT_EQ(h.view.drawnRect("/r/a"), TreemapRules::drawnRect(h.tile("/r/a").frame));

    // New bytes: "a" grows over 0.28 s, "b" fades out, "c" fades in.
    h.view.resize(600, 400);
    h.set([](TreemapInputs& in) { in.root = folder("/r", {file("/r/a", 900), file("/r/c", 300)}); });
    EXPECT_TRUE(h.view.isAnimating());
    EXPECT_EQ(h.view.drawnRect("/r/a"), before);
    h.environment.timeline.advance(0.1);
    const QRectF target = TreemapRules::drawnRect(h.tile("/r/a").frame);
    EXPECT_GT(h.view.drawnRect("/r/a").width(), before.width());
    EXPECT_LT(h.view.drawnRect("/r/a").width(), target.width());
    h.settle();
    EXPECT_EQ(h.view.drawnRect("/r/a"), target);
    EXPECT_FALSE(h.view.isAnimating());
    // The next frame notices that nothing moves any more (frames may come late on a busy machine).
    for (int wait = 0; wait < 100 && h.view.isTicking(); ++wait)
        QTest::qWait(20);
    EXPECT_FALSE(h.view.isTicking());

    // Under reduce motion the same change lands at once.
    TreemapHarness reduced(folder("/r", {file("/r/a", 500), file("/r/b", 500)}), {600, 400}, true);
    reduced.set([](TreemapInputs& in) { in.root = folder("/r", {file("/r/a", 900), file("/r/c", 300)}); });
    EXPECT_FALSE(reduced.view.isAnimating());
}

TEST(TreemapView, PaintsTilesWithinTheirCells) {
    TreemapHarness h(mixedFolder());
    QImage image(h.view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    h.view.render(&image);
    const QRectF cell = h.tile("/r/b").frame;
    // The tile's body is painted inside its cell; the cell's corner, in the gap beside the rounded
    // tile, shows at most a trace of shadow.
    EXPECT_GT(qAlpha(image.pixel(cell.center().toPoint())), 200);
    EXPECT_LT(qAlpha(image.pixel(QPointF(cell.right() - 0.5, cell.top() + 0.5).toPoint())), 60);
}

TEST(TreemapView, ContextMenuInspectsExploresAndCopiesTheRemaindersParent) {
    TreemapHarness h(mixedFolder());
    std::vector<std::string> inspected;
    QObject::connect(&h.view, &TreemapView::inspectRequested,
                     [&](const DiskNodePtr& node) { inspected.push_back(node->name); });
    // Opens the menu over `id` and chooses the item titled `title`.
    const auto choose = [&](const std::string& id, const QString& title) {
        const QPoint at = h.bodyPoint(id);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, h.view.mapToGlobal(at));
        QApplication::sendEvent(&h.view, &event);
        QMenu* menu = h.view.findChildren<QMenu*>().constLast();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == title) action->trigger();
        }
        menu->close();
        delete menu;
    };
    choose("/r/a/x", QStringLiteral("Inspect"));
    choose(summaryID(h), QStringLiteral("Explore inside"));
    choose(summaryID(h), QStringLiteral("Copy parent path"));
    EXPECT_EQ(inspected, Names{"x"});
    EXPECT_EQ(h.explored, Names{"Other"});
    EXPECT_EQ(h.environment.clipboard.texts, std::vector<std::string>{"/r"});
    EXPECT_TRUE(h.selected.empty());
}

TEST(TreemapView, ALeaningTileKeepsItsBodyLightAndItsEdgeAThinBand) {
    TreemapHarness h(folder("/r", {file("/r/big", 100)}), {400, 200});
    const auto render = [&] {
        QImage image(h.view.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        h.view.render(&image);
        return image;
    };
    const QPoint middle = h.view.drawnRect("/r/big").center().toPoint();
    const QColor atRest = render().pixelColor(middle);
    h.view.pointerAt(h.view.drawnRect("/r/big").topLeft() + QPointF(30, 20));
    h.settle();
    ASSERT_NE(h.view.tilt("/r/big"), QPointF());
    const QColor leaning = render().pixelColor(middle);
    // The hover brightens the body a little; it never fills it with the edge's ink.
    EXPECT_LT(std::abs(leaning.lightness() - atRest.lightness()), 30);
}

TEST(TreemapView, AHoverFrameRedrawsTheLiveTileAndLeavesTheRestAsAtRest) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // Reduced motion: hovered tiles lift and brighten but never lean past their shadows.
        TreemapHarness h(mixedFolder(), {600, 400}, true);
        const auto render = [&] {
            QImage image(h.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            h.view.render(&image);
            return image;
        };
        const QImage atRest = render();
        // A nested tile, then a top-level one.
        for (const char* const id : {"/r/a/x", "/r/b"}) {
            SCOPED_TRACE(id);
            h.view.pointerAt(h.bodyPoint(id));
            h.settle();
            ASSERT_TRUE(h.view.tileState(id) && h.view.tileState(id)->hovering);
            const QImage hovered = render();
            // The lifted shadow reaches some 13 points past the tile.
            const QRectF live = h.view.drawnRect(id).adjusted(-16, -16, 16, 16);
            int changedOutside = 0;
            for (int y = 0; y < atRest.height(); y += 3) {
                for (int x = 0; x < atRest.width(); x += 3) {
                    if (live.contains(QPointF(x, y) / ratio)) continue;
                    if (atRest.pixel(x, y) != hovered.pixel(x, y)) ++changedOutside;
                }
            }
            EXPECT_EQ(changedOutside, 0);
            const QPoint inside = (h.view.drawnRect(id).center() * ratio).toPoint();
            EXPECT_NE(atRest.pixel(inside), hovered.pixel(inside));
        }
        h.view.pointerGone();
        h.settle();
        EXPECT_EQ(render(), atRest);
    }
}


TEST(TreemapView, AHoverFrameInsideAWindowAndWithinARegionPaintsAsTheViewAlone) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        ViewTestEnvironment environment(false);
        QWidget window;
        window.resize(700, 500);
        TreemapView view(environment.view(), &window);
        view.setGeometry(37, 23, 600, 400);
        TreemapInputs inputs;
        inputs.root = mixedFolder();
        view.setInputs(inputs);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        environment.timeline.advance(2);
        // A top-level folder lifting and leaning under the pointer, halfway through its spring.
        const QRectF folder = view.drawnRect("/r/a");
        view.pointerAt(folder.topLeft() + QPointF(30, 20));
        environment.timeline.advance(0.08);
        ASSERT_NE(view.tilt("/r/a"), QPointF());
        const auto picture = [ratio](const QSize& size) {
            QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(255, 0, 255));
            return image;
        };
        QImage alone = picture(view.size());
        view.render(&alone);
        // Moved within the window's picture.
        QImage inWindow = picture(window.size());
        window.render(&inWindow);
        const QImage placed = inWindow.copy(QRect(QPoint(37, 23) * ratio, view.size() * ratio));
        // Bands that cut the leaning tile elsewhere round its edges a little otherwise.
        EXPECT_LE(largestDifference(placed, alone), 4);
        if (ratio == 1) {
            // Into the window's own backing store, as the screen shows it.
            view.repaint();
            const QImage stored = window.screen()->grabWindow(window.winId()).toImage().copy(view.geometry());
            EXPECT_LE(largestDifference(stored.convertToFormat(alone.format()), alone), 4);
        }
        // Within two rectangles of it (a part uncovered): the rest is left as it was.
        const QRegion region = QRegion(100, 50, 200, 150) + QRegion(350, 200, 120, 100);
        QImage part = picture(view.size());
        view.render(&part, region.boundingRect().topLeft(), region);
        int changedOutside = 0;
        QImage within = alone;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                if (region.contains(QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)))) continue;
                if (part.pixel(x, y) != qRgb(255, 0, 255)) ++changedOutside;
                within.setPixel(x, y, part.pixel(x, y));
            }
        }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_LE(largestDifference(part, within), 4);
    }
}

TEST(TreemapView, ALiveFolderWrittenAPixelAtATimeLooksAsThePainterDrawsIt) {
    // A top-level folder under the pointer as it starts to lift (upright) and halfway through
    // its spring (leaning): into a premultiplied picture, its body is written a pixel at a time
    // with its nested tiles laid over it row by row; into one of straight alpha the painter
    // draws it all.
    const struct {
        const char* name;
        DiskNodePtr root;
        std::string id;
        double after;
        bool pressed;
    } moments[] = {{"upright", mixedFolder(), "/r/a", 0, false},
                   {"leaning", mixedFolder(), "/r/a", 0.08, false},
                   // At its middle, where it does not lean.
                   {"pressed, shrinking upright", folder("/r", {file("/r/big", 100)}), "/r/big", 0.05, true}};
    for (const double ratio : {1.0, 2.0}) {
        for (const auto& moment : moments) {
            SCOPED_TRACE(testing::Message() << moment.name << " at " << ratio << "x");
            TreemapHarness h(moment.root);
            const QRectF tile = h.view.drawnRect(moment.id);
            const QSizeF frame = h.tile(moment.id).frame.size();
            const QPointF point =
                tile.topLeft() + (moment.pressed ? QPointF(frame.width(), frame.height()) / 2 : QPointF(30, 20));
            h.view.pointerAt(point);
            if (moment.pressed) QTest::mousePress(&h.view, Qt::LeftButton, {}, point.toPoint());
            h.environment.timeline.advance(moment.after);
            ASSERT_TRUE(h.view.tileState(moment.id) && h.view.tileState(moment.id)->hovering);
            const bool leans = h.view.tilt(moment.id) != QPointF();
            ASSERT_EQ(leans, !moment.pressed && moment.after > 0);
            QImage written(h.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            written.setDevicePixelRatio(ratio);
            h.view.render(&written);
            QImage painted(h.view.size() * ratio, QImage::Format_ARGB32);
            painted.setDevicePixelRatio(ratio);
            h.view.render(&painted);
            const QImage reference = painted.convertToFormat(written.format());
            // Inside the nested tiles, clear of their edges: their bodies over the folder's, to
            // rounding.
            int largest = 0;
            for (const char* const nested : {"/r/a/x", "/r/a/y"}) {
                if (!h.view.tile(nested)) continue;
                const QRect inside = QRectF(h.view.drawnRect(nested).adjusted(4, 4, -4, -4).topLeft() * ratio,
                                            h.view.drawnRect(nested).adjusted(4, 4, -4, -4).size() * ratio)
                                         .toAlignedRect();
                largest = std::max(largest, largestDifference(written.copy(inside), reference.copy(inside)));
            }
            EXPECT_LE(largest, 3);
            // Everywhere: the leaning edges antialiased a little apart (hairlines in perspective
            // against distances to them).
            EXPECT_LE(largestDifference(written, reference), leans ? 48 : 16);
        }
    }
}

TEST(TreemapView, AMovingFrameDrawnInBandsLooksAsOneDrawnWhole) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TreemapHarness h(mixedFolder());
        // New bytes: tiles move between their cells, "b" fades out and "c" fades in.
        h.set([](TreemapInputs& in) {
            in.root = folder("/r", {folder("/r/a", {file("/r/a/x", 500), file("/r/a/y", 300)}), file("/r/c", 400)});
        });
        h.environment.timeline.advance(0.12);
        ASSERT_TRUE(h.view.isAnimating());
        // Into a picture the view writes in bands on the pool; through a painter with a clip of
        // its own it draws every tile whole.
        const auto picture = [&](bool clipped) {
            QImage image(h.view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            if (clipped) painter.setClipRect(QRect(QPoint(0, 0), h.view.size()));
            h.view.render(&painter);
            return image;
        };
        // Thin edges drawn whole are stroked as hairlines, some levels apart from band fills
        // (most at 1x, where a hairline is a whole pixel).
        EXPECT_LE(largestDifference(picture(false), picture(true)), ratio == 1 ? 20 : 8);
    }
}

// A screen reader's focus was on a tile the new map no longer has: opening a folder, and going
// back, says the folder shown now (its name, size and item count), then reports the tile the keys
// are on, the first one inside, or the folder left when going back.
TEST(TreemapView, OpeningAFolderOrGoingBackSaysTheFolderThenTheKeysTile) {
    TreemapHarness h(mixedFolder());
    h.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    h.view.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(h.view.hasFocus());
    HeardEvents heard;
    const DiskNodePtr root = h.inputs.root;
    const DiskNodePtr a = root->children.front();

    h.set([&](TreemapInputs& in) { in.root = a; });
    EXPECT_EQ(h.view.keyboardTile(), std::optional<std::string>("/r/a/x"));
    ASSERT_EQ(heard.spoken().size(), 2) << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heard.spoken()[0], QStringLiteral("a, 600 B, 2 items"));
    EXPECT_TRUE(heard.spoken()[1].startsWith(QStringLiteral("x, 400 B"))) << heard.spoken()[1].toStdString();

    heard.clear();
    h.set([&](TreemapInputs& in) { in.root = root; });
    ASSERT_EQ(heard.spoken().size(), 2) << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heard.spoken()[0], QStringLiteral("r, 1 KB, 3 items"));
    EXPECT_TRUE(heard.spoken()[1].startsWith(QStringLiteral("a, 600 B"))) << heard.spoken()[1].toStdString();

    // Opening it again is said again, word for word.
    heard.clear();
    h.set([&](TreemapInputs& in) { in.root = a; });
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("a, 600 B, 2 items")});
}
