#include <gtest/gtest.h>

#include "MainWindow/MapHoverState.h"
#include "MainWindow/StatusViews/CapacityOverviewView.h"
#include "MainWindow/StatusViews/ExplorerStatusLine.h"
#include "MainWindow/StatusViews/MapNotices.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/ViewTestEnvironment.h"
#include "Support/TimerWakeUps.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <optional>
#include <memory>
#include <numbers>

namespace {

constexpr int64_t GB = 1'000'000'000;

DiskNodePtr node(std::string name, int64_t bytes) {
    DiskNode value;
    value.path = "/a/" + name;
    value.name = std::move(name);
    value.bytes = bytes;
    return makeNode(std::move(value));
}

// Counts the layout requests a widget receives: a view that only repaints sends none upwards.
class LayoutRequestCounter : public QObject {
public:
    explicit LayoutRequestCounter(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

// A point of the ring widget at `t` of the turn from 12 o'clock, on the ring's centre line.
QPoint ringPoint(double t, double radius = 32) {
    const double angle = t * 2 * std::numbers::pi - std::numbers::pi / 2;
    return QPointF(CapacityRing::kSide / 2 + radius * std::cos(angle), CapacityRing::kSide / 2 + radius * std::sin(angle))
        .toPoint();
}

// A status line on screen, for the motion tests.
std::unique_ptr<ExplorerStatusLine> shownStatusLine(ViewTestEnvironment& environment) {
    auto line = std::make_unique<ExplorerStatusLine>(environment.view());
    line->resize(300, 40);
    line->show();
    return line;
}

}  // namespace

TEST(CapacityOverviewView, HoverShowsAndClicksPinTheRingsSegments) {
    ViewTestEnvironment environment;
    CapacityOverviewView view(environment.view());
    // Mapped 0 … 0.3, outside 0.3 … 0.6, free 0.6 … 1.
    view.setInputs({VolumeSpace{40 * GB, 100 * GB}, 30 * GB, 0, CapacityScanState::finished});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CapacityRing* ring = view.ring();

    QTest::mouseMove(ring, ringPoint(0.45));
    EXPECT_EQ(view.activeSegment(), CapacitySegment::outside);
    QTest::mouseClick(ring, Qt::LeftButton, {}, ringPoint(0.1));
    EXPECT_EQ(view.pins().selectedSegment, CapacitySegment::mapped);
    // Moving into the centre disc shows the pin again.
    QTest::mouseMove(ring, QPoint(44, 44));
    EXPECT_EQ(view.activeSegment(), CapacitySegment::mapped);
    QTest::mouseClick(ring, Qt::LeftButton, {}, ringPoint(0.8));
    EXPECT_EQ(view.pins().selectedSegment, CapacitySegment::free);
    QTest::mouseClick(ring, Qt::LeftButton, {}, ringPoint(0.8));  // the pinned arc again clears it
    EXPECT_EQ(view.pins().selectedSegment, std::nullopt);
    QTest::mouseClick(ring, Qt::LeftButton, {}, ringPoint(0.45));
    QTest::mouseClick(ring, Qt::LeftButton, {}, QPoint(44, 44));  // the centre clears it
    EXPECT_EQ(view.pins().selectedSegment, std::nullopt);
    // The halo's corner lies outside the ring's circle and takes no click.
    QTest::mouseClick(ring, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(view.pins().selectedSegment, std::nullopt);

    // Legend rows pin too; a row that cannot be reconciled is disabled and loses its pin.
    view.legendButton(CapacitySegment::outside)->click();
    EXPECT_EQ(view.pins().selectedSegment, CapacitySegment::outside);
    EXPECT_TRUE(view.legendButton(CapacitySegment::outside)->isChecked());
    view.setInputs({VolumeSpace{40 * GB, 100 * GB}, 61 * GB, 0, CapacityScanState::finished});
    EXPECT_EQ(view.pins().selectedSegment, std::nullopt);
    EXPECT_FALSE(view.legendButton(CapacitySegment::outside)->isEnabled());
    EXPECT_EQ(view.legendButton(CapacitySegment::outside)->accessibleDescription(),
              "Volume accounting cannot be reconciled");
}

// However narrow the card is made, no legend title or figure is cut, with the longest titles and
// a pinned row's symbol too.
TEST(CapacityOverviewView, LegendRowsKeepTheirWholeTitles) {
    struct Case {
        CapacityScanState state;
        std::optional<CapacitySegment> pinned;
    };
    for (const Case& c : {Case{CapacityScanState::finished, std::nullopt},
                          Case{CapacityScanState::stopped, CapacitySegment::mapped},
                          Case{CapacityScanState::scanning, CapacitySegment::outside}}) {
        ViewTestEnvironment environment;
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* view = new CapacityOverviewView(environment.view());
        row->addWidget(view);
        view->setInputs({VolumeSpace{120 * GB, 500 * GB}, 245 * GB, 60 * GB, c.state});
        if (c.pinned) emit view->ring()->clicked(*c.pinned);
        window.resize(320, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (CapacitySegment segment : {CapacitySegment::mapped, CapacitySegment::outside, CapacitySegment::free}) {
            QWidget* legend = view->legendButton(segment);
            EXPECT_GE(legend->width(), legend->sizeHint().width())
                << static_cast<int>(c.state) << " " << static_cast<int>(segment);
        }
    }
}

TEST(CapacityOverviewView, FollowsALiveScanWithoutAnimating) {
    ViewTestEnvironment environment;
    CapacityOverviewView view(environment.view());
    view.setInputs({VolumeSpace{40 * GB, 100 * GB}, 10 * GB, 0, CapacityScanState::scanning});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setInputs({VolumeSpace{40 * GB, 100 * GB}, 20 * GB, 0, CapacityScanState::scanning});
    EXPECT_FALSE(view.ring()->isAnimating());
    view.setInputs({VolumeSpace{40 * GB, 100 * GB}, 30 * GB, 0, CapacityScanState::finished});
    EXPECT_TRUE(view.ring()->isAnimating());  // a finished map eases to its figures

    ViewTestEnvironment reduced(true);
    CapacityOverviewView still(reduced.view());
    still.setInputs({VolumeSpace{40 * GB, 100 * GB}, 10 * GB, 0, CapacityScanState::finished});
    still.setInputs({VolumeSpace{40 * GB, 100 * GB}, 30 * GB, 0, CapacityScanState::finished});
    EXPECT_FALSE(still.ring()->isAnimating());
}

TEST(CapacityOverviewView, TheFootprintBadgeWidensTheCardAndFadesInAndOut) {
    for (bool reduce : {false, true}) {
        ViewTestEnvironment environment(reduce);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* view = new CapacityOverviewView(environment.view());
        row->addWidget(view);
        row->addStretch(1);
        const VolumeSpace volume{40 * GB, 100 * GB};
        view->setInputs({volume, 30 * GB, 0, CapacityScanState::finished});
        window.resize(1400, 160);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* badge = view->findChild<CapacityFootprintBadge*>();
        ASSERT_NE(badge, nullptr);
        EXPECT_FALSE(badge->isVisible());

        view->setInputs({volume, 30 * GB, 3 * GB, CapacityScanState::finished});
        EXPECT_TRUE(badge->isVisible());
        EXPECT_TRUE(badge->isAnimating()) << reduce;  // it fades in either way
        // Each frame of the shared ticker lays the card out for the badge's width at that moment.
        const auto laidOut = [&] {
            return QTest::qWaitFor([&] { return badge->width() == badge->sizeHint().width(); }, 1000);
        };
        environment.timeline.advance(0.04);
        EXPECT_TRUE(laidOut());
        if (reduce) {
            EXPECT_EQ(badge->extent(), 1.0);  // the card makes room at once
        } else {
            EXPECT_GT(badge->extent(), 0.0);
            EXPECT_LT(badge->extent(), 1.0);
            EXPECT_GT(badge->width(), 0);
        }
        environment.timeline.advance(0.2);
        EXPECT_FALSE(badge->isAnimating()) << reduce;
        EXPECT_TRUE(laidOut());
        const int full = badge->width();
        EXPECT_GT(full, 100);

        // A new amount rolls in, unless motion is reduced.
        view->setInputs({volume, 30 * GB, 4 * GB, CapacityScanState::finished});
        EXPECT_EQ(badge->amountText(), "4.0 GB");
        EXPECT_EQ(badge->isAnimating(), !reduce);
        environment.timeline.advance(0.25);

        // Leaving: it stays in the layout while it fades, then leaves it.
        view->setInputs({volume, 30 * GB, 0, CapacityScanState::finished});
        EXPECT_TRUE(badge->isVisible());
        environment.timeline.advance(0.25);
        EXPECT_FALSE(badge->isVisible()) << reduce;
        EXPECT_FALSE(badge->isAnimating()) << reduce;
    }
}

TEST(ExplorerStatusLine, RepaintsForTheHoveredItemWithoutRelayoutAndReportsClicks) {
    ViewTestEnvironment environment;
    MapHoverState hover;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* line = new ExplorerStatusLine(environment.view());
    row->addWidget(line);
    ExplorerStatusInputs inputs;
    inputs.showHover = true;
    inputs.viewBytes = 10 * GB;
    inputs.mappedText = QStringLiteral("10 GB mapped");
    line->setHoverState(&hover);
    line->setInputs(inputs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    hover.setNode(node("short", GB));
    QCoreApplication::processEvents();
    EXPECT_EQ(line->readout(), StatusReadout::hover);
    LayoutRequestCounter layouts(&window);
    const QSize size = line->size();
    hover.setNode(node(std::string(200, 'x'), 2 * GB));
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(line->size(), size);
    EXPECT_LE(line->pillRect().width(), kStatusPreviewMaxWidth + 18);
    hover.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(line->readout(), StatusReadout::mapped);

    QSignalSpy showRoot(line, &ExplorerStatusLine::showScanRootRequested);
    QSignalSpy clearCategory(line, &ExplorerStatusLine::clearCategoryRequested);
    inputs.showCleanup = true;
    inputs.selectedCleanupCount = 2;
    line->setInputs(inputs);
    QCoreApplication::processEvents();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->pillRect().center().toPoint());
    EXPECT_EQ(showRoot.count(), 1);

    inputs.showCleanup = false;
    inputs.selectedCategory = DiskCategory::build;
    line->setInputs(inputs);
    QCoreApplication::processEvents();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->clearButtonRect().center().toPoint());
    EXPECT_EQ(clearCategory.count(), 1);
    // The clear button speaks for itself: help, pointing hand and an accessible button.
    const QPointF clear = line->clearButtonRect().center();
    EXPECT_EQ(line->helpAt(clear), QStringLiteral("Show all categories"));
    QTest::mouseMove(line, clear.toPoint());
    EXPECT_EQ(line->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(line, line->pillRect().topLeft().toPoint() + QPoint(4, 4));
    EXPECT_EQ(line->cursor().shape(), Qt::ArrowCursor);
    const std::vector<AccessibleItem> items = line->accessibleItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, QStringLiteral("Clear category focus"));
    EXPECT_EQ(items[0].role, QAccessible::Button);
    line->activateAccessibleItem(items[0].key);
    EXPECT_EQ(clearCategory.count(), 2);
    inputs.categoryIsPreview = true;  // a preview has no clear button
    line->setInputs(inputs);
    EXPECT_TRUE(line->clearButtonRect().isEmpty());
    EXPECT_EQ(showRoot.count(), 1);
}

TEST(ExplorerStatusLine, PreviewSwitchesEaseUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        ViewTestEnvironment environment(reduce);
        const std::unique_ptr<ExplorerStatusLine> line = shownStatusLine(environment);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        ExplorerStatusInputs inputs;
        inputs.spotlightLargeFile = LargeFile{"/a/big.iso", GB};
        line->setInputs(inputs);
        EXPECT_EQ(line->isTicking(), !reduce) << reduce;
        environment.timeline.advance(1);
        inputs.spotlightLargeFile->bytes = 2 * GB;  // the same file again: nothing to ease
        line->setInputs(inputs);
        EXPECT_FALSE(line->isTicking());
        // The category pill fades in either way.
        inputs.spotlightLargeFile.reset();
        inputs.selectedCategory = DiskCategory::docker;
        line->setInputs(inputs);
        EXPECT_TRUE(line->isTicking()) << reduce;
    }
}

TEST(ExplorerStatusLine, ANewCleanupCountRollsInUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        ViewTestEnvironment environment(reduce);
        const std::unique_ptr<ExplorerStatusLine> line = shownStatusLine(environment);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        ExplorerStatusInputs inputs;
        inputs.showCleanup = true;
        inputs.selectedCleanupCount = 9;
        inputs.visibleCleanupCount = 9;
        inputs.selectedCleanupBytes = GB;
        line->setInputs(inputs);  // arriving at the cleanup focus shows the count at once
        EXPECT_FALSE(line->isTicking()) << reduce;
        inputs.selectedCleanupBytes = 2 * GB;  // the same count: nothing rolls
        line->setInputs(inputs);
        EXPECT_FALSE(line->isTicking()) << reduce;

        inputs.selectedCleanupCount = inputs.visibleCleanupCount = 12;
        line->setInputs(inputs);
        EXPECT_EQ(line->texts().first, "12 safe selected");
        EXPECT_EQ(line->isTicking(), !reduce) << reduce;
        environment.timeline.advance(0.1);
        const QImage rolling = line->grab().toImage();
        environment.timeline.advance(0.11);
        EXPECT_FALSE(line->isTicking()) << reduce;
        EXPECT_EQ(rolling != line->grab().toImage(), !reduce) << reduce;
    }
}

TEST(MetricCard, OnlyInteractiveCardsTakeClicksAndPressesFollowReduceMotion) {
    ViewTestEnvironment environment;
    MetricCard passive(environment.view());
    passive.setContent({"Free space", "120 GB", "of 500 GB", "externaldrive.fill", Theme::free(), false, false, 0.24,
                        "of disk capacity"});
    passive.resize(300, 96);
    passive.show();
    QSignalSpy passiveClicks(&passive, &QAbstractButton::clicked);
    QTest::mouseClick(&passive, Qt::LeftButton, {}, QPoint(150, 48));
    EXPECT_EQ(passiveClicks.count(), 0);

    ViewTestEnvironment reduced(true);
    MetricCard card(reduced.view());
    card.setContent({"Safe to remove", "38 GB", "12 items", "sparkles", Theme::reclaim(), true, true, 0.5,
                     "of mapped space"});
    card.resize(300, 96);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    QSignalSpy clicks(&card, &QAbstractButton::clicked);
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(150, 48));
    EXPECT_FALSE(card.isTicking());  // no press scale under reduce motion
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(150, 48));
    EXPECT_EQ(clicks.count(), 1);
}

// The owner's help text stays the card's through every update; the share's help belongs to the
// percent badge alone.
TEST(MetricCard, TheShareHelpBelongsToTheBadgeAndTheCardKeepsItsOwn) {
    ViewTestEnvironment environment;
    MetricCard card(environment.view());
    card.setToolTip(QStringLiteral("Show safe cleanup recommendations"));
    MetricCardContent content{"Safe to remove", "38 GB", "12 items", "sparkles", Theme::reclaim(), true, true, 0.16,
                              "of mapped space"};
    for (const std::optional<double> fraction : {std::optional<double>(0.16), std::optional<double>()}) {
        content.orbitFraction = fraction;
        card.setContent(content);
        card.resize(300, 96);
        card.show();
        card.grab();  // lays the badge out
        EXPECT_EQ(card.toolTip(), QStringLiteral("Show safe cleanup recommendations"));
        EXPECT_EQ(card.helpAt(QPointF(150, 70)), QStringLiteral("Show safe cleanup recommendations"));
        QString badgeHelp;
        for (int x = 0; x < card.width() && badgeHelp.isEmpty(); ++x) {
            for (int y = 0; y < card.height(); ++y) {
                const QString help = card.helpAt(QPointF(x, y));
                if (help != card.toolTip()) badgeHelp = help;
            }
        }
        EXPECT_EQ(badgeHelp, fraction ? QStringLiteral("16% of mapped space") : QString());
    }
}

// The card keeps its still layers (fill, orbit disc and ring, border) between frames: after
// each change of what they show, the card looks as a new card drawn in that state.
TEST(MetricCard, KeptLayersFollowTintHoverAndSize) {
    ViewTestEnvironment environment(true);
    const MetricCardContent safe{"Safe to remove", "38 GB", "12 items", "sparkles", Theme::reclaim(), true, true, 0.5,
                                 "of mapped space"};
    MetricCardContent review = safe;
    review.tint = Theme::review();
    struct State {
        const MetricCardContent* content;
        bool hovered;
        QSize size;
    };
    const auto hover = [](MetricCard& card, bool on) {
        if (on) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(&card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&card, &leave);
        }
    };
    const auto fresh = [&](const State& state) {
        MetricCard card(environment.view());
        card.setContent(*state.content);
        card.resize(state.size);
        hover(card, state.hovered);
        return card.grab().toImage();
    };
    MetricCard card(environment.view());
    for (const State& state : {State{&safe, false, {300, 96}}, State{&review, false, {300, 96}},
                               State{&review, true, {300, 96}}, State{&review, false, {360, 96}},
                               State{&safe, false, {200, 96}}}) {
        card.setContent(*state.content);
        card.resize(state.size);
        hover(card, state.hovered);
        EXPECT_EQ(card.grab().toImage(), fresh(state)) << state.hovered << " " << state.size.width();
    }
}

TEST(MetricCard, ARevealedFigureRollsInOnlyWhenTheCardAsksForIt) {
    struct Case {
        bool animateReveal, reduce, rolls;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        ViewTestEnvironment environment(c.reduce);
        MetricCard card(environment.view());
        // From one figure to the next, so the symbol badge stays at full size and only the figure moves.
        card.setContent({"Safe to remove", "37 GB", "12 items", "sparkles", Theme::reclaim(), c.animateReveal, false,
                         std::nullopt, {}});
        card.resize(300, 96);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        environment.timeline.advance(1);
        const QImage before = card.grab().toImage();
        card.setContent({"Safe to remove", "38 GB", "12 items", "sparkles", Theme::reclaim(), c.animateReveal, false,
                         std::nullopt, {}});
        EXPECT_EQ(card.isTicking(), c.rolls) << c.animateReveal << c.reduce;
        environment.timeline.advance(0.08);
        const QImage middle = card.grab().toImage();
        environment.timeline.advance(0.2);
        EXPECT_FALSE(card.isTicking());
        const QImage after = card.grab().toImage();
        EXPECT_EQ(middle != after, c.rolls) << c.animateReveal << c.reduce;
        EXPECT_NE(middle, before);
    }

    // The share badge's digits roll with the arc.
    ViewTestEnvironment environment;
    MetricCard card(environment.view());
    MetricCardContent content{"Free space", "120 GB", "of 500 GB", "externaldrive.fill", Theme::free(), false, false, 0.24,
                              "of disk capacity"};
    card.setContent(content);
    card.resize(300, 96);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    content.orbitFraction = 0.31;
    card.setContent(content);
    environment.timeline.advance(0.3);
    EXPECT_TRUE(card.isTicking());
    environment.timeline.advance(0.1);
    EXPECT_FALSE(card.isTicking());
}

TEST(ScanElapsedLabel, TicksEverySecondWithoutItsParentRelayingOut) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new ScanElapsedLabel;
    row->addWidget(label);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    QDateTime now = start.addSecs(754);
    label->setClock([&now] { return now; });
    label->setStartedAt(start);
    EXPECT_EQ(label->text(), "12:34");
    EXPECT_FALSE(label->isTimerActive());  // no timer while hidden
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(label->isTimerActive());

    LayoutRequestCounter layouts(&window);
    now = start.addSecs(755);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == "12:35"; }, 2500));
    EXPECT_EQ(layouts.count, 0);

    window.hide();
    EXPECT_FALSE(label->isTimerActive());
    now = start.addSecs(3675);
    label->setStartedAt(start);
    EXPECT_EQ(label->text(), "61:15");
}

TEST(ScanProgressViews, MotionRunsOnlyWhileShownAndNotReduced) {
    ViewTestEnvironment environment;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* pill = new ScanActivityPill(false, environment.view());
    auto* rail = new ScanProgressRail(environment.view());
    auto* overlay = new FolderDropOverlay(environment.view());
    overlay->setMinimumSize(200, 200);
    column->addWidget(pill);
    column->addWidget(rail);
    column->addWidget(overlay);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ScanOrbitIndicator* spinner = pill->indicator();
    EXPECT_TRUE(spinner->isTicking());
    EXPECT_TRUE(rail->isTicking());
    EXPECT_TRUE(overlay->isTicking());
    pill->setProgress(std::string("/a/b"), 1, 2);
    EXPECT_TRUE(pill->isTicking());  // the new folder name cross-fades in
    // It takes the pointer for its help text, the folder being measured.
    EXPECT_FALSE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(pill->toolTip().contains(QStringLiteral("/a/b")));
    environment.timeline.advance(0.4);
    EXPECT_FALSE(pill->isTicking());
    // New counts keep the name steady and roll into place over 0.18 s.
    const QImage before = pill->grab().toImage();
    pill->setProgress(std::string("/a/b"), 5, 9);
    EXPECT_TRUE(pill->isTicking());
    EXPECT_NEAR(spinner->spinDegrees(), 90, 1e-6);
    EXPECT_NEAR(overlay->dashPhase(), 16 * 0.4 / 0.9, 1e-6);
    EXPECT_NEAR(rail->highlightRect().left(), -0.22 * rail->width() + 0.4 / 2.2 * 1.22 * rail->width(), 1e-6);
    environment.timeline.advance(0.09);
    const QImage rolling = pill->grab().toImage();
    EXPECT_TRUE(pill->isTicking());
    environment.timeline.advance(0.1);
    EXPECT_FALSE(pill->isTicking());
    const QImage after = pill->grab().toImage();
    EXPECT_NE(rolling, before);
    EXPECT_NE(rolling, after);

    environment.motion.setAppSetting(true);
    for (bool ticking : {spinner->isTicking(), rail->isTicking(), overlay->isTicking()})
        EXPECT_FALSE(ticking);
    EXPECT_EQ(spinner->spinDegrees(), 0);
    EXPECT_EQ(overlay->dashPhase(), 0);
    EXPECT_EQ(rail->highlightRect(), QRectF(0, 0, std::min(0.2 * rail->width(), 95.0), 2));
    pill->setProgress(std::string("/a/c"), 6, 12);  // neither the name nor the counts move
    EXPECT_FALSE(pill->isTicking());

    environment.motion.setAppSetting(false);
    EXPECT_TRUE(spinner->isTicking());
    window.hide();
    EXPECT_FALSE(spinner->isTicking());
    EXPECT_FALSE(rail->isTicking());
}

TEST(FolderDropOverlay, ADropReachesTheWindowBeneath) {
    // The window that takes the folder, with the overlay shown over all of it.
    class DropHost : public QWidget {
    public:
        QList<QUrl> dropped;

    protected:
        void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
        void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
        void dropEvent(QDropEvent* event) override {
            dropped = event->mimeData()->urls();
            event->acceptProposedAction();
        }
    };
    ViewTestEnvironment environment;
    DropHost host;
    host.setAcceptDrops(true);
    host.resize(400, 300);
    auto* overlay = new FolderDropOverlay(environment.view(), &host);
    overlay->setGeometry(host.rect());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(overlay->isVisible());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/me/Projects"))});
    const QPointF centre(200, 150);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.windowHandle(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.windowHandle(), &move);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.windowHandle(), &drop);
    ASSERT_EQ(host.dropped.size(), 1);
    EXPECT_EQ(host.dropped.front().toLocalFile(), "/home/me/Projects");

    // Clicks pass through as well.
    EXPECT_EQ(host.childAt(200, 150), nullptr);
}

TEST(EmptyMapView, ButtonsReportTheirActions) {
    ViewTestEnvironment environment;
    EmptyMapView view(QStringLiteral("This folder is empty or cannot be read."), environment.view());
    QSignalSpy choose(&view, &EmptyMapView::chooseRequested);
    QSignalSpy retry(&view, &EmptyMapView::retryRequested);
    view.chooseButton()->click();
    view.retryButton()->click();
    view.retryButton()->click();
    EXPECT_EQ(choose.count(), 1);
    EXPECT_EQ(retry.count(), 2);
}

TEST(StatusViews, AnIdleWindowTakesNoTimerWakeUps) {
    // The window's status views with a finished map and no scan, on the application's own clock
    // and ticker: once the entrances have settled, nothing wakes the process.
    AnimationTicker& ticker = AnimationTicker::shared();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* capacity = new CapacityOverviewView;
    capacity->setInputs({VolumeSpace{40 * GB, 100 * GB}, 30 * GB, 2 * GB, CapacityScanState::finished});
    column->addWidget(capacity);
    auto* card = new MetricCard;
    card->setContent({"Free space", "40 GB", "of 100 GB", "externaldrive.fill", Theme::free(), true, false, 0.4,
                      "of disk capacity"});
    column->addWidget(card);
    MapHoverState hover;
    auto* line = new ExplorerStatusLine;
    line->setHoverState(&hover);
    ExplorerStatusInputs inputs;
    inputs.showHover = true;
    inputs.viewBytes = 100 * GB;
    inputs.mappedText = QStringLiteral("30 GB mapped");
    line->setInputs(inputs);
    column->addWidget(line);
    auto* notice = new ScanCompletionNotice;
    notice->setCounts(10, 20, 0, false);
    column->addWidget(notice);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticker.isRunning(); }, 3000));  // the notice's entrance ends

    // Nothing is left that could wake the process: no timer on the window or on the ticker.
    EXPECT_EQ(tavrik::test::timersBelow({&window, &ticker}), std::vector<std::string>{});
    EXPECT_FALSE(ticker.isRunning());
}

TEST(FolderDropOverlay, DrawsSmallerAboutItsCentreWhileScaledAndNaturallyAgainAtFullSize) {
    ViewTestEnvironment reduced(true);  // the dashes stand still, so pictures can be compared
    FolderDropOverlay overlay(reduced.view());
    overlay.resize(400, 400);
    EXPECT_EQ(overlay.scale(), 1.0);
    const QImage natural = overlay.grab().toImage();
    overlay.setScale(0.96);
    EXPECT_EQ(overlay.scale(), 0.96);
    const QImage smaller = overlay.grab().toImage();
    EXPECT_NE(smaller, natural);
    // The tinted frame no longer reaches the edge.
    EXPECT_NE(smaller.pixel(2, 2), natural.pixel(2, 2));
    EXPECT_FALSE(overlay.isTicking());
    overlay.setScale(1);
    EXPECT_EQ(overlay.grab().toImage(), natural);
}

// A screen reader reads a card that takes no clicks as text, and one that does as a button it can
// press; a card that becomes interactive (or stops being so) changes with it.
TEST(MetricCard, OnlyInteractiveCardsOfferAPressToAssistiveTechnology) {
    ViewTestEnvironment environment;
    MetricCard card(environment.view());
    MetricCardContent content{"Safe to remove", "38 GB", "12 items", "sparkles", Theme::reclaim(), false, false, 0.5,
                              "of mapped space"};
    const auto offersPress = [&] {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(&card);
        QAccessibleActionInterface* actions = object ? object->actionInterface() : nullptr;
        return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
    };
    for (const bool interactive : {false, true, false}) {
        content.isInteractive = interactive;
        card.setContent(content);
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(&card);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->role(), interactive ? QAccessible::Button : QAccessible::StaticText) << interactive;
        EXPECT_EQ(offersPress(), interactive) << interactive;
        EXPECT_TRUE(object->text(QAccessible::Name).startsWith(QStringLiteral("Safe to remove, 38 GB"))) << interactive;
    }
}
