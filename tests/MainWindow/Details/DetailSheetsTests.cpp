#include "MainWindow/Details/DetailSheets.h"
#include "MainWindow/Details/NodeDetailSheet.h"

#include "Cleanup/CleanupScript.h"
#include "Platform/FileManagerHandOff.h"
#include "Support/AccessibilityAudit.h"
#include "Support/HostileNames.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/Theme.h"
#include "MotionExpectations.h"
#include "ViewKit/SheetTestSupport.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using tavrik::test::PresentedSheet;

namespace {

using Items = std::vector<Recommendation>;
using Sizes = std::map<std::string, int64_t>;
using Guard = std::function<bool()>;

Recommendation item(const std::string& id, RecommendationKind kind, std::vector<std::string> paths) {
    Recommendation r;
    r.id = id;
    r.title = id + " <b>&amp;</b>";
    r.kind = kind;
    r.bytes = 1'000;
    r.paths = std::move(paths);
    r.command = "echo '" + id + "'\nls -la";
    return r;
}

TEST(ScanIssuesView, ActionClosesThenActsAndCopiesAreExact) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    ScanIssuesView::Inputs inputs;
    inputs.count = 57;
    inputs.paths = {"/gone/a b", "/gone/\xFF"};
    inputs.action = ScanGapAction::scanAgain;
    PresentedSheet<ScanIssuesView> viewSheet(inputs, fileManager, environment.view());
    ScanIssuesView& view = viewSheet.view();
    std::vector<std::string> events;
    QObject::connect(&view, &SheetFrame::dismissRequested, [&] { events.push_back("dismiss"); });
    QObject::connect(&view, &ScanIssuesView::actionRequested, [&] { events.push_back("action"); });
    ASSERT_NE(view.actionButton(), nullptr);
    EXPECT_EQ(view.actionButton()->text(), QStringLiteral("Scan again"));
    view.actionButton()->click();
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "action"}));

    view.copyPath(1);
    EXPECT_EQ(environment.clipboard.texts.back(), "/gone/\xFF");  // the path's own bytes
    view.copyButton()->click();
    EXPECT_EQ(environment.clipboard.texts.back().substr(0, 10), "/gone/a b\n");
    // "Reveal" at the trailing edge of the first row; the path is gone, so its nearest folder opens.
    view.show();
    PaintedRowList* list = view.pathList()->list();
    const QPoint reveal(list->width() - 25, static_cast<int>(list->rowRect(0).center().y()));
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(60, reveal.y()));
    EXPECT_TRUE(fileManager.openedFolders.empty());  // the row's body does nothing
    QTest::mouseMove(list, reveal);
    QTest::mouseClick(list, Qt::LeftButton, {}, reveal);
    EXPECT_EQ(fileManager.openedFolders, std::vector<std::string>{"/"});

    inputs.action = ScanGapAction::none;
    PresentedSheet<ScanIssuesView> noneSheet(inputs, fileManager, environment.view());
    ScanIssuesView& none = noneSheet.view();
    EXPECT_EQ(none.actionButton(), nullptr);
}

// None of these sheets gives a button a keyboard shortcut, so Return presses no button in them but
// the one holding the focus (as Space does).
TEST(InspectorSheets, ReturnPressesNoButton) {
    ViewTestEnvironment environment;
    const Recommendation safe = item("npm", RecommendationKind::safe, {"/n"});
    ScanIssuesView::Inputs inputs;
    inputs.count = 3;
    inputs.paths = {"/a"};
    inputs.action = ScanGapAction::scanAgain;
    PresentedSheet<ScanIssuesView> issues(inputs, environment.fileManager, environment.view());
    EXPECT_TRUE(issues.returnPresses().isEmpty());
    for (const bool stale : {false, true}) {
        PresentedSheet<RecommendationInspector> inspector(safe, Sizes{}, stale, [] { return true; },
                                                          environment.fileManager, environment.view());
        EXPECT_TRUE(inspector.returnPresses().isEmpty()) << stale;
        PresentedSheet<ScriptPreviewView> preview(Items{safe}, stale, [] { return true; }, environment.view());
        EXPECT_TRUE(preview.returnPresses().isEmpty()) << stale;
        // The chosen segment keeps its own colours: it never becomes the default button.
        preview.view().showFullText(true);
        EXPECT_FALSE(preview.view().fullTextSegment()->isDefault());
    }
    DiskNode folder;
    folder.path = "/home/pat/Projects";
    folder.name = "Projects";
    folder.bytes = 10;
    folder.isDirectory = true;
    PresentedSheet<NodeInspector> node(makeNode(std::move(folder)), 100, false, environment.fileManager,
                                       environment.view());
    EXPECT_TRUE(node.returnPresses().isEmpty());
}

TEST(RecommendationInspector, StaleMapTurnsCopyCommandIntoScanAgain) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    int asked = 0;
    PresentedSheet<RecommendationInspector> staleSheet(item("next", RecommendationKind::safe, {"/b", "/a"}), Sizes{}, true,
                                  [&] { return ++asked, true; }, fileManager, environment.view());
    RecommendationInspector& stale = staleSheet.view();
    EXPECT_EQ(stale.commandCopyButton(), nullptr);
    ASSERT_NE(stale.scanAgainButton(), nullptr);
    QSignalSpy rescan(&stale, &RecommendationInspector::rescanRequested);
    QSignalSpy dismiss(&stale, &SheetFrame::dismissRequested);
    stale.scanAgainButton()->click();
    EXPECT_EQ(rescan.count(), 1);
    EXPECT_EQ(dismiss.count(), 0);
    // Locations can still be copied, in the listed order.
    stale.locationsCopyButton()->click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{"/a\n/b"});
    EXPECT_EQ(asked, 0);
}

TEST(RecommendationInspector, CommandCopyGoesThroughTheGuard) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    bool allow = false;
    const Recommendation recommendation = item("npm", RecommendationKind::safe, {"/x"});
    PresentedSheet<RecommendationInspector> inspectorSheet(recommendation, Sizes{}, false, [&] { return allow; }, fileManager,
                                                           environment.view());
    RecommendationInspector& inspector = inspectorSheet.view();
    EXPECT_EQ(inspector.commandText().toStdString(), recommendation.command);
    inspector.commandCopyButton()->click();
    EXPECT_TRUE(environment.clipboard.texts.empty());
    allow = true;
    inspector.commandCopyButton()->click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{recommendation.command});
}

TEST(RecommendationInspector, FilterNarrowsListCountAndCopy) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    const std::vector<std::string> paths{"/srv/Café", "/srv/cafe-2", "/opt/x", "/opt/y", "/opt/z", "/opt/w"};
    PresentedSheet<RecommendationInspector> inspectorSheet(item("downloads", RecommendationKind::review, paths), Sizes{{"/opt/z", 5}}, false,
                                      Guard{}, fileManager, environment.view());
    RecommendationInspector& inspector = inspectorSheet.view();
    ASSERT_NE(inspector.filterField(), nullptr);
    EXPECT_EQ(inspector.locationList()->rows().front().path, "/opt/z");
    inspector.setFilter(QStringLiteral("   "));
    EXPECT_EQ(inspector.countText(), QStringLiteral("6 locations"));
    EXPECT_FALSE(inspector.clearButton()->isHidden());
    EXPECT_EQ(inspector.locationsCopyButton()->title(), QStringLiteral("Copy locations"));
    inspector.setFilter(QStringLiteral(" CAFE "));
    EXPECT_EQ(inspector.countText(), QStringLiteral("2 of 6 locations"));
    inspector.locationsCopyButton()->click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{"/srv/Café\n/srv/cafe-2"});
    inspector.setFilter(QStringLiteral("nothing"));
    EXPECT_FALSE(inspector.locationsCopyButton()->isEnabled());
    EXPECT_EQ(inspector.locationsCopyButton()->title(), QStringLiteral("Copy matches"));
    inspector.clearButton()->click();
    EXPECT_TRUE(inspector.filterField()->text().isEmpty());
    // A row's own copy button copies that path without a guard and confirms for two seconds.
    PathListView* list = inspector.locationList();
    list->copyRow(1);
    EXPECT_EQ(environment.clipboard.texts.back(), list->rows()[1].path);
    environment.timeline.advance(0.2);  // the label cross-fades
    EXPECT_EQ(list->buttonLabel(1, 0), QStringLiteral("Copied"));
    EXPECT_EQ(list->buttonLabel(0, 0), QStringLiteral("Copy"));
    environment.timeline.advance(2.5);
    EXPECT_EQ(list->buttonLabel(1, 0), QStringLiteral("Copy"));
}

// Runs `check` on a review item's inspector with one location, a few, and more than its list shows.
template <typename Check>
void withLocations(Check check) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    for (const size_t count : {size_t{1}, size_t{3}, size_t{12}}) {
        SCOPED_TRACE(count);
        std::vector<std::string> paths;
        for (size_t i = 0; i < count; ++i) paths.push_back("/home/pat/project-" + std::to_string(i) + "/node_modules");
        PresentedSheet<RecommendationInspector> sheet(item("deps", RecommendationKind::review, paths), Sizes{}, false,
                                                      [] { return true; }, fileManager, environment.view());
        RecommendationInspector& inspector = sheet.view();
        inspector.show();
        QCoreApplication::processEvents();
        check(inspector, count);
    }
}

// With one location, or a few, the inspector does not stretch: the callout keeps the height of
// its text, the list the height of its rows, and the command box follows the list at the sheet's
// spacing; many locations fill the list to its maximum and scroll.
TEST(RecommendationInspector, FewLocationsLeaveNoEmptyBandAndTheCalloutItsHeight) {
    withLocations([](RecommendationInspector& inspector, size_t count) {
        const auto* callout = inspector.findChild<QWidget*>(QStringLiteral("callout"));
        const auto* locations = inspector.findChild<QWidget*>(QStringLiteral("locations"));
        const auto* command = inspector.findChild<QWidget*>(QStringLiteral("command"));
        ASSERT_TRUE(callout && locations && command);
        const int calloutHeight = std::max(34, callout->layout()->totalHeightForWidth(callout->width()));
        EXPECT_EQ(callout->height(), calloutHeight);
        EXPECT_EQ(locations->height(), std::min<int>(165, 2 + 38 * static_cast<int>(count)));
        EXPECT_EQ(command->y() - (locations->y() + locations->height()), 10);
    });
}

// The locations panel's corners are rounded, and the list fills it to its last row: a row's rule
// drawn under the last row would run straight through the panel's lower corners. Nothing of the
// list is drawn outside the panel's rounded outline, whether one row shows or a scrolled list's last.
TEST(RecommendationInspector, TheLocationsPanelKeepsItsRoundedCornersBelowTheLastRow) {
    withLocations([](RecommendationInspector& inspector, size_t) {
        auto* locations = inspector.findChild<QWidget*>(QStringLiteral("locations"));
        ASSERT_TRUE(locations);
        // A scrolled list shows its last row at the foot.
        PaintedRowList* list = inspector.locationList()->list();
        list->scrollToOffset(list->maximumScrollOffset(), Animation::none());
        QCoreApplication::processEvents();
        // The panel alone, and with the list drawn over it: at the foot's corners, outside the
        // rounded outline, the list adds nothing.
        const auto painted = [&](QWidget::RenderFlags flags) {
            QImage image(locations->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            locations->render(&image, QPoint(), QRegion(), flags);
            return image;
        };
        const QImage panel = painted({});
        const QImage shown = painted(QWidget::DrawChildren);
        const int foot = shown.height() - 2;
        for (const int x : {1, 2, shown.width() - 3, shown.width() - 2}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(shown.pixel(x, foot), panel.pixel(x, foot));
        }
    });
}

TEST(ScriptPreviewView, CopiesExactlyTheTextItShows) {
    ViewTestEnvironment environment;
    const std::vector<Recommendation> items{item("downloads", RecommendationKind::review, {"/d"}),
                                            item("npm", RecommendationKind::safe, {"/n"})};
    int asked = 0;
    PresentedSheet<ScriptPreviewView> viewSheet(items, false, [&] { return ++asked, true; }, environment.view());
    ScriptPreviewView& view = viewSheet.view();
    view.showFullText(true);
    EXPECT_TRUE(view.isShowingFullText());
    ASSERT_NE(view.copyButton(), nullptr);
    EXPECT_EQ(view.copyButton()->title(), QStringLiteral("Copy exact script"));
    view.copyButton()->click();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(environment.clipboard.texts.size(), 1u);
    EXPECT_EQ(environment.clipboard.texts.front(), view.shownText().toStdString());
    EXPECT_EQ(environment.clipboard.texts.front(), RecommendationBuilder::script(items));
}

// A name whose hidden characters would act on the text (a line feed that would show "rm -rf ~" as
// a line of its own, a right-to-left override, a byte that is not UTF-8): the full script and the
// inspector's command show them as marks and say so, and the copies hold the exact bytes.
TEST(ScriptPreviewView, ShowsHiddenCharactersOfNamesAsMarksAndCopiesTheExactBytes) {
    ViewTestEnvironment environment;
    Recommendation safe = item("next", RecommendationKind::safe, {"/p/a\nrm -rf ~\n#\xE2\x80\xAE\xFF"});
    safe.command = "rm -rf -- '/p/a\nrm -rf ~\n#\xE2\x80\xAE\xFF'";
    const QString shownCommand =
        QStringLiteral(u"rm -rf -- '/p/a\u240Arm -rf ~\u240A#\u2039RLO\u203A\uFFFD'");

    PresentedSheet<ScriptPreviewView> viewSheet(
        Items{safe}, false, [] { return true; }, environment.view());
    ScriptPreviewView& view = viewSheet.view();
    view.showFullText(true);
    const QStringList lines = view.shownText().split(QChar(u'\n'));
    EXPECT_TRUE(lines.contains(shownCommand)) << view.shownText().toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(tavrik::test::actsOnNothing(line));
        EXPECT_FALSE(line.startsWith(QStringLiteral("rm -rf ~")));
    }
    const auto* note = view.findChild<QWidget*>(QStringLiteral("marks note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&view));
    view.copyButton()->click();
    ASSERT_EQ(environment.clipboard.texts.size(), 1u);
    EXPECT_EQ(environment.clipboard.texts.back(), RecommendationBuilder::script({safe}));

    PresentedSheet<RecommendationInspector> inspectorSheet(
        safe, Sizes{}, false, [] { return true; }, environment.fileManager, environment.view());
    RecommendationInspector& inspector = inspectorSheet.view();
    EXPECT_EQ(inspector.commandText(), shownCommand);
    EXPECT_NE(inspector.findChild<QWidget*>(QStringLiteral("marks note")), nullptr);
    inspector.commandCopyButton()->click();
    EXPECT_EQ(environment.clipboard.texts.back(), safe.command);

    // A plain name shows exactly what is copied, with no note.
    PresentedSheet<ScriptPreviewView> plainSheet(
        Items{item("npm", RecommendationKind::safe, {"/n"})}, false, [] { return true; }, environment.view());
    EXPECT_EQ(plainSheet.view().findChild<QWidget*>(QStringLiteral("marks note")), nullptr);
}

TEST(ScriptPreviewView, StaleMapBlocksOnlyScriptsWithCommands) {
    ViewTestEnvironment environment;
    PresentedSheet<ScriptPreviewView> scriptSheet(Items{item("npm", RecommendationKind::safe, {"/n"})}, true, [] { return true; },
                             environment.view());
    ScriptPreviewView& script = scriptSheet.view();
    EXPECT_EQ(script.copyButton(), nullptr);
    // It stands where the copy button would, filled in the accent as that one is.
    ASSERT_TRUE(ProminentButton::tint(script.scanAgainButton()).has_value());
    EXPECT_EQ(ProminentButton::tint(script.scanAgainButton())->resolved(), Theme::accent().resolved());
    QSignalSpy rescan(&script, &ScriptPreviewView::rescanRequested);
    QSignalSpy dismiss(&script, &SheetFrame::dismissRequested);
    script.scanAgainButton()->click();
    EXPECT_EQ(rescan.count(), 1);
    EXPECT_EQ(dismiss.count(), 0);

    PresentedSheet<ScriptPreviewView> notesSheet(Items{item("downloads", RecommendationKind::review, {"/d"})}, true, [] { return true; },
                            environment.view());

    ScriptPreviewView& notes = notesSheet.view();
    EXPECT_EQ(notes.scanAgainButton(), nullptr);
    EXPECT_EQ(notes.copyButton()->title(), QStringLiteral("Copy review notes"));
    EXPECT_EQ(notes.fullTextSegment()->text(), QStringLiteral("Full text"));
}

}  // namespace

namespace {

TEST(WrappedLines, ALongTextKeepsBothEndsWithinItsLines) {
    const QString name = QStringLiteral("start-") + QString(300, QLatin1Char('x')) + QStringLiteral("-end");
    WrappedLines lines(name, {21, QFont::Bold}, Theme::ink(), 2);
    const QString fitted = lines.fittedText(300);
    EXPECT_TRUE(fitted.startsWith(QStringLiteral("start-")));
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("-end")));
    EXPECT_TRUE(fitted.contains(QChar(0x2026)));
    EXPECT_EQ(lines.heightForWidth(300), lines.heightForWidth(100));  // never more than two lines
    EXPECT_EQ(lines.fittedText(5000), name);
}

}  // namespace

namespace {

TEST(InspectorSheets, RowHighlightAndPaneSwitchEaseUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced" : "animated");
        ViewTestEnvironment environment(reduceMotion);
        PresentedSheet<RecommendationInspector> inspectorSheet(item("downloads", RecommendationKind::review, {"/d/1", "/d/2"}), Sizes{},
                                          false, Guard{}, environment.fileManager, environment.view());
        RecommendationInspector& inspector = inspectorSheet.view();
        inspector.show();
        PathListView* list = inspector.locationList();
        emit list->list()->rowHovered("1", true);
        environment.timeline.advance(0.03);
        EXPECT_TRUE(movingUnlessReduced(list->highlight(1), 0, 1, reduceMotion));
        EXPECT_DOUBLE_EQ(list->highlight(0), 0);
        emit list->list()->rowHovered("1", false);
        environment.timeline.advance(1);
        EXPECT_DOUBLE_EQ(list->highlight(1), 0);
        EXPECT_TRUE(tickerSettles());

        PresentedSheet<ScriptPreviewView> previewSheet(Items{item("npm", RecommendationKind::safe, {"/n"})}, false, [] { return true; },
                                  environment.view());

        ScriptPreviewView& preview = previewSheet.view();
        preview.show();
        preview.showFullText(true);
        EXPECT_TRUE(preview.isShowingFullText());
        environment.timeline.advance(0.03);
        EXPECT_TRUE(movingUnlessReduced(preview.paneOpacity(), 0, 1, reduceMotion));
        // Switching back mid-fade starts a fresh fade of the overview.
        preview.showFullText(false);
        EXPECT_FALSE(preview.isShowingFullText());
        environment.timeline.advance(1);
        EXPECT_TRUE(tickerSettles());
        EXPECT_DOUBLE_EQ(preview.paneOpacity(), 1);
        EXPECT_EQ(preview.fullTextView()->parentWidget()->graphicsEffect(), nullptr);
    }
}

}  // namespace

// Each location's Copy and Reveal are stops of the keyboard, named with their location: Tab
// enters the list on the first row's Copy, Right goes on to its Reveal, Down to the next row's.
TEST(RecommendationInspector, TheKeyboardReachesEachLocationsCopyAndReveal) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    PresentedSheet<RecommendationInspector> inspectorSheet(item("downloads", RecommendationKind::review, {"/d/1", "/d/2"}),
                                                           Sizes{}, false, Guard{}, fileManager, environment.view());
    RecommendationInspector& inspector = inspectorSheet.view();
    PaintedRowList* list = inspector.locationList()->list();
    QWidget* sheet = inspector.window();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    EXPECT_NE(list->focusPolicy() & Qt::TabFocus, 0);
    tavrik::test::HeardEvents heard;
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.focused().isEmpty(); }));
    EXPECT_EQ(heard.focused().back(), QStringLiteral("Copy, /d/1"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(environment.clipboard.texts.back(), "/d/1");
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(heard.focused().back(), QStringLiteral("Reveal, /d/1"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(fileManager.openedFolders, std::vector<std::string>{"/"}) << "gone: the nearest folder";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(heard.focused().back(), QStringLiteral("Reveal, /d/2"));
}
