#include "MainWindow/Details/NodeDetailSheet.h"

#include "Platform/FileManagerHandOff.h"
#include "Support/AccessibilityAudit.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "MotionExpectations.h"
#include "Support/TestPointer.h"
#include "ViewKit/SheetTestSupport.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using tavrik::test::PresentedSheet;

namespace {

DiskNodePtr node(const std::string& path, int64_t bytes, bool directory, bool summary = false,
                 std::vector<DiskNodePtr> children = {}) {
    DiskNode n;
    n.path = path;
    n.name = path.substr(path.rfind('/') + 1);
    n.bytes = bytes;
    n.isDirectory = directory;
    n.isSummary = summary;
    n.children = std::move(children);
    return makeNode(std::move(n));
}

DiskNodePtr folder() {
    return node("/r", 3000, true, false,
                {node("/r/a", 900, true), node("/r/b.bin", 800, false), node("/r/c", 500, true),
                 node("/r/c", 300, false, true), node("/r/d", 200, true), node("/r/e", 100, true),
                 node("/r/f.log", 50, false), node("/r/zero", 0, true)});
}

TEST(NodeInspector, ChildrenBarFillsTheInnerWidthOfTheSheet) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager, environment.view());
    NodeInspector& inspector = inspectorSheet.view();
    inspector.show();
    EXPECT_EQ(inspector.size(), QSize(480, 364));
    ChildrenBar* bar = inspector.childrenBar();
    ASSERT_EQ(bar->width(), 408);
    const auto segments = bar->segments();
    ASSERT_EQ(segments.size(), 6u);  // five children and Other
    EXPECT_EQ(segments.back().id, "#other");
    EXPECT_EQ(segments.back().rect.right(), 408.0);
    EXPECT_EQ(segments[3].id, "/r/c#summary");  // a summary is its own segment beside its folder
}

// A name and a path each wrapped onto two lines: the name shows whole, the category pill below it,
// and the sheet grows by what they need, its buttons still inside it.
TEST(NodeInspector, ATwoLineNameAndPathShowWholeAndTheSheetGrows) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    const std::string name = "Quarterly reports and drafts";
    const std::string parent = "/home/pat/Projects/clients/northwind/archive";
    for (const bool children : {true, false}) {
        SCOPED_TRACE(children ? "a folder" : "a file");
        DiskNodePtr inspected = children ? node(parent + "/" + name, 3000, true, false,
                                                {node(parent + "/" + name + "/a", 2000, true)})
                                         : node(parent + "/" + name, 3000, false);
        PresentedSheet<NodeInspector> sheet(inspected, 10'000, false, fileManager, environment.view());
        NodeInspector& inspector = sheet.view();
        inspector.show();
        QCoreApplication::processEvents();
        EXPECT_GE(inspector.height(), children ? 364 : 300);
        const auto lines = inspector.findChildren<WrappedLines*>();
        ASSERT_EQ(lines.size(), 2);
        for (const WrappedLines* text : lines) {
            SCOPED_TRACE(text->text().toStdString());
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            EXPECT_EQ(text->fittedText(text->width()), text->text());
            EXPECT_GT(text->heightForWidth(text->width()), QFontMetrics(text->font()).height()) << "on two lines";
        }
        const WrappedLines* title = lines[0]->objectName() == QStringLiteral("path") ? lines[1] : lines[0];
        const auto pills = inspector.findChildren<Pill*>();
        ASSERT_FALSE(pills.empty());
        const QRect titleBox(title->mapTo(&inspector, QPoint(0, 0)), title->size());
        const QRect pillBox(pills[0]->mapTo(&inspector, QPoint(0, 0)), pills[0]->size());
        EXPECT_GE(pillBox.top(), titleBox.bottom()) << "the pill lies below the name";
        for (const QPushButton* button : inspector.findChildren<QPushButton*>()) {
            const QRect box(button->mapTo(&inspector, QPoint(0, 0)), button->size());
            EXPECT_TRUE(inspector.rect().contains(box)) << button->text().toStdString();
        }
    }
}

TEST(NodeInspector, HoverReadoutKeepsTheSegmentEnteredLast) {
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager);
    NodeInspector& inspector = inspectorSheet.view();
    ChildrenBar* bar = inspector.childrenBar();
    EXPECT_EQ(inspector.readoutText(), QStringLiteral("Hover for details"));
    bar->segmentEntered("/r/a");
    bar->segmentEntered("/r/c");
    bar->segmentLeft("/r/a");  // late leave of the neighbour
    EXPECT_EQ(bar->hoveredID(), "/r/c");
    EXPECT_TRUE(inspector.readoutText().contains(QStringLiteral("500 B")));
    bar->segmentLeft("/r/c");
    bar->segmentEntered("#other");
    EXPECT_EQ(inspector.readoutText(), QStringLiteral("Other items · 150 B"));
    bar->segmentLeft("#other");
    EXPECT_EQ(inspector.readoutText(), QStringLiteral("Hover for details"));
}

TEST(NodeInspector, FoldersExploreAndCloseFilesRevealAndStay) {
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager);
    NodeInspector& inspector = inspectorSheet.view();
    std::vector<std::string> events;
    QObject::connect(&inspector, &NodeInspector::exploreRequested,
                     [&](const DiskNodePtr& n) { events.push_back("explore " + n->id()); });
    QObject::connect(&inspector, &SheetFrame::dismissRequested, [&] { events.push_back("dismiss"); });
    inspector.childrenBar()->activate("/r/c#summary");
    inspector.childrenBar()->activate("/r/b.bin");
    QMenu menu;
    inspector.childrenBar()->fillOtherMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);  // the folder e, then the file f.log
    menu.actions().at(1)->trigger();
    menu.actions().at(0)->trigger();
    inspector.exploreButton()->click();
    EXPECT_EQ(events, (std::vector<std::string>{"explore /r/c#summary", "dismiss", "explore /r/e", "dismiss",
                                                "explore /r", "dismiss"}));
    EXPECT_EQ(fileManager.openedFolders, (std::vector<std::string>{"/", "/"}));  // gone: nearest folder
}

// The Other segment's menu is a popup, not an event loop of its own: the inspector can be taken
// down while the menu is open (a scan that finishes closes it), and the menu goes with it.
TEST(NodeInspector, TheOtherMenuGoesWithAnInspectorTakenDownWhileItIsOpen) {
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager);
    QPointer<ChildrenBar> bar = inspectorSheet.view().childrenBar();
    QPointer<QMenu> menu;
    bool takenDown = false;
    // From the event loop, once the menu is up, as a finishing scan's step comes.
    QTimer::singleShot(0, [&] {
        menu = bar ? bar->findChild<QMenu*>() : nullptr;
        if (QDialog* sheet = inspectorSheet.dialog()) sheet->done(QDialog::Rejected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        takenDown = true;
    });
    bar->activate(std::string(NodeInspectorRules::kOtherSegmentID));
    ASSERT_TRUE(QTest::qWaitFor([&] { return takenDown; }));
    EXPECT_TRUE(bar.isNull());
    EXPECT_TRUE(menu.isNull());
}

// The Other segment's menu takes the pointer: once it has closed, the segment the pointer is over
// then is the lifted one in the readout, and none when the pointer is off the bar.
TEST(NodeInspector, AfterTheOtherMenuTheHoveredSegmentIsWhereThePointerIsThen) {
    using tavrik::test::TestPointer;
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager);
    NodeInspector& inspector = inspectorSheet.view();
    ChildrenBar* bar = inspector.childrenBar();
    const std::vector<ChildrenBar::Segment> segments = bar->segments();
    const auto centre = [&](const ChildrenBar::Segment& segment) {
        return bar->mapToGlobal(QPointF(segment.rect.center().x(), bar->height() - 4).toPoint());
    };
    const QPoint overOther = centre(segments.back());
    QMouseEvent move(QEvent::MouseMove, bar->mapFromGlobal(overOther), overOther, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    ASSERT_EQ(bar->hoveredID(), "#other");

    struct Case {
        QPoint pointer;
        std::optional<std::string> hovered;
        QString readout;  // part of it
    };
    for (const Case& c : {Case{centre(segments.front()), "/r/a", QStringLiteral("900 B")},
                          Case{TestPointer::kNowhere, std::nullopt, QStringLiteral("Hover for details")}}) {
        tavrik::test::PointerUnheard unheard(inspectorSheet.dialog());
        bar->activate(std::string(NodeInspectorRules::kOtherSegmentID));
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        TestPointer::place(c.pointer);
        menu->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->hoveredID() == c.hovered; }));
        EXPECT_TRUE(inspector.readoutText().contains(c.readout)) << inspector.readoutText().toStdString();
    }
}

TEST(NodeInspector, ScanningBlocksExploringButNotRevealing) {
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, true, fileManager);
    NodeInspector& inspector = inspectorSheet.view();
    QSignalSpy explore(&inspector, &NodeInspector::exploreRequested);
    EXPECT_FALSE(inspector.exploreButton()->isEnabled());
    inspector.childrenBar()->activate("/r/a");
    EXPECT_EQ(explore.count(), 0);
    inspector.childrenBar()->activate("/r/b.bin");
    EXPECT_EQ(fileManager.openedFolders.size(), 1u);

    ChildrenBar* bar = inspector.childrenBar();
    EXPECT_EQ(bar->helpText("/r/a"), QStringLiteral("\u2068a\u2069 · 900 B · Explore after scan"));
    EXPECT_EQ(bar->helpText("/r/b.bin"), QStringLiteral("\u2068b.bin\u2069 · 800 B · Click to show in the file manager"));
    const auto items = bar->accessibleItems();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(items[0].disabled);
    EXPECT_EQ(items[0].hint, QStringLiteral("Available when scanning finishes"));
    EXPECT_FALSE(items[1].disabled);
    EXPECT_EQ(items[5].label, QStringLiteral("Browse 2 other items"));
}

TEST(NodeInspector, SummaryActsOnItsFolderAndFilesHaveNoExplore) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> summarySheet(node("/tmp/__other", 10, false, true), 0, false, fileManager, environment.view());
    NodeInspector& summary = summarySheet.view();
    EXPECT_EQ(summary.copyButton()->title(), QStringLiteral("Copy parent path"));
    EXPECT_EQ(summary.exploreButton()->text(), QStringLiteral("Explore grouped items"));
    // Its three buttons keep their whole titles: the last takes a line of its own, and the sheet
    // grows by that line.
    EXPECT_EQ(summary.size(), QSize(480, 300 + 15 + summary.revealButton()->height()));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             summary.copyButton(), summary.exploreButton(), summary.revealButton()})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    summary.copyButton()->click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{"/tmp"});
    summary.revealButton()->click();
    EXPECT_EQ(fileManager.openedFolders, std::vector<std::string>{"/tmp"});

    PresentedSheet<NodeInspector> fileSheet(node("/tmp/file.txt", 10, false), 100, false, fileManager, environment.view());

    NodeInspector& file = fileSheet.view();
    EXPECT_EQ(file.exploreButton(), nullptr);
    EXPECT_EQ(file.childrenBar(), nullptr);
    EXPECT_EQ(file.revealButton()->text(), QStringLiteral("Show in File Manager"));
}

}  // namespace

namespace {

TEST(NodeInspector, HoveredSegmentLiftsWithASpringUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced" : "animated");
        ViewTestEnvironment environment(reduceMotion);
        PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, environment.fileManager, environment.view());
        NodeInspector& inspector = inspectorSheet.view();
        inspector.show();
        ChildrenBar* bar = inspector.childrenBar();
        bar->segmentEntered("/r/a");
        environment.timeline.advance(0.04);
        if (reduceMotion)
            EXPECT_DOUBLE_EQ(bar->lift("/r/a"), 1);  // never lifted
        else
            EXPECT_TRUE(movingUnlessReduced(bar->lift("/r/a"), 1, ChildrenBar::kLift, false));
        // Moving on to the neighbour: the first settles back, the second rises.
        bar->segmentEntered("/r/c");
        bar->segmentLeft("/r/a");
        environment.timeline.advance(2);
        EXPECT_NEAR(bar->lift("/r/a"), 1, 1e-3);
        EXPECT_NEAR(bar->lift("/r/c"), reduceMotion ? 1 : ChildrenBar::kLift, 1e-3);
        EXPECT_TRUE(tickerSettles());
    }
}

}  // namespace

namespace {

TEST(NodeInspector, CopyPathCopiesTheRawBytesOfANonUtf8Path) {
    ViewTestEnvironment environment;
    const std::string path = "/r/caf\xE9.bin";
    PresentedSheet<NodeInspector> inspectorSheet(node(path, 10, false), 100, false, environment.fileManager, environment.view());
    NodeInspector& inspector = inspectorSheet.view();
    inspector.copyButton()->click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{path});
}

}  // namespace

// The bar of the largest children is a stop of the Tab chain: the arrows (Home, End) move along
// its segments, each reported to a screen reader, and Return or Space does what a click does.
TEST(NodeInspector, TheKeyboardReachesEverySegmentOfTheChildrenBar) {
    RecordingFileManager fileManager;
    PresentedSheet<NodeInspector> inspectorSheet(folder(), 10'000, false, fileManager);
    NodeInspector& inspector = inspectorSheet.view();
    ChildrenBar* bar = inspector.childrenBar();
    std::vector<std::string> explored;
    QObject::connect(&inspector, &NodeInspector::exploreRequested,
                     [&](const DiskNodePtr& n) { explored.push_back(n->id()); });
    QWidget* sheet = inspector.window();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    EXPECT_EQ(bar->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    tavrik::test::HeardEvents heard;
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.focused().isEmpty(); }));
    EXPECT_EQ(bar->keyID(), std::optional<std::string>("/r/a"));
    EXPECT_TRUE(heard.focused().back().startsWith(QStringLiteral("a, 900 B"))) << heard.focused().back().toStdString();

    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->keyID(), std::optional<std::string>("/r/b.bin"));
    EXPECT_TRUE(heard.focused().back().startsWith(QStringLiteral("b.bin, 800 B")));
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->keyID(), std::optional<std::string>("#other"));
    EXPECT_TRUE(heard.focused().back().startsWith(QStringLiteral("Browse 2 other items")));
    QTest::keyClick(bar, Qt::Key_Home);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(explored, std::vector<std::string>{"/r/c"});
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Space);
    EXPECT_EQ(fileManager.openedFolders.size(), 1u) << "a file is shown in the file manager";
}
