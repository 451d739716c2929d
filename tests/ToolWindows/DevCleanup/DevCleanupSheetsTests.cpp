// The move's two sheets as the tool window presents them: inside the sheet host's dialog, over a
// model with a fake search and move.

#include "ToolWindows/DevCleanup/DevCleanupSheets.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Tools/DevCleanup/DevCleanupModelHarness.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/WindowTitles.h"
#include "ViewKit/ViewTestEnvironment.h"

namespace {

using devcleanup::test::item;

const std::string kHostile = "/w/<b>&%1 caf\xC3\xA9 \xFF/target";
const std::string kLong =
    "/home/pat/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/apps/web/"
    "workspaces/storefront-with-a-long-name/services/checkout-and-payments/generated-clients/typescript/"
    "packages/api-client-for-the-storefront/node_modules";

DevCleanupResult workspace() {
    return DevCleanupResult::assembled(
        "/w",
        {item("/w/app/node_modules", 1'500'000'000), item(kHostile, 200'000'000, DevCleanupKind::rust),
         item(kLong, 5'000'000), item("/w/site/.next", 4'000, DevCleanupKind::next)},
        0);
}

struct Sheets {
    Sheets() {
        window.resize(1000, 760);
        window.show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        host = new SheetHost(&window);
    }

    QDialog* dialog(const char* key) const { return host->sheet(QString::fromLatin1(key)); }
    bool presented(const char* key) const { return host->isPresented(QString::fromLatin1(key)); }

    // No push button of the sheet is, or becomes on focus, the dialog's default: Return does
    // nothing.
    static void expectNoDefault(QDialog* dialog) {
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (QPushButton* button : buttons) {
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
            EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        }
    }

    ViewTestEnvironment environment;
    QWidget window;
    SheetHost* host = nullptr;
    devcleanup::test::ModelHarness harness;
};

TEST(DevCleanupConfirmationSheet, ListsTheSelectionAndMovesOnlyFromItsButtonAfterClosing) {
    Sheets s;
    auto model = s.harness.scannedModel(workspace());
    model->selectPaths({"/w/site/.next", kHostile, "/w/app/node_modules"});
    DevCleanupSheets::presentConfirmation(*s.host, *model, s.environment.view());
    QDialog* dialog = s.dialog(DevCleanupSheets::kConfirmationKey);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(630, 550));
    auto* view = dialog->findChild<DevCleanupConfirmationView*>();
    ASSERT_NE(view, nullptr);
    Sheets::expectNoDefault(dialog);

    std::vector<std::string> paths;
    for (const PathCard& card : view->list()->cards())
        paths.push_back(card.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/w/app/node_modules", kHostile, "/w/site/.next"}));
    EXPECT_EQ(view->list()->cards()[0].trailing, QStringLiteral("1.5 GB"));
    EXPECT_EQ(view->list()->cards()[1].symbol, QStringLiteral("hammer"));
    EXPECT_EQ(view->moveButton()->text(), QStringLiteral("Move 3 folders to Trash"));
    // The markup, the ampersand and the argument marker stay what they are.
    EXPECT_TRUE(view->list()->pathLines(1).join(QString()).contains(QStringLiteral("<b>&%1 caf\u00E9")));

    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(s.presented(DevCleanupSheets::kConfirmationKey));
    EXPECT_FALSE(model->isMoving());

    std::vector<bool> presentedWhenMoving;
    QObject::connect(model.get(), &FileMovingTool::movingChanged,
                     [&] { presentedWhenMoving.push_back(s.presented(DevCleanupSheets::kConfirmationKey)); });
    view->moveButton()->click();
    EXPECT_EQ(presentedWhenMoving, std::vector<bool>{false});
    EXPECT_TRUE(model->isMoving());
    ASSERT_EQ(s.harness.jobs.size(), 1u);
    s.harness.runNext();
    EXPECT_EQ(s.harness.movedItems.size(), 3u);
}

// What the confirmation lists is what moves. While it is open the window behind it takes no action,
// whatever reaches it (assistive technology acts on a window a sheet holds): its "Select all"
// selects nothing. The selection itself stays free: changed through the model meanwhile, it does
// not change what moves.
TEST(DevCleanupConfirmationSheet, MovesExactlyWhatItListsAndTheWindowBehindTakesNoAction) {
    Sheets s;
    auto model = s.harness.scannedModel(workspace());
    auto* selectAll = new QPushButton(QStringLiteral("Select all"), &s.window);
    QObject::connect(selectAll, &QPushButton::clicked, [&model] { model->selectPaths({"/w/app/node_modules", kHostile}); });
    model->selectPaths({"/w/site/.next"});
    DevCleanupSheets::presentConfirmation(*s.host, *model, s.environment.view());
    auto* view = s.dialog(DevCleanupSheets::kConfirmationKey)->findChild<DevCleanupConfirmationView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->moveButton()->text(), QStringLiteral("Move 1 folders to Trash"));

    selectAll->click();
    QAccessible::queryAccessibleInterface(selectAll)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !selectAll->isDown(); }));
    EXPECT_EQ(model->selection().selectedPaths, std::set<std::string>{"/w/site/.next"});

    // Through the model, as nothing but the window does today: the selection changes.
    model->clearSelection();
    model->selectPaths({"/w/app/node_modules", kHostile});
    model->toggle(kLong);
    ASSERT_EQ(model->selection().selectedPaths, (std::set<std::string>{"/w/app/node_modules", kHostile, kLong}));

    view->moveButton()->click();
    s.harness.runNext();
    ASSERT_EQ(s.harness.movedItems.size(), 1u);
    EXPECT_EQ(s.harness.movedItems[0].path, "/w/site/.next");
}

TEST(DevCleanupConfirmationSheet, AnEmptySelectionCannotBeMovedAndCancelOnlyCloses) {
    Sheets s;
    auto model = s.harness.scannedModel(workspace());
    DevCleanupSheets::presentConfirmation(*s.host, *model, s.environment.view());
    auto* view = s.dialog(DevCleanupSheets::kConfirmationKey)->findChild<DevCleanupConfirmationView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->moveButton()->isEnabled());
    EXPECT_EQ(view->moveButton()->text(), QStringLiteral("Move 0 folders to Trash"));
    EXPECT_TRUE(view->list()->cards().empty());
    view->cancelButton()->click();
    EXPECT_FALSE(s.presented(DevCleanupSheets::kConfirmationKey));
    EXPECT_TRUE(s.harness.jobs.empty());
}

// A sheet that went (Cancel, Escape) is deleted later, from the event loop: by then a new
// confirmation may be open, and the old sheet's going lets go of nothing but its own.
TEST(DevCleanupConfirmationSheet, ASheetOnItsWayOutLeavesTheNextConfirmationOpen) {
    const std::vector<std::pair<const char*, std::function<void(QDialog*, DevCleanupConfirmationView*)>>> ways = {
        {"Cancel", [](QDialog*, DevCleanupConfirmationView* view) { view->cancelButton()->click(); }},
        {"Escape", [](QDialog* dialog, DevCleanupConfirmationView*) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        Sheets s;
        auto model = s.harness.scannedModel(workspace());
        model->selectPaths({"/w/site/.next"});
        DevCleanupSheets::presentConfirmation(*s.host, *model, s.environment.view());
        QDialog* dialog = s.dialog(DevCleanupSheets::kConfirmationKey);
        ASSERT_NE(dialog, nullptr);
        QPointer<DevCleanupConfirmationView> first = dialog->findChild<DevCleanupConfirmationView*>();
        close(dialog, first);
        ASSERT_FALSE(s.presented(DevCleanupSheets::kConfirmationKey));
        ASSERT_FALSE(model->confirmation().has_value());

        model->clearSelection();
        model->selectPaths({kHostile});
        DevCleanupSheets::presentConfirmation(*s.host, *model, s.environment.view());
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(model->confirmation().has_value());
        EXPECT_EQ(model->confirmation()->items.size(), 1u);
        EXPECT_EQ(model->confirmation()->items.front().path, kHostile);
        EXPECT_TRUE(s.presented(DevCleanupSheets::kConfirmationKey));
    }
}

// Three requested, "/w/app/node_modules" refused.
std::unique_ptr<DevCleanupModel> movedWithOneStayed(Sheets& s) {
    s.harness.failing = {"/w/app/node_modules"};
    auto model = s.harness.scannedModel(workspace());
    model->selectPaths({"/w/app/node_modules", kHostile, "/w/site/.next"});
    model->moveSelectedToTrash();
    s.harness.runNext();
    return model;
}

TEST(DevCleanupReportSheet, ShowsEachOutcomeAndRevealsOnlyFoldersThatStayed) {
    Sheets s;
    auto model = movedWithOneStayed(s);
    DevCleanupSheets::presentReport(*s.host, *model, s.environment.view());
    QDialog* dialog = s.dialog(DevCleanupSheets::kReportKey);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(620, 500));
    Sheets::expectNoDefault(dialog);
    auto* view = dialog->findChild<DevCleanupReportView*>();
    ASSERT_NE(view, nullptr);
    // It opens on Done, and is called by what it is. Put up with no key pressed, it shows no ring.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->doneButton()->hasFocus(); }, 5'000));
    EXPECT_FALSE(FocusRing::shows(view->doneButton()));
    EXPECT_EQ(dialog->windowTitle(), WindowTitles::named(view->title()));
    const std::vector<PathCard>& rows = view->folders()->cards();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].revealable);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(rows[0].detail, QStringLiteral("This folder changed or no longer matches. Scan again."));
    EXPECT_FALSE(rows[1].revealable || rows[2].revealable);
    EXPECT_EQ(rows[1].detail, QStringLiteral("Moved to Trash"));

    // The stayed folder is gone from disk here, so its nearest existing folder opens.
    PathCardList* list = view->folders();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->revealRect(0).center().toPoint());
    EXPECT_EQ(s.environment.fileManager.openedFolders, std::vector<std::string>{"/"});
    // Where a moved folder's button would be, nothing happens.
    const QRectF moved = list->cardRect(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(int(moved.right()) - 20, int(moved.top()) + 20));
    EXPECT_EQ(s.environment.fileManager.openedFolders.size(), 1u);
    bool labelled = false;
    for (const AccessibleItem& item : list->accessibleItems()) {
        if (item.role == QAccessible::Button)
            labelled = item.label == QStringLiteral("Show /w/app/node_modules in the file manager");
    }
    EXPECT_TRUE(labelled);

    Sheets::expectNoDefault(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(s.presented(DevCleanupSheets::kReportKey));

    // By keys: the outcomes are a named stop of the Tab chain, on the first folder, and Return
    // there shows it, as its button does.
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Results"));
    view->doneButton()->setFocus(Qt::TabFocusReason);
    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(list->focusedCard(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(s.environment.fileManager.openedFolders.size(), 2u);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->focusedCard(), 1);
    QTest::keyClick(list, Qt::Key_Return);  // a moved folder: nothing to show
    EXPECT_EQ(s.environment.fileManager.openedFolders.size(), 2u);
    EXPECT_TRUE(s.presented(DevCleanupSheets::kReportKey));
}

TEST(DevCleanupReportSheet, EveryWayOfClosingForgetsTheReportAndRefreshClosesBeforeSearching) {
    enum class Close { done, escape, refresh };
    for (const Close close : {Close::done, Close::escape, Close::refresh}) {
        Sheets s;
        auto model = movedWithOneStayed(s);
        DevCleanupSheets::presentReport(*s.host, *model, s.environment.view());
        QDialog* dialog = s.dialog(DevCleanupSheets::kReportKey);
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<DevCleanupReportView*>();
        std::vector<bool> presentedWhenSearching;
        QObject::connect(model.get(), &DevCleanupModel::scanStateChanged, [&] {
            if (model->scanState().isScanning)
                presentedWhenSearching.push_back(s.presented(DevCleanupSheets::kReportKey));
        });
        switch (close) {
            case Close::done:
                view->doneButton()->click();
                break;
            case Close::escape:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case Close::refresh:
                view->refreshButton()->click();
                break;
        }
        EXPECT_FALSE(s.presented(DevCleanupSheets::kReportKey));
        EXPECT_FALSE(model->move().report);
        EXPECT_EQ(presentedWhenSearching,
                  close == Close::refresh ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(model->scanState().isScanning, close == Close::refresh);
    }
}

TEST(DevCleanupSheets, PathsWrapStayPlainAndCopyAsTheirOwnBytes) {
    ViewTestEnvironment environment;
    // The confirmation keeps a path to two lines, the last one shortened.
    DevCleanupConfirmationView confirmation(workspace().items, environment.view());
    confirmation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirmation));
    PathCardList* folders = confirmation.list();
    const QStringList cut = folders->pathLines(2);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut[1].endsWith(QChar(0x2026)));
    // Every card is as tall as its laid out parts, also where the height was found without
    // laying the path out.
    for (int card = 0; card < static_cast<int>(folders->cards().size()); ++card)
        EXPECT_EQ(folders->cardHeight(card), folders->laidOutHeight(card)) << card;

    // A double click selects the whole path, which is copied as its bytes, also where it is
    // shown cut short; a drag selects part of one, copied as shown.
    for (const int card : {1, 2}) {
        const QRectF rect = folders->cardRect(card);
        QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {},
                           QPoint(int(rect.left()) + 60, int(rect.top()) + 14));
        EXPECT_EQ(folders->selectedCard(), card);
        QTest::keyClick(folders, Qt::Key_C, Qt::ControlModifier);
        ASSERT_FALSE(environment.clipboard.texts.empty());
        EXPECT_EQ(environment.clipboard.texts.back(), workspace().items[static_cast<size_t>(card)].path);
    }
    EXPECT_TRUE(folders->pathLines(1).join(QString()).contains(QStringLiteral("<b>&%1 caf\u00E9")));

    const QRectF hostile = folders->cardRect(1);
    const int y = int(hostile.top()) + 14;
    QTest::mousePress(folders->viewport(), Qt::LeftButton, {}, QPoint(int(hostile.left()) + 38, y));
    QTest::mouseMove(folders->viewport(), QPoint(int(hostile.left()) + 90, y));
    QTest::mouseRelease(folders->viewport(), Qt::LeftButton, {}, QPoint(int(hostile.left()) + 90, y));
    const QString part = folders->selectedText();
    ASSERT_FALSE(part.isEmpty());
    EXPECT_LT(part.size(), PlainText::fromBytes(kHostile).size());
    EXPECT_TRUE(PlainText::fromBytes(kHostile).contains(part));
    folders->copySelection();
    EXPECT_EQ(QString::fromStdString(environment.clipboard.texts.back()), part);
    confirmation.hide();

    // The report shows all of a path, however long.
    DevCleanupReport report{QUuid::createUuid(), {{kLong, false, "Outside the selected search folder."}}};
    DevCleanupReportView sheet(report, environment.view());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QStringList whole = sheet.folders()->pathLines(0);
    EXPECT_GT(whole.size(), 2);
    EXPECT_EQ(whole.join(QString()), QString::fromStdString(kLong));
    EXPECT_GT(sheet.folders()->cardHeight(0), folders->cardHeight(2));
    EXPECT_EQ(sheet.folders()->cardHeight(0), sheet.folders()->laidOutHeight(0));
}

}  // namespace
