// The developer cleanup window on screen (offscreen) over a model with a fake search and move:
// the search it starts as it appears, paging of long groups, the search field, selection that
// skips folders measured only in part, both banners, the scope bar with its free-standing panel,
// and a move from the confirmation to the report.

#include "ToolWindows/DevCleanup/DevCleanupView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <future>
#include <thread>

#include "DiskMap/FolderChooser.h"
#include "Support/AccessibilityAudit.h"
#include "Support/KeyboardAccess.h"
#include "Support/WholeTexts.h"
#include "ToolWindows/DevCleanup/DevCleanupGroupList.h"
#include "ToolWindows/DevCleanup/DevCleanupSheets.h"
#include "Tools/DevCleanup/DevCleanupModelHarness.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewTestEnvironment.h"

namespace {

using devcleanup::test::item;
using List = DevCleanupGroupList;

const std::string kHome = "/home/pat";

// Records the panels asked for; the test answers them.
class LaterChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string&, const QString&) override {
        ADD_FAILURE() << "the window's panel must not wait";
        return std::nullopt;
    }
    void chooseFolderLater(const std::string& start, const QString& prompt, QObject*,
                           std::function<void(std::optional<std::string>)> chosen) override {
        prompts.push_back(prompt);
        starts.push_back(start);
        pending = std::move(chosen);
    }
    void answer(std::optional<std::string> folder) {
        ASSERT_TRUE(pending);
        auto chosen = std::move(pending);
        pending = nullptr;
        chosen(std::move(folder));
    }
    std::vector<QString> prompts;
    std::vector<std::string> starts;
    std::function<void(std::optional<std::string>)> pending;
};

// `count` folders of `kind` under /w/<name>-<i>/, largest first in creation order.
std::vector<DevCleanupItem> folders(DevCleanupKind kind, const std::string& name, const std::string& folder,
                                    int count) {
    std::vector<DevCleanupItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(item("/w/" + name + "-" + std::to_string(i) + "/" + folder, 1'000'000'000 - i, kind));
    return items;
}

DevCleanupResult resultOf(std::vector<DevCleanupItem> items, int64_t unreadable = 0) {
    std::stable_sort(items.begin(), items.end(),
                     [](const DevCleanupItem& a, const DevCleanupItem& b) { return a.bytes > b.bytes; });
    return DevCleanupResult::assembled("/w", std::move(items), unreadable);
}

struct Window {
    explicit Window(std::unique_ptr<DevCleanupModel> m) : model(std::move(m)) {
        view = std::make_unique<DevCleanupView>(*model, chooser, environment.view(), kHome);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    ~Window() {
        view.reset();
        model.reset();
    }

    void settle() {
        QCoreApplication::processEvents();
        view->refreshNow();
    }

    List& groups() const { return *view->groups(); }
    std::vector<std::string> rows() const { return groups().list()->rows(); }
    size_t rowsOf(DevCleanupKind kind) const {
        const auto all = rows();
        size_t count = 0;
        for (const auto& id : all) {
            if (id.rfind("row:", 0) != 0) continue;
            const std::vector<DevCleanupItem>& items = model->scanState().result->items;
            count += std::any_of(items.begin(), items.end(), [&](const DevCleanupItem& i) {
                return i.path == id.substr(4) && i.kind == kind;
            });
        }
        return count;
    }
    // A press and release on a region of a row, as the pointer makes them.
    void click(const std::string& id, int region) {
        const QRectF rect = groups().regionRect(id, region);
        ASSERT_FALSE(rect.isEmpty()) << id;
        PaintedRowList* list = groups().list();
        const QPoint at = rect.center().toPoint();
        QTest::mouseMove(list, at);
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        settle();
    }
    void type(const QString& text) {
        view->searchField()->setText(text);
        settle();
    }
    QDialog* sheet(const char* key) const { return view->sheets().sheet(QString::fromLatin1(key)); }

    ViewTestEnvironment environment;
    LaterChooser chooser;
    std::unique_ptr<DevCleanupModel> model;
    std::unique_ptr<DevCleanupView> view;
};

TEST(DevCleanupView, AppearingWithoutAResultSearchesOnceAndShowsTheSearchUntilItEnds) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.make());
    EXPECT_EQ(w.view->size(), QSize(760, 640));
    ASSERT_EQ(harness.jobs.size(), 1u) << "the window searches as it appears";
    EXPECT_EQ(w.view->mainArea(), DevCleanupViewRules::MainArea::scanning);
    // The search folder is the first searched, from the start: never "0 folders searched".
    EXPECT_EQ(w.view->progressText(), QStringLiteral("1 folder searched\n\u2068/home/pat\u2069"));
    EXPECT_TRUE(w.view->stopButton()->isVisible());
    EXPECT_FALSE(w.view->scanAgainButton()->isVisible());
    EXPECT_FALSE(w.view->actionBar()->isVisible());
    EXPECT_EQ(w.view->footprintText(), QStringLiteral("\u2014"));
    EXPECT_EQ(w.view->scopeText(), QStringLiteral("Home folder"));
    EXPECT_FALSE(w.view->scopeIsPath());
    EXPECT_FALSE(w.view->homeButton()->isEnabled());
    EXPECT_FALSE(w.view->chooseFolderButton()->isEnabled());

    // Shown again while it searches: no second search.
    w.view->hide();
    w.view->show();
    w.settle();
    EXPECT_EQ(harness.jobs.size(), 1u);

    harness.nextResult = resultOf(folders(DevCleanupKind::node, "app", "node_modules", 2));
    harness.runNext();
    w.settle();
    EXPECT_EQ(w.view->mainArea(), DevCleanupViewRules::MainArea::groups);
    EXPECT_EQ(w.view->countText(), QStringLiteral("2 found"));
    EXPECT_TRUE(w.view->actionBar()->isVisible());
    EXPECT_EQ(w.view->footprintText(), QStringLiteral("2.0 GB"));
    EXPECT_TRUE(w.view->measuredText().startsWith(QStringLiteral("Measured ")));
    EXPECT_TRUE(w.view->chooseFolderButton()->isEnabled());
    w.view->hide();
    w.view->show();
    w.settle();
    EXPECT_TRUE(harness.jobs.empty()) << "with a result, appearing searches nothing";

    // Stopped, the empty state says so.
    w.view->scanAgainButton()->click();
    w.settle();
    w.view->stopButton()->click();
    w.settle();
    EXPECT_EQ(w.view->emptyTitle(), QStringLiteral("Scan stopped"));
    EXPECT_EQ(w.view->emptySymbol(), QStringLiteral("pause.circle"));
}

// What the search field leaves shown is said once the typing pauses, in words, not at each key
// (where the echo of the next key would cut it).
TEST(DevCleanupView, TheSearchCountIsSaidOnceTheTypingPauses) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.make());
    harness.nextResult = resultOf(folders(DevCleanupKind::node, "app", "node_modules", 2));
    harness.runNext();
    w.settle();
    tavrik::test::HeardEvents heard;
    w.view->searchField()->setFocus();
    QTest::keyClicks(w.view->searchField(), "app-1");
    w.settle();
    EXPECT_TRUE(heard.announcements().isEmpty()) << heard.announcements().join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.announcements().isEmpty(); }));
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("1 of 2 folders shown")});
}

// What a search came to is said as a sentence as it ends, wherever the focus is, once: the
// footprint under its caption, or what the empty window says, a search in the Trash saying why it
// found nothing. A search typed over the result or a search running says nothing of the kind.
TEST(DevCleanupView, TheEndOfEachSearchIsSaidAsASentence) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.make());
    tavrik::test::HeardEvents heard;
    harness.nextResult = resultOf(folders(DevCleanupKind::node, "app", "node_modules", 2));
    harness.runNext();
    w.settle();
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("Generated folder footprint: 2.0 GB")});
    w.type(QStringLiteral("zz"));
    w.type(QString());
    EXPECT_EQ(heard.announcements().size(), 1) << "the same result, filtered";

    // The same footprint again from a new search is a new result: said again.
    w.view->scanAgainButton()->click();
    w.settle();
    harness.nextResult = resultOf(folders(DevCleanupKind::node, "app", "node_modules", 2));
    harness.runNext();
    w.settle();
    EXPECT_EQ(heard.announcements().size(), 2);

    w.view->scanAgainButton()->click();
    w.settle();
    DevCleanupResult inTrash = resultOf({});
    inTrash.inTrash = true;
    harness.nextResult = inTrash;
    harness.runNext();
    w.settle();
    ASSERT_EQ(heard.announcements().size(), 3);
    EXPECT_TRUE(heard.announcements().back().startsWith(QStringLiteral("No generated folders found. This folder is in the Trash")))
        << heard.announcements().back().toStdString();
    EXPECT_EQ(w.view->emptySymbol(), QStringLiteral("trash"));
}

TEST(DevCleanupView, CardsShowFortyFoldersAPageAndStartAgainOnAnEditOrANewSearch) {
    devcleanup::test::ModelHarness harness;
    std::vector<DevCleanupItem> items = folders(DevCleanupKind::node, "web", "node_modules", 95);
    for (auto& more : {folders(DevCleanupKind::rust, "cli", "target", 41), folders(DevCleanupKind::python, "ml", ".venv", 40)})
        items.insert(items.end(), more.begin(), more.end());
    Window w(harness.scannedModel(resultOf(items)));

    struct Expect {
        DevCleanupKind kind;
        size_t rows;
        QString more;  // empty: no show-more button
    };
    const auto expect = [&](const std::vector<Expect>& cards, const char* when) {
        for (const Expect& e : cards) {
            EXPECT_EQ(w.rowsOf(e.kind), e.rows) << when << " " << title(e.kind);
            EXPECT_EQ(w.groups().texts(List::moreID(e.kind)), e.more) << when << " " << title(e.kind);
        }
    };
    const QString node40 = QStringLiteral("Show 40 more of 95 folders");
    expect({{DevCleanupKind::node, 40, node40},
            {DevCleanupKind::rust, 40, QStringLiteral("Show 1 more of 41 folders")},
            {DevCleanupKind::python, 40, {}}},
           "at first");
    // Cards in the kinds' order, none for a kind without folders.
    std::vector<std::string> headers;
    for (const std::string& id : w.rows())
        if (id.rfind("header:", 0) == 0) headers.push_back(id);
    EXPECT_EQ(headers, (std::vector<std::string>{List::headerID(DevCleanupKind::node), List::headerID(DevCleanupKind::rust),
                                                 List::headerID(DevCleanupKind::python)}));

    w.groups().list()->scrollTo(List::moreID(DevCleanupKind::node), PaintedRowList::Alignment::centre, Animation::none());
    w.click(List::moreID(DevCleanupKind::node), List::kMoreRegion);
    expect({{DevCleanupKind::node, 80, QStringLiteral("Show 15 more of 95 folders")}}, "one press");
    w.groups().list()->scrollTo(List::moreID(DevCleanupKind::node), PaintedRowList::Alignment::centre, Animation::none());
    w.click(List::moreID(DevCleanupKind::node), List::kMoreRegion);
    expect({{DevCleanupKind::node, 95, {}}}, "two presses");

    // Any edit of the search text, even one that finds the same folders, returns to the first page.
    w.type(QStringLiteral("w"));
    expect({{DevCleanupKind::node, 40, node40}}, "after an edit");
    w.type(QString());
    w.groups().list()->scrollTo(List::moreID(DevCleanupKind::node), PaintedRowList::Alignment::centre, Animation::none());
    w.click(List::moreID(DevCleanupKind::node), List::kMoreRegion);
    expect({{DevCleanupKind::node, 80, QStringLiteral("Show 15 more of 95 folders")}}, "before a new search");

    // A new search (a new time) does too.
    DevCleanupResult again = resultOf(items);
    again.scannedAt = w.model->scanState().result->scannedAt + std::chrono::seconds(5);
    harness.nextResult = again;
    w.model->scan();
    harness.runNext();
    w.settle();
    expect({{DevCleanupKind::node, 40, node40}}, "after a new search");
}

TEST(DevCleanupView, TheSearchFieldTrimsItsQueryAndASelectionItHidesStillCounts) {
    devcleanup::test::ModelHarness harness;
    std::vector<DevCleanupItem> items = {item("/w/shop/node_modules", 3'000, DevCleanupKind::node),
                                         item("/w/shop/.next", 2'000, DevCleanupKind::next),
                                         item("/w/cli/target", 1'000, DevCleanupKind::rust)};
    Window w(harness.scannedModel(resultOf(items)));
    EXPECT_FALSE(w.view->clearSearchButton()->isVisible());

    // Spaces only: still "Select all" and "found", yet the field can be cleared.
    w.type(QStringLiteral("   "));
    EXPECT_EQ(w.view->selectVisibleButton()->text(), QStringLiteral("Select all"));
    EXPECT_EQ(w.view->countText(), QStringLiteral("3 found"));
    EXPECT_TRUE(w.view->clearSearchButton()->isVisible());
    QTest::mouseClick(w.view->clearSearchButton(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.view->searchField()->text(), QString());
    EXPECT_FALSE(w.view->clearSearchButton()->isVisible());

    // Ctrl+F puts the keyboard in the field.
    w.view->activateWindow();
    QTest::keyClick(w.view.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.view->searchField()->hasFocus());

    // A selection the search then hides is counted, and cleared by "Clear selection".
    w.model->selectPaths({"/w/cli/target"});
    w.type(QStringLiteral("SHOP"));
    EXPECT_EQ(w.view->selectVisibleButton()->text(), QStringLiteral("Select matches"));
    EXPECT_EQ(w.view->countText(), QStringLiteral("2 of 3"));
    EXPECT_EQ(w.view->selectionText(),
              QStringLiteral("1 selected \u00B7 1 KB\n1 selected outside this search \u00B7 empty Trash to reclaim space."));
    w.view->selectVisibleButton()->click();
    w.settle();
    EXPECT_EQ(w.model->selection().selectedPaths,
              (std::set<std::string>{"/w/cli/target", "/w/shop/.next", "/w/shop/node_modules"}));

    // Nothing matches: no cards, "Select matches" disabled, the action bar stays.
    w.type(QStringLiteral("kotlin"));
    EXPECT_EQ(w.view->mainArea(), DevCleanupViewRules::MainArea::noMatches);
    EXPECT_EQ(w.view->emptyTitle(), QStringLiteral("No Results for \u201Ckotlin\u201D"));
    EXPECT_EQ(w.view->countText(), QStringLiteral("0 of 3"));
    EXPECT_FALSE(w.view->selectVisibleButton()->isEnabled());
    EXPECT_TRUE(w.view->actionBar()->isVisible());
    EXPECT_TRUE(w.view->moveButton()->isEnabled());
    w.view->clearSelectionButton()->click();
    w.settle();
    EXPECT_TRUE(w.model->selection().selectedPaths.empty());
    EXPECT_FALSE(w.view->clearSelectionButton()->isEnabled());
}

TEST(DevCleanupView, AFolderMeasuredOnlyInPartCannotBeSelectedButCanBeShown) {
    devcleanup::test::ModelHarness harness;
    const std::string partial = "/w/shop/node_modules";
    Window w(harness.scannedModel(resultOf({item(partial, 5'000, DevCleanupKind::node, 2),
                                             item("/w/site/node_modules", 4'000, DevCleanupKind::node),
                                             item("/w/old/target", 3'000, DevCleanupKind::rust, 1)},
                                            3)));
    const std::string row = List::rowID(partial);
    EXPECT_EQ(w.groups().texts(row),
              QStringLiteral("shop | / node_modules | /w/shop/node_modules | 5 KB | lock.circle"));
    EXPECT_FALSE(w.groups().isRegionEnabled(row, List::kToggleRegion));
    EXPECT_EQ(w.groups().toolTip(row, List::kToggleRegion),
              QStringLiteral("This folder could not be measured completely. Scan again before moving it to Trash."));
    EXPECT_EQ(w.groups().toolTip(row, List::kMarkRegion),
              QStringLiteral("Some contents could not be measured. Scan again before moving this folder to Trash."));
    w.click(row, List::kToggleRegion);
    EXPECT_TRUE(w.model->selection().selectedPaths.empty());
    EXPECT_EQ(w.groups().toolTip(row, List::kRevealRegion), QStringLiteral("Show in File Manager"));
    w.click(row, List::kRevealRegion);
    EXPECT_EQ(w.environment.fileManager.openedFolders, std::vector<std::string>{"/"});

    // Its group counts only the folder that can be selected; a group of partial folders only has nothing to select.
    EXPECT_EQ(w.groups().texts(List::headerID(DevCleanupKind::node)),
              QStringLiteral("Node dependencies | 0 of 1 ready selected \u00B7 node_modules | 9 KB | Select group"));
    EXPECT_EQ(w.groups().texts(List::headerID(DevCleanupKind::rust)),
              QStringLiteral("Rust builds | 0 of 0 ready selected \u00B7 target | 3 KB | Select group"));
    EXPECT_FALSE(w.groups().isRegionEnabled(List::headerID(DevCleanupKind::rust), List::kGroupRegion));
    w.click(List::headerID(DevCleanupKind::node), List::kGroupRegion);
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{"/w/site/node_modules"});
    EXPECT_EQ(w.groups().texts(List::headerID(DevCleanupKind::node)),
              QStringLiteral("Node dependencies | 1 of 1 ready selected \u00B7 node_modules | 9 KB | Deselect group"));
    EXPECT_TRUE(w.groups().texts(List::rowID("/w/site/node_modules")).endsWith(QStringLiteral("checkmark.circle.fill")));
    w.view->clearSelectionButton()->click();
    w.view->selectVisibleButton()->click();
    w.settle();
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{"/w/site/node_modules"});
    EXPECT_EQ(w.view->progressText(), QStringLiteral("3 unreadable"));
}

// While the confirmation is open the window behind it takes no action, whatever reaches it: a
// click on a folder, its buttons. Files changed elsewhere (another tool moved some) take the result
// it listed from: the sheet comes down, nothing moves, and the window works again.
TEST(DevCleanupView, FilesChangedElsewhereTakeTheConfirmationDownAndTheWindowWorksAgain) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.scannedModel(resultOf({item("/w/a/node_modules", 3'000), item("/w/b/target", 2'000, DevCleanupKind::rust)})));
    w.model->selectPaths({"/w/a/node_modules"});
    w.settle();
    w.view->moveButton()->click();
    ASSERT_NE(w.sheet(DevCleanupSheets::kConfirmationKey), nullptr);

    w.click(List::rowID("/w/b/target"), List::kToggleRegion);
    for (QPushButton* button : {w.view->selectVisibleButton(), w.view->clearSelectionButton(), w.view->scanAgainButton(),
                                w.view->chooseFolderButton(), w.view->moveButton()})
        button->click();
    w.settle();
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{"/w/a/node_modules"});
    EXPECT_TRUE(harness.jobs.empty()) << "a search started behind the sheet";
    EXPECT_TRUE(w.chooser.prompts.empty()) << "a folder panel opened behind the sheet";

    w.model->invalidateAfterExternalChanges();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sheet(DevCleanupSheets::kConfirmationKey) == nullptr; }));
    EXPECT_FALSE(w.model->confirmation().has_value());
    w.settle();
    w.view->chooseFolderButton()->click();
    EXPECT_EQ(w.chooser.prompts.size(), 1u) << "the window took no action";
    EXPECT_TRUE(harness.movedItems.empty());
}

TEST(DevCleanupView, AMoveLocksTheWindowThenTheReportAndTheBannerSayWhatStayed) {
    devcleanup::test::ModelHarness harness;
    harness.failing = {"/w/b/target"};
    Window w(harness.scannedModel(resultOf({item("/w/a/node_modules", 3'000), item("/w/b/target", 2'000, DevCleanupKind::rust),
                                             item("/w/c/.venv", 1'000, DevCleanupKind::python)})));
    w.model->selectPaths({"/w/a/node_modules", "/w/b/target"});
    w.settle();
    EXPECT_EQ(w.view->selectionText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("2 selected \u00B7 5 KB"));

    w.view->moveButton()->click();
    QDialog* confirmation = w.sheet(DevCleanupSheets::kConfirmationKey);
    ASSERT_NE(confirmation, nullptr);
    auto* sheet = confirmation->findChild<DevCleanupConfirmationView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->moveButton()->text(), QStringLiteral("Move 2 folders to Trash"));
    sheet->moveButton()->click();
    w.settle();

    // While it moves: nothing to select, nothing to close, the summary follows the move.
    ASSERT_TRUE(w.model->isMoving());
    EXPECT_FALSE(w.view->mayClose());
    EXPECT_FALSE(w.view->doneButton()->isEnabled());
    EXPECT_FALSE(w.view->clearSelectionButton()->isEnabled());
    EXPECT_FALSE(w.view->moveButton()->isEnabled());
    EXPECT_FALSE(w.view->chooseFolderButton()->isEnabled());
    EXPECT_FALSE(w.view->stopButton()->isVisible());
    EXPECT_FALSE(w.groups().isRegionEnabled(List::rowID("/w/c/.venv"), List::kToggleRegion));
    EXPECT_TRUE(w.groups().isRegionEnabled(List::rowID("/w/c/.venv"), List::kRevealRegion));
    EXPECT_EQ(w.view->progressText(), QStringLiteral("Checking 1 of 2 \u00B7 0 items\n\u2068/w/a/node_modules\u2069"));

    harness.runNext();
    w.settle();
    EXPECT_TRUE(w.view->mayClose());
    EXPECT_EQ(w.view->bannerText(), QStringLiteral("Some folders could not be moved. Scan again before selecting more."));
    EXPECT_NE(w.sheet(DevCleanupSheets::kReportKey), nullptr) << "the report comes up by itself";
    EXPECT_FALSE(w.view->selectVisibleButton()->isEnabled());
    EXPECT_FALSE(w.view->moveButton()->isEnabled());
    EXPECT_FALSE(w.groups().isRegionEnabled(List::rowID("/w/b/target"), List::kToggleRegion));
    EXPECT_EQ(w.view->countText(), QStringLiteral("2 found"));

    // The report closed, the banner still says that some folders stayed, until the next search.
    w.sheet(DevCleanupSheets::kReportKey)->findChild<DevCleanupReportView*>()->doneButton()->click();
    w.settle();
    EXPECT_EQ(w.sheet(DevCleanupSheets::kReportKey), nullptr);
    EXPECT_EQ(w.view->bannerText(), QStringLiteral("Some folders could not be moved. Scan again before selecting more."));

    // Every listed folder moved: the empty state asks for a new search.
    harness.failing.clear();
    harness.nextResult = resultOf({item("/w/a/node_modules", 3'000)});
    w.view->scanAgainButton()->click();
    harness.runNext();
    w.settle();
    EXPECT_EQ(w.view->bannerText(), QString());
    w.model->selectPaths({"/w/a/node_modules"});
    w.model->moveSelectedToTrash();
    harness.runNext();
    w.settle();
    EXPECT_EQ(w.view->bannerText(), QStringLiteral("Cleanup changed this map. Scan again before selecting more."));
    EXPECT_EQ(w.view->emptyTitle(), QStringLiteral("Scan again to refresh"));
    EXPECT_TRUE(w.view->actionBar()->isVisible()) << "under the emptied result";
}

// The summary's right side takes the room its parts ask for as soon as a search ends, also when
// the search ends with unreadable entries while the window is open (no other change follows).
TEST(DevCleanupView, ASearchThatEndsWithUnreadableEntriesShowsTheWholeSummary) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.make());
    ASSERT_TRUE(w.view->stopButton()->isVisible());
    harness.nextResult = resultOf({item("/w/a/node_modules", 3'000)}, 3);
    harness.runNext();
    QWidget* unreadable = w.view->unreadableLabel();
    QPushButton* scanAgain = w.view->scanAgainButton();
    const auto whole = [&] {
        return unreadable->isVisible() && scanAgain->isVisible() &&
               unreadable->width() >= unreadable->sizeHint().width() &&
               scanAgain->width() >= scanAgain->sizeHint().width();
    };
    EXPECT_TRUE(QTest::qWaitFor(whole, 2000))
        << "unreadable " << unreadable->width() << " of " << unreadable->sizeHint().width() << ", Scan again "
        << scanAgain->width() << " of " << scanAgain->sizeHint().width();
    EXPECT_EQ(w.view->progressText(), QStringLiteral("3 unreadable"));
    EXPECT_FALSE(w.view->stopButton()->isVisible());
}

// A search's first progress line has no line limit: where its column is too narrow for it, it
// wraps onto the lines it needs and shows whole, beside the Stop button.
TEST(DevCleanupView, TheSearchProgressWrapsItsFirstLineWhole) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.make());
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    harness.duringScan = [release](devcleanup::test::ScanCall& call) {
        call.progress(DevCleanupScanPhase::measuring, "/home/pat/code/storefront/packages/web/node_modules",
                      12'345'678, 23'456'789);
        release.wait();
    };
    std::thread search([&harness] { harness.runNext(); });
    const QString first = QStringLiteral("12,345,678 of 23,456,789 generated folders measured");
    const auto shown = [&] {
        w.settle();
        return w.view->progressText().startsWith(first);
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 2000)) << w.view->progressText().toStdString();
    Paragraph* line = nullptr;
    for (Paragraph* paragraph : w.view->findChildren<Paragraph*>())
        if (paragraph->text() == first && paragraph->isVisible()) line = paragraph;
    ASSERT_NE(line, nullptr) << "the first line wraps";
    // The summary is laid out again for the new line, one widget around it after another.
    EXPECT_TRUE(QTest::qWaitFor([line] { return line->parentWidget()->width() >= line->width(); }, 2000));
    EXPECT_LE(line->width(), 270);
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_GT(line->heightForWidth(line->width()), QFontMetrics(line->font()).height()) << "on two lines or more";
    const QRect box(line->mapTo(w.view.get(), QPoint(0, 0)), line->size());
    const QRect stop(w.view->stopButton()->mapTo(w.view.get(), QPoint(0, 0)), w.view->stopButton()->size());
    EXPECT_TRUE(w.view->rect().contains(box));
    EXPECT_FALSE(box.intersects(stop));
    for (const std::string& finding : tavrik::test::cutTexts(line->parentWidget())) ADD_FAILURE() << finding;
    released.set_value();
    search.join();
}

// An empty state's description wraps onto as many lines as it needs, never cut to one.
TEST(DevCleanupView, EmptyStateDescriptionsKeepEveryLine) {
    struct Case {
        const char* name;
        std::optional<DevCleanupResult> result;  // none: the search fails
        QString title;
    };
    const Case cases[] = {
        {"nothing found", resultOf({}), QStringLiteral("No generated folders found")},
        {"incomplete", resultOf({}, 4), QStringLiteral("Scan incomplete")},
        {"failed", std::nullopt, QStringLiteral("Couldn\u2019t scan folder")},
    };
    for (const Case& c : cases) {
        devcleanup::test::ModelHarness harness;
        Window w(harness.make());
        harness.nextResult = c.result;
        harness.runNext();
        w.settle();
        ASSERT_EQ(w.view->emptyTitle(), c.title) << c.name;
        QWidget* label = w.view->emptyDescriptionLabel();
        ASSERT_NE(label, nullptr) << c.name;
        const QFontMetrics metrics(label->font());
        ASSERT_GT(metrics.horizontalAdvance(w.view->emptyDescription()), label->width())
            << c.name << ": a description that needs more than one line";
        const auto wrapped = [&] {
            return label->isVisible() && label->height() >= label->heightForWidth(label->width()) &&
                   label->height() > metrics.height();
        };
        EXPECT_TRUE(QTest::qWaitFor(wrapped, 2000))
            << c.name << ": " << label->height() << " of " << label->heightForWidth(label->width());
    }
}

TEST(DevCleanupView, TheScopeBarSearchesHomeOrAChosenFolderAfterClearingTheSearchText) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.scannedModel(resultOf({item("/w/a/node_modules", 3'000)})));
    EXPECT_EQ(w.view->scopeText(), QStringLiteral("Home folder"));
    EXPECT_FALSE(w.view->homeButton()->isEnabled());

    // The panel does not wait; cancelled, it changes nothing, the search text included.
    w.type(QStringLiteral("node"));
    w.view->chooseFolderButton()->click();
    ASSERT_EQ(w.chooser.prompts, std::vector<QString>{QStringLiteral("Search this folder")});
    w.chooser.answer(std::nullopt);
    w.settle();
    EXPECT_EQ(w.view->searchField()->text(), QStringLiteral("node"));
    EXPECT_TRUE(harness.jobs.empty());

    // A chosen folder, the one searched already included, clears the search text and searches it.
    w.view->chooseFolderButton()->click();
    w.chooser.answer("/srv/code/");
    w.settle();
    EXPECT_EQ(w.view->searchField()->text(), QString());
    ASSERT_EQ(harness.jobs.size(), 1u);
    harness.nextResult = resultOf({item("/srv/code/x/target", 10, DevCleanupKind::rust)});
    harness.runNext();
    w.settle();
    EXPECT_EQ(harness.scanCalls.back().scope, "/srv/code");
    EXPECT_EQ(w.view->scopeText(), QStringLiteral("\u2068/srv/code\u2069"));
    EXPECT_TRUE(w.view->scopeIsPath());
    EXPECT_TRUE(w.view->homeButton()->isEnabled());

    w.type(QStringLiteral("x"));
    w.view->homeButton()->click();
    w.settle();
    EXPECT_EQ(w.view->searchField()->text(), QString());
    EXPECT_EQ(w.model->scanState().scope, kHome);
    EXPECT_TRUE(w.model->scanState().isScanning);
}

}  // namespace

// The window by keys alone: Tab reaches the cards, the arrows the third folder, Space selects it,
// Right and Space show it, End and Space show the next page, and Tab goes on to "Move selected to
// Trash", whose Space asks for the confirmation.
TEST(DevCleanupView, TheKeyboardAloneSelectsRevealsPagesAndReachesTheMove) {
    devcleanup::test::ModelHarness harness;
    Window w(harness.scannedModel(resultOf(folders(DevCleanupKind::node, "web", "node_modules", 41))));
    w.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.view.get()));
    w.view->doneButton()->setFocus(Qt::TabFocusReason);
    PaintedRowList* list = w.groups().list();
    ASSERT_TRUE(tavrik::test::tabTo(list)) << "the cards are a stop of the Tab chain";
    EXPECT_EQ(list->focusedControl()->first, List::headerID(DevCleanupKind::node)) << "on Select group";

    for (int i = 0; i < 3; ++i) tavrik::test::press(Qt::Key_Down);
    tavrik::test::press(Qt::Key_Space);
    w.settle();
    const std::string third = "/w/web-2/node_modules";
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{third});
    EXPECT_TRUE(w.view->selectionText().startsWith(QStringLiteral("1 selected")));

    tavrik::test::press(Qt::Key_Right);
    tavrik::test::press(Qt::Key_Space);
    EXPECT_EQ(w.environment.fileManager.openedFolders.size() + w.environment.fileManager.shownItems.size(), 1u);

    tavrik::test::press(Qt::Key_End);
    EXPECT_EQ(list->focusedControl()->first, List::moreID(DevCleanupKind::node));
    EXPECT_FALSE(list->focusedControlRect().isEmpty()) << "scrolled into view";
    tavrik::test::press(Qt::Key_Space);
    w.settle();
    EXPECT_EQ(w.rowsOf(DevCleanupKind::node), 41u);

    ASSERT_TRUE(tavrik::test::tabTo(w.view->moveButton()));
    tavrik::test::press(Qt::Key_Space);
    EXPECT_NE(w.sheet(DevCleanupSheets::kConfirmationKey), nullptr);
    EXPECT_FALSE(w.model->isMoving());
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{third}) << "the selection the keys made";

    // Moved and the report closed by the keys: they come back to the move button, or, with
    // nothing selected left (it is disabled), to the control before it; the ring shows.
    auto* confirmation =
        w.sheet(DevCleanupSheets::kConfirmationKey)->findChild<DevCleanupConfirmationView*>();
    confirmation->moveButton()->click();
    harness.runNext();
    w.settle();
    ASSERT_NE(w.sheet(DevCleanupSheets::kReportKey), nullptr);
    w.sheet(DevCleanupSheets::kReportKey)->findChild<DevCleanupReportView*>()->doneButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.sheet(DevCleanupSheets::kReportKey) == nullptr; }));
    w.settle();
    QApplication::processEvents();
    EXPECT_FALSE(w.view->moveButton()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), list) << "the cards, the stop before the move button";
    EXPECT_TRUE(FocusRing::shows(list));
}

// What a screen reader finds on the cards: a header's title and group button, each folder's
// check box (checked when selected, disabled with its reason when measured in part) and reveal
// button, and the show-more button, each doing what a click does; a path holding "|" included.
TEST(DevCleanupView, EveryControlOfTheCardsIsAnAccessibleItemWhoseActionClicksIt) {
    devcleanup::test::ModelHarness harness;
    std::vector<DevCleanupItem> items = folders(DevCleanupKind::rust, "cli", "target", 41);
    items.push_back(item("/w/a|b/node_modules", 2'000'000'000, DevCleanupKind::node));
    items.push_back(item("/w/part/node_modules", 1'000, DevCleanupKind::node, 2));
    Window w(harness.scannedModel(resultOf(items)));
    PaintedRowList* list = w.groups().list();
    EXPECT_GE(tavrik::test::expectEveryItemNamedAndEveryControlActionable(list, "generated folder cards"), 5);

    // A card's header is a group named by its title and size.
    EXPECT_NE(tavrik::test::paintedItemStarting(list, "Node dependencies, ", QAccessible::Grouping), nullptr);
    QAccessibleInterface* barred =
        tavrik::test::paintedItemStarting(list, "a|b / node_modules, ", QAccessible::CheckBox);
    ASSERT_NE(barred, nullptr);
    tavrik::test::invoke(barred);
    w.settle();
    EXPECT_EQ(w.model->selection().selectedPaths, std::set<std::string>{"/w/a|b/node_modules"});
    EXPECT_TRUE(barred->state().checked);
    EXPECT_FALSE(barred->state().selected);
    tavrik::test::invoke(tavrik::test::paintedItem(list, "Show node_modules in the file manager"));
    EXPECT_EQ(w.environment.fileManager.openedFolders.size() + w.environment.fileManager.shownItems.size(), 1u);

    QAccessibleInterface* partial =
        tavrik::test::paintedItemStarting(list, "part / node_modules, ", QAccessible::CheckBox);
    ASSERT_NE(partial, nullptr);
    EXPECT_TRUE(partial->state().disabled);
    EXPECT_TRUE(partial->text(QAccessible::Description).startsWith(QStringLiteral("This folder could not be measured")));
    EXPECT_FALSE(partial->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << "a disabled toggle offers no toggle that would do nothing";

    // The node card's one eligible folder is selected: its group button deselects.
    tavrik::test::invoke(tavrik::test::paintedItem(list, "Deselect group, Node dependencies", QAccessible::Button));
    w.settle();
    EXPECT_TRUE(w.model->selection().selectedPaths.empty());

    list->scrollTo(List::moreID(DevCleanupKind::rust), PaintedRowList::Alignment::centre, Animation::none());
    tavrik::test::invoke(tavrik::test::paintedItemStarting(list, "Show 1 more of 41 folders, ", QAccessible::Button));
    w.settle();
    EXPECT_EQ(w.rowsOf(DevCleanupKind::rust), 41u);
}
