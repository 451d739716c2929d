#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Support/AccessibilityAudit.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewTestEnvironment.h"
#include "Support/KeyboardAccess.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tavrik::test;

namespace {

// /r: a folder "a" (half), then the files "b" (30 %) and "c" (20 %).
DiskNodePtr threeSlices() {
    return folder("/r", {folder("/r/a", {file("/r/a/cache", 50)}), file("/r/b", 30), file("/r/c", 20)});
}

// /r with `count` files of falling sizes, so the side list scrolls.
DiskNodePtr manySlices(int count) {
    std::vector<DiskNodePtr> children;
    for (int i = 0; i < count; ++i)
        children.push_back(file("/r/f" + std::to_string(i), 1000 - i));
    return folder("/r", std::move(children));
}

struct ViewHarness {
    explicit ViewHarness(DiskNodePtr root, bool reduceMotion = false, QSize size = {900, 500})
        : environment(reduceMotion), view(environment.view()) {
        view.resize(size);
        inputs.root = std::move(root);
        view.setInputs(inputs);
        view.show();
        settle();
        QObject::connect(&view, &OrbitMapView::hoverReported,
                         [this](const DiskNodePtr& node, bool on) { hovers.emplace_back(node->name, on); });
        QObject::connect(&view, &OrbitMapView::openRequested,
                         [this](const DiskNodePtr& node) { opened.push_back(node->name); });
        QObject::connect(&view, &OrbitMapView::inspectRequested,
                         [this](const DiskNodePtr& node) { inspected.push_back(node->name); });
        QObject::connect(&view, &OrbitMapView::exploreRequested,
                         [this](const DiskNodePtr& node) { explored.push_back(node->name); });
        QObject::connect(&view, &OrbitMapView::backRequested, [this] { ++backs; });
    }

    void settle() { environment.timeline.advance(2); }
    void set(const std::function<void(OrbitMapInputs&)>& change) {
        change(inputs);
        view.setInputs(inputs);
    }
    double diameter() const { return view.layout().diameter; }
    // The point at `fraction` of the turn, `ratio` of the diameter from the middle, in the
    // ring square's coordinates, and the same in the ring widget's.
    QPointF ringPoint(double fraction, double ratio = 0.45) const {
        const double d = diameter();
        return OrbitGeometry::pointAt(QPointF(d / 2, d / 2), fraction, d * ratio);
    }
    QPoint widgetPoint(const QPointF& ringPoint) const {
        const QPointF offset = view.ringSquare().topLeft() - QPointF(view.ringWidget()->pos());
        return (ringPoint + offset).toPoint();
    }
    void click(const QPointF& ringPoint) {
        QTest::mouseClick(view.ringWidget(), Qt::LeftButton, {}, widgetPoint(ringPoint));
    }
    // The ring painted on a transparent image the size of its widget.
    QImage ringImage() const {
        QWidget* ring = view.ringWidget();
        QImage image(ring->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        ring->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    int alphaAt(const QImage& image, const QPointF& ringPoint) const {
        return qAlpha(image.pixel(widgetPoint(ringPoint)));
    }

    ViewTestEnvironment environment;
    OrbitMapView view;
    OrbitMapInputs inputs;
    std::vector<std::pair<std::string, bool>> hovers;
    std::vector<std::string> opened, inspected, explored;
    int backs = 0;
};

// The number of pixels of `a` and `b` that differ by more than `tolerance` in some channel.
int pixelsApart(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            apart += most > tolerance;
        }
    }
    return apart;
}

// The side list's rows painted on a transparent image.
QImage listImage(const OrbitMapView& view) {
    PaintedRowList* list = view.listWidget();
    QImage image(list->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    list->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

using Reports = std::vector<std::pair<std::string, bool>>;
using Names = std::vector<std::string>;

}  // namespace

TEST(OrbitMapView, HoverReportsTheOldSliceLeftBeforeTheNewOneAndPausesWhileScanning) {
    ViewHarness h(threeSlices());
    h.view.ringPointerAt(h.ringPoint(0.25));  // a
    h.view.ringPointerAt(h.ringPoint(0.3));   // still a: no report
    h.view.ringPointerAt(h.ringPoint(0.6));   // b
    h.view.ringPointerAt(h.ringPoint(0, 0));  // the centre: nothing hovered
    EXPECT_EQ(h.hovers, (Reports{{"a", true}, {"a", false}, {"b", true}, {"b", false}}));

    // The list hovers the same slices; the ring's leave does not clear the list's hover.
    h.hovers.clear();
    PaintedRowList* list = h.view.listWidget();
    list->pointerAt(list->rowRect(2).center());
    h.view.ringPointerGone();
    EXPECT_EQ(h.hovers, (Reports{{"c", true}}));
    EXPECT_EQ(h.view.hover().source(), OrbitHover::Source::list);
    EXPECT_TRUE(h.view.ringMenuItems().empty());  // the ring's menu is only for its own hover
    EXPECT_EQ(h.view.centreContent().title, QStringLiteral("c"));

    // A scan starting reports the hovered slice left; the pointer then changes nothing.
    h.hovers.clear();
    h.set([](OrbitMapInputs& in) { in.isScanning = true; });
    h.view.ringPointerAt(h.ringPoint(0.25));
    list->pointerAt(list->rowRect(0).center());
    EXPECT_EQ(h.hovers, (Reports{{"c", false}}));
    EXPECT_FALSE(h.view.hover().hoveredID());
}

TEST(OrbitMapView, RingHoverFeedsTheTooltipMenuAndCentre) {
    ViewHarness h(threeSlices());
    EXPECT_EQ(h.view.ringToolTip(), QStringLiteral("Hover a slice to inspect its space"));
    h.view.ringPointerAt(h.ringPoint(0.6));
    EXPECT_EQ(h.view.ringToolTip(), QStringLiteral("b · 30 B · 30% of this view"));
    const std::vector<NodeMenuItem> menu = h.view.ringMenuItems();
    ASSERT_EQ(menu.size(), 3u);  // a file: inspect, copy, reveal
    EXPECT_EQ(menu[0].title, QStringLiteral("Inspect ") + PlainText::fromName(QStringLiteral("b")));
    EXPECT_EQ(h.view.centreContent().caption, QStringLiteral("30% of this view"));
}

TEST(OrbitMapView, TheCentreCountsOverToTheHoveredSliceUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        ViewHarness h(threeSlices(), reduce);
        EXPECT_EQ(h.view.centreChange(), 1);
        h.view.ringPointerAt(h.ringPoint(0.6));
        h.environment.timeline.advance(0.05);
        if (reduce) {
            EXPECT_EQ(h.view.centreChange(), 1);
        } else {
            EXPECT_GT(h.view.centreChange(), 0);
            EXPECT_LT(h.view.centreChange(), 1);
        }
        // Mid-change the centre is still moving; under reduce motion it already shows its end.
        const QImage middle = h.view.ringWidget()->grab().toImage();
        h.settle();
        EXPECT_EQ(h.view.centreChange(), 1);
        const QImage after = h.view.ringWidget()->grab().toImage();
        EXPECT_EQ(middle == after, reduce);
    }
}

// Where the view's edge is nearer the ring than the room kept around its square for a lifted
// slice and the shadows (side by side, 12 points from the left edge; stacked, at the top), that
// room is cut to the view: the ring reaches nowhere past it, and is drawn and hit on its square.
TEST(OrbitMapView, TheRingKeepsInsideTheViewAndIsDrawnAndHitOnItsSquare) {
    for (const QSize size : {QSize(900, 500), QSize(420, 700)}) {
        SCOPED_TRACE(size.width());
        ViewHarness h(threeSlices(), false, size);
        EXPECT_TRUE(h.view.rect().contains(h.view.ringWidget()->geometry()));
        const double d = h.diameter();
        const QPointF square = h.view.layout().sideBySide ? QPointF(12, (size.height() - d) / 2)
                                                          : QPointF((size.width() - d) / 2, 0);
        EXPECT_NEAR(h.view.ringSquare().left(), square.x(), 1);
        EXPECT_NEAR(h.view.ringSquare().top(), square.y(), 1);
        // b, from 0.5 to 0.8 of the turn, on its left where the edge is near.
        const QPointF b = h.ringPoint(0.75);
        EXPECT_GT(h.alphaAt(h.ringImage(), b), 0);
        h.click(b);
        EXPECT_EQ(h.opened, Names{"b"});
    }
}

TEST(OrbitMapView, ClicksOpenTheSliceUnderThePointerOnlyInsideTheRing) {
    ViewHarness h(threeSlices());
    h.click(h.ringPoint(0.25));
    h.click(h.ringPoint(0.9));
    h.click(h.ringPoint(0.9));
    EXPECT_EQ(h.opened, (Names{"a", "c", "c"}));
    // Every click raises the ring selection, also for the same slice.
    EXPECT_EQ(h.view.ringSelection().sequence, 3);
    EXPECT_EQ(h.view.ringSelection().id, std::optional<std::string>("/r/c"));
    EXPECT_TRUE(h.view.ringSelection().animated);

    // The square's corners, the centre and the track inside the slices are dead.
    h.opened.clear();
    const double d = h.diameter();
    for (const QPointF& dead :
         {QPointF(3, 3), QPointF(d - 3, d - 3), QPointF(d / 2, d / 2), h.ringPoint(0.1, 0.2)})
        h.click(dead);
    EXPECT_TRUE(h.opened.empty());
    EXPECT_EQ(h.backs, 0);  // no parent: the centre is no button

    h.set([](OrbitMapInputs& in) { in.canGoBack = true; });
    h.click(QPointF(d / 2, d / 2));
    h.click(QPointF(3, 3));
    EXPECT_EQ(h.backs, 1);
    EXPECT_TRUE(h.opened.empty());

    // A press and its release must land on the same slice or on the centre.
    QWidget* ring = h.view.ringWidget();
    const auto drag = [&](const QPointF& from, const QPointF& to) {
        QTest::mousePress(ring, Qt::LeftButton, {}, h.widgetPoint(from));
        QTest::mouseRelease(ring, Qt::LeftButton, {}, h.widgetPoint(to));
    };
    drag(h.ringPoint(0.25), QPointF(d / 2, d / 2));  // a slice, let go over the centre
    drag(QPointF(d / 2, d / 2), h.ringPoint(0.9));   // the centre, let go over a slice
    drag(h.ringPoint(0.25), h.ringPoint(0.9));       // one slice, let go over another
    EXPECT_EQ(h.backs, 1);
    EXPECT_TRUE(h.opened.empty());
    drag(h.ringPoint(0.25), h.ringPoint(0.3));  // within the same slice
    EXPECT_EQ(h.opened, Names{"a"});
}

// A folder row's explore button is a button of its own to assistive technology.
TEST(OrbitMapView, ListRowsOfferTheirExploreButton) {
    ViewHarness h(threeSlices());
    const std::vector<AccessibleItem> items = h.view.listWidget()->accessibleItems();
    const auto explore = std::find_if(items.begin(), items.end(), [](const AccessibleItem& item) {
        return item.role == QAccessible::Button && item.label.startsWith(QStringLiteral("Explore inside "));
    });
    ASSERT_NE(explore, items.end());
    h.view.listWidget()->activateAccessiblePart(explore->key, explore->part);
    ASSERT_EQ(h.explored.size(), 1u);
    EXPECT_EQ(explore->label, QStringLiteral("Explore inside ") + PlainText::fromBytes(h.explored.front()));
}

TEST(OrbitMapView, AFolderWithoutSlicesOffersNothingToChoose) {
    ViewHarness h(folder("/r", {file("/r/empty", 0)}));
    EXPECT_EQ(h.view.ringWidget()->accessibleName(), QStringLiteral("Orbit map, 0 items"));
    EXPECT_EQ(h.view.centreContent().caption, QStringLiteral("0 items in view"));
    EXPECT_TRUE(h.view.listWidget()->rows().empty());
    h.view.activateWindow();
    h.view.ringWidget()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    h.click(h.ringPoint(0.3));
    QTest::keyClick(h.view.ringWidget(), Qt::Key_Right);
    EXPECT_TRUE(h.opened.empty());
    EXPECT_TRUE(h.inspected.empty());
    EXPECT_EQ(h.view.ringSelection().sequence, 0);
}

TEST(OrbitMapView, FilesStayOpenableWhileScanningAndFoldersWait) {
    ViewHarness h(threeSlices());
    h.set([](OrbitMapInputs& in) { in.isScanning = true; });
    PaintedRowList* list = h.view.listWidget();
    const auto clickRow = [&](int index, double fromRight = -1) {
        const QRectF row = list->rowRect(index);
        const QPointF point = fromRight < 0 ? QPointF(row.left() + 40, row.center().y())
                                            : QPointF(row.right() - fromRight, row.center().y());
        QTest::mouseClick(list, Qt::LeftButton, {}, point.toPoint());
    };
    clickRow(0);                 // folder a: disabled
    clickRow(0, 18);             // its chevron: disabled
    clickRow(1);                 // file b
    h.click(h.ringPoint(0.95));  // the ring opens whatever it is given, the main window decides
    EXPECT_EQ(h.opened, (Names{"b", "c"}));
    EXPECT_TRUE(h.explored.empty());

    h.set([](OrbitMapInputs& in) { in.isScanning = false; });
    clickRow(0);
    clickRow(0, 18);
    EXPECT_EQ(h.opened.back(), "a");
    EXPECT_EQ(h.explored, (Names{"a"}));
}

// The arrow keys step the ring's keyboard slice around the ring, from the inspected slice at
// first and then from the slice they chose, lifting it and showing it in the centre as a hover
// would, without opening the inspector; Return or Space inspects the slice they are on, as the
// ring's spoken hint says.
TEST(OrbitMapView, ArrowKeysStepAroundTheRingWithoutInspectingAndReturnInspects) {
    ViewHarness h(threeSlices());
    QWidget* ring = h.view.ringWidget();
    QTest::keyClick(ring, Qt::Key_Right);  // no focus: nothing
    EXPECT_EQ(h.view.ringSelection().sequence, 0);

    h.view.activateWindow();
    ring->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    ASSERT_TRUE(h.view.ringFocused());
    h.set([](OrbitMapInputs& in) { in.emphasis.inspectedNodeID = "/r/a"; });
    struct Case {
        Qt::Key key;
        std::string expected;
    };
    const Case cases[] = {{Qt::Key_Right, "b"}, {Qt::Key_Right, "c"}, {Qt::Key_Down, "a"},
                          {Qt::Key_Left, "c"},  {Qt::Key_Up, "b"},    {Qt::Key_Down, "c"}};
    for (const Case& c : cases) {
        QTest::keyClick(ring, c.key);
        ASSERT_TRUE(h.view.keyboardNode());
        EXPECT_EQ(h.view.keyboardNode()->name, c.expected) << c.key;
        ASSERT_TRUE(h.view.hoveredNode());
        EXPECT_EQ(h.view.hoveredNode()->name, c.expected) << "lifted and in the centre";
    }
    EXPECT_TRUE(h.inspected.empty()) << "stepping opens no inspector";
    EXPECT_FALSE(h.view.ringSelection().animated);
    EXPECT_EQ(h.view.ringSelection().sequence, 6);

    QTest::keyClick(ring, Qt::Key_Return);
    EXPECT_EQ(h.inspected, Names{"c"});
    QTest::keyClick(ring, Qt::Key_Space);
    EXPECT_EQ(h.inspected, (Names{"c", "c"}));

    // Assistive technology hears the slice the keys are on, with its size and share.
    const QAccessibleInterface* focused = nullptr;
    for (QAccessibleInterface* item : tavrik::test::paintedItems(ring)) {
        if (item->state().focused) focused = item;
    }
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->text(QAccessible::Name).startsWith(QStringLiteral("c, "))) << focused->text(QAccessible::Name).toStdString();

    // The ring's spoken hint says just that: the arrows move, Return inspects.
    const QString hint = QAccessible::queryAccessibleInterface(ring)->text(QAccessible::Description);
    EXPECT_EQ(hint, QStringLiteral("Use arrow keys to move between slices and Return to inspect one"));

    // Leaving the ring takes the keys' lift with it.
    ring->clearFocus();
    EXPECT_FALSE(h.view.hoveredNode());
}

TEST(OrbitMapView, TheRingSelectionScrollsItsRowToTheMiddleOfTheList) {
    ViewHarness h(manySlices(60));
    PaintedRowList* list = h.view.listWidget();
    ASSERT_GT(list->maximumScrollOffset(), 0);
    const double middle = list->height() / 2.0;
    // Slice 30 sits just before half the turn (sizes fall slowly).
    const OrbitItem& target = h.view.items()[30];
    h.click(h.ringPoint((target.start + target.end) / 2));
    ASSERT_EQ(h.opened, (Names{"f30"}));
    EXPECT_EQ(list->currentScrollOffset(), 0);  // a click scrolls with an animation
    h.settle();
    EXPECT_NEAR(list->rowRect(30).center().y(), middle, 1);

    // Clicking it again after scrolling away brings it back.
    list->scrollToOffset(0, Animation::none());
    h.click(h.ringPoint((target.start + target.end) / 2));
    h.settle();
    EXPECT_NEAR(list->rowRect(30).center().y(), middle, 1);

    // An arrow key scrolls at once, from the slice chosen last.
    h.view.activateWindow();
    h.view.ringWidget()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    list->scrollToOffset(0, Animation::none());
    QTest::keyClick(h.view.ringWidget(), Qt::Key_Right);
    EXPECT_NEAR(list->rowRect(31).center().y(), middle, 1);
}

TEST(OrbitMapView, PixelsShowTheGapAtTwelveAndDimmedSlicesFainter) {
    ViewHarness one(folder("/r", {file("/r/only", 100)}));
    const QImage single = one.ringImage();
    EXPECT_LT(one.alphaAt(single, one.ringPoint(0)), 30);  // the gap where the ring closes
    EXPECT_GT(one.alphaAt(single, one.ringPoint(0.02)), 240);
    EXPECT_GT(one.alphaAt(single, one.ringPoint(0.98)), 240);

    ViewHarness h(threeSlices());
    const QImage plain = h.ringImage();
    const int bright = h.alphaAt(plain, h.ringPoint(0.6));
    EXPECT_GT(bright, 240);
    // A search focused on a match inside a dims every other slice to 0.24.
    h.set([](OrbitMapInputs& in) {
        in.searchText = QStringLiteral("cache");
        in.matchingPaths = {"/r/a/cache"};
        in.focusedMatchPath = "/r/a/cache";
    });
    const QImage dimmed = h.ringImage();
    EXPECT_NEAR(h.alphaAt(dimmed, h.ringPoint(0.6)), 0.24 * bright, 8);
    EXPECT_GT(h.alphaAt(dimmed, h.ringPoint(0.25)), 240);
}

TEST(OrbitMapView, TheOpeningSweepRevealsTheRingOncePerFolder) {
    ViewHarness h(threeSlices());
    EXPECT_EQ(h.view.revealProgress(), 1);
    // Another folder starts from nothing: no hover until the sweep has reached the slice.
    h.set([](OrbitMapInputs& in) { in.root = folder("/s", {file("/s/x", 60), file("/s/y", 40)}); });
    EXPECT_EQ(h.view.revealProgress(), 0);
    h.view.ringPointerAt(h.ringPoint(0.2));
    EXPECT_TRUE(h.hovers.empty());
    h.environment.timeline.advance(0.016);
    h.environment.timeline.advance(0.05);
    const double partway = h.view.revealProgress();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 1);
    h.settle();
    EXPECT_EQ(h.view.revealProgress(), 1);
    // The same folder again (a new value, same identifier) does not restart it.
    h.set([](OrbitMapInputs& in) { in.root = folder("/s", {file("/s/x", 70), file("/s/y", 30)}); });
    EXPECT_EQ(h.view.revealProgress(), 1);
    // Coming on screen again (another layout was chosen meanwhile) sweeps it open once more.
    h.view.hide();
    h.view.show();
    EXPECT_EQ(h.view.revealProgress(), 0);
    h.settle();
    EXPECT_EQ(h.view.revealProgress(), 1);

    // Reduce motion shows every folder whole at once and stops a running sweep.
    h.set([](OrbitMapInputs& in) { in.root = threeSlices(); });
    EXPECT_LT(h.view.revealProgress(), 1);
    h.environment.motion.setAppSetting(true);
    EXPECT_EQ(h.view.revealProgress(), 1);
    h.set([](OrbitMapInputs& in) { in.root = folder("/t", {file("/t/z", 1)}); });
    EXPECT_EQ(h.view.revealProgress(), 1);
    h.view.hide();
    h.view.show();
    EXPECT_EQ(h.view.revealProgress(), 1);
}

TEST(OrbitMapView, NothingTicksOnceTheRingIsAtRest) {
    ViewHarness h(threeSlices());
    PaintedRowList* list = h.view.listWidget();
    h.view.ringPointerAt(h.ringPoint(0.25));
    EXPECT_TRUE(h.view.isTicking());
    EXPECT_TRUE(list->isTicking());  // the hovered row's tint fades in
    h.settle();
    // The next frame notices that nothing moves any more (frames may come late on a busy machine).
    for (int wait = 0; wait < 100 && (h.view.isTicking() || list->isTicking()); ++wait)
        QTest::qWait(20);
    EXPECT_FALSE(h.view.isTicking());
    EXPECT_FALSE(list->isTicking());
}

TEST(OrbitMapView, ListRowsShowTheirNewestTextsAsAFreshListWould) {
    const auto root = [](int64_t bytes) {
        return folder("/r", {folder("/r/a", {file("/r/a/cache", 50)}),
                             file("/r/b with a rather long name that the row has to shorten.txt", bytes),
                             file("/r/c", 20), file("/r/\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9.pdf", 10)});
    };
    ViewHarness h(root(30), true);
    const struct {
        const char* change;
        std::function<void(ViewHarness&)> apply;
    } steps[] = {
        {"a size changes", [&](ViewHarness& v) { v.set([&](OrbitMapInputs& in) { in.root = root(4'000'000); }); }},
        {"a search marks part of a name", [](ViewHarness& v) { v.set([](OrbitMapInputs& in) { in.searchText = "long"; }); }},
        {"the search is cleared", [](ViewHarness& v) { v.set([](OrbitMapInputs& in) { in.searchText.clear(); }); }},
        {"the list narrows", [](ViewHarness& v) { v.view.resize(560, 500); }},
        {"the list widens", [](ViewHarness& v) { v.view.resize(1000, 500); }},
    };
    listImage(h.view);
    listImage(h.view);  // painted twice, as a hover or a scroll paints rows again
    for (const auto& step : steps) {
        step.apply(h);
        ViewHarness fresh(h.inputs.root, true, h.view.size());
        fresh.set([&](OrbitMapInputs& in) { in = h.inputs; });
        const QImage shown = listImage(h.view);
        EXPECT_EQ(pixelsApart(shown, listImage(fresh.view), 40), 0) << step.change;
        EXPECT_EQ(pixelsApart(listImage(h.view), shown, 40), 0) << step.change << ", painted again";
    }
}

TEST(OrbitMapView, TheCardIsOneRoundedShapeWithItsEdgeInsideAtEveryDensity) {
    ViewHarness h(threeSlices(), true, {420, 300});
    for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        const QSize pixels = (QSizeF(h.view.size()) * ratio).toSize();
        QImage card(pixels, QImage::Format_ARGB32_Premultiplied);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::white);  // the window under the card
        h.view.render(&card, QPoint(), QRegion(), {});
        QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::white);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath shape = Painting::roundedRect(QRectF(QPointF(0, 0), h.view.size()), 10);
            painter.fillPath(shape, Painting::withOpacity(Theme::background(), 0.38));
            Painting::strokeInside(painter, shape, QPen(Painting::withOpacity(Theme::border(), 0.72), 1));
        }
        // Antialiasing along the corners may differ by a level or two; no seam, gap or overlap.
        EXPECT_EQ(pixelsApart(card, whole, 3), 0) << "at " << ratio << "x";
    }
}

// While slices lift and spring back, the rest of the ring is exactly as at rest: away from the
// moving slices (their shadows and lift included) no pixel changes, on the frame the hover
// changes, on the frames after it, and as the pointer goes on to the next slice. What a hover
// change starts ahead of its frames draws them as a frame would by itself: a ring hovered
// before it was ever painted (nothing can start early) shows the same frames.
TEST(OrbitMapView, AHoverLeavesTheRestOfTheRingAsAtRest) {
    std::vector<DiskNodePtr> children{file("/r/big", 400)};
    for (int i = 0; i < 30; ++i)
        children.push_back(file("/r/f" + std::to_string(i), 20));
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto hoverFrames = [&](bool paintedAtRest) {
            Painting::clearShadows();
            ViewHarness h(folder("/r", std::vector<DiskNodePtr>(children)));
            QWidget* ring = h.view.ringWidget();
            const auto frame = [&] {
                QImage image(ring->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                ring->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                return image;
            };
            std::vector<QImage> frames;
            if (paintedAtRest) frames.push_back(frame());
            const std::vector<OrbitItem>& items = h.view.items();
            h.view.ringPointerAt(h.ringPoint((items[0].start + items[0].end) / 2));
            for (int i = 0; i < 4; ++i) {
                frames.push_back(frame());
                h.environment.timeline.advance(0.03);
            }
            h.view.ringPointerAt(h.ringPoint((items[1].start + items[1].end) / 2));
            for (int i = 0; i < 3; ++i) {
                frames.push_back(frame());
                h.environment.timeline.advance(0.03);
            }
            // Pixels in the slices' band, a twentieth of the turn or more from the moving slices.
            const QPointF centre = QPointF(h.widgetPoint(h.ringPoint(0, 0))) * ratio;
            const auto apartAway = [&](const QImage& image, const QImage& rest, size_t moving) {
                int compared = 0, apart = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QPointF at = QPointF(x + 0.5, y + 0.5) - centre;
                        if (std::hypot(at.x(), at.y()) < 0.3 * h.diameter() * ratio) continue;
                        double turn = std::atan2(at.x(), -at.y()) / (2 * std::numbers::pi);
                        if (turn < 0) turn += 1;
                        const bool near = std::any_of(items.begin(), items.begin() + moving, [turn](const OrbitItem& item) {
                            const double past = turn - (item.start - 0.05);
                            return past - std::floor(past) < item.end - item.start + 0.1;
                        });
                        if (near) continue;
                        ++compared;
                        apart += image.pixel(x, y) != rest.pixel(x, y);
                    }
                }
                EXPECT_GT(compared, 10000);
                return apart;
            };
            if (paintedAtRest) {
                for (size_t i = 1; i < frames.size(); ++i)
                    EXPECT_EQ(apartAway(frames[i], frames[0], i <= 4 ? 1 : 2), 0) << "frame " << i;
                frames.erase(frames.begin());
            }
            return frames;
        };
        const std::vector<QImage> ahead = hoverFrames(true);
        const std::vector<QImage> inFrame = hoverFrames(false);
        ASSERT_EQ(ahead.size(), inFrame.size());
        for (size_t i = 0; i < ahead.size(); ++i)
            EXPECT_EQ(ahead[i], inFrame[i]) << "frame " << i;
    }
}

// A hover's frames repaint only the part of the ring that changed: kept from the frames before
// and repainted there, the ring is the same as painted whole, as slices lift, the hover goes on
// to the next slice, the centre button swells and everything springs back.
TEST(OrbitMapView, FramesRepaintingWhatChangedLeaveTheRingAsWholeFrames) {
    std::vector<DiskNodePtr> children{folder("/r/big", {file("/r/big/x", 400)})};
    for (int i = 0; i < 5; ++i)
        children.push_back(folder("/r/d" + std::to_string(i), {file("/r/d" + std::to_string(i) + "/x", 60)}));
    for (int i = 0; i < 30; ++i)
        children.push_back(file("/r/f" + std::to_string(i), 5));
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Painting::clearShadows();
        ViewHarness h(folder("/r", std::move(std::vector<DiskNodePtr>(children))));
        h.set([](OrbitMapInputs& inputs) { inputs.canGoBack = true; });
        h.settle();
        QWidget* ring = h.view.ringWidget();
        const auto image = [&] {
            QImage picture(ring->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            return picture;
        };
        QImage kept = image();
        ring->render(&kept, QPoint(), QRegion(), QWidget::DrawChildren);
        const std::vector<OrbitItem>& items = h.view.items();
        int partial = 0;
        const auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                h.environment.timeline.advance(1.0 / 60);
                const QRegion changed = h.view.ringChangedRegion();
                {
                    QPainter clear(&kept);
                    clear.setCompositionMode(QPainter::CompositionMode_Source);
                    for (const QRect& rect : changed)
                        clear.fillRect(rect, Qt::transparent);
                }
                if (!changed.isEmpty())
                    ring->render(&kept, changed.boundingRect().topLeft(), changed, QWidget::DrawChildren);
                QImage whole = image();
                ring->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
                ASSERT_EQ(pixelsApart(kept, whole, 0), 0) << "frame " << i;
                partial += !changed.isEmpty() && changed != QRegion(ring->rect());
            }
        };
        h.view.ringPointerAt(h.ringPoint((items[0].start + items[0].end) / 2));
        frames(8);
        h.view.ringPointerAt(h.ringPoint((items[1].start + items[1].end) / 2));
        frames(8);
        h.view.ringPointerAt(h.ringPoint(0, 0));
        ASSERT_TRUE(h.view.isCenterHovering());
        frames(8);
        h.view.ringPointerGone();
        frames(24);
        EXPECT_GT(partial, 30);
        // At rest again, nothing is left to repaint.
        h.environment.timeline.advance(1);
        frames(1);
        EXPECT_TRUE(h.view.ringChangedRegion().isEmpty());
    }
}

// A lifted slice keeps pictures of what its spring leaves as it is, and the leaning mascot one of
// its lean. They are drawn anew when what they show changes: a ring lifted through such a change
// ends as one lifted after it.
TEST(OrbitMapView, ALiftedSliceIsDrawnAnewWhenWhatItShowsChanges) {
    const auto tree = [](int big) {
        std::vector<DiskNodePtr> children{file("/r/big", big)};
        for (int i = 0; i < 12; ++i)
            children.push_back(file("/r/f" + std::to_string(i), 20));
        return folder("/r", std::move(children));
    };
    struct Change {
        const char* name;
        std::function<void(ViewHarness&)> apply;
        // The slice hovered after the change (the mascot leans towards it).
        size_t sliceAfter = 0;
    };
    // (A widget rendered into an image of another density draws its slices in place: the
    // pictures' density is left to the benchmark's runs at each density.)
    Theme::instance();
    const QPalette original = QApplication::palette();
    const Change changes[] = {
        {"nothing", [](ViewHarness&) {}},
        {"another slice", [](ViewHarness&) {}, 3},
        {"size", [](ViewHarness& h) { h.view.resize(760, 420); }},
        {"inputs", [&](ViewHarness& h) { h.set([&](OrbitMapInputs& inputs) { inputs.root = tree(150); }); }},
        {"appearance",
         [](ViewHarness&) {
             QApplication::setPalette(AppearancePalette::make(Appearance::dark));
             ASSERT_EQ(Theme::appearance(), Appearance::dark);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const auto lifted = [&](ViewHarness& h, size_t slice) {
            const std::vector<OrbitItem>& items = h.view.items();
            h.view.ringPointerAt(h.ringPoint((items[slice].start + items[slice].end) / 2));
            h.settle();
            QWidget* ring = h.view.ringWidget();
            QImage image(ring->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            ring->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        Painting::clearShadows();
        ViewHarness through(tree(400));
        lifted(through, 0);
        change.apply(through);
        through.settle();
        const QImage after = lifted(through, change.sliceAfter);
        QApplication::setPalette(original);

        Painting::clearShadows();
        ViewHarness fresh(tree(400));
        change.apply(fresh);
        fresh.settle();
        const QImage expected = lifted(fresh, change.sliceAfter);
        QApplication::setPalette(original);
        EXPECT_EQ(pixelsApart(after, expected, 0), 0);
    }
}

// The row a screen reader's focus was on leaves with its folder: opening a folder, and going
// back, says the folder shown now, then reports the row the keys are on (the folder's first, or
// the folder left when going back).
TEST(OrbitMapView, OpeningAFolderOrGoingBackSaysTheFolderThenTheKeysRow) {
    ViewHarness h(threeSlices());
    PaintedRowList* list = h.view.listWidget();
    h.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    HeardEvents heard;
    const DiskNodePtr root = h.inputs.root;

    h.set([&](OrbitMapInputs& in) {
        in.root = root->children.front();
        in.canGoBack = true;
    });
    ASSERT_GE(heard.spoken().size(), 2) << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heard.spoken().front(), QStringLiteral("a, 50 B, 1 item"));
    EXPECT_TRUE(heard.spoken().back().contains(QStringLiteral("cache, 50 B"))) << heard.spoken().back().toStdString();

    heard.clear();
    h.set([&](OrbitMapInputs& in) {
        in.root = root;
        in.canGoBack = false;
    });
    ASSERT_GE(heard.spoken().size(), 2) << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heard.spoken().front(), QStringLiteral("r, 100 B, 3 items"));
    EXPECT_TRUE(heard.spoken().back().contains(QStringLiteral("a, 50 B"))) << heard.spoken().back().toStdString();
    EXPECT_EQ(list->focusedControl()->first, "/r/a");
}

// Opening a folder from a row's "Explore inside" button: the button a screen reader's focus was
// on leaves with its row, yet the screen reader looks up from it to its row and the list to tell
// where the focus went. Its object stays, inside its row inside the list, after the folder is
// said and the row the keys go to is reported.
TEST(OrbitMapView, OpeningAFolderFromARowsButtonKeepsTheWayBackForAScreenReader) {
    ViewHarness h(threeSlices());
    PaintedRowList* list = h.view.listWidget();
    h.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    list->setFocus(Qt::TabFocusReason);
    HeardEvents heard;
    QTest::keyClick(list, Qt::Key_Right);
    ASSERT_EQ(list->focusedControl(), std::make_pair(std::string("/r/a"), 1)) << "on the row's button";
    ASSERT_FALSE(heard.events.empty());
    const QAccessible::Id button = heard.events.back().object;
    ASSERT_EQ(heard.events.back().type, QAccessible::Focus);

    heard.clear();
    const DiskNodePtr root = h.inputs.root;
    h.set([&](OrbitMapInputs& in) {
        in.root = root->children.front();
        in.canGoBack = true;
    });
    ASSERT_GE(heard.spoken().size(), 2) << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heard.spoken().front(), QStringLiteral("a, 50 B, 1 item"));
    EXPECT_TRUE(heard.spoken().back().contains(QStringLiteral("cache, 50 B"))) << heard.spoken().back().toStdString();

    QAccessibleInterface* old = QAccessible::accessibleInterface(button);
    ASSERT_NE(old, nullptr) << "the button's object is gone";
    EXPECT_TRUE(old->isValid());
    QAccessibleInterface* row = old->parent();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isValid());
    EXPECT_EQ(row->parent(), QAccessible::queryAccessibleInterface(list));

    // Once the focus moved on over a few other rows, the objects of the rows that left are let go.
    h.set([&](OrbitMapInputs& in) { in.root = manySlices(8); });
    for (int step = 0; step < 5; ++step) QTest::keyClick(list, Qt::Key_Down);
    h.set([](OrbitMapInputs&) {});
    EXPECT_EQ(QAccessible::accessibleInterface(button), nullptr);
}
