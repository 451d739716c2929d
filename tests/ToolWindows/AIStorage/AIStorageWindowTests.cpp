// The AI storage window on the offscreen platform, presented as the tool sheet over a real
// AIStorageModel whose scans and moves are fakes held in a queue that each test runs by hand:
// what showing the window starts, what a running move disables, the tracked-folder sheets and
// the alert, the cleanup road from the bar through the confirmation, the move and the report to
// the refresh, the search, and the row menus.

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "DiskMap/FolderChooser.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Support/AccessibilityAudit.h"
#include "Support/HeldJobs.h"
#include "Support/KeyboardAccess.h"
#include "Support/TempDir.h"
#include "ToolWindows/AIStorage/AIStorageCleanupSheets.h"
#include "ToolWindows/AIStorage/AIStorageFolderSheets.h"
#include "ToolWindows/AIStorage/AIStorageGroupList.h"
#include "ToolWindows/AIStorage/AIStorageView.h"
#include "ToolWindows/AIStorage/AIStorageViewParts.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/TavrikTool.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewTestEnvironment.h"
#include "ViewKit/FocusRing.h"

using tavrik::test::HeldJobs;
using namespace tavrik::test;
using tavrik::test::TempDir;
namespace Rules = AIStorageViewRules;

namespace {

// Paths built on this are compared as text and need not exist on disk, because the fakes answer
// the scans and moves. Tests whose folders must really exist make them in a TempDir instead.
const std::string kHome = "/home/al";

// Stands in for the folder panel. Both overrides record what they were asked and return `answer`
// at once, so no dialog opens. A test sets `answer` before the click that asks, then reads
// `requests` to see the start folder and the wording.
class RecordingChooser final : public FolderChooser {
public:
    struct Request {
        std::string start;
        QString prompt;
        QString message;
    };
    std::optional<std::string> chooseFolder(const std::string& start, const QString& prompt) override {
        // The call without a message is recorded with an empty one, which is how a test tells the
        // two entry points apart: the add sheet passes a sentence, the replacement panel none.
        requests.push_back({start, prompt, {}});
        return answer;
    }
    std::optional<std::string> chooseFolderWithMessage(const std::string& start, const QString& prompt,
                                                       const QString& message) override {
        requests.push_back({start, prompt, message});
        return answer;
    }
    // Empty stands for a panel the user cancelled, and that is how it starts. A value stays in
    // force for later calls until the test changes or resets it.
    std::optional<std::string> answer;
    std::vector<Request> requests;
};

// A location that may be cleaned: cleanable, with a fingerprint. Each cache that a test selects
// also has its path in `approvedCleanupPaths`, so a new one needs adding there before the model is
// made.
AIStorageLocation cache(const std::string& path, int64_t bytes = 4'096) {
    AIStorageLocation l;
    l.path = path;
    l.label = Paths::lastComponent(path);
    l.kind = AIStorageKind::cache;
    l.bytes = bytes;
    l.cleanable = true;
    l.fingerprint = FileTreeFingerprint{1, 2, 3};
    return l;
}

// Starts from a cache and takes back what makes it cleanable, the flag and the fingerprint. Such a
// row counts as a location but is left out when the cleanable ones are selected.
AIStorageLocation models(const std::string& path) {
    AIStorageLocation l = cache(path, 9'000'000'000);
    l.kind = AIStorageKind::models;
    l.cleanable = false;
    l.fingerprint.reset();
    return l;
}

// A tracked folder is built on `models`, so it is never cleanable. The status lets a test make the
// folder a missing one, whose row then offers a replacement.
AIStorageLocation trackedLocation(const std::string& path, AIStorageStatus status = AIStorageStatus::measured) {
    AIStorageLocation l = models(path);
    l.isCustom = true;
    l.status = status;
    return l;
}

// Two tools: Claude Code with two approved caches and its conversations, and a tracked folder.
AIStorageSnapshot snapshot() {
    // The tests lean on these figures. There are four locations in all, hence "4 locations". The
    // two caches hold 800,000,000 and 40,000,000 bytes, hence "2 selected" and 0.8 GB. Group 0 is
    // Claude Code and group 1 the tracked folder, and tests index them by those positions.
    AIStorageSnapshot s;
    s.groups = {{"claude",
                 "Claude Code",
                 "sparkles",
                 {models(kHome + "/.claude/projects"), cache(kHome + "/.claude/cache", 800'000'000),
                  cache(kHome + "/.claude/paste-cache", 40'000'000)}},
                {"other", "Other AI tools", "sparkles", {trackedLocation(kHome + "/weights")}}};
    return s;
}

// Holds what one window needs: a host window, fake services, the model and the view. The usual
// order is to store tracked folders, change the services or the snapshot, make the model, then
// open the window. Jobs wait in `jobs` until `runNext()`, so a test can look at the state while a
// scan or move is still under way.
class Harness {
public:
    Harness() {
        window.resize(1000, 800);
        window.show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        sheets = new SheetHost(&window);
        // The services are completed here and handed over in `makeModel()`. A test that needs
        // another approved path inserts it between the two.
        services.settings = &settings;
        services.approvedCleanupPaths = {kHome + "/.claude/cache", kHome + "/.claude/paste-cache"};
        // Background work goes to the held queue instead of a thread. A scan or move that was
        // started therefore counts as running until the test runs its job.
        services.runInBackground = jobs.runner();
        // The fake ignores the tracked folders it is given, so a test that tracks unusual ones
        // must shape `nextSnapshot` to match. It reads `nextSnapshot` when the job runs, not when
        // the scan is asked for, so the answer may be set while the job is held. A cancelled scan
        // is counted in `scans` too.
        services.scan = [this](const std::vector<AIStorageCustomLocation>&, const ScanCancellation& cancellation,
                               const AIStorageProgress& progress) {
            ++scans;
            if (duringScan) duringScan(progress);
            if (cancellation.isCancelled()) return JobOutcome<AIStorageSnapshot>::cancelled();
            return JobOutcome<AIStorageSnapshot>(nextSnapshot);
        };
        // Records the locations first, then calls the hook, then builds the report, so
        // `duringMove` runs before any result exists. The report keeps the order of the locations,
        // which lets tests address its cards by index.
        services.moveToTrash = [this](const std::vector<AIStorageLocation>& locations, const std::vector<std::string>&,
                                      const AIStorageCleanupExecutor::Progress& progress) {
            movedLocations = locations;
            if (duringMove) duringMove(progress);
            AIStorageCleanupReport report;
            report.id = QUuid::createUuid();
            for (const AIStorageLocation& l : locations) {
                // A path in `failing` stays and reports 0 bytes. With paste-cache failing, the
                // moved bytes are the 800,000,000 of the other cache and the report reads "1
                // moved" and "1 stayed".
                const bool moved = !failing.contains(l.path);
                report.moves.push_back({l.path, l.label, moved, moved ? "Moved to Trash" : "refused", moved ? l.bytes : 0});
            }
            return report;
        };
    }

    // The view holds on to the model, the chooser and the environment, all members of this object.
    // The sheet is dismissed here, and what that queued is run, while those members still exist.
    // The check is needed because a test may have closed the window itself.
    ~Harness() {
        if (sheets->isPresented(toolKey())) sheets->dismiss(toolKey());
        QApplication::processEvents();
    }

    static QString toolKey() { return QString::fromLatin1(kToolSheetKey); }

    // Builds the model from the services as they stand now, replacing an earlier one. Stored
    // folders and extra approved paths have to be in place before this call.
    AIStorageModel& makeModel() {
        model = std::make_unique<AIStorageModel>(services);
        return *model;
    }

    // A model whose first scan answered the fixture snapshot.
    AIStorageModel& scannedModel() {
        // The scan's job is run here, so the queue is empty afterwards and a result is on hand.
        // Opening the window then starts no scan of its own, and the next `runNext()` runs the job
        // the test itself caused.
        makeModel();
        nextSnapshot = snapshot();
        model->scan();
        jobs.runNext();
        return *model;
    }

    // The window, presented as the tool sheet and on screen.
    AIStorageView& open() {
        // The model is dereferenced here, so `makeModel()` or `scannedModel()` must come first.
        // Each call builds a new view over the same model, which is how tests show that state
        // outlives the window.
        view = new AIStorageView(*model, chooser, environment.view(), kHome);
        sheets->present(toolKey(), view, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheets->sheet(toolKey())));
        settle();
        return *view;
    }

    // The pointer is cleared so that a later `settle()` does not touch a view that was dismissed.
    // A reference a test took from `open()` is not to be used after this; the next `open()`
    // returns a new one.
    void close() {
        sheets->dismiss(toolKey());
        QApplication::processEvents();
        view = nullptr;
    }

    // Lets queued model steps and the window's redraw run.
    void settle() {
        // The order matters: the queued model steps are delivered first, then the view redraws
        // from the state they left. With no window open, the first half still runs.
        QApplication::processEvents();
        if (view) view->refreshNow();
    }

    // The sheets that stand over the tool window, such as the confirmation, the report and the
    // alert. The member `sheets` is the outer host, which presents the tool window itself. Needs
    // an open view.
    SheetHost& windowSheets() { return view->sheets(); }
    bool presented(const char* key) { return windowSheets().isPresented(QString::fromLatin1(key)); }
    template <typename Content>
    Content* sheetContent(const char* key) {
        // Gives null both when no sheet is up under the key and when its dialog holds no such
        // content, so callers assert on the pointer before using it.
        QDialog* dialog = windowSheets().sheet(QString::fromLatin1(key));
        return dialog ? dialog->findChild<Content*>() : nullptr;
    }

    QWidget window;
    SheetHost* sheets = nullptr;
    MemorySettingsStore settings;
    HeldJobs jobs;
    AIStorageModelServices services;
    AIStorageSnapshot nextSnapshot;
    // Called inside the held job, after the scan is counted and before it is answered.
    std::function<void(const AIStorageProgress&)> duringScan;
    // Called inside the held job, before the report is built, so it sees the window as it is while
    // the files would be moving.
    std::function<void(const AIStorageCleanupExecutor::Progress&)> duringMove;
    std::set<std::string> failing;
    // Stays empty until a move job actually runs, which makes it the proof that nothing was moved.
    std::vector<AIStorageLocation> movedLocations;
    int scans = 0;
    // Declared after the settings, the queue and the services, so it is destroyed before them.
    // Keep that order, since the model is built on all three.
    std::unique_ptr<AIStorageModel> model;
    RecordingChooser chooser;
    ViewTestEnvironment environment;
    AIStorageView* view = nullptr;
};

// The tracked folders stored before the model loads them.
void storeTracked(Harness& h, const std::vector<AIStorageCustomLocation>& folders) {
    // Uses the model's own key and list coding, so the folders reach the model by the way it loads
    // its stored ones.
    h.settings.setValue(QString::fromLatin1(AIStorageModel::kCustomLocationsKey),
                        QByteArray::fromStdString(AIStorageCustomLocationCoding::encodeList(folders)));
}

// Each card as "name: path, path".
std::vector<std::string> shownCards(const AIStorageView& view) {
    // Cards and rows keep their order on screen, so comparing the lines checks the order too. A
    // row gives its full path, not the "~" form, as in "Other AI tools: /home/al/weights".
    std::vector<std::string> lines;
    for (const AIStorageCard& card : view.groupList()->cards()) {
        std::string line = card.name + ":";
        for (const AIStorageCardRow& row : card.rows) line += " " + row.location.path;
        lines.push_back(line);
    }
    return lines;
}

// Matches the whole title, including a closing ellipsis, and returns the first hit or null.
QAction* action(QMenu* menu, const QString& title) {
    for (QAction* each : menu->actions()) {
        if (each->text() == title) return each;
    }
    return nullptr;
}

// The model, not the window, knows whether a scan runs or has answered. Opening a second window
// while the job is still held must find that scan instead of queueing another.
TEST(AIStorageWindow, ShowingWithoutAResultScansOnceAndShowingAgainDuringThatScanStartsNone) {
    Harness h;
    h.makeModel();
    AIStorageView* view = &h.open();
    EXPECT_EQ(h.jobs.size(), 1u);
    EXPECT_EQ(view->shownContent(), Rules::Content::scanning);
    h.close();
    view = &h.open();
    EXPECT_EQ(h.jobs.size(), 1u) << "a scan already runs";

    // Set only now, although the scan was asked for long before: the fake reads it when its job
    // runs.
    h.nextSnapshot = snapshot();
    h.jobs.runNext();
    h.settle();
    EXPECT_EQ(view->shownContent(), Rules::Content::groups);
    EXPECT_EQ(shownCards(*view),
              (std::vector<std::string>{"Claude Code: " + kHome + "/.claude/projects " + kHome + "/.claude/cache " +
                                            kHome + "/.claude/paste-cache",
                                        "Other AI tools: " + kHome + "/weights"}));
    // One painted list draws every card: no widget stands behind a card or a row.
    EXPECT_LE(view->groupList()->findChildren<QWidget*>().size(), 2);
    h.close();
    h.open();
    EXPECT_TRUE(h.jobs.empty()) << "a result is on hand";
    // An empty queue shows that no scan is waiting, and the counter shows that just one was ever
    // run. Both are needed, as the counter does not see a held job.
    EXPECT_EQ(h.scans, 1);
}

// The move's job stays in the queue for the first half of the test, which keeps the model in its
// moving state while the controls are read.
TEST(AIStorageWindow, WhileAMoveRunsTheHeaderAndTheCleanupBarAreDisabledAndTheWindowStays) {
    Harness h;
    storeTracked(h, {{kHome + "/weights", AIStorageToolID::other, AIStorageKind::models}});
    h.scannedModel();
    AIStorageView& view = h.open();
    // The menu of tracked folders has something to offer because one was stored before the model
    // was made. Without it the loop below would test a hidden button.
    ASSERT_FALSE(view.trackedMenuButton()->isHidden());
    EXPECT_EQ(view.trackedMenuButton()->text(), "Added 1");
    h.model->selectCleanableLocations();
    h.model->moveSelectedToTrash();
    h.settle();

    EXPECT_FALSE(view.mayClose());
    for (QWidget* control : std::initializer_list<QWidget*>{view.trackedMenuButton(), view.addFolderButton(),
                                                            view.doneButton(), view.cleanupBar()->selectButton(),
                                                            view.cleanupBar()->clearButton(),
                                                            view.cleanupBar()->moveButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // The move has not reported any progress, so the line stands at the first of the two selected
    // caches with no items counted, and names that cache's path.
    EXPECT_EQ(view.summaryCard()->sideLines(),
              (QStringList{QStringLiteral("Checking 1 of 2 \u00B7 0 items"),
                           PlainText::fromBytes(kHome + "/.claude/cache")}));
    for (const AIStorageCard& card : view.groupList()->cards()) {
        for (const AIStorageCardRow& row : card.rows) EXPECT_FALSE(row.row.markEnabled) << row.location.path;
    }

    // The move ends while the window is away; its report is there when the window comes back.
    h.close();
    // No view exists at this moment, so the report has to be kept by the model. The window opened
    // next finds it there and presents the sheet itself.
    h.jobs.runNext();
    AIStorageView& again = h.open();
    EXPECT_TRUE(again.mayClose());
    EXPECT_TRUE(again.showsBanner());
    EXPECT_TRUE(h.presented(AIStorageCleanupSheets::kReportKey));
    // Held under the report while it is up, and free once it goes.
    again.sheets().dismiss(QString::fromUtf8(AIStorageCleanupSheets::kReportKey));
    EXPECT_TRUE(again.doneButton()->isEnabled());
}

// Whether `text` is on screen whole in `root`: a wrapping label as high as its lines need, or a
// single line that is not shortened.
::testing::AssertionResult shownWhole(QWidget* root, const QString& text) {
    // The first visible label with this text decides. It fails when it is lower than its wrapped
    // lines need: a label 17 high that needs 34 gives "17 of 34". Texts not held by a label are
    // then looked for among the single lines.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() != text || !label->isVisible()) continue;
        if (label->height() >= label->heightForWidth(label->width())) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << label->height() << " of " << label->heightForWidth(label->width());
    }
    for (TextLine* line : root->findChildren<TextLine*>()) {
        if (line->text() != text || !line->isVisible()) continue;
        // A single line keeps its full text apart from what it draws, so a difference between the
        // two means it was shortened.
        if (line->shownText() == text) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shown as " << line->shownText().toStdString();
    }
    return ::testing::AssertionFailure() << "not shown";
}

// At the window's narrowest the sentences wrap rather than being cut, and so does the line of a
// running move.
TEST(AIStorageWindow, AtItsNarrowestTheSentencesWrapWhole) {
    Harness h;
    // A tracked folder: its menu shares the header's row with the subtitle.
    storeTracked(h, {{kHome + "/weights", AIStorageToolID::other, AIStorageKind::models}});
    h.scannedModel();
    AIStorageView& view = h.open();
    h.sheets->sheet(Harness::toolKey())->resize(AIStorageView::kMinimumSize.width(), 700);
    // The layout follows the resize through the event loop, so each sentence gets up to two
    // seconds to appear whole. The check is run once more for the message, which then names the
    // heights or the shortened text.
    const auto allShownWhole = [&](std::initializer_list<const char*> sentences) {
        for (const char* sentence : sentences) {
            const QString text = QString::fromUtf8(sentence);
            EXPECT_TRUE(QTest::qWaitFor([&] { return bool(shownWhole(&view, text)); }, 2000))
                << sentence << ": " << shownWhole(&view, text).message();
        }
    };
    // The third sentence below stands in the cleanup bar, so the bar has to be showing.
    ASSERT_TRUE(view.showsCleanupBar());
    // Guards the test itself: had the sheet stayed wider than the minimum, the sentences could fit
    // without wrapping and the checks would prove nothing.
    ASSERT_LE(view.width(), AIStorageView::kMinimumSize.width());
    allShownWhole({AIStorageViewRules::kSubtitle, AIStorageViewRules::kNote,
                   "Known caches and logs only \u00B7 models and conversations stay in place"});

    // After a move: the banner asking for a refresh.
    h.model->selectCleanableLocations();
    h.model->moveSelectedToTrash();
    h.jobs.runNext();
    h.settle();
    ASSERT_TRUE(view.showsBanner());
    allShownWhole({AIStorageViewRules::kRefreshBanner});
}

// Follows one cleanup from the bar to the refresh and notes in `order` which sheets are up at the
// moment the move runs and at the moment the scan starts. One of the two caches is made to stay,
// so that the report has both outcomes.
TEST(AIStorageWindow, TheConfirmationClosesBeforeTheMoveAndTheReportClosesBeforeTheRefresh) {
    Harness h;
    h.failing = {kHome + "/.claude/paste-cache"};
    h.scannedModel();
    AIStorageView& view = h.open();
    EXPECT_FALSE(view.cleanupBar()->moveButton()->isEnabled());
    view.cleanupBar()->selectButton()->click();
    h.settle();
    // 800,000,000 and 40,000,000 bytes make 840,000,000, shown as 0.8 GB.
    EXPECT_EQ(view.cleanupBar()->selectionText(), QStringLiteral("2 selected \u00B7 0.8 GB"));

    view.cleanupBar()->moveButton()->click();
    auto* confirmation = h.sheetContent<AIStorageCleanupConfirmationView>(AIStorageCleanupSheets::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->moveButton()->text(), "Move 2 to Trash");
    // A default button is pressed by Return in a dialog, so the one that moves files must not be
    // it.
    EXPECT_FALSE(confirmation->moveButton()->isDefault());
    std::vector<std::string> order;
    // Runs when the held job does. It records whether the confirmation was already gone by then,
    // which reading the state after the move could not tell.
    h.duringMove = [&](const AIStorageCleanupExecutor::Progress&) {
        order.push_back(h.presented(AIStorageCleanupSheets::kConfirmationKey) ? "move, confirmation up"
                                                                               : "move, confirmation closed");
    };
    confirmation->moveButton()->click();
    // The model counts as moving from the click on, although the job is still held.
    EXPECT_TRUE(h.model->move().isMoving);
    h.jobs.runNext();
    h.settle();
    EXPECT_EQ(order, std::vector<std::string>{"move, confirmation closed"});

    auto* report = h.sheetContent<AIStorageCleanupReportView>(AIStorageCleanupSheets::kReportKey);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->title(), "Some locations stayed put");
    EXPECT_EQ(report->subtitle(), QStringLiteral("1 moved \u00B7 1 stayed \u00B7 0.8 GB measured"));
    // The cards follow the order of the moves: index 0 is the cache that went, index 1
    // paste-cache, which stayed. A moved location is no longer at its path, so there is nothing to
    // reveal for it.
    ASSERT_EQ(report->list()->cards().size(), 2u);
    EXPECT_FALSE(report->list()->cards()[0].revealable);
    EXPECT_TRUE(report->list()->cards()[1].revealable) << "only the location that stayed";
    EXPECT_EQ(report->list()->revealRect(1).size(), QSizeF(26, 26));

    // Connected this late so that the fixture's first scan leaves no entry. It fires as scanning
    // begins and asks for two things: the sheet is gone and the model has forgotten the report.
    QObject::connect(h.model.get(), &AIStorageModel::scanStateChanged, [&] {
        if (h.model->scanState().isScanning)
            order.push_back(h.presented(AIStorageCleanupSheets::kReportKey) || h.model->move().cleanupReport
                                ? "scan, report up"
                                : "scan, report closed");
    });
    report->refreshButton()->click();
    // Read straight after the click, with no job run and no events processed, so the report closes
    // and the scan starts within the click itself.
    EXPECT_EQ(order, (std::vector<std::string>{"move, confirmation closed", "scan, report closed"}));
    EXPECT_EQ(h.jobs.size(), 1u);
}

// What the confirmation lists is what moves. While it is open the window behind it takes no action,
// whatever reaches it (assistive technology acts on a window a sheet holds): no location toggles,
// no button acts. The selection itself stays free: changed through the model meanwhile, it does
// not change what moves.
TEST(AIStorageWindow, TheConfirmationMovesExactlyWhatItListsAndTheWindowBehindTakesNoAction) {
    // The confirmation lists one cache of the two. The test then tries to change what moves in two
    // ways, through the window behind the sheet and through the model.
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    view.window()->resize(AIStorageView::kIdealSize.width(), 1200);
    h.model->toggleCleanup(kHome + "/.claude/cache");
    h.settle();
    view.cleanupBar()->moveButton()->click();
    auto* confirmation = h.sheetContent<AIStorageCleanupConfirmationView>(AIStorageCleanupSheets::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->moveButton()->text(), "Move 1 to Trash");

    // Behind the sheet: every button of the window, and a location's toggle through assistive
    // technology.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             view.cleanupBar()->selectButton(), view.cleanupBar()->clearButton(), view.cleanupBar()->moveButton(),
             view.summaryCard()->scanButton(), view.addFolderButton()})
        button->click();
    QAccessibleInterface* toggle =
        paintedItemStarting(view.groupList()->list(), "Claude Code paste-cache, ", QAccessible::CheckBox);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->state().disabled);
    // Sent although the item reports itself disabled, because an assistive client may call the
    // action regardless. The refusal has to come from the action, not from the reported state.
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    h.settle();
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{kHome + "/.claude/cache"});
    EXPECT_TRUE(h.jobs.empty()) << "a scan started behind the sheet";
    EXPECT_EQ(h.windowSheets().shownKey(), QString::fromLatin1(AIStorageCleanupSheets::kConfirmationKey));
    // A sheet asked for while another is shown may wait behind it, so looking at the shown key
    // alone would miss it. The add button clicked above is one that would ask for a sheet.
    EXPECT_TRUE(h.windowSheets().waitingKeys().isEmpty()) << "a sheet was asked for behind the sheet";

    // Through the model, as nothing but the window does today: the selection changes.
    h.model->selectCleanableLocations();
    // Both caches are selected and the listed one is then taken out, which leaves just
    // paste-cache. The selection is now the opposite of the list, so a move that read the
    // selection would be caught.
    h.model->toggleCleanup(kHome + "/.claude/cache");
    ASSERT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{kHome + "/.claude/paste-cache"});

    confirmation->moveButton()->click();
    h.jobs.runNext();
    h.settle();
    // The fake recorded what it was handed: the cache the sheet listed, not the one selected
    // since.
    ASSERT_EQ(h.movedLocations.size(), 1u);
    EXPECT_EQ(h.movedLocations[0].path, kHome + "/.claude/cache");
}

// Files changed elsewhere (another tool moved some) take the snapshot the confirmation listed
// from: the sheet comes down, nothing moves, and the window behind works again.
TEST(AIStorageWindow, FilesChangedElsewhereTakeTheConfirmationDownAndTheWindowWorksAgain) {
    // The confirmation is open with both caches listed when the model drops the result they came
    // from.
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    h.model->selectCleanableLocations();
    h.settle();
    view.cleanupBar()->moveButton()->click();
    ASSERT_TRUE(h.windowSheets().isShown(QString::fromLatin1(AIStorageCleanupSheets::kConfirmationKey)));

    h.model->invalidateAfterExternalChanges();
    // The sheet may come down through queued events, so the test waits for it instead of reading
    // the state at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.presented(AIStorageCleanupSheets::kConfirmationKey); }));
    // The add sheet can be shown only if the window has stopped holding back its actions, so this
    // checks more than that the confirmation is gone.
    view.addFolderButton()->click();
    EXPECT_TRUE(h.windowSheets().isShown(QString::fromLatin1(AIStorageView::kAddKey))) << "the window took no action";
    EXPECT_TRUE(h.movedLocations.empty());
}

TEST(AIStorageWindow, ClosingTheReportAnyWayForgetsItWithoutAScan) {
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    // Two ways out: the Done button, and `reject()`, which is what Escape calls on a dialog. Both
    // must leave the model without the report.
    for (bool escape : {false, true}) {
        // Each round starts from a new result. The fake answers the whole fixture every time, so
        // the caches moved in the first round can be selected again in the second.
        h.model->scan();
        h.jobs.runNext();
        h.model->selectCleanableLocations();
        h.model->moveSelectedToTrash();
        h.jobs.runNext();
        h.settle();
        auto* report = h.sheetContent<AIStorageCleanupReportView>(AIStorageCleanupSheets::kReportKey);
        ASSERT_NE(report, nullptr);
        if (escape)
            h.windowSheets().sheet(QString::fromLatin1(AIStorageCleanupSheets::kReportKey))->reject();
        else
            report->doneButton()->click();
        h.settle();
        EXPECT_EQ(h.model->move().cleanupReport, std::nullopt) << escape;
        EXPECT_FALSE(h.presented(AIStorageCleanupSheets::kReportKey)) << escape;
        // Closing is not refreshing: unlike the report's refresh button, neither way may queue a
        // scan.
        EXPECT_TRUE(h.jobs.empty()) << escape;
    }
    (void)view;
}

// Walks the add sheet through a folder that does not exist, a cancelled panel and a good folder,
// and checks what the sheet keeps at each step.
TEST(AIStorageWindow, ARefusedAddShowsOneLabelUntilAFolderIsChosenAndAnAcceptedOneClosesTheSheet) {
    TempDir temp;
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    // Asked for from the keyboard.
    view.addFolderButton()->setFocus(Qt::TabFocusReason);
    // A press of Space instead of a click, because the focus ring checked further down is shown
    // for a sheet that was asked for by keyboard.
    QTest::keyClick(view.addFolderButton(), Qt::Key_Space);
    auto* sheet = h.sheetContent<AIStorageAddLocationView>(AIStorageView::kAddKey);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    EXPECT_TRUE(sheet->showsPlaceholder());
    EXPECT_EQ(sheet->chooseButton()->text(), "Choose\u2026");
    EXPECT_EQ(sheet->selectedTool(), AIStorageToolID::other);
    EXPECT_EQ(sheet->selectedKind(), AIStorageKind::models);
    // It opens on Choose, its ring in sight before any Tab as the keyboard asked for it, and is
    // called by what it is.
    QDialog* dialog = qobject_cast<QDialog*>(sheet->window());
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    // Focus arrives only once the window is active, which takes events, hence the wait of up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->chooseButton()->hasFocus(); }, 5'000));
    EXPECT_TRUE(FocusRing::shows(sheet->chooseButton()));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Add an AI storage folder \u2014 Tavrik"));

    // A name inside the temporary folder that is never created, so the model has to refuse it as
    // unavailable.
    const std::string gone = temp / "gone";
    h.chooser.answer = gone;
    sheet->chooseButton()->click();
    ASSERT_EQ(h.chooser.requests.size(), 1u);
    EXPECT_EQ(h.chooser.requests[0].start, kHome);
    EXPECT_EQ(h.chooser.requests[0].prompt, "Use Folder");
    EXPECT_EQ(h.chooser.requests[0].message, "Choose the AI storage folder you want Tavrik to measure.");
    EXPECT_EQ(sheet->chooseButton()->text(), "Change\u2026");
    EXPECT_FALSE(sheet->showsPlaceholder());

    // Counts the labels instead of looking for one, so that a second refusal stacked under the
    // first would show as 2.
    const auto refusals = [&] {
        int shown = 0;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            shown += label->isVisibleTo(sheet) && label->text() == "This folder is unavailable or already added.";
        return shown;
    };
    // Changed from its default before the refused attempts, to show that a refusal leaves the
    // pickers alone. The accepted folder below is stored with this tool.
    sheet->setSelectedTool(AIStorageToolID::huggingface);
    sheet->addButton()->click();
    sheet->addButton()->click();
    EXPECT_EQ(refusals(), 1);
    EXPECT_TRUE(h.presented(AIStorageView::kAddKey));
    EXPECT_EQ(sheet->selectedTool(), AIStorageToolID::huggingface);
    EXPECT_EQ(sheet->selectedFolder(), gone);

    // A cancelled panel keeps the folder and the refusal; it opens in the folder chosen so far.
    h.chooser.answer.reset();
    // The panel returns nothing this time. Its start folder is the one chosen before, not home as
    // on the first request.
    sheet->chooseButton()->click();
    EXPECT_EQ(h.chooser.requests.back().start, gone);
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(sheet->selectedFolder(), gone);

    const std::string models = temp.mkdirs("models");
    h.chooser.answer = models;
    sheet->chooseButton()->click();
    // The refusal belonged to the earlier folder, so choosing another takes it away before Add is
    // pressed again.
    EXPECT_EQ(refusals(), 0);
    sheet->addButton()->click();
    h.settle();
    EXPECT_FALSE(h.presented(AIStorageView::kAddKey));
    // The whole list is compared, so this also shows that the two refused attempts stored nothing.
    EXPECT_EQ(h.model->tracked().customLocations,
              (std::vector<AIStorageCustomLocation>{{models, AIStorageToolID::huggingface, AIStorageKind::models}}));
    EXPECT_EQ(h.jobs.size(), 1u) << "adding scans";
}

// The first half edits a tracked folder through its menu, the second saves an edit to a folder
// that is no longer tracked.
TEST(AIStorageWindow, SaveAndScanFollowsThePickersAndARefusedSaveWarnsForGood) {
    Harness h;
    const AIStorageCustomLocation weights{kHome + "/weights", AIStorageToolID::other, AIStorageKind::models};
    storeTracked(h, {weights});
    h.scannedModel();
    AIStorageView& view = h.open();
    QMenu* folders = view.trackedMenuButton()->menu();
    ASSERT_EQ(folders->actions().size(), 1);
    // Each tracked folder is an entry with a submenu of its own, which holds the actions for that
    // folder.
    QMenu* submenu = folders->actions()[0]->menu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(folders->actions()[0]->text(), PlainText::forMenu(PlainText::fromBytes("weights \u00B7 Other AI tool")));
    action(submenu, "Edit tool and type\u2026")->trigger();
    auto* sheet = h.sheetContent<AIStorageEditLocationView>(AIStorageView::kEditKey);
    ASSERT_NE(sheet, nullptr);

    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->setSelectedTool(AIStorageToolID::claude);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // Back to the stored tool, so nothing differs any more and Save is off again. The button
    // follows the difference from the stored folder, not whether a picker was touched.
    sheet->setSelectedTool(AIStorageToolID::other);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->setSelectedKind(AIStorageKind::workspace);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    h.settle();
    EXPECT_FALSE(h.presented(AIStorageView::kEditKey));
    EXPECT_EQ(h.model->tracked().customLocations[0].kind, AIStorageKind::workspace);
    EXPECT_EQ(h.jobs.size(), 1u);
    // Runs the scan that the save started, so the second half begins with a fresh result.
    h.jobs.runNext();

    // The folder leaves the list while its sheet is open: the save is refused and says so.
    view.editLocation(h.model->tracked().customLocations[0]);
    sheet = h.sheetContent<AIStorageEditLocationView>(AIStorageView::kEditKey);
    ASSERT_NE(sheet, nullptr);
    // Removed behind the open sheet, which still holds its own copy of the folder.
    h.model->removeCustomLocation(weights.path);
    // A change of kind is needed first, as Save stays off while nothing differs.
    sheet->setSelectedKind(AIStorageKind::cache);
    sheet->saveButton()->click();
    EXPECT_TRUE(sheet->showsWarning());
    // Another pick does not bring the folder back, so the warning must stay. The add sheet differs
    // here: its refusal goes once a new folder is chosen.
    sheet->setSelectedKind(AIStorageKind::logs);
    EXPECT_TRUE(sheet->showsWarning());
    EXPECT_TRUE(h.presented(AIStorageView::kEditKey));
}

// Tries three replacements for a missing folder: a cancelled panel, a folder that is already
// tracked, and a good one.
TEST(AIStorageWindow, ARefusedReplacementShowsTheAlertAndACancelledPanelShowsNothing) {
    TempDir temp;
    Harness h;
    const std::string runs = temp.mkdirs("runs");
    const std::string other = temp.mkdirs("other");
    // The missing folder is stored first, so index 0 of the tracked list is the one to watch. Its
    // parent exists, but "gone" itself is never created.
    storeTracked(h, {{runs + "/gone", AIStorageToolID::other, AIStorageKind::workspace},
                     {other, AIStorageToolID::other, AIStorageKind::models}});
    h.makeModel();
    h.nextSnapshot = snapshot();
    // The fake scan does not look at the tracked folders, so the snapshot is given the same two by
    // hand, the first with the missing status.
    h.nextSnapshot.groups[1].locations = {trackedLocation(runs + "/gone", AIStorageStatus::missing),
                                          trackedLocation(other)};
    h.model->scan();
    h.jobs.runNext();
    AIStorageView& view = h.open();
    const AIStorageCardRow& missing = view.groupList()->cards()[1].rows[0];
    EXPECT_EQ(missing.row.trailing, Rules::Trailing::replace);

    // The row's "Replace…": the panel opens in the folder that held the missing one.
    emit view.groupList()->replaceRequested(runs + "/gone");
    ASSERT_EQ(h.chooser.requests.size(), 1u);
    // The missing folder cannot be opened, so the panel starts one level up: for "runs/gone" that
    // is "runs".
    EXPECT_EQ(h.chooser.requests[0].start, runs);
    EXPECT_EQ(h.chooser.requests[0].message, QString());
    EXPECT_FALSE(h.presented(AIStorageView::kAlertKey));

    // This folder exists but is already tracked, so it is refused for being a duplicate.
    h.chooser.answer = other;
    // `makeRowMenu` hands the menu over to its caller, hence the owning pointer.
    std::unique_ptr<QMenu> menu(view.makeRowMenu(runs + "/gone"));
    ASSERT_NE(menu, nullptr);
    action(menu.get(), "Choose replacement\u2026")->trigger();
    auto* alert = h.sheetContent<AIStorageAlertView>(AIStorageView::kAlertKey);
    ASSERT_NE(alert, nullptr);
    QStringList texts;
    for (TextLine* line : alert->findChildren<TextLine*>()) texts << line->text();
    EXPECT_TRUE(texts.contains("Couldn\u2019t use folder"));
    alert->okButton()->click();
    EXPECT_FALSE(h.presented(AIStorageView::kAlertKey));
    // The refused replacement leaves the entry as it was, with the missing folder still tracked.
    EXPECT_EQ(h.model->tracked().customLocations[0].path, runs + "/gone");

    const std::string found = temp.mkdirs("found");
    h.chooser.answer = found;
    menu.reset(view.makeRowMenu(runs + "/gone"));
    action(menu.get(), "Choose replacement\u2026")->trigger();
    EXPECT_FALSE(h.presented(AIStorageView::kAlertKey));
    // The replacement takes the place of the old entry in the list, so it is found at the same
    // index.
    EXPECT_EQ(h.model->tracked().customLocations[0].path, found);
}

// Typing "paste" leaves one of the four locations. The test follows what that changes in the
// cards, the count, the selection button and the notes, and then clears it.
TEST(AIStorageWindow, TheSearchNarrowsTheCardsCtrlFFocusesItAndNothingFoundShowsThePlaceholder) {
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    EXPECT_EQ(view.searchBar()->countText(), "4 locations");
    EXPECT_TRUE(view.searchBar()->clearButton()->isHidden());

    // Focus is put elsewhere first, otherwise the shortcut would have nothing to prove.
    view.doneButton()->setFocus();
    QTest::keyClick(view.doneButton(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view.searchBar()->field()->hasFocus());

    // Has to exist before the typing starts, as it collects the announcements made from here on.
    tavrik::test::HeardEvents heard;
    QTest::keyClicks(view.searchBar()->field(), "paste");
    h.settle();
    // What the search leaves shown is said once the typing pauses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.announcements().isEmpty(); }));
    // Five keys were typed, but one sentence is spoken: a reader is not interrupted after each
    // letter.
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("1 of 4 locations shown")});
    EXPECT_EQ(shownCards(view), (std::vector<std::string>{"Claude Code: " + kHome + "/.claude/paste-cache"}));
    // The card's total follows the search: 40,000,000 bytes for the one row left, not the
    // 9,840,000,000 of all three.
    EXPECT_EQ(view.groupList()->cards()[0].total, 40'000'000) << "the shown rows only";
    EXPECT_EQ(view.searchBar()->countText(), "1 of 4");
    EXPECT_EQ(view.cleanupBar()->selectButton()->text(), PlainText::forMenu("Select shown caches & logs"));

    // Selecting with a search adds what it shows and keeps what it hides.
    h.model->toggleCleanup(kHome + "/.claude/cache");
    // The search hides the cache that was just selected. The button adds paste-cache and must not
    // drop the hidden one, so the selection ends up with both.
    view.cleanupBar()->selectButton()->click();
    h.settle();
    EXPECT_EQ(h.model->selection().selectedCleanupPaths,
              (std::set<std::string>{kHome + "/.claude/cache", kHome + "/.claude/paste-cache"}));
    // Of the two selected, paste-cache is on screen and the other is not, hence "1 selected
    // outside this search".
    EXPECT_EQ(view.cleanupBar()->noteText(),
              QStringLiteral("1 selected outside this search \u00B7 models and conversations stay in place"));

    view.setSearchText(QStringLiteral("whisper"));
    h.settle();
    EXPECT_EQ(view.shownContent(), Rules::Content::noMatches);
    ASSERT_NE(view.shownPlaceholder(), nullptr);
    EXPECT_EQ(view.shownPlaceholder()->title(), QStringLiteral("No matches for \u201Cwhisper\u201D"));
    EXPECT_EQ(view.searchBar()->countText(), "0 of 4");
    // The bar stays even with no card shown, since two locations are still selected.
    EXPECT_TRUE(view.showsCleanupBar());

    view.searchBar()->clearButton()->click();
    h.settle();
    EXPECT_EQ(view.shownContent(), Rules::Content::groups);
    EXPECT_EQ(view.searchBar()->countText(), "4 locations");
    // Both caches are still selected, but with the search gone none of them is hidden, so the note
    // returns to its usual sentence.
    EXPECT_EQ(view.cleanupBar()->noteText(),
              QStringLiteral("Known caches and logs only \u00B7 models and conversations stay in place"));
}

TEST(AIStorageWindow, RowsToggleFromTheirMarkAndTheirMenusRevealCopyTheWholePathAndStopTracking) {
    Harness h;
    // The name has an accented letter in UTF-8, a space, and the byte 0xFF, which never occurs in
    // valid UTF-8. A path turned into a QString and back on its way would lose that byte and no
    // longer match.
    const std::string odd = kHome + "/.claude/caf\xC3\xA9 \xFF";
    storeTracked(h, {{kHome + "/weights", AIStorageToolID::other, AIStorageKind::models}});
    // Done before `makeModel()`, which hands the services over.
    h.services.approvedCleanupPaths.insert(odd);
    h.makeModel();
    h.nextSnapshot = snapshot();
    // Appended last in its group, which is why its row is read with `back()` below.
    h.nextSnapshot.groups[0].locations.push_back(cache(odd, 1'000));
    h.model->scan();
    h.jobs.runNext();
    AIStorageView& view = h.open();
    view.window()->resize(AIStorageView::kIdealSize.width(), 1200);
    h.settle();

    // The mark toggles the selection; the "~" form is only what the row shows.
    const QRectF mark = view.groupList()->partRect(odd, AIStorageGroupList::Part::mark);
    ASSERT_FALSE(mark.isEmpty());
    QWidget* canvas = view.groupList()->list();
    // `partRect` answers in the group list's coordinates, while the click goes to the painted list
    // inside it, so the point has to be mapped.
    const QPoint centre = canvas->mapFrom(view.groupList(), mark.center().toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
    h.settle();
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{odd});
    // The second click on the same spot takes the selection back, so the mark has not moved in
    // between.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
    h.settle();
    EXPECT_TRUE(h.model->selection().selectedCleanupPaths.empty());
    const AIStorageCardRow& row = view.groupList()->cards()[0].rows.back();
    EXPECT_EQ(row.displayPath, "~/.claude/caf\xC3\xA9 \xFF");
    EXPECT_EQ(view.groupList()->toolTip(odd, AIStorageGroupList::Part::path), PlainText::fromBytes(odd));

    std::unique_ptr<QMenu> builtIn(view.makeRowMenu(odd));
    ASSERT_NE(builtIn, nullptr);
    QStringList titles;
    for (QAction* each : builtIn->actions()) titles << each->text();
    EXPECT_EQ(titles, (QStringList{"Show in File Manager", "Copy path"}));
    action(builtIn.get(), "Copy path")->trigger();
    // The clipboard gets the exact bytes, with neither the "~" form nor a replaced character.
    EXPECT_EQ(h.environment.clipboard.texts, std::vector<std::string>{odd});
    action(builtIn.get(), "Show in File Manager")->trigger();
    // Revealing may either open a folder or show an item. The sum accepts either, but requires
    // that it happened exactly once.
    ASSERT_EQ(h.environment.fileManager.openedFolders.size() + h.environment.fileManager.shownItems.size(), 1u);

    std::unique_ptr<QMenu> trackedMenu(view.makeRowMenu(kHome + "/weights"));
    titles.clear();
    for (QAction* each : trackedMenu->actions()) titles << (each->isSeparator() ? QStringLiteral("-") : each->text());
    // The three further actions concern tracking, so a built-in location does not have them.
    EXPECT_EQ(titles, (QStringList{"Show in File Manager", "Copy path", "-", "Edit tool and type\u2026",
                                   "Choose replacement\u2026", "Stop tracking folder"}));
    action(trackedMenu.get(), "Stop tracking folder")->trigger();
    EXPECT_TRUE(h.model->tracked().customLocations.empty());
    EXPECT_EQ(h.jobs.size(), 1u);
}

// The window by keys alone: Tab reaches the cards, the arrows the third location (the second
// cache), Space selects it, the menu key opens its menu, Right and Space show it, and Tab goes on
// to "Move to Trash", whose Space asks for the confirmation.
TEST(AIStorageWindow, TheKeyboardAloneSelectsOpensTheMenuRevealsAndReachesTheMove) {
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    QDialog* sheet = h.sheets->sheet(Harness::toolKey());
    // Key focus works only in the active window, so the sheet is activated and waited for before
    // any key is pressed.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    view.doneButton()->setFocus(Qt::TabFocusReason);
    PaintedRowList* list = view.groupList()->list();
    ASSERT_TRUE(tabTo(list)) << "the cards are a stop of the Tab chain";

    // The conversations' line holds only its reveal button; the caches' lines a toggle first.
    press(Qt::Key_Down);
    // The list starts on the conversations' row, so two steps down lead past the first cache to
    // paste-cache.
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    h.settle();
    const std::string third = kHome + "/.claude/paste-cache";
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{third});
    EXPECT_TRUE(view.cleanupBar()->selectionText().startsWith(QStringLiteral("1 selected")));

    press(Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
    // The menu has to go first, as an open popup would take the keys that follow.
    QTest::keyClick(menu, Qt::Key_Escape);

    // Right goes from the row's toggle to its reveal button. Space then acts on that button, and
    // the selection made before stays as it was.
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    EXPECT_EQ(h.environment.fileManager.shownItems.size() + h.environment.fileManager.openedFolders.size(), 1u);

    ASSERT_TRUE(tabTo(view.cleanupBar()->moveButton()));
    press(Qt::Key_Space);
    EXPECT_TRUE(h.presented(AIStorageCleanupSheets::kConfirmationKey));
    // Space on the button asks for the confirmation and starts nothing by itself.
    EXPECT_FALSE(h.model->move().isMoving);
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{third});
}

// What a screen reader finds on the cards: each location's texts, marks and buttons as items of
// their own (a selectable cache a check box reporting checked), with actions that do what a click
// does; a path holding "|" acts on its own row.
TEST(AIStorageWindow, EveryLocationOfTheCardsIsAccessibleWithItsButtonsAndMarks) {
    Harness h;
    // The "|" is a legal character in a file name. It shows that the parts of a row are told apart
    // without the path being cut at that sign.
    const std::string barred = kHome + "/.claude/a|b";
    h.services.approvedCleanupPaths.insert(barred);
    h.makeModel();
    h.nextSnapshot = snapshot();
    AIStorageLocation nested = cache(barred, 2'000);
    // Gives this row the graphic that says nested locations are shown separately, which is looked
    // up below.
    nested.hasExcludedLocations = true;
    h.nextSnapshot.groups[0].locations.push_back(nested);
    h.model->scan();
    h.jobs.runNext();
    AIStorageView& view = h.open();
    view.window()->resize(AIStorageView::kIdealSize.width(), 1200);
    h.settle();
    PaintedRowList* list = view.groupList()->list();
    EXPECT_GE(expectEveryItemNamedAndEveryControlActionable(list, "AI storage cards"), 6);

    // A card is a group named by its tool and size; its locations name the tool too.
    EXPECT_NE(paintedItemStarting(list, "Claude Code, ", QAccessible::Grouping), nullptr);
    EXPECT_NE(paintedItemStarting(list, "Claude Code projects", QAccessible::StaticText), nullptr) << "a row's texts";
    EXPECT_NE(paintedItem(list, "Nested locations shown separately", QAccessible::Graphic), nullptr);

    QAccessibleInterface* toggle = paintedItemStarting(list, "Claude Code a|b, ", QAccessible::CheckBox);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->state().checked);
    invoke(toggle);
    h.settle();
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{barred});
    // The same interface is asked again after the toggle, so the item reports the live state and
    // not the one it was found with.
    EXPECT_TRUE(toggle->state().checked);
    // For a check box the selection for cleanup is told as checked. Selected is a different state
    // and has to stay off.
    EXPECT_FALSE(toggle->state().selected);

    invoke(paintedItem(list, "Show Claude Code a|b in the file manager", QAccessible::Button));
    ASSERT_EQ(h.environment.fileManager.openedFolders.size() + h.environment.fileManager.shownItems.size(), 1u);

    // The menu of a location, as the menu key opens it.
    toggle->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* copy = action(menu, "Copy path");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(h.environment.clipboard.texts, std::vector<std::string>{barred});
    // The copy action was triggered directly, which does not close the popup, so the test closes
    // it.
    menu->close();
}


// An accessible location stays with its location: held, then the rows change order, it still
// selects its own location, and once its location is gone it acts on nothing.
TEST(AIStorageWindow, AnAccessibleLocationStaysWithItsLocationWhenTheRowsChange) {
    Harness h;
    h.scannedModel();
    AIStorageView& view = h.open();
    view.window()->resize(AIStorageView::kIdealSize.width(), 1200);
    h.settle();
    PaintedRowList* list = view.groupList()->list();
    QAccessibleInterface* held = paintedItemStarting(list, "Claude Code paste-cache, ", QAccessible::CheckBox);
    ASSERT_NE(held, nullptr);
    // The id lets the test ask Qt later whether the item still exists, without touching a pointer
    // that may have been deleted.
    const QAccessible::Id handle = QAccessible::uniqueId(held);
    const std::string pasteCache = kHome + "/.claude/paste-cache";

    // Replaces the rows of the first card with the given ones in the given order, through a real
    // scan of the model.
    const auto scanAgain = [&](std::vector<AIStorageLocation> locations) {
        h.nextSnapshot = snapshot();
        h.nextSnapshot.groups[0].locations = std::move(locations);
        h.model->scan();
        h.jobs.runNext();
        h.settle();
    };
    // paste-cache moves from the last row to the first. An item tied to its row number would now
    // stand for the conversations.
    scanAgain({cache(pasteCache, 40'000'000), cache(kHome + "/.claude/cache", 800'000'000),
               models(kHome + "/.claude/projects")});
    ASSERT_EQ(QAccessible::accessibleInterface(handle), held);
    invoke(held);
    h.settle();
    EXPECT_EQ(h.model->selection().selectedCleanupPaths, std::set<std::string>{pasteCache});
    EXPECT_TRUE(held->text(QAccessible::Name).startsWith("Claude Code paste-cache, ")) << held->text(QAccessible::Name).toStdString();

    // Emptied first, so that a selection found at the end could only come from the stale item.
    h.model->setSelectedCleanupPaths({});
    scanAgain({cache(kHome + "/.claude/cache", 800'000'000), models(kHome + "/.claude/projects")});
    // Without its location the handle stands for nothing, and acting on it changes nothing.
    if (QAccessibleInterface* still = QAccessible::accessibleInterface(handle)) {
        EXPECT_FALSE(still->isValid());
        if (QAccessibleActionInterface* actions = still->actionInterface())
            actions->doAction(QAccessibleActionInterface::toggleAction());
    }
    h.settle();
    EXPECT_TRUE(h.model->selection().selectedCleanupPaths.empty());
}

}  // namespace

// The confirmation shows each path on one line, cut in its middle when it is longer than the
// row, so that where it starts and the folder it ends in both show; the report shows the same
// path whole, wrapped over as many lines as it needs.
TEST(AIStorageWindow, TheConfirmationCutsALongPathInItsMiddleAndTheReportShowsItWhole) {
    // Builds the two sheets directly, without a model or the harness, as just their drawing of
    // paths is tested.
    ViewTestEnvironment environment;
    std::string longPath = kHome + "/.cache";
    // Twelve folders make the path 221 characters long, too long for one line of either sheet.
    for (int i = 0; i < 12; ++i) longPath += "/nested-folder-" + std::to_string(i);
    longPath += "/final-cache";
    AIStorageLocation location;
    location.path = longPath;
    location.label = "Model cache";
    location.kind = AIStorageKind::cache;
    location.bytes = 4'000'000;
    AIStorageLocation shortOne = location;
    shortOne.path = kHome + "/.cache/short";

    AIStorageCleanupConfirmationView confirmation({location, shortOne}, environment.view());
    confirmation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirmation));
    const QStringList cut = confirmation.list()->pathLines(0);
    ASSERT_EQ(cut.size(), 1) << cut.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(cut[0].contains(QChar(0x2026))) << cut[0].toStdString();
    EXPECT_TRUE(cut[0].startsWith(QString::fromStdString(kHome + "/.cache"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[0].endsWith(QStringLiteral("/final-cache"))) << cut[0].toStdString();
    EXPECT_EQ(confirmation.list()->pathLines(1), QStringList{QString::fromStdString(shortOne.path)});
    // The cut path must not make its card taller than that of the short one.
    EXPECT_EQ(confirmation.list()->cardHeight(0), confirmation.list()->cardHeight(1)) << "both one line";
    EXPECT_EQ(confirmation.list()->cardHeight(0), confirmation.list()->laidOutHeight(0));
    confirmation.hide();

    AIStorageCleanupReport report{QUuid::createUuid(), {{longPath, "Model cache", false, "Changed since the scan.", 0}}};
    AIStorageCleanupReportView sheet(report, environment.view());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QStringList whole = sheet.list()->pathLines(0);
    EXPECT_GT(whole.size(), 1);
    // The pieces are joined with nothing between them, so the wrapping may neither drop nor add a
    // character.
    EXPECT_EQ(whole.join(QString()), QString::fromStdString(longPath));
}
