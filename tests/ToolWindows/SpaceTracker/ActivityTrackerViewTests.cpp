// The space tracker window on the offscreen platform, over a real disk map model (stand-in
// scans, background jobs joined by the test) and a real tracker store whose Downloads folder is
// a temporary home's: what the daily-tracking switch and "Check now" ask of the model, the
// confirmation and the alert around a download's move, how names are shown, what reaches the
// file manager, and the painted lists.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <filesystem>

#include "DiskMap/DiskMapModelTestSupport.h"
#include "ModelKit/BackgroundJob.h"
#include "Support/AccessibilityAudit.h"
#include "Support/HostileNames.h"
#include "Support/KeyboardAccess.h"
#include "Support/ReadingOrder.h"
#include "Support/WholeTexts.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusRing.h"
#include "Platform/Paths.h"
#include "ToolWindows/SpaceTracker/ActivityTrackerView.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerLists.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerSheets.h"
#include "ToolWindows/ToolWindowCatalog.h"
#include "ToolWindows/ToolWindowHost.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewTestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using namespace tavrik::test;
using SpaceTrackerParts::DownloadsListView;

class ActivityTrackerViewTest : public DiskMapModelTest {
protected:
    ActivityTrackerViewTest() {
        // Files written now must fall inside the inventory's window, so the clocks read now.
        clockOffset = std::chrono::duration_cast<std::chrono::microseconds>(nowTimestamp() - fixedNow());
        downloads = temp.mkdirs("home/Downloads");
        store = std::make_unique<ActivityTrackerStore>(storeEnvironment());
        DiskMapModelServices s = services();
        s.activityTracker = store.get();
        s.collectDownloads = [this](Timestamp now) {
            ++downloadsCollected;
            return DownloadInventory::collect(now, home);
        };
        model = std::make_unique<DiskMapModel>(std::move(s));
    }

    ~ActivityTrackerViewTest() override {
        view.reset();
        model.reset();
        jobs.joinAll();
        QCoreApplication::processEvents();
    }

    Timestamp now() const { return fixedNow() + clockOffset.load(); }

    ActivityTrackerStore::Environment storeEnvironment() {
        ActivityTrackerStore::Environment e;
        e.settings = &settings;
        e.now = [this] { return now(); };
        e.homeDirectory = home;
        e.trash = trash;
        e.runInBackground = [this, run = jobs.runner()](std::function<void()> job) {
            // As `std::thread` says that no thread can be had.
            if (refuseThread && refuseThread()) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            run(std::move(job));
        };
        e.updateMovedToTrashBytes = [](int64_t) {};
        e.pathsChanged = [](const std::vector<std::string>&) {};
        return e;
    }

    ActivityTrackerView& open() {
        view = std::make_unique<ActivityTrackerView>(*model, *store, environment.view(), [this] { return now(); });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
        return *view;
    }

    // Writes a file into Downloads and lets the window's refresh list it.
    void download(const std::string& name, size_t size = 4096) {
        temp.writeFile("home/Downloads/" + name, size);
        model->refreshRecentDownloads();
        settle();
    }

    int rowOf(const std::string& name) const {
        const DownloadsListView& list = *view->downloadsList();
        for (int i = 0; i < list.rowCount(); ++i) {
            if (Paths::lastComponent(list.download(i).path) == name) return i;
        }
        return -1;
    }

    void clickRowButton(int row, DownloadsListView::Region region) {
        PaintedRowList* rows = view->downloadsList()->rows();
        QTest::mouseClick(rows, Qt::LeftButton, {},
                          view->downloadsList()->buttonRect(row, region).center().toPoint());
    }

    QDialog* sheet(const char* key) const { return view->sheets().sheet(QString::fromLatin1(key)); }

    template <typename Content>
    Content* sheetContent(const char* key) const {
        QDialog* dialog = sheet(key);
        return dialog ? dialog->findChild<Content*>() : nullptr;
    }

    ViewTestEnvironment environment;
    std::string downloads;
    std::unique_ptr<ActivityTrackerStore> store;
    std::unique_ptr<ActivityTrackerView> view;
};

TEST_F(ActivityTrackerViewTest, TheCatalogOpensItAsTheActivityToolsSheet) {
    AIStorageModelServices aiServices;
    aiServices.settings = &settings;
    aiServices.runInBackground = [](std::function<void()>) {};
    AIStorageModel aiStorage(aiServices);
    DevCleanupModelServices devCleanupServices;
    devCleanupServices.home = "/home/pat";
    devCleanupServices.runInBackground = [](std::function<void()>) {};
    DevCleanupModel devCleanup(devCleanupServices);
    QWidget screen;
    screen.resize(1000, 760);
    screen.show();
    // On screen first: a sheet asked for before that waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
    SheetHost sheets(&screen);
    ToolWindowHost host(sheets, ToolWindowContext{*model, model->duplicateFinder(), aiStorage, devCleanup, *store, *chooser, settings, environment.view()});
    ToolWindowCatalog::registerAll(host);
    ASSERT_TRUE(host.hasWindow(TavrikTool::activity));
    host.present(TavrikTool::activity);
    auto* window = qobject_cast<ActivityTrackerView*>(host.window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(890, 650));
    settle();
    EXPECT_EQ(downloadsCollected.load(), 1);
    QTest::mouseClick(window->doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(host.presentedTool());
}

TEST_F(ActivityTrackerViewTest, OpensOnDownloadsAndCollectsThemEachTimeItComesOnScreen) {
    ActivityTrackerView& v = open();
    EXPECT_EQ(v.size(), QSize(890, 650));
    EXPECT_FALSE(v.showingHistory());
    EXPECT_EQ(downloadsCollected.load(), 1);
    v.showHistory(true);
    EXPECT_TRUE(v.historyList()->isVisible());
    EXPECT_FALSE(v.downloadsList()->isVisible());

    v.hide();
    v.show();
    settle();
    EXPECT_EQ(downloadsCollected.load(), 2);
    // A new window, as the host makes for every opening, starts on the downloads again.
    view.reset();
    ActivityTrackerView& again = open();
    EXPECT_FALSE(again.showingHistory());
    EXPECT_TRUE(again.downloadsList()->isVisible());
}

// A check that fails leaves one due, so every non-forced request the switch makes shows as a
// scan of the startup disk.
TEST_F(ActivityTrackerViewTest, SwitchingOnWhileShownAsksForACheckOnlyWhenDue) {
    dailyScanStandIn = [](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                          const DiskScanner::PartialCallback&) {
        return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
    };
    ActivityTrackerView& v = open();
    QCheckBox* toggle = v.dailyCard()->dailySwitch();
    ASSERT_FALSE(toggle->isChecked());

    // Off, on, off, on: two requests.
    for (bool on : {true, false, true}) {
        toggle->click();
        settle();
        EXPECT_EQ(store->state().dailyEnabled, on);
    }
    settle();  // the second check's scan
    EXPECT_EQ(dailyScans.load(), 2);
    EXPECT_EQ(settings.value(ActivityTrackerStore::kDailyEnabledKey).toBool(), true);

    // The requests are not forced: with a check made a minute ago, switching on starts none,
    // while "Check now" does.
    store->recordScan(snapshotOf("/"), {}, now() - 1min);
    toggle->click();
    settle();
    toggle->click();
    settle();
    EXPECT_EQ(dailyScans.load(), 2);
    QTest::mouseClick(v.dailyCard()->checkNowButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dailyScans.load(), 3);

    // Neither a change while the window is hidden nor the value found when it opens asks.
    store->recordScan(snapshotOf("/"), {}, now() - 48h);
    store->setDailyEnabled(false);
    settle();
    v.hide();
    store->setDailyEnabled(true);
    settle();
    v.show();
    settle();
    EXPECT_EQ(dailyScans.load(), 3);
    view.reset();
    open();
    EXPECT_EQ(dailyScans.load(), 3);
}

TEST_F(ActivityTrackerViewTest, CheckNowFollowsTheCheckAndTheScanAndRunsWithTrackingOff) {
    const std::shared_ptr<Gate> check = makeGate();
    dailyScanStandIn = [check](const std::string& folder, const ScanCancellation&,
                               const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
        check->wait();
        return JobOutcome(scannedAs(snapshotOf(folder), std::nullopt));
    };
    ActivityTrackerView& v = open();
    QPushButton* checkNow = v.dailyCard()->checkNowButton();
    EXPECT_EQ(v.dailyCard()->statusText(), QStringLiteral("No daily check yet"));
    ASSERT_TRUE(checkNow->isEnabled());
    ASSERT_FALSE(store->state().dailyEnabled);

    QTest::mouseClick(checkNow, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(checkNow->isEnabled());
    EXPECT_EQ(v.dailyCard()->statusText(), QStringLiteral(u"Checking your computer\u2026"));
    check->open();
    settle();
    EXPECT_TRUE(checkNow->isEnabled());
    EXPECT_TRUE(v.dailyCard()->statusText().startsWith(QStringLiteral("Last checked "))) <<
        v.dailyCard()->statusText().toStdString();

    // A scan of the map holds it back until it ends.
    const std::shared_ptr<Gate> scan = holdScansAtGate();
    requestScan(*model, temp.mkdirs("Elsewhere"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(checkNow->isEnabled());
    scan->open();
    settle();
    EXPECT_TRUE(checkNow->isEnabled());
}

// At the task limit "Check now" and a download's move say why they did not start, in the status
// line (and aloud) and in the move's alert, and neither leaves anything checking or moving: both
// work again as soon as a thread can be had.
TEST_F(ActivityTrackerViewTest, WithoutAThreadCheckNowAndAMoveSayWhyAndStayUsable) {
    ActivityTrackerView& v = open();
    download("setup.iso");
    download("keep.txt");
    const QString refusal = QString::fromUtf8(kNoThreadRefusal);
    QPushButton* checkNow = v.dailyCard()->checkNowButton();
    refuseThread = [] { return true; };
    {
        tavrik::test::HeardEvents heard;
        QTest::mouseClick(checkNow, Qt::LeftButton);
        settle();
        EXPECT_EQ(v.dailyCard()->statusText(), refusal);
        EXPECT_TRUE(checkNow->isEnabled());
        for (const std::string& finding : cutTexts(&v)) ADD_FAILURE() << finding;
        EXPECT_TRUE(heard.announcements().contains(PlainText::spoken(refusal)))
            << heard.announcements().join(QStringLiteral(" | ")).toStdString();
    }
    clickRowButton(rowOf("setup.iso"), DownloadsListView::trashRegion);
    auto* confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    confirmation->moveButton()->click();
    settle();
    auto* alert = sheetContent<SpaceTrackerParts::MoveErrorAlert>(ActivityTrackerView::kMoveErrorKey);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), refusal);
    alert->okButton()->click();
    settle();
    EXPECT_FALSE(store->state().isMovingDownload);
    EXPECT_TRUE(v.downloadsList()->isButtonEnabled(rowOf("keep.txt"), DownloadsListView::trashRegion));
    EXPECT_TRUE(v.downloadsList()->isButtonEnabled(rowOf("setup.iso"), DownloadsListView::trashRegion));
    EXPECT_TRUE(pathExists(downloads + "/setup.iso"));

    refuseThread = nullptr;
    QTest::mouseClick(checkNow, Qt::LeftButton);
    settle();
    EXPECT_TRUE(v.dailyCard()->statusText().startsWith(QStringLiteral("Last checked "))) <<
        v.dailyCard()->statusText().toStdString();
    clickRowButton(rowOf("setup.iso"), DownloadsListView::trashRegion);
    confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    confirmation->moveButton()->click();
    settle();
    EXPECT_EQ(trash->moved(), (std::vector<std::string>{downloads + "/setup.iso"}));
    EXPECT_EQ(rowOf("setup.iso"), -1);
}

TEST_F(ActivityTrackerViewTest, ConfirmationNamesTheFileLiterallyAndOnlyItsButtonMoves) {
    const std::string name = "a&<b>x<i> 100%1.tar.zip";
    ActivityTrackerView& v = open();
    download(name);
    download("keep.txt");
    const int row = rowOf(name);
    ASSERT_GE(row, 0);
    EXPECT_EQ(v.downloadsList()->rowLook(row).name, PlainText::fromBytes(name));

    // Cancelling: the download stays pending no more, and nothing was asked of the tracker.
    clickRowButton(row, DownloadsListView::trashRegion);
    ASSERT_TRUE(v.pendingRemoval());
    EXPECT_EQ(v.pendingRemoval()->path, downloads + "/" + name);
    auto* confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    const QString title = confirmation->moveButton()->text();
    EXPECT_EQ(title, PlainText::forMenu(QStringLiteral("Move ") + PlainText::fromBytes(name) + QStringLiteral(" to Trash")));
    EXPECT_TRUE(title.contains(QStringLiteral("a&&<b>x<i> 100%1.tar.zip")));
    EXPECT_TRUE(QKeySequence::mnemonic(title).isEmpty());
    EXPECT_FALSE(confirmation->moveButton()->isDefault());
    EXPECT_FALSE(confirmation->cancelButton()->isDefault());
    confirmation->cancelButton()->click();
    settle();
    EXPECT_FALSE(v.pendingRemoval());
    EXPECT_EQ(sheet(ActivityTrackerView::kConfirmationKey), nullptr);
    EXPECT_FALSE(store->state().isMovingDownload);
    EXPECT_TRUE(trash->moved().empty());
    EXPECT_TRUE(pathExists(downloads + "/" + name));

    // Escape closes it the same way.
    clickRowButton(rowOf(name), DownloadsListView::trashRegion);
    QDialog* dialog = sheet(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(v.pendingRemoval());
    EXPECT_TRUE(trash->moved().empty());

    // Confirming moves exactly that download, once; the history shows it at the top.
    const std::shared_ptr<Gate> moving = makeGate();
    holdAt(*trash, moving);
    clickRowButton(rowOf(name), DownloadsListView::trashRegion);
    confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    confirmation->moveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.pendingRemoval());
    EXPECT_TRUE(store->state().isMovingDownload);
    // While it moves, no row's trash button takes a click.
    const int other = rowOf("keep.txt");
    EXPECT_FALSE(v.downloadsList()->isButtonEnabled(other, DownloadsListView::trashRegion));
    EXPECT_TRUE(v.downloadsList()->isButtonEnabled(other, DownloadsListView::revealRegion));
    clickRowButton(other, DownloadsListView::trashRegion);
    EXPECT_FALSE(v.pendingRemoval());
    {
        // The move is said by what moved, once it is done: not by the totals it changes.
        tavrik::test::HeardEvents heard;
        moving->open();
        settle();
        // Said once the window beneath the sheet that went is the active one again, or a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.announcements().isEmpty(); }));
        EXPECT_TRUE(heard.announcements().back().startsWith(PlainText::spoken(PlainText::fromBytes(name)) +
                                                            QStringLiteral(" moved to the Trash, ")))
            << heard.announcements().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(heard.announcements().size(), 1) << heard.announcements().join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(trash->moved(), (std::vector<std::string>{downloads + "/" + name}));
    EXPECT_EQ(rowOf(name), -1);
    ASSERT_EQ(v.historyList()->rowCount(), 1);
    EXPECT_EQ(v.historyList()->rowLook(0).title, PlainText::fromBytes(name));
    EXPECT_EQ(v.historyList()->rowLook(0).symbol, QStringLiteral("trash"));
    EXPECT_EQ(v.totalsCard()->itemsText(), QStringLiteral("1 items moved to Trash"));
}

// What the confirmation names is what moves, whatever the list became meanwhile: a download that
// came in behind the sheet takes the top row, and a press on its trash button there does nothing,
// as nothing behind the sheet acts.
TEST_F(ActivityTrackerViewTest, TheConfirmedDownloadMovesWhateverTheListBecameBehindTheSheet) {
    ActivityTrackerView& v = open();
    download("zeta.zip");
    ASSERT_EQ(rowOf("zeta.zip"), 0);
    clickRowButton(0, DownloadsListView::trashRegion);
    auto* confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);

    // Listed by the same second, a name that sorts first takes the top row.
    download("alpha.zip");
    ASSERT_EQ(rowOf("alpha.zip"), 0);
    clickRowButton(0, DownloadsListView::trashRegion);
    ASSERT_TRUE(v.pendingRemoval());
    EXPECT_EQ(v.pendingRemoval()->path, downloads + "/zeta.zip");

    confirmation->moveButton()->click();
    ASSERT_TRUE(eventually([&] {
        settle();
        return !store->state().isMovingDownload;
    }));
    EXPECT_EQ(trash->moved(), std::vector<std::string>{downloads + "/zeta.zip"});
    EXPECT_TRUE(pathExists(downloads + "/alpha.zip"));
}

// A download whose name holds direction or control characters, or bytes that are not UTF-8,
// shows them drawn rather than applied: in the list, in the confirmation of its move (the name,
// the "Move … to Trash" button and its tool tip) and in the history once it moved, with the words
// around the name in their order.
TEST_F(ActivityTrackerViewTest, HostileNamesShowTheirControlsFromTheListToTheHistory) {
    using tavrik::test::HostileName;
    using tavrik::test::readsInOrder;
    using tavrik::test::showsName;
    ActivityTrackerView& v = open();
    for (const HostileName& name : tavrik::test::hostileNames()) {
        SCOPED_TRACE(name.label);
        download(name.bytes);
        const int row = rowOf(name.bytes);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(showsName(v.downloadsList()->rowLook(row).name, name));

        clickRowButton(row, DownloadsListView::trashRegion);
        auto* confirmation =
            sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
        ASSERT_NE(confirmation, nullptr);
        EXPECT_TRUE(showsName(confirmation->nameLine()->text(), name));
        const QString button = confirmation->moveButton()->text();
        EXPECT_TRUE(showsName(button, name));
        EXPECT_TRUE(button.startsWith(QStringLiteral("Move \u2068")));
        EXPECT_TRUE(button.endsWith(QStringLiteral("\u2069 to Trash")));
        EXPECT_TRUE(readsInOrder(button));
        QTextDocument tip;
        tip.setHtml(confirmation->moveButton()->toolTip());
        EXPECT_TRUE(showsName(tip.toPlainText(), name));
        EXPECT_TRUE(readsInOrder(tip.toPlainText()));
        confirmation->moveButton()->click();
        settle();
        ASSERT_EQ(rowOf(name.bytes), -1);
        ASSERT_GE(v.historyList()->rowCount(), 1);
        EXPECT_TRUE(showsName(v.historyList()->rowLook(0).title, name));
        EXPECT_TRUE(readsInOrder(v.historyList()->rowLook(0).title));
    }
}

TEST_F(ActivityTrackerViewTest, AMoveErrorShowsAsPlainTextUntilAcknowledged) {
    // A record pointing outside Downloads fails before anything moves.
    store->moveDownloadToTrash(TrackedDownload{temp.writeFile("elsewhere/<i>x&y</i>", 10), 10});
    settle();
    ASSERT_TRUE(store->state().moveError);

    // Pending when the window opens: shown at once.
    open();
    auto* alert = sheetContent<SpaceTrackerParts::MoveErrorAlert>(ActivityTrackerView::kMoveErrorKey);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("This item is no longer directly inside Downloads."));
    EXPECT_TRUE(alert->okButton()->isDefault());
    // Cleared elsewhere while up: the fallback text.
    store->clearMoveError();
    settle();
    EXPECT_EQ(alert->message(), QStringLiteral("Try refreshing Downloads."));
    alert->okButton()->click();
    settle();
    EXPECT_EQ(sheet(ActivityTrackerView::kMoveErrorKey), nullptr);

    // Closing it any way clears the message, so it does not come back at the next opening.
    store->moveDownloadToTrash(TrackedDownload{downloads + "/gone.zip", 10});
    settle();
    alert = sheetContent<SpaceTrackerParts::MoveErrorAlert>(ActivityTrackerView::kMoveErrorKey);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("This download changed. Refresh the list before moving it."));
    for (QLabel* label : alert->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QTest::keyClick(sheet(ActivityTrackerView::kMoveErrorKey), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(store->state().moveError);
    EXPECT_EQ(sheet(ActivityTrackerView::kMoveErrorKey), nullptr);
    view.reset();
    open();
    EXPECT_EQ(sheet(ActivityTrackerView::kMoveErrorKey), nullptr);
}

// The Trash names the whole path before its reason; with a long home folder the alert grows to
// show the reason too, keeps its width, and goes back to its own height for a short message.
TEST_F(ActivityTrackerViewTest, TheMoveErrorAlertGrowsToShowTheWholeMessage) {
    open();
    download("photos.zip");
    const std::string reason =
        "Error trashing file " + downloads + "/" + std::string(40, 'x') + "/" + std::string(200, 'y') +
        "/photos.zip: Not a directory";
    trash->refusal = reason;
    clickRowButton(rowOf("photos.zip"), DownloadsListView::trashRegion);
    auto* confirmation =
        sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    confirmation->moveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        jobs.joinAll();
        return sheet(ActivityTrackerView::kMoveErrorKey) != nullptr;
    }));
    QDialog* dialog = sheet(ActivityTrackerView::kMoveErrorKey);
    auto* alert = dialog->findChild<SpaceTrackerParts::MoveErrorAlert*>();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->message(), QString::fromStdString(reason));
    settle();

    // All of the message is on screen: inside the sheet, nothing to scroll to, no line wider
    // than the sheet.
    auto shownWhole = [&] {
        auto* note = alert->findChild<QTextEdit*>();
        if (!note || !note->isVisible() || note->toPlainText() != alert->message()) return false;
        const QRect inSheet(note->mapTo(dialog, QPoint()), note->size());
        return dialog->rect().contains(inSheet) && note->verticalScrollBar()->maximum() == 0 &&
               note->document()->size().width() <= note->viewport()->width();
    };
    auto describe = [&]() -> std::string {
        auto* note = alert->findChild<QTextEdit*>();
        if (!note) return "no selectable message";
        return "note " + std::to_string(note->width()) + "x" + std::to_string(note->height()) + " at " +
               std::to_string(note->mapTo(dialog, QPoint()).y()) + " in " + std::to_string(dialog->width()) + "x" +
               std::to_string(dialog->height()) + ", scroll " + std::to_string(note->verticalScrollBar()->maximum()) +
               ", lines " + std::to_string(note->document()->size().width()) + " for " +
               std::to_string(note->viewport()->width());
    };
    EXPECT_TRUE(shownWhole()) << describe();
    EXPECT_EQ(alert->width(), SpaceTrackerParts::MoveErrorAlert::kSize.width());
    EXPECT_GT(dialog->height(), SpaceTrackerParts::MoveErrorAlert::kSize.height());
    const QRect ok(alert->okButton()->mapTo(dialog, QPoint()), alert->okButton()->size());
    EXPECT_TRUE(dialog->rect().contains(ok));

    // Cleared while up: the short fallback, and the alert's own height again.
    store->clearMoveError();
    settle();
    EXPECT_EQ(alert->message(), QStringLiteral("Try refreshing Downloads."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->height() == SpaceTrackerParts::MoveErrorAlert::kSize.height(); }));
    EXPECT_TRUE(shownWhole()) << describe();

    // Longer than the screen can show: the sheet stops at the screen's free height, its button
    // still on it, and the message scrolls.
    alert->setMoveError(std::string(40'000, 'z'));
    settle();
    const int room = dialog->screen()->availableGeometry().height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->height() <= room; })) << dialog->height() << " for " << room;
    EXPECT_GT(alert->findChild<QTextEdit*>()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dialog->rect().contains(QRect(alert->okButton()->mapTo(dialog, QPoint()), alert->okButton()->size())));
}

TEST_F(ActivityTrackerViewTest, ShowInFileManagerSelectsTheFileOrOpensItsFolderNeverTheFile) {
    ActivityTrackerView& v = open();
    download("run.sh");
    const std::string script = downloads + "/run.sh";
    ::chmod(script.c_str(), 0755);
    clickRowButton(rowOf("run.sh"), DownloadsListView::revealRegion);
    ASSERT_EQ(environment.fileManager.shownItems.size(), 1u);
    EXPECT_EQ(environment.fileManager.shownItems[0].itemPath, script);
    EXPECT_EQ(environment.fileManager.shownItems[0].fallbackFolder, downloads);
    EXPECT_TRUE(environment.fileManager.openedFolders.empty());

    // Gone since the list was made: its folder opens instead.
    std::filesystem::remove(script);
    clickRowButton(rowOf("run.sh"), DownloadsListView::revealRegion);
    EXPECT_EQ(environment.fileManager.shownItems.size(), 1u);
    EXPECT_EQ(environment.fileManager.openedFolders, (std::vector<std::string>{downloads}));
    EXPECT_FALSE(v.pendingRemoval());
}

TEST_F(ActivityTrackerViewTest, ListsPaintTheirRowsInOneWidgetWithEmptyStatesAndTheHint) {
    ActivityTrackerView& v = open();
    DownloadsListView& list = *v.downloadsList();
    EXPECT_TRUE(list.emptyState()->isVisible());
    EXPECT_EQ(list.emptyState()->title(), QStringLiteral("Nothing recent"));
    EXPECT_FALSE(list.hintStrip()->isVisible());
    v.showHistory(true);
    EXPECT_TRUE(v.historyList()->emptyState()->isVisible());
    EXPECT_EQ(v.historyList()->emptyState()->title(), QStringLiteral("No cleanup yet"));
    v.showHistory(false);

    // Forty files, three of them worth a review (old enough and large enough by their records).
    std::vector<TrackedDownload> listed;
    for (int i = 0; i < 40; ++i) {
        const Timestamp added = now() - (i < 3 ? 20 * 24h : 1h);
        listed.push_back(TrackedDownload{downloads + "/file" + std::to_string(i) + (i == 0 ? ".dmg" : ".bin"),
                                         i < 3 ? 2'500'000'000 : 1'000, added, added, 1, static_cast<uint64_t>(i)});
    }
    store->replaceDownloads(CollectedDownloads{listed, DownloadInventory::takeListingSequence()});
    settle();
    EXPECT_FALSE(list.emptyState()->isVisible());
    EXPECT_EQ(list.rowCount(), 40);
    EXPECT_TRUE(list.hintStrip()->isVisible());
    EXPECT_EQ(list.hintCountText(), QStringLiteral("3 worth a look"));
    EXPECT_EQ(list.rowLook(0).symbol, QStringLiteral("shippingbox"));
    EXPECT_TRUE(list.rowLook(0).review);
    EXPECT_FALSE(list.rowLook(3).review);
    // One widget, painting only what is in view.
    list.rows()->repaint();
    EXPECT_GT(list.rows()->lastPaintedRowCount(), 0);
    EXPECT_LT(list.rows()->lastPaintedRowCount(), 40);
    EXPECT_TRUE(list.rows()->findChildren<QPushButton*>().isEmpty());

    // A cleanup recorded while the window is open shows at the top at once.
    store->recordToolCleanup("Package caches", 1);
    store->recordTrash("Duplicate files", 3'000'000'000, 4);
    settle();
    ASSERT_EQ(v.historyList()->rowCount(), 2);
    EXPECT_EQ(v.historyList()->rowLook(0).trailing, QStringLiteral("3.0 GB to Trash"));
    EXPECT_EQ(v.historyList()->rowLook(1).trailing, QStringLiteral("1 cache run"));
    EXPECT_EQ(v.historyList()->rowLook(1).symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(v.totalsCard()->figureText(), QStringLiteral("3.0 GB"));
}

// Where the screen is shorter than the window, the window takes the room its sheet is given
// there (1366 by 768 at 150 %, a netbook), and the cards of the left column keep the heights
// their texts need, scrolled to: every text shows whole, and the last card can be reached.
TEST_F(ActivityTrackerViewTest, OnAShortScreenTheCardsScrollAndShowTheirTextsWhole) {
    store->recordTrash("Duplicate files", 700'000'000, 4);
    store->recordToolCleanup("Package caches", 1);
    for (const QSize room : {QSize(908, 482), QSize(1022, 570), QSize(1364, 738)}) {
        SCOPED_TRACE(std::to_string(room.width()) + " by " + std::to_string(room.height()));
        ActivityTrackerView& v = open();
        v.setMinimumSize(ScreenFit::within(v.minimumSize(), room));
        v.setMaximumSize(ScreenFit::within(v.maximumSize(), room));
        settle();
        ASSERT_EQ(v.size(), ActivityTrackerView::kSize.boundedTo(room));
        EXPECT_EQ(v.totalsCard()->figureText(), QStringLiteral("0.7 GB"));
        for (const std::string& finding : cutTexts(&v)) ADD_FAILURE() << finding;
        QScrollArea* cards = v.cardColumn();
        cards->ensureWidgetVisible(v.trendCard(), 0, 0);
        settle();
        const QRect trend(v.trendCard()->mapTo(cards->viewport(), QPoint(0, 0)), v.trendCard()->size());
        EXPECT_TRUE(cards->viewport()->rect().contains(trend));
        EXPECT_EQ(cards->verticalScrollBar()->maximum() > 0, room.height() < ActivityTrackerView::kSize.height());
    }
}

TEST_F(ActivityTrackerViewTest, TrendBarsCarryTheirValueAsToolTipAndAccessibleText) {
    for (int day = 19; day >= 0; --day) {
        ScanSnapshot scan = snapshotOf("/");
        scan.volume = VolumeSpace{100'000'000'000 + (19 - day) * 5'000'000'000LL, 900'000'000'000};
        store->recordScan(scan, {}, now() - day * 24h);
    }
    ActivityTrackerView& v = open();
    SpaceTrackerParts::FreeSpaceTrendChart& chart = *v.trendCard()->chart();
    ASSERT_TRUE(v.trendCard()->showsBars());
    ASSERT_EQ(chart.bars().size(), 14u);
    EXPECT_DOUBLE_EQ(chart.barRect(13).height(), 71);
    EXPECT_DOUBLE_EQ(chart.barRect(0).height(), 16);
    EXPECT_LT(chart.barRect(0).right(), chart.barRect(1).left());
    const std::vector<AccessibleItem> items = chart.accessibleItems();
    ASSERT_EQ(items.size(), 14u);
    EXPECT_TRUE(items[13].label.endsWith(QStringLiteral("195.0 GB free"))) << items[13].label.toStdString();
    EXPECT_EQ(chart.label(chart.columnAt(chart.barRect(13).center())), items[13].label);
    ASSERT_TRUE(v.trendCard()->shownChange());
    EXPECT_EQ(v.trendCard()->shownChange()->text, QStringLiteral("+5.0 GB free since the previous check"));
}

// The downloads by keys alone: Tab reaches the list, the arrows the third download, the menu key
// opens its menu, Space on its first button shows it, and Right and Space on the second ask to
// move it, which only opens the confirmation. The history on the other tab is a stop of its own.
TEST_F(ActivityTrackerViewTest, TheKeyboardAloneRevealsADownloadAndAsksToMoveIt) {
    ActivityTrackerView& v = open();
    for (const char* name : {"one.zip", "two.pdf", "three.iso"}) download(name);
    DownloadsListView& list = *v.downloadsList();
    ASSERT_EQ(list.rowCount(), 3);
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.doneButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(list.rows())) << "the downloads are a stop of the Tab chain";

    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const TrackedDownload third = list.download(2);
    EXPECT_EQ(list.rows()->focusedControl()->second, DownloadsListView::revealRegion);
    press(Qt::Key_Menu);
    ASSERT_NE(list.openMenu(), nullptr);
    EXPECT_EQ(list.openMenu()->actions()[1]->text(), QStringLiteral("Review moving to Trash\u2026"));
    QTest::keyClick(list.openMenu(), Qt::Key_Escape);

    press(Qt::Key_Space);
    ASSERT_EQ(environment.fileManager.shownItems.size(), 1u);
    EXPECT_EQ(environment.fileManager.shownItems[0].itemPath, third.path);

    press(Qt::Key_Right);
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(v.pendingRemoval());
    EXPECT_EQ(v.pendingRemoval()->path, third.path);
    QDialog* confirmationSheet = sheet(ActivityTrackerView::kConfirmationKey);
    ASSERT_NE(confirmationSheet, nullptr);
    EXPECT_TRUE(trash->moved().empty()) << "a key never moves without the confirmation";
    // It opens on Cancel with its ring in sight, and is called by what it asks.
    auto* confirmation = sheetContent<SpaceTrackerParts::MoveDownloadConfirmation>(ActivityTrackerView::kConfirmationKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation->cancelButton()->hasFocus(); }, 5'000));
    EXPECT_TRUE(FocusRing::shows(confirmation->cancelButton()));
    EXPECT_TRUE(confirmationSheet->windowTitle().startsWith(confirmation->title())) << confirmationSheet->windowTitle().toStdString();
    // Return on the focused Cancel cancels.
    press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(v.pendingRemoval());
    EXPECT_EQ(sheet(ActivityTrackerView::kConfirmationKey), nullptr);
    EXPECT_TRUE(trash->moved().empty());

    // The history: its tab by keys, then its rows, read only.
    store->recordTrash("Duplicate files", 3'000'000'000, 4);
    store->recordToolCleanup("Package caches", 1);
    settle();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    ASSERT_TRUE(tabTo(v.activityTab(), 40));
    press(Qt::Key_Space);
    ASSERT_TRUE(v.showingHistory());
    ASSERT_TRUE(tabTo(v.historyList()->rows()));
    press(Qt::Key_Down);
    ASSERT_TRUE(v.historyList()->rows()->focusedControl());
    EXPECT_EQ(v.historyList()->rows()->indexOf(v.historyList()->rows()->focusedControl()->first), 1);
}

// A tab chosen with the pointer takes no focus: the page it shows is said, with what it lists.
TEST_F(ActivityTrackerViewTest, SwitchingBetweenDownloadsAndActivityIsHeard) {
    store->recordTrash("Duplicate files", 3'000'000'000, 4);
    ActivityTrackerView& v = open();
    download("plain.txt");
    settle();
    tavrik::test::HeardEvents heard;
    QTest::mouseClick(v.activityTab(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(v.showingHistory());
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("Activity, 1 item")});
    QTest::mouseClick(v.downloadsTab(), Qt::LeftButton);
    settle();
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("Downloads, 1 item"));
}

// What a screen reader finds in the right column and the trend: each download's texts and its
// two buttons (whose actions do what a click does, also for a name holding "|"), each history
// entry, and each trend bar, all named.
TEST_F(ActivityTrackerViewTest, DownloadsHistoryAndTrendBarsAreAccessibleItems) {
    for (int day = 3; day >= 0; --day) {
        ScanSnapshot scan = snapshotOf("/");
        scan.volume = VolumeSpace{100'000'000'000 + day * 1'000'000'000LL, 900'000'000'000};
        store->recordScan(scan, {}, now() - day * 24h);
    }
    store->recordTrash("Duplicate files", 3'000'000'000, 4);
    ActivityTrackerView& v = open();
    download("a|b.dmg");
    download("plain.txt");
    PaintedRowList* rows = v.downloadsList()->rows();
    EXPECT_EQ(expectEveryItemNamedAndEveryControlActionable(rows, "downloads"), 4);
    EXPECT_NE(paintedItemStarting(rows, "a|b.dmg, ", QAccessible::ListItem), nullptr) << "an entry with its size and date";

    const int barred = rowOf("a|b.dmg");
    ASSERT_GE(barred, 0);
    // The buttons of the row with "|", found by the row's place among the items; the keys stop
    // only at the buttons, so each says the download with its size and date.
    std::vector<QAccessibleInterface*> trashButtons;
    for (QAccessibleInterface* item : paintedItems(rows))
        if (item->text(QAccessible::Name).startsWith(QStringLiteral("Review moving to Trash, "))) trashButtons.push_back(item);
    ASSERT_EQ(trashButtons.size(), 2u);
    QAccessibleInterface* entry = paintedItemStarting(rows, "a|b.dmg, ", QAccessible::ListItem);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text(QAccessible::Name).contains(QStringLiteral(" KB, "))) << "its size, then its date";
    EXPECT_EQ(trashButtons[static_cast<size_t>(barred)]->text(QAccessible::Name),
              QStringLiteral("Review moving to Trash, ") + entry->text(QAccessible::Name));
    EXPECT_NE(paintedItemStarting(rows, "Show in File Manager, a|b.dmg, ", QAccessible::Button), nullptr);
    invoke(trashButtons[static_cast<size_t>(barred)]);
    settle();
    ASSERT_TRUE(v.pendingRemoval());
    EXPECT_EQ(v.pendingRemoval()->path, downloads + "/a|b.dmg");
    QTest::keyClick(sheet(ActivityTrackerView::kConfirmationKey), Qt::Key_Escape);
    settle();

    v.showHistory(true);
    settle();
    expectEveryItemNamedAndEveryControlActionable(v.historyList()->rows(), "history");
    EXPECT_NE(paintedItemStarting(v.historyList()->rows(), "Duplicate files, ", QAccessible::ListItem), nullptr)
        << "with its amount";
    const int bars = expectEveryItemNamedAndEveryControlActionable(v.trendCard()->chart(), "trend bars");
    EXPECT_EQ(bars, 0) << "the bars are pictures, not controls";
    EXPECT_EQ(paintedItems(v.trendCard()->chart()).size(), 4u);
}

}  // namespace

namespace {

// The confirmation of a download's move says which download it is about as it comes up.
TEST_F(ActivityTrackerViewTest, TheMoveConfirmationSaysItsDownload) {
    ActivityTrackerView& v = open();
    download("report final.pdf", 8192);
    PaintedRowList* rows = v.downloadsList()->rows();
    QAccessibleInterface* trash = paintedItemStarting(rows, "Review moving to Trash, report final.pdf, ", QAccessible::Button);
    ASSERT_NE(trash, nullptr);
    tavrik::test::HeardEvents heard;
    invoke(trash);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.announcements().isEmpty(); }));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("report final.pdf, 8 KB"));
}

}  // namespace

// The confirmation's "Move … to Trash" keeps the colour of an action that removes something, as
// small text that reads at 4.5:1 on the button, at rest or under the pointer, in either appearance.
TEST(MoveDownloadConfirmation, TheMoveTitleReadsOnItsButton) {
    TrackedDownload download;
    download.path = "/home/pat/Downloads/setup.dmg";
    SpaceTrackerParts::MoveDownloadConfirmation confirmation(download);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        const QColor title = confirmation.moveButton()->palette().color(QPalette::Active, QPalette::ButtonText);
        for (const bool hovered : {false, true}) {
            EXPECT_GE(Theme::contrastRatio(title, ControlStyle::buttonFill(hovered).resolved()), kSmallTextContrast)
                << (hovered ? "hovered" : "at rest");
        }
        // Still the review tone, darker or lighter.
        EXPECT_NEAR(title.hslHueF(), Theme::review().resolved().hslHueF(), 0.01);
    }
    QApplication::setPalette(AppearancePalette::make(Appearance::light));
}
