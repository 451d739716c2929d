// The duplicate finder window over the real disk map model and the real search and move on a
// fixture home folder, presented as the tool sheet through the tool window host: searching,
// reading the result, confirming a move (or not), the move's report with a copy that stayed,
// searching again from the report, the scope switch, and what a running move locks. Then the
// groups over a result of the test's own: rows, menus, the filter bar, paging and the list's place.

#include "Support/AccessibilityAudit.h"
#include "DiskMap/DiskMapModelTestSupport.h"
#include "Platform/Paths.h"
#include "Support/KeyboardAccess.h"
#include "Support/TextContrast.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWindow>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ToolWindows/Duplicates/DuplicateFilterBar.h"
#include "ToolWindows/Duplicates/DuplicateGroupList.h"
#include "ToolWindows/Duplicates/DuplicateResultsView.h"
#include "ToolWindows/Duplicates/DuplicateTrashSheets.h"
#include "ToolWindows/Duplicates/DuplicateWindowParts.h"
#include "ToolWindows/ToolWindowCatalog.h"
#include "ToolWindows/ToolWindowHost.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTestEnvironment.h"

using namespace tavrik::test;
namespace Rules = DuplicateWindowRules;

namespace {

const QString kConfirmation = QString::fromUtf8(DuplicateTrashConfirmationView::kSheetKey);
const QString kReport = QString::fromUtf8(DuplicateTrashReportView::kSheetKey);

std::string focusName() {
    const QWidget* focused = QApplication::focusWidget();
    if (!focused) return "nothing";
    if (const auto* button = qobject_cast<const QAbstractButton*>(focused)) return button->text().toStdString();
    return focused->metaObject()->className();
}

void pressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

}  // namespace

class DuplicateWindowTest : public DiskMapModelTest {
protected:
    DuplicateWindowTest() { ViewFonts::registerBundled(); }
    ~DuplicateWindowTest() override {
        screen.reset();
        model.reset();
    }

    // Two groups under the fixture's home: three photos (two extra) and two songs (one extra).
    void writeFixture() {
        for (const char* name : {"Photos/a.jpg", "Photos/b.jpg", "Photos/c copy.jpg"})
            duplicates::test::writeSeeded(temp, std::string("home/") + name, 1'100'000, 7);
        for (const char* name : {"Music/x.flac", "Music/y.flac"})
            duplicates::test::writeSeeded(temp, std::string("home/") + name, 2'000'000, 9);
        duplicates::test::writeSeeded(temp, "home/Music/single.flac", 2'000'000, 11);
    }

    // The window as the main window presents it: the tool sheet of a shown screen.
    DuplicateResultsView& openWindow() {
        makeModel();
        AIStorageModelServices aiServices;
        aiServices.settings = &settings;
        aiServices.runInBackground = [](std::function<void()>) {};
        aiStorage = std::make_unique<AIStorageModel>(aiServices);
        DevCleanupModelServices devCleanupServices;
        devCleanupServices.home = "/home/pat";
        devCleanupServices.runInBackground = [](std::function<void()>) {};
        devCleanup = std::make_unique<DevCleanupModel>(devCleanupServices);
        activity = std::make_unique<ActivityTrackerStore>(ActivityTrackerStore::Environment{});
        screen = std::make_unique<QWidget>();
        screen->resize(900, 760);
        sheets = new SheetHost(screen.get());
        host = new ToolWindowHost(
            *sheets, ToolWindowContext{*model, model->duplicateFinder(), *aiStorage, *devCleanup, *activity, *chooser, settings, environment.view()},
            screen.get());
        ToolWindowCatalog::registerAll(*host);
        screen->show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        host->present(TavrikTool::duplicates);
        auto* window = dynamic_cast<DuplicateResultsView*>(host->window());
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(host->isShown());
        return *window;
    }

    QDialog* toolSheet() const { return sheets->sheet(QString::fromUtf8(kToolSheetKey)); }
    QDialog* windowSheet(DuplicateResultsView& window, const QString& key) const {
        return window.sheets().sheet(key);
    }

    // Searches and waits for the window to show the result.
    void search(DuplicateResultsView& window) {
        ASSERT_TRUE(window.findButton()->isVisible());
        window.findButton()->click();
        ASSERT_TRUE(eventually([&] { return !model->duplicateFinder().state().isFindingDuplicates; }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(model->duplicateFinder().state().duplicateResult);
    }

    ViewTestEnvironment environment;
    std::unique_ptr<AIStorageModel> aiStorage;
    std::unique_ptr<DevCleanupModel> devCleanup;
    std::unique_ptr<ActivityTrackerStore> activity;
    std::unique_ptr<QWidget> screen;
    SheetHost* sheets = nullptr;
    ToolWindowHost* host = nullptr;
};

TEST_F(DuplicateWindowTest, FindsConfirmsMovesAndReportsACopyThatStayed) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    EXPECT_EQ(toolSheet()->size(), DuplicateResultsView::kSize);
    EXPECT_EQ(window.subtitle(), "Exact file copies in \u2068Home folder\u2069");
    EXPECT_TRUE(window.showsScopeRow());
    EXPECT_TRUE(window.scopeButton(false)->isSelected());
    EXPECT_EQ(window.contentState(), Rules::ContentState::intro);
    EXPECT_EQ(window.introNotice()->title(), "A little detective work for your files");
    EXPECT_EQ(window.findButton()->text(), "Find duplicates");
    EXPECT_FALSE(window.isBusyIndicatorShown());

    search(window);
    EXPECT_EQ(window.contentState(), Rules::ContentState::groups);
    ASSERT_TRUE(window.summaryRow());
    EXPECT_EQ(window.summaryRow()->groups, "2 matching groups");
    EXPECT_EQ(window.controlCard().title, "Finished comparing file contents");
    EXPECT_EQ(window.findButton()->text(), "Scan again");
    EXPECT_FALSE(window.moveSelectedButton()->isEnabled()) << "nothing selected yet";
    EXPECT_EQ(window.selectionLine(), "0 selected · 0 GB");

    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.selectionLine(), "3 selected · 4 MB");
    ASSERT_TRUE(window.moveSelectedButton()->isEnabled());

    // The confirmation lists the selection in result order; Return moves nothing.
    window.moveSelectedButton()->click();
    QDialog* confirmation = windowSheet(window, kConfirmation);
    ASSERT_NE(confirmation, nullptr);
    auto* review = confirmation->findChild<DuplicateTrashConfirmationView*>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(confirmation->size(), DuplicateTrashConfirmationView::kSize);
    EXPECT_EQ(review->subtitle(), "3 exact copies · 4 MB logical size");
    EXPECT_EQ(review->moveButton()->text(), "Move 3 files to Trash");
    ASSERT_EQ(review->list()->cards().size(), 3u);
    EXPECT_EQ(review->list()->cards()[0].path, home + "/Photos/b.jpg") << "the group with more extra bytes first";
    EXPECT_EQ(review->list()->cards()[2].path, home + "/Music/y.flac");
    for (QPushButton* button : confirmation->findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
    pressReturn(confirmation);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->duplicateFinder().state().isMovingDuplicates);

    // One selected copy changes after the search: it stays, with its reason and a reveal button.
    const std::string changed = home + "/Photos/c copy.jpg";
    ASSERT_TRUE(model->duplicateFinder().selection().selectedDuplicatePaths.contains(changed));
    duplicates::test::flipByte(changed, 10);
    std::vector<bool> confirmationUpWhenMoving;
    QObject::connect(&model->duplicateFinder(), &DuplicatesModel::searchChanged, screen.get(), [&] {
        if (model->duplicateFinder().state().isMovingDuplicates)
            confirmationUpWhenMoving.push_back(window.sheets().isPresented(kConfirmation));
    });
    review->moveButton()->click();
    ASSERT_FALSE(confirmationUpWhenMoving.empty());
    EXPECT_FALSE(confirmationUpWhenMoving.front()) << "the sheet closes before the move starts";
    ASSERT_TRUE(eventually([&] { return windowSheet(window, kReport) != nullptr; }));

    QDialog* reportSheet = windowSheet(window, kReport);
    auto* report = reportSheet->findChild<DuplicateTrashReportView*>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(reportSheet->size(), DuplicateTrashReportView::kSize);
    EXPECT_EQ(report->title(), "Some copies stayed put");
    EXPECT_EQ(report->subtitle(), "2 moved · 1 stayed · 3 MB logical size");
    const std::vector<PathCard>& cards = report->list()->cards();
    ASSERT_EQ(cards.size(), 3u);
    int revealable = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (!cards[i].revealable) continue;
        ++revealable;
        EXPECT_EQ(cards[i].path, changed);
        EXPECT_EQ(cards[i].detail, "This file changed or can no longer be read. Scan again.");
        report->list()->reveal(static_cast<int>(i));
    }
    EXPECT_EQ(revealable, 1);
    ASSERT_EQ(environment.fileManager.shownItems.size(), 1u);
    EXPECT_EQ(environment.fileManager.shownItems[0].itemPath, changed);
    for (QPushButton* button : reportSheet->findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
    // Under the sheet the window says what the move left behind.
    EXPECT_EQ(window.controlCard().title, "Some copies changed or could not be moved. Scan again to review those groups.");
    EXPECT_TRUE(window.resultNote().startsWith("Remaining matches are from the earlier scan"));

    // "Scan duplicates again": the sheet has gone when the search starts, and the report with it.
    std::vector<bool> reportUpWhenSearching;
    QObject::connect(&model->duplicateFinder(), &DuplicatesModel::searchChanged, screen.get(), [&] {
        if (model->duplicateFinder().state().isFindingDuplicates)
            reportUpWhenSearching.push_back(window.sheets().isPresented(kReport));
    });
    report->scanAgainButton()->click();
    ASSERT_FALSE(reportUpWhenSearching.empty());
    EXPECT_FALSE(reportUpWhenSearching.front());
    EXPECT_FALSE(model->duplicateFinder().state().duplicateTrashReport);
    ASSERT_TRUE(eventually([&] { return !model->duplicateFinder().state().isFindingDuplicates; }));
    QCoreApplication::processEvents();
    // The photo that changed no longer matches anything.
    EXPECT_EQ(window.contentState(), Rules::ContentState::noCopies);
    EXPECT_EQ(window.noCopiesNotice()->title(), "No exact copies found");
}

TEST_F(DuplicateWindowTest, CancelAndEscapeNeverMove) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();

    window.moveSelectedButton()->click();
    auto* review = windowSheet(window, kConfirmation)->findChild<DuplicateTrashConfirmationView*>();
    ASSERT_NE(review, nullptr);
    review->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.sheets().isPresented(kConfirmation));
    EXPECT_FALSE(model->duplicateFinder().state().confirmation);

    window.moveSelectedButton()->click();
    ASSERT_NE(windowSheet(window, kConfirmation), nullptr);
    windowSheet(window, kConfirmation)->reject();  // Escape
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.sheets().isPresented(kConfirmation));
    EXPECT_FALSE(model->duplicateFinder().state().confirmation);

    settle();
    EXPECT_FALSE(model->duplicateFinder().state().isMovingDuplicates);
    EXPECT_TRUE(trash->moved().empty());
    EXPECT_EQ(model->duplicateFinder().selection().selectedDuplicatePaths.size(), 3u);
    EXPECT_TRUE(window.moveSelectedButton()->isEnabled()) << "the user can ask again";
}

// What a confirmation lists is what moves. While it is open the window behind it takes no action,
// whatever reaches it (assistive technology acts on a window a sheet holds): no menu opens, no copy
// toggles, no button acts. The selection itself stays free: changed through the model meanwhile,
// it does not change what moves.
TEST_F(DuplicateWindowTest, AConfirmationMovesExactlyWhatItListsAndTheWindowBehindTakesNoAction) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    DuplicatesModel& finder = model->duplicateFinder();
    const DuplicateGroup group = finder.state().duplicateResult->groups.front();
    finder.toggleDuplicate(group.files[1], group);
    QCoreApplication::processEvents();
    const std::set<std::string> listed = finder.selection().selectedDuplicatePaths;
    ASSERT_EQ(listed.size(), 1u);

    window.moveSelectedButton()->click();
    auto* review = windowSheet(window, kConfirmation)->findChild<DuplicateTrashConfirmationView*>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->moveButton()->text(), "Move 1 file to Trash");
    // Behind the sheet: a right-click on a copy, the toggle of another and its group's menu through
    // assistive technology, and every button of the window.
    DuplicateGroupList* list = window.groupList();
    const QPoint at = list->canvas()->mapFrom(list, list->partRect(0, DuplicateGroupList::Part::toggle, 0).center().toPoint());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->canvas()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->canvas(), &menuEvent);
    const QString other = QString::fromStdString(Paths::lastComponent(group.files.back().path)) + QStringLiteral(", ");
    QAccessibleInterface* toggle = paintedItemStarting(list->canvas(), other, QAccessible::CheckBox);
    QAccessibleInterface* groupMenu = paintedItemStarting(list->canvas(), "Select or clear copies", QAccessible::ButtonMenu);
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(groupMenu, nullptr);
    EXPECT_TRUE(toggle->state().disabled);
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    groupMenu->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             window.findButton(), window.doneButton(), window.scopeButton(true), window.moveSelectedButton()})
        button->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->openMenu(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(finder.selection().selectedDuplicatePaths, listed);
    EXPECT_FALSE(finder.state().isFindingDuplicates);
    EXPECT_TRUE(host->isShown()) << "Done closed the window behind the sheet";
    EXPECT_EQ(window.sheets().shownKey(), kConfirmation);

    // Through the model, as nothing but the window does today: the selection changes.
    finder.smartSelectDuplicates();
    finder.toggleDuplicate(group.files.back(), group);
    QCoreApplication::processEvents();
    ASSERT_NE(finder.selection().selectedDuplicatePaths, listed);

    review->moveButton()->click();
    ASSERT_TRUE(eventually([&] { return finder.state().duplicateTrashReport.has_value(); }));
    EXPECT_EQ(trash->moved(), std::vector<std::string>(listed.begin(), listed.end()));
}

// A scan of another folder (from the tray, or a second launch with a folder) takes the result the
// confirmation listed from: the sheet comes down, nothing moves, and the window behind works again.
TEST_F(DuplicateWindowTest, ANewMapTakesTheConfirmationDownAndTheWindowWorksAgain) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    DuplicatesModel& finder = model->duplicateFinder();
    finder.smartSelectDuplicates();
    QCoreApplication::processEvents();
    window.moveSelectedButton()->click();
    ASSERT_TRUE(window.sheets().isShown(kConfirmation));

    requestScan(*model, temp.mkdirs("elsewhere"));
    ASSERT_TRUE(eventually([&] { return !finder.confirmation().has_value(); }));
    EXPECT_TRUE(eventually([&] { return !window.sheets().isPresented(kConfirmation); }));
    window.doneButton()->click();
    EXPECT_FALSE(host->isShown()) << "Done did not close the window";
    EXPECT_TRUE(trash->moved().empty());
}

TEST_F(DuplicateWindowTest, ScopeSwitchClearsTheResultAndStartsNothing) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    const size_t searches = duplicateSearches.size();

    window.scopeButton(true)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.subtitle(), "Exact file copies in \u2068startup disk\u2069");
    EXPECT_TRUE(window.scopeButton(true)->isSelected());
    EXPECT_FALSE(window.scopeButton(false)->isSelected());
    EXPECT_FALSE(model->duplicateFinder().state().duplicateResult);
    EXPECT_FALSE(model->duplicateFinder().state().duplicateScanError);
    EXPECT_FALSE(model->duplicateFinder().state().duplicateNeedsRefresh);
    EXPECT_TRUE(model->duplicateFinder().selection().selectedDuplicatePaths.empty());
    EXPECT_EQ(window.contentState(), Rules::ContentState::intro);
    EXPECT_EQ(window.findButton()->text(), "Find duplicates");
    EXPECT_EQ(window.controlCard().detail, "/");
    settle();
    EXPECT_EQ(duplicateSearches.size(), searches) << "choosing a scope searches nothing";

    window.scopeButton(false)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.controlCard().detail, QString::fromStdString(home));
}

TEST_F(DuplicateWindowTest, ARunningMoveLocksTheWindowAndShowsItsProgress) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    const std::shared_ptr<Gate> gate = makeGate();
    holdAt(*trash, gate);
    window.moveSelectedButton()->click();
    windowSheet(window, kConfirmation)->findChild<DuplicateTrashConfirmationView*>()->moveButton()->click();
    QCoreApplication::processEvents();

    ASSERT_TRUE(model->duplicateFinder().state().isMovingDuplicates);
    EXPECT_EQ(window.controlCard().state, Rules::CardState::moving);
    EXPECT_EQ(window.controlCard().detail, "0 of 3 files");
    EXPECT_TRUE(window.isBusyIndicatorShown());
    EXPECT_FALSE(window.findButton()->isVisible());
    EXPECT_FALSE(window.stopButton()->isVisible());
    EXPECT_FALSE(window.doneButton()->isEnabled());
    EXPECT_FALSE(window.moveSelectedButton()->isEnabled());
    EXPECT_FALSE(window.scopeButton(true)->isEnabled());
    EXPECT_FALSE(window.mayClose());
    toolSheet()->reject();  // Escape
    emit window.closeRequested();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->isShown()) << "the window stays while files move";

    gate->open();
    ASSERT_TRUE(eventually([&] { return windowSheet(window, kReport) != nullptr; }));
    EXPECT_FALSE(window.isBusyIndicatorShown());
    EXPECT_FALSE(window.doneButton()->isEnabled()) << "held under the report";
    EXPECT_EQ(windowSheet(window, kReport)->findChild<DuplicateTrashReportView*>()->title(), "Copies moved to Trash");
    // Escape closes the report, and the model forgets it.
    windowSheet(window, kReport)->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->duplicateFinder().state().duplicateTrashReport);
    EXPECT_TRUE(window.doneButton()->isEnabled());
    window.doneButton()->click();
    EXPECT_FALSE(host->isShown());
}

TEST_F(DuplicateWindowTest, ASearchShowsItsPhaseAndStopReturnsToIdle) {
    DuplicateResultsView& window = openWindow();
    const std::shared_ptr<Gate> gate = makeGate();
    DuplicateScanProgress progress;
    std::mutex progressLock;
    findDuplicatesStandIn = [&, gate](const std::string&, const ScanCancellation&, const DuplicateScanProgress& p) {
        {
            std::lock_guard lock(progressLock);
            progress = p;
        }
        gate->wait();
        return JobOutcome<DuplicateScanResult>::cancelled();
    };
    HeardEvents heard;
    window.findButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.controlCard().title, "Looking for matching sizes");
    EXPECT_EQ(window.controlCard().detail, "0 files checked \u00B7 \u2068Home folder\u2069");
    EXPECT_TRUE(window.isBusyIndicatorShown());
    EXPECT_TRUE(window.stopButton()->isVisible());
    EXPECT_FALSE(window.scopeButton(false)->isEnabled());
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(progressLock);
        return static_cast<bool>(progress);
    }));
    {
        std::lock_guard lock(progressLock);
        progress(DuplicateScanPhase::verifying, 3, 12);
    }
    ASSERT_TRUE(eventually([&] { return window.controlCard().title == "Verifying entire files"; }));
    EXPECT_EQ(window.controlCard().detail, QString::fromUtf8("3 of 12 candidates"));

    window.stopButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.controlCard().title, "Find copies without changing any files");
    // Each phase is said by its name as it starts, never with a count that is stale by the time
    // it is heard; the card going back to idle says nothing of its own.
    EXPECT_EQ(heard.announcements(),
              (QStringList{QStringLiteral("Looking for matching sizes"), QStringLiteral("Verifying entire files")}));
    EXPECT_EQ(window.findButton()->text(), "Find duplicates");
    EXPECT_FALSE(window.isBusyIndicatorShown());
    gate->open();
}

// "Scan again" turns into "Stop" where the pointer pressed it. The card changes on the turn after
// the click; a click there that is handled right after that change, before anything else (the
// pointer still, the desktop's events queued behind the change), stops the search: "Stop" stands
// under the pointer from the moment it is shown, and the pointer is over it.
TEST_F(DuplicateWindowTest, StopAnswersAClickWhereScanAgainWasPressed) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    search(window);
    ASSERT_EQ(window.findButton()->text(), "Scan again");
    const std::shared_ptr<Gate> gate = makeGate();
    findDuplicatesStandIn = [gate](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
        gate->wait();
        return JobOutcome<DuplicateScanResult>::cancelled();
    };

    QWidget* top = window.window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint spot = window.findButton()->mapTo(top, window.findButton()->rect().center());
    QCursor::setPos(top->mapToGlobal(spot));  // where the desktop says the pointer is
    QTest::mouseMove(handle, spot);
    QTest::mouseClick(handle, Qt::LeftButton, {}, spot);
    ASSERT_TRUE(model->duplicateFinder().state().isFindingDuplicates);
    window.refreshNow();  // the card's turn
    QPushButton* stop = window.stopButton();
    ASSERT_TRUE(stop->isVisible());
    EXPECT_TRUE(QRect(stop->mapTo(top, QPoint(0, 0)), stop->size()).contains(spot))
        << "Stop at " << stop->x() << "," << stop->y() << " " << stop->width() << "x" << stop->height();
    EXPECT_TRUE(stop->underMouse());
    QTest::mouseClick(handle, Qt::LeftButton, {}, spot);
    EXPECT_FALSE(model->duplicateFinder().state().isFindingDuplicates) << "the click stops the search at once";
    gate->open();
}

// The keyboard's place survives the card's change of button: pressed from the keyboard, "Find
// duplicates" hands the focus to "Stop" standing where it was, and "Stop" to "Scan again" when the
// search ends; it never falls through to the window's "Done".
TEST_F(DuplicateWindowTest, TheFocusStaysOnTheCardsButtonThroughASearch) {
    writeFixture();
    DuplicateResultsView& window = openWindow();
    toolSheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == toolSheet(); }));
    const std::shared_ptr<Gate> gate = makeGate();
    findDuplicatesStandIn = [this, gate](const std::string& scope, const ScanCancellation& cancel,
                                         const DuplicateScanProgress& progress) {
        gate->wait();
        DuplicateScanServices services;
        services.home = home;
        return DuplicateScanner::scan(scope, cancel, progress, services);
    };
    window.findButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(window.findButton()->hasFocus()) << "focus on " << focusName();
    QTest::keyClick(window.findButton(), Qt::Key_Space);
    ASSERT_TRUE(model->duplicateFinder().state().isFindingDuplicates);
    window.refreshNow();
    ASSERT_TRUE(window.stopButton()->isVisible());
    EXPECT_TRUE(window.stopButton()->hasFocus()) << "focus on " << focusName();

    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->duplicateFinder().state().isFindingDuplicates; }));
    window.refreshNow();
    ASSERT_EQ(window.findButton()->text(), "Scan again");
    EXPECT_TRUE(window.findButton()->hasFocus()) << "focus on " << focusName();
}

// --- The groups: filter bar, cards and rows

namespace {

DuplicateFile copyAt(const std::string& path, int64_t bytes) {
    static uint64_t inode = 500;
    return DuplicateFile{.path = path, .bytes = bytes, .device = 1, .inode = ++inode};
}

DuplicateGroup groupOf(int64_t bytes, const std::vector<std::string>& paths, char digestByte) {
    std::vector<DuplicateFile> files;
    for (const std::string& path : paths) files.push_back(copyAt(path, bytes));
    DuplicateGroup group = duplicates::test::groupOf(std::move(files), digestByte);
    return group;
}

}  // namespace

class DuplicateGroupsTest : public DuplicateWindowTest {
protected:
    // Three photos, ten exports (the largest extra), a pair with a hidden copy, and `pairs` more
    // small pairs.
    DuplicateScanResult sample(int pairs = 0) {
        DuplicateScanResult result;
        result.revision = QUuid::createUuid();
        result.scope = home;
        result.filesVisited = 500;
        result.groups.push_back(groupOf(3'000'000, {photo("a"), photo("b"), photo("c")}, 'p'));
        std::vector<std::string> exports;
        for (int i = 1; i <= 10; ++i) exports.push_back(home + "/Exports/batch " + std::to_string(i) + "/IMG.JPG");
        result.groups.push_back(groupOf(1'500'000, exports, 'e'));
        result.groups.push_back(groupOf(1'000'000, {home + "/Projects/x.bin", home + "/.thumbnails/x.bin"}, 'h'));
        for (int i = 0; i < pairs; ++i) {
            result.groups.push_back(groupOf(1'000'000 - i, {home + "/Pairs/" + std::to_string(i) + "/one.dat",
                                                            home + "/Pairs/" + std::to_string(i) + "/two.dat"},
                                            static_cast<char>('0' + i % 40)));
        }
        sortDuplicateGroups(result.groups);
        result.deriveTotals();
        return result;
    }
    std::string photo(const std::string& name) const { return home + "/Photos/" + name + ".jpg"; }

    DuplicateResultsView& openWith(const DuplicateScanResult& result) {
        findDuplicatesStandIn = [result](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
            return JobOutcome<DuplicateScanResult>(result);
        };
        DuplicateResultsView& window = openWindow();
        search(window);
        return window;
    }

    int cardOf(DuplicateGroupList* list, char digestByte) {
        for (int i = 0; i < list->groupCount(); ++i) {
            if (list->group(i).digest[0] == digestByte) return i;
        }
        return -1;
    }

    // Scrolls the part into view when it is not, then clicks it as the pointer would.
    void click(DuplicateGroupList* list, int card, DuplicateGroupList::Part part, int row = -1) {
        bringIntoView(list, card, part, row);
        const QRectF rect = list->partRect(card, part, row);
        ASSERT_FALSE(rect.isEmpty());
        const QPoint at = list->canvas()->mapFrom(list, rect.center().toPoint());
        QTest::mouseClick(list->canvas(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    void bringIntoView(DuplicateGroupList* list, int card, DuplicateGroupList::Part part, int row = -1) {
        const QRectF rect = list->partRect(card, part, row);
        if (rect.top() >= 0 && rect.bottom() <= list->height()) return;
        list->scrollToOffset(list->scrollOffset() + rect.top() - 10);
    }

    const std::set<std::string>& selected() const { return model->duplicateFinder().selection().selectedDuplicatePaths; }
};

TEST_F(DuplicateGroupsTest, RowsToggleKeepRevealAndTheGroupMenuGoThroughTheModel) {
    temp.writeFile("home/Photos/a.jpg", 10);
    DuplicateResultsView& window = openWith(sample());
    DuplicateGroupList* list = window.groupList();
    ASSERT_TRUE(list->isVisible());
    const int photos = cardOf(list, 'p');
    ASSERT_GE(photos, 0);
    EXPECT_EQ(list->cardTitle(photos), "a.jpg");

    click(list, photos, DuplicateGroupList::Part::toggle, 0);
    click(list, photos, DuplicateGroupList::Part::path, 1);  // the path is part of the toggle
    EXPECT_EQ(selected(), (std::set<std::string>{photo("a"), photo("b")}));
    const DuplicateGroupRules::RowState last = list->rowState(photos, 2);
    EXPECT_TRUE(last.keepOne);
    EXPECT_EQ(last.badge, "Keep one");
    click(list, photos, DuplicateGroupList::Part::toggle, 2);
    EXPECT_EQ(selected().size(), 2u) << "the last copy cannot be selected";
    click(list, photos, DuplicateGroupList::Part::toggle, 0);
    EXPECT_EQ(selected(), (std::set<std::string>{photo("b")})) << "a selected copy can be dropped";

    // The context menu keeps a copy and selects the others.
    bringIntoView(list, photos, DuplicateGroupList::Part::toggle, 0);
    const QRectF row0 = list->partRect(photos, DuplicateGroupList::Part::toggle, 0);
    const QPoint at = list->canvas()->mapFrom(list, row0.center().toPoint());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->canvas()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->canvas(), &menuEvent);
    ASSERT_NE(list->openMenu(), nullptr);
    const QList<QAction*> rowActions = list->openMenu()->actions();
    ASSERT_EQ(rowActions.size(), 2);
    EXPECT_EQ(rowActions[0]->text(), "Keep this copy, select other eligible copies");
    EXPECT_EQ(rowActions[1]->text(), "Show in File Manager");
    rowActions[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(), (std::set<std::string>{photo("b"), photo("c")}));

    // Reveal goes to the file manager, which selects the copy.
    click(list, photos, DuplicateGroupList::Part::reveal, 0);
    ASSERT_EQ(environment.fileManager.shownItems.size(), 1u);
    EXPECT_EQ(environment.fileManager.shownItems[0].itemPath, photo("a"));

    // The group menu: smart selection and clearing of this group only.
    const int hidden = cardOf(list, 'h');
    click(list, photos, DuplicateGroupList::Part::menu);
    ASSERT_NE(list->openMenu(), nullptr);
    QList<QAction*> groupActions = list->openMenu()->actions();
    ASSERT_EQ(groupActions.size(), 2);
    EXPECT_EQ(groupActions[1]->text(), QString::fromUtf8("Clear this group\u2019s selection"));
    groupActions[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(selected().empty());
    click(list, photos, DuplicateGroupList::Part::menu);
    groupActions = list->openMenu()->actions();
    ASSERT_EQ(groupActions.size(), 1) << "nothing of the group selected: no clearing";
    groupActions[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(selected().size(), 2u);

    // A hidden copy is locked with its reason.
    const std::vector<const DuplicateFile*>& pair = list->displayFiles(hidden);
    const int locked = pair[0]->path == home + "/.thumbnails/x.bin" ? 0 : 1;
    const DuplicateGroupRules::RowState lockedRow = list->rowState(hidden, locked);
    EXPECT_EQ(lockedRow.symbol, "lock.circle");
    EXPECT_EQ(lockedRow.toolTip, "Hidden files and folders stay in the file manager.");
    click(list, hidden, DuplicateGroupList::Part::toggle, locked);
    EXPECT_FALSE(selected().contains(home + "/.thumbnails/x.bin"));
    // Its lock says so at 3:1 or more on the card, as a symbol that means something must, in both
    // appearances; assistive technology is offered no toggle that would do nothing, only its menu.
    bringIntoView(list, hidden, DuplicateGroupList::Part::toggle, locked);
    const QRectF toggle = list->partRect(hidden, DuplicateGroupList::Part::toggle, locked);
    const QRectF symbolStrip = QRectF(list->canvas()->mapFrom(list, toggle.topLeft().toPoint()), QSizeF(28, toggle.height()))
                                   .adjusted(0, 6, 0, -6);
    const QPalette before = QApplication::palette();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(AppearancePalette::make(appearance));
        QCoreApplication::processEvents();
        const QImage picture = sharpPicture(*list->canvas());
        EXPECT_GE(textContrast(picture, QRectF(symbolStrip.topLeft() * 2, symbolStrip.size() * 2).toRect()), 3.0)
            << (appearance == Appearance::dark ? "dark" : "light");
    }
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    QAccessibleInterface* lockedItem = nullptr;
    for (QAccessibleInterface* item : paintedItems(list->canvas())) {
        if (item->role() == QAccessible::CheckBox && item->text(QAccessible::Name).startsWith(QStringLiteral("x.bin, ")) &&
            item->state().disabled)
            lockedItem = item;
    }
    ASSERT_NE(lockedItem, nullptr);
    EXPECT_EQ(lockedItem->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});
}

TEST_F(DuplicateGroupsTest, SearchFieldSizeMenuAndNoMatchNotice) {
    DuplicateResultsView& window = openWith(sample());
    DuplicateFilterBar* bar = window.filterBar();
    DuplicateGroupList* list = window.groupList();
    EXPECT_EQ(list->groupCount(), 3);
    EXPECT_EQ(bar->sizeButton()->text(), "All sizes");
    const QList<QAction*> sizes = bar->sizeMenu()->actions();
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[1]->text(), "10 MB+ extra");
    EXPECT_FALSE(sizes[0]->icon().isNull()) << "the check mark starts on All sizes";
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(sizes[i]->icon().isNull());

    // Ctrl+F anywhere in the window goes to the field.
    QApplication::setActiveWindow(toolSheet());
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolSheet()));
    ASSERT_NE(toolSheet()->focusWidget(), bar->searchField());
    QTest::keyClick(toolSheet(), Qt::Key_F, Qt::ControlModifier);
    // The keyboard is in the field at once: every key typed right after Ctrl+F lands there.
    EXPECT_EQ(QApplication::focusWidget(), bar->searchField());
    QTest::keyClicks(nullptr, "BATCH 3");
    QCoreApplication::processEvents();
    EXPECT_EQ(window.viewState().searchText(), "BATCH 3");
    ASSERT_EQ(list->groupCount(), 1);
    EXPECT_EQ(list->displayFiles(0)[0]->path, home + "/Exports/batch 3/IMG.JPG") << "the match first";
    EXPECT_EQ(bar->smartSelectButton()->text(), "Smart select shown");
    EXPECT_TRUE(bar->clearSearchButton()->isVisibleTo(bar));
    EXPECT_EQ(window.summaryRow()->shown, QString::fromUtf8("· 1 shown"));

    // Smart selection of the shown groups leaves a hidden group's selection alone.
    const DuplicateScanResult& result = *model->duplicateFinder().state().duplicateResult;
    const DuplicateGroup& photos = *std::find_if(result.groups.begin(), result.groups.end(),
                                                 [](const DuplicateGroup& g) { return g.digest[0] == 'p'; });
    model->duplicateFinder().toggleDuplicate(photos.files[0], photos);
    QCoreApplication::processEvents();
    bar->smartSelectButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(selected().contains(photo("a"))) << "outside the filter, kept";
    EXPECT_EQ(window.selectionDetail(), QString::fromUtf8("Logical size · 1 selected outside the current filter"));

    // A minimum with no group that large: the notice offers all sizes and keeps the text.
    sizes[3]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.contentState(), DuplicateWindowRules::ContentState::noMatch);
    EXPECT_EQ(window.noMatchNotice()->title(), "No matching groups");
    EXPECT_EQ(bar->sizeButton()->text(), "1 GB+");
    EXPECT_FALSE(sizes[3]->icon().isNull());
    ASSERT_TRUE(window.showAllSizesButton()->isVisibleTo(window.noMatchNotice()));
    window.showAllSizesButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.viewState().minimumExtraBytes(), 0);
    EXPECT_EQ(window.viewState().searchText(), "BATCH 3");
    EXPECT_EQ(window.contentState(), DuplicateWindowRules::ContentState::groups);

    // Blanks filter nothing, though the clear button shows.
    bar->searchField()->clear();
    QTest::keyClicks(bar->searchField(), "   ");
    QCoreApplication::processEvents();
    EXPECT_EQ(list->groupCount(), 3);
    EXPECT_TRUE(bar->clearSearchButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->smartSelectButton()->text(), "Smart select all");
    bar->clearSearchButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.viewState().searchText(), "");
    EXPECT_FALSE(bar->clearSearchButton()->isVisibleTo(bar));

    // A scope switch starts the filter afresh.
    QTest::keyClicks(bar->searchField(), "x");
    sizes[1]->trigger();
    window.scopeButton(true)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.viewState().searchText(), "");
    EXPECT_EQ(window.viewState().minimumExtraBytes(), 0);
    EXPECT_EQ(bar->searchField()->text(), "");
}

TEST_F(DuplicateGroupsTest, PagingResetsWithTheTextAndSelectingKeepsThePlace) {
    DuplicateResultsView& window = openWith(sample(40));
    DuplicateGroupList* list = window.groupList();
    const int exports = cardOf(list, 'e');
    ASSERT_EQ(exports, 0) << "the most extra bytes first";
    EXPECT_EQ(list->paging(exports).shown, 8);
    EXPECT_EQ(list->paging(exports).hiddenText, "2 more copies");
    const double before = list->cardRect(1).top() - list->cardRect(0).top();
    click(list, exports, DuplicateGroupList::Part::showMore);
    EXPECT_EQ(list->paging(exports).shown, 10);
    EXPECT_TRUE(list->paging(exports).showFewer);
    EXPECT_EQ(list->cardRect(1).top() - list->cardRect(0).top(), before + 2 * DuplicateGroupRules::kRowHeight)
        << "the cards below move down";
    click(list, exports, DuplicateGroupList::Part::showFewer);
    EXPECT_EQ(list->paging(exports).shown, 8);
    click(list, exports, DuplicateGroupList::Part::showMore);
    QTest::keyClicks(window.filterBar()->searchField(), "a");
    QTest::keyClick(window.filterBar()->searchField(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->paging(cardOf(list, 'e')).shown, 8) << "a new text resets every card";

    // Selecting repaints in place: the scroll stays, also when the result is filtered anew.
    list->scrollToOffset(600);
    ASSERT_GT(list->scrollOffset(), 0);
    const int firstShown = [&] {
        for (int i = 0; i < list->groupCount(); ++i)
            if (list->cardRect(i).bottom() > 0) return i;
        return -1;
    }();
    const DuplicateGroup& shown = list->group(firstShown);
    bringIntoView(list, firstShown, DuplicateGroupList::Part::toggle, 0);
    const double offset = list->scrollOffset();
    click(list, firstShown, DuplicateGroupList::Part::toggle, 0);
    EXPECT_TRUE(selected().contains(shown.files[0].path) || selected().contains(shown.files[1].path));
    EXPECT_EQ(list->scrollOffset(), offset);
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->scrollOffset(), offset);

    // Assistive technology sees each shown row, and pressing one toggles it.
    auto* source = dynamic_cast<AccessibleItemSource*>(list->canvas());
    ASSERT_NE(source, nullptr);
    const std::vector<AccessibleItem> items = source->accessibleItems();
    const auto row = std::find_if(items.begin(), items.end(), [](const AccessibleItem& item) {
        return item.role == QAccessible::CheckBox && !item.disabled && item.checked;
    });
    ASSERT_NE(row, items.end());
    const size_t selectedBefore = selected().size();
    source->activateAccessiblePart(row->key, row->part);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected().size(), selectedBefore - 1);
}

TEST_F(DuplicateGroupsTest, AMoveLeavesOnlyRevealAndPaging) {
    DuplicateResultsView& window = openWith(sample());
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    const std::shared_ptr<Gate> gate = makeGate();
    moveDuplicatesStandIn = [gate](const DuplicateScanResult&, const std::set<std::string>&,
                                   const DuplicateTrashExecutor::Progress&) {
        gate->wait();
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        return report;
    };
    model->duplicateFinder().moveSelectedDuplicatesToTrash();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->duplicateFinder().state().isMovingDuplicates);

    DuplicateGroupList* list = window.groupList();
    const std::set<std::string> before = selected();
    const int photos = cardOf(list, 'p');
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(list->rowState(photos, row).toggleEnabled);
    click(list, photos, DuplicateGroupList::Part::toggle, 0);
    click(list, photos, DuplicateGroupList::Part::menu);
    EXPECT_EQ(list->openMenu(), nullptr) << "the group menu waits";
    list->openRowMenu(photos, 0, QPoint());
    ASSERT_NE(list->openMenu(), nullptr);
    EXPECT_FALSE(list->openMenu()->actions()[0]->isEnabled()) << "keeping waits";
    EXPECT_TRUE(list->openMenu()->actions()[1]->isEnabled()) << "showing does not";
    list->openMenu()->close();
    EXPECT_EQ(selected(), before);
    EXPECT_FALSE(window.filterBar()->smartSelectButton()->isEnabled());
    EXPECT_FALSE(window.filterBar()->clearSelectionButton()->isEnabled());
    EXPECT_TRUE(window.filterBar()->searchField()->isEnabled());

    click(list, photos, DuplicateGroupList::Part::reveal, 1);
    EXPECT_EQ(environment.fileManager.shownItems.size() + environment.fileManager.openedFolders.size(), 1u);
    const int exports = cardOf(list, 'e');
    click(list, exports, DuplicateGroupList::Part::showMore);
    EXPECT_EQ(list->paging(exports).shown, 10);
    gate->open();
}

// A move rebuilds the result without the moved copies: the card at the top of the view stays
// where it was although cards above it left. A new search lists its own cards from the top.
TEST_F(DuplicateGroupsTest, TheListKeepsItsPlaceThroughAMoveAndStartsAfreshWithANewSearch) {
    const DuplicateScanResult found = sample(40);
    DuplicateResultsView& window = openWith(found);
    DuplicateGroupList* list = window.groupList();
    bringIntoView(list, 10, DuplicateGroupList::Part::toggle, 0);
    const std::string anchored = list->group(10).id;
    const double top = list->cardRect(10).top();
    // Move one copy of each of the three pairs above it: those groups keep one copy and leave.
    std::set<std::string> above;
    for (int i = 7; i < 10; ++i) above.insert(list->group(i).files[0].path);
    moveDuplicatesStandIn = [](const DuplicateScanResult& result, const std::set<std::string>& paths,
                               const DuplicateTrashExecutor::Progress&) {
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        for (const DuplicateGroup& group : result.groups)
            for (const DuplicateFile& file : group.files)
                if (paths.contains(file.path)) report.outcomes.push_back({file.path, true, "Moved to Trash"});
        return report;
    };
    for (const std::string& path : above) {
        for (int i = 7; i < 10; ++i) {
            if (list->group(i).files[0].path == path) model->duplicateFinder().toggleDuplicate(list->group(i).files[0], list->group(i));
        }
    }
    ASSERT_EQ(selected(), above);
    model->duplicateFinder().moveSelectedDuplicatesToTrash();
    ASSERT_TRUE(eventually([&] { return model->duplicateFinder().state().duplicateTrashReport.has_value(); }));
    QCoreApplication::processEvents();
    int index = -1;
    for (int i = 0; i < list->groupCount(); ++i)
        if (list->group(i).id == anchored) index = i;
    ASSERT_EQ(index, 7) << "three groups above it left";
    EXPECT_EQ(list->cardRect(index).top(), top);
    window.sheets().dismiss(QString::fromUtf8(DuplicateTrashReportView::kSheetKey));

    // The move's end reaches the window on a later turn; only then may a new search start.
    ASSERT_TRUE(eventually([&] { return window.findButton()->isEnabled(); }));
    const std::shared_ptr<const DuplicateScanResult> before = model->duplicateFinder().state().duplicateResult;
    // The new search is held until the window shows it, as a real one would take that long.
    const std::shared_ptr<Gate> gate = makeGate();
    findDuplicatesStandIn = [result = found, gate](const std::string&, const ScanCancellation&,
                                                     const DuplicateScanProgress&) {
        gate->wait();
        return JobOutcome<DuplicateScanResult>(result);
    };
    window.findButton()->click();
    ASSERT_TRUE(eventually([&] { return list->groupCount() == 0; }));
    gate->open();
    ASSERT_TRUE(eventually([&] {
        const auto& duplicates = model->duplicateFinder().state();
        return !duplicates.isFindingDuplicates && duplicates.duplicateResult && duplicates.duplicateResult != before;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->groupCount(), 43);
    EXPECT_EQ(list->scrollOffset(), 0);
}

// The window by keys alone: Tab reaches the groups, the arrows the third copy of the first card,
// Space selects it, the menu key opens its menu, the reveal button shows it, "Show more" pages the
// card, and Tab goes on to "Move selected to Trash", whose Space asks for the confirmation.
TEST_F(DuplicateGroupsTest, TheKeyboardAloneSelectsRevealsPagesAndReachesTheMove) {
    DuplicateResultsView& window = openWith(sample());
    DuplicateGroupList* list = window.groupList();
    ASSERT_EQ(cardOf(list, 'e'), 0) << "ten exports first";
    toolSheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolSheet()));
    window.doneButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(list->canvas())) << "the groups are a stop of the Tab chain";
    auto* rows = static_cast<PaintedRowList*>(list->canvas());

    // The card's title line (its menu), then the copies: the third copy is three lines down.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const std::string third = list->displayFiles(0)[2]->path;
    press(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(), std::set<std::string>{third});
    EXPECT_TRUE(window.selectionLine().startsWith("1 selected"));
    EXPECT_FALSE(rows->focusedControlRect().isEmpty()) << "the focused toggle is on screen";

    press(Qt::Key_Menu);
    ASSERT_NE(list->openMenu(), nullptr);
    EXPECT_EQ(list->openMenu()->actions()[0]->text(), "Keep this copy, select other eligible copies");
    QTest::keyClick(list->openMenu(), Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return list->openMenu() == nullptr || !list->openMenu()->isVisible(); }));
    // The offscreen platform hands the activation back from the closed menu late; a desktop's
    // window manager gives it back to the sheet.
    QCoreApplication::processEvents();
    toolSheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolSheet()));
    ASSERT_TRUE(list->canvas()->hasFocus()) << "the menu gives the focus back to the list";

    // Shown in the file manager (its folder, as the copy is not on this disk).
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    EXPECT_EQ(environment.fileManager.shownItems.size() + environment.fileManager.openedFolders.size(), 1u);

    // Down to the footer: "Show 2 more" shows all ten copies.
    for (int i = 0; i < 6; ++i) press(Qt::Key_Down);
    ASSERT_EQ(rows->focusedControl()->first, list->group(0).id);
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->paging(0).shown, 10);
    EXPECT_TRUE(rows->focusedControl().has_value()) << "the focus stays in the card";

    // Out of the list, on to the move: it asks first and moves nothing.
    ASSERT_TRUE(tabTo(window.moveSelectedButton()));
    press(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.sheets().isPresented(kConfirmation));
    EXPECT_EQ(selected(), std::set<std::string>{third}) << "the selection the keys made";
}

// What a screen reader finds in the groups: every control named, with its role and an action
// that does what a click does, a copy's toggle reporting checked, "Show more" paging, and a path
// holding "|" toggled and shown like any other.
TEST_F(DuplicateGroupsTest, EveryControlOfTheGroupsIsAnAccessibleItemWhoseActionClicksIt) {
    DuplicateScanResult result = sample();
    result.groups.push_back(groupOf(900'000, {home + "/Bars/a|b.txt", home + "/Bars/c|d.txt"}, 'b'));
    sortDuplicateGroups(result.groups);
    result.deriveTotals();
    DuplicateResultsView& window = openWith(result);
    DuplicateGroupList* list = window.groupList();
    EXPECT_GT(expectEveryItemNamedAndEveryControlActionable(list->canvas(), "duplicate groups"), 10);

    QAccessibleInterface* first = paintedItemStarting(list->canvas(), "IMG.JPG, ", QAccessible::CheckBox);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->state().checked);
    invoke(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected().size(), 1u);
    EXPECT_TRUE(first->state().checked) << "the same item, now checked";
    EXPECT_FALSE(first->state().selected);

    invoke(paintedItemStarting(list->canvas(), "Show 2 more, "));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->paging(cardOf(list, 'e')).shown, 10);

    // The pair of paths with "|": its rows act on their own copy.
    const int bars = cardOf(list, 'b');
    bringIntoView(list, bars, DuplicateGroupList::Part::toggle, 1);
    QAccessibleInterface* barred = paintedItemStarting(list->canvas(), "c|d.txt, ", QAccessible::CheckBox);
    ASSERT_NE(barred, nullptr);
    invoke(barred);
    QCoreApplication::processEvents();
    EXPECT_TRUE(selected().contains(home + "/Bars/c|d.txt"));
    temp.writeFile("home/Bars/a|b.txt", 10);
    invoke(paintedItem(list->canvas(), "Show a|b.txt in the file manager"));
    ASSERT_FALSE(environment.fileManager.shownItems.empty());
    EXPECT_EQ(environment.fileManager.shownItems.back().itemPath, home + "/Bars/a|b.txt");
}

// A screen reader's handle on a copy stands for that copy, not for its row: after a filter lists
// the group's copies in another order, or a move takes one of them away, it still toggles its own.
TEST_F(DuplicateGroupsTest, AnAccessibleCopyStaysWithItsCopyWhenTheRowsChange) {
    DuplicateScanResult result = sample();
    // The photos alone, so that their card is in view.
    std::erase_if(result.groups, [](const DuplicateGroup& group) { return group.digest[0] != 'p'; });
    result.deriveTotals();
    DuplicateResultsView& window = openWith(result);
    DuplicateGroupList* list = window.groupList();
    DuplicatesModel& finder = model->duplicateFinder();
    QAccessibleInterface* held = paintedItemStarting(list->canvas(), "b.jpg, ", QAccessible::CheckBox);
    ASSERT_NE(held, nullptr);
    const QAccessible::Id handle = QAccessible::uniqueId(held);
    const auto toggleHeld = [&] {
        QAccessibleInterface* now = QAccessible::accessibleInterface(handle);
        ASSERT_EQ(now, held) << "the handle went";
        EXPECT_TRUE(now->text(QAccessible::Name).startsWith("b.jpg, ")) << now->text(QAccessible::Name).toStdString();
        invoke(now);
        QCoreApplication::processEvents();
    };

    // The match first: the copies are listed c, a, b.
    QTest::keyClicks(window.filterBar()->searchField(), "c.jpg");
    ASSERT_TRUE(eventually([&] { return list->groupCount() == 1 && list->displayFiles(0)[0]->path == photo("c"); }));
    toggleHeld();
    EXPECT_EQ(selected(), std::set<std::string>{photo("b")});
    toggleHeld();
    EXPECT_TRUE(selected().empty());
    window.filterBar()->clearSearchButton()->click();
    ASSERT_TRUE(eventually([&] { return list->displayFiles(0)[0]->path == photo("a"); }));

    // A move takes the first copy away: b is listed first now, c where b was.
    moveDuplicatesStandIn = [](const DuplicateScanResult& moved, const std::set<std::string>& paths,
                               const DuplicateTrashExecutor::Progress&) {
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        for (const DuplicateGroup& group : moved.groups)
            for (const DuplicateFile& file : group.files)
                if (paths.contains(file.path)) report.outcomes.push_back({file.path, true, "Moved to Trash"});
        return report;
    };
    const DuplicateGroup photos = finder.state().duplicateResult->groups.front();
    finder.toggleDuplicate(photos.files[0], photos);
    ASSERT_EQ(selected(), std::set<std::string>{photo("a")});
    finder.moveSelectedDuplicatesToTrash();
    ASSERT_TRUE(eventually(
        [&] { return window.sheets().isShown(QString::fromUtf8(DuplicateTrashReportView::kSheetKey)); }));
    window.sheets().dismiss(QString::fromUtf8(DuplicateTrashReportView::kSheetKey));
    ASSERT_TRUE(eventually([&] { return list->groupCount() == 1 && list->displayFiles(0).size() == 2; }));
    ASSERT_EQ(list->displayFiles(0)[1]->path, photo("c"));
    toggleHeld();
    EXPECT_EQ(selected(), std::set<std::string>{photo("b")});
}

// The window carries the tool's name and its sheets their own; a new search text lists its groups
// from the top; Escape in the field empties it first and only then closes the window.
TEST_F(DuplicateGroupsTest, TitledByItsToolANewFilterStartsAtTheTopAndEscapeEmptiesTheSearchFirst) {
    DuplicateResultsView& window = openWith(sample(40));
    EXPECT_EQ(toolSheet()->windowTitle(), QString::fromUtf8("Duplicate Finder \u2014 Tavrik"));
    model->duplicateFinder().smartSelectDuplicates();
    QCoreApplication::processEvents();
    window.moveSelectedButton()->click();
    QCoreApplication::processEvents();
    ASSERT_NE(windowSheet(window, kConfirmation), nullptr);
    const QString confirmationTitle = windowSheet(window, kConfirmation)->windowTitle();
    EXPECT_NE(confirmationTitle, QString::fromUtf8("Duplicate Finder \u2014 Tavrik")) << "no repeat of its window's";
    EXPECT_TRUE(confirmationTitle.endsWith(QString::fromUtf8(" \u2014 Tavrik"))) << confirmationTitle.toStdString();
    window.sheets().dismiss(kConfirmation);
    QCoreApplication::processEvents();

    DuplicateGroupList* list = window.groupList();
    list->scrollToOffset(600);
    ASSERT_GT(list->scrollOffset(), 0);
    toolSheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolSheet()));
    QLineEdit* field = window.filterBar()->searchField();
    field->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(field, "one");
    QCoreApplication::processEvents();
    EXPECT_GT(list->groupCount(), 3);
    EXPECT_EQ(list->scrollOffset(), 0) << "the first match at the top";
    list->scrollToOffset(300);
    ASSERT_GT(list->scrollOffset(), 0);

    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(window.viewState().searchText(), QString());
    EXPECT_TRUE(host->isShown()) << "the first Escape only empties the field";
    EXPECT_EQ(list->scrollOffset(), 0);
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->isShown()) << "an empty field lets Escape close the window";
}

// What a filter leaves is said as the search text or the minimum size changes it.
TEST_F(DuplicateGroupsTest, AScreenReaderHearsWhatTheFilterLeaves) {
    DuplicateResultsView& window = openWith(sample());
    DuplicateFilterBar* bar = window.filterBar();
    const QList<QAction*> sizes = bar->sizeMenu()->actions();
    ASSERT_EQ(sizes.size(), 4);
    HeardEvents heard;
    // Each step's count, said once the typing (or choosing) pauses.
    const auto saidNext = [&](qsizetype count) {
        return QTest::qWaitFor([&] { return heard.announcements().size() >= count; }) &&
               heard.announcements().size() == count;
    };
    QTest::keyClicks(bar->searchField(), "BATCH 3");
    QCoreApplication::processEvents();
    ASSERT_TRUE(saidNext(1)) << heard.announcements().join(" | ").toStdString();
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("1 of 3 groups shown"));
    sizes[3]->trigger();
    ASSERT_TRUE(saidNext(2));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("No matching groups"));
    window.showAllSizesButton()->click();
    ASSERT_TRUE(saidNext(3));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("1 of 3 groups shown")) << "said again";
    bar->clearSearchButton()->click();
    ASSERT_TRUE(saidNext(4));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("3 of 3 groups shown"));
}
