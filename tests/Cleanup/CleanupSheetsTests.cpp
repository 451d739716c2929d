#include "Cleanup/CleanupSheets.h"

#include "Cleanup/CleanupExecutor.h"

#include "Platform/FileManagerHandOff.h"
#include "ViewKit/AccessibleTree.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/BreakingParagraph.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/SheetTestSupport.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <algorithm>
#include <map>
#include <set>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using tavrik::test::PresentedSheet;

namespace {

Recommendation safeItem(const std::string& id) {
    Recommendation item;
    item.id = id;
    item.title = id;
    item.bytes = 1'000'000;
    item.kind = RecommendationKind::safe;
    item.paths = {"/home/pat/" + id};
    return item;
}

TEST(CleanupConfirmationView, CleanAsksOncePerPressAndCancelOnlyCloses) {
    ViewTestEnvironment environment;
    PresentedSheet<CleanupConfirmationView> viewSheet(std::vector{safeItem("npm"), safeItem("next")}, int64_t{1'500'000}, 1,
                                                     environment.view());
    CleanupConfirmationView& view = viewSheet.view();
    EXPECT_EQ(view.size(), QSize(600, 590));
    QSignalSpy clean(&view, &CleanupConfirmationView::cleanRequested);
    QSignalSpy dismiss(&view, &SheetFrame::dismissRequested);
    view.cleanButton()->click();
    EXPECT_EQ(clean.count(), 1);
    EXPECT_EQ(dismiss.count(), 0);  // closing is the presenter's part
    view.cancelButton()->click();
    EXPECT_EQ(clean.count(), 1);
    EXPECT_EQ(dismiss.count(), 1);

    PresentedSheet<CleanupConfirmationView> emptySheet(std::vector<Recommendation>{}, int64_t{0}, 0, environment.view());

    CleanupConfirmationView& empty = emptySheet.view();
    EXPECT_FALSE(empty.cleanButton()->isEnabled());
}

TEST(CleanupResultView, ScanAgainClosesFirstAndTheFooterFollowsTheMap) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    CleanupReport report;
    CleanupItemResult partial;
    partial.id = "next";
    partial.title = "Next.js";
    partial.movedFolders = 1;
    partial.failedFolders = {{"/gone/site/.next", "Busy"}};
    report.results = {partial};
    PresentedSheet<CleanupResultView> viewSheet(report, fileManager, environment.view());
    CleanupResultView& view = viewSheet.view();
    std::vector<std::string> events;
    QObject::connect(&view, &SheetFrame::dismissRequested, [&] { events.push_back("dismiss"); });
    QObject::connect(&view, &CleanupResultView::scanAgainRequested, [&] { events.push_back("scan"); });

    EXPECT_FALSE(view.scanAgainButton()->isHidden());
    view.scanAgainButton()->click();
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "scan"}));

    view.setMapState(true, false);
    EXPECT_TRUE(view.scanAgainButton()->isHidden());
    EXPECT_TRUE(view.statusText().startsWith(QStringLiteral("Tavrik is refreshing the disk map.")));
    view.setMapState(false, true);
    EXPECT_TRUE(view.statusText().startsWith(QStringLiteral("The disk map has been refreshed.")));

    // The failed folder's reveal button opens the nearest existing folder of a path that is gone.
    auto buttons = view.findChildren<QToolButton*>();
    QToolButton* reveal = nullptr;
    for (QToolButton* button : buttons) {
        if (button->accessibleName().contains(QStringLiteral("/gone/site/.next")))
            reveal = button;
    }
    ASSERT_NE(reveal, nullptr);
    reveal->click();
    EXPECT_EQ(fileManager.openedFolders, std::vector<std::string>{"/"});
}

// While the map is refreshed the footer shows a small indicator that keeps turning: its leading
// spoke steps on as time passes and its picture changes with it. It takes frames only while it is
// shown: once the map is refreshed, or with the sheet hidden, no frame is asked for; under reduce
// motion it stands still, shown, and asks for none either.
TEST(CleanupResultView, TheRefreshIndicatorTurnsOnlyWhileShown) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        ViewTestEnvironment environment(reduceMotion);
        RecordingFileManager fileManager;
        CleanupReport report;
        report.results = {CleanupItemResult{"npm", "npm cache", true, "Done.", 0, 0, {}, {}}};
        PresentedSheet<CleanupResultView> sheet(report, fileManager, environment.view());
        CleanupResultView& view = sheet.view();
        ActivitySpinner* indicator = view.refreshIndicator();
        ASSERT_NE(indicator, nullptr);
        EXPECT_FALSE(indicator->isVisible());

        view.setMapState(true, false);
        ASSERT_TRUE(indicator->isVisible());
        EXPECT_EQ(indicator->isTicking(), !reduceMotion);
        const int lead = indicator->leadingSpoke();
        const QImage first = indicator->grab().toImage();
        environment.timeline.advance(0.25);
        const QImage later = indicator->grab().toImage();
        if (reduceMotion) {
            EXPECT_EQ(indicator->leadingSpoke(), lead) << "still";
            EXPECT_EQ(first, later);
        } else {
            EXPECT_EQ(indicator->leadingSpoke(), (lead + 3) % ActivitySpinner::kSpokes) << "a quarter turn on";
            EXPECT_NE(first, later);
        }
        EXPECT_NE(first, QImage(first.size(), first.format())) << "drawn even when still";

        sheet.dialog()->hide();
        EXPECT_FALSE(indicator->isTicking()) << "hidden with its sheet";
        sheet.dialog()->show();
        EXPECT_EQ(indicator->isTicking(), !reduceMotion);
        view.setMapState(false, true);
        EXPECT_FALSE(indicator->isVisible());
        EXPECT_FALSE(indicator->isTicking()) << "the map is refreshed";
        EXPECT_EQ(AnimationTicker::shared().clientCount(), 0);
    }
}

// Neither sheet gives a button a shortcut: Return presses no button but the one holding the focus
// (as Space does). The action each sheet leads to is drawn prominent all the same.
TEST(CleanupSheets, ReturnPressesNoButtonAndTheLeadingActionIsProminent) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    PresentedSheet<CleanupConfirmationView> confirmation(std::vector{safeItem("npm")}, int64_t{1'000'000}, 0,
                                                         environment.view());
    EXPECT_TRUE(confirmation.returnPresses().isEmpty());
    ASSERT_TRUE(ProminentButton::tint(confirmation.view().cleanButton()));
    EXPECT_EQ(ProminentButton::tint(confirmation.view().cleanButton())->resolved(Appearance::light),
              Theme::reclaim().resolved(Appearance::light));
    EXPECT_FALSE(ProminentButton::tint(confirmation.view().cancelButton()));

    CleanupReport report;
    report.results = {CleanupItemResult{"npm", "npm cache", true, "Done.", 0, 0, {}, {}}};
    PresentedSheet<CleanupResultView> result(report, fileManager, environment.view());
    result.view().setMapState(false, false);  // "Scan again" shows
    EXPECT_TRUE(result.returnPresses().isEmpty());
    EXPECT_TRUE(ProminentButton::tint(result.view().doneButton()));
    EXPECT_FALSE(ProminentButton::tint(result.view().scanAgainButton()));
}


// Two items whose result sentences are the same word for word are two lines to a screen reader:
// each line is read with the item it tells of.
TEST(CleanupResultView, EachResultLineNamesItsItem) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    CleanupReport report;
    for (const char* title : {"npm cache", "pnpm store"}) {
        CleanupItemResult moved;
        moved.id = title;
        moved.title = title;
        moved.succeeded = true;
        moved.movedFolders = moved.totalFolders = 1;
        moved.detail = "Moved 1 of 1 folder(s) to Trash. Empty Trash when you're ready to reclaim their space.";
        report.results.push_back(moved);
    }
    PresentedSheet<CleanupResultView> viewSheet(report, fileManager, environment.view());
    QStringList lines;
    for (const BreakingParagraph* detail : viewSheet.view().findChildren<BreakingParagraph*>())
        if (detail->text().contains(QStringLiteral("Moved "))) lines << detail->accessibleName();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("npm cache: Moved 1 of 1 folder(s) to Trash. Empty Trash when you're ready to "
                                        "reclaim their space."),
                         QStringLiteral("pnpm store: Moved 1 of 1 folder(s) to Trash. Empty Trash when you're ready to "
                                        "reclaim their space."),
                     }));
    // Each item's name is heard once, with its line: its title above is not read on its own.
    const std::vector<AccessibleNode> read = AccessibleTree::walk(&viewSheet.view());
    for (const QString& title : {QStringLiteral("npm cache"), QStringLiteral("pnpm store")}) {
        const auto heard = std::count_if(read.begin(), read.end(), [&](const AccessibleNode& node) {
            return !node.state.invisible && node.name.contains(title);
        });
        EXPECT_EQ(heard, 1) << title.toStdString();
    }
}

// A tool's output with a run longer than the card is wide (no space in it) breaks where its line
// ends: every line lies inside its card, and the text is the tool's own, without added breaks.
TEST(CleanupResultView, ALongRunOfToolOutputBreaksInsideItsCard) {
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    CleanupReport report;
    CleanupItemResult failed;
    failed.id = "npm";
    failed.title = "npm cache";
    failed.detail = "npm exited with status 1: " + std::string(40, '=') + "ERR!cache/_cacache/index-v5/" +
                    std::string(160, 'f') + "/content-v2/sha512";
    failed.failedFolders = {{"/home/pat/.npm/_cacache/" + std::string(150, 'a'), "Permission denied"}};
    report.results.push_back(failed);
    PresentedSheet<CleanupResultView> viewSheet(report, fileManager, environment.view());
    CleanupResultView& view = viewSheet.view();
    view.show();
    // The failed folders shown too.
    auto* disclosure = view.findChild<QToolButton*>(QStringLiteral("failedFolders"));
    ASSERT_NE(disclosure, nullptr);
    disclosure->setChecked(true);
    QCoreApplication::processEvents();
    const QWidget* card = view.findChild<QWidget*>(QStringLiteral("npm"));
    ASSERT_NE(card, nullptr);
    const auto texts = card->findChildren<BreakingParagraph*>();
    ASSERT_EQ(texts.size(), 2);
    for (const BreakingParagraph* text : texts) {
        SCOPED_TRACE(text->text().toStdString());
        const QRect box(text->mapTo(card, QPoint(0, 0)), text->size());
        EXPECT_TRUE(card->rect().contains(box));
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_GT(text->heightForWidth(text->width()), 2 * QFontMetrics(text->font()).height()) << "broken onto lines";
        EXPECT_LE(text->document()->idealWidth(), text->width() + 1) << "no line wider than the text's box";
    }
    // The texts as they were given, but the marks that set a name apart from the text around it.
    std::set<QString> shown;
    for (const BreakingParagraph* text : texts)
        shown.insert(text->text().remove(QChar(0x2068)).remove(QChar(0x2069)));
    EXPECT_EQ(shown, (std::set<QString>{QString::fromStdString(failed.detail),
                                        QString::fromStdString(failed.failedFolders[0].path)}));
}

// Two items with the same action are read as two lines, each with its item's name and size, and
// each name is heard once.
TEST(CleanupConfirmationView, EachActionLineNamesItsItemAndSize) {
    ViewTestEnvironment environment;
    Recommendation next = safeItem("next");
    next.title = "Next.js build output";
    Recommendation swift = safeItem("swiftpm");
    swift.title = "Swift build output";
    swift.bytes = 12'000'000;
    PresentedSheet<CleanupConfirmationView> viewSheet(std::vector{next, swift}, int64_t{13'000'000}, 0, environment.view());
    const std::vector<AccessibleNode> read = AccessibleTree::walk(&viewSheet.view());
    const QString action = QString::fromStdString(CleanupExecutor::actionDescription(next));
    ASSERT_EQ(action, QString::fromStdString(CleanupExecutor::actionDescription(swift)));
    QStringList lines;
    for (const AccessibleNode& node : read)
        if (!node.state.invisible && node.name.endsWith(action)) lines << node.name;
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Next.js build output, 1 MB: ") + action,
                                  QStringLiteral("Swift build output, 12 MB: ") + action}));
    for (const QString& title : {QStringLiteral("Next.js build output"), QStringLiteral("Swift build output")}) {
        const auto heard = std::count_if(read.begin(), read.end(), [&](const AccessibleNode& node) {
            return !node.state.invisible && node.name.contains(title);
        });
        EXPECT_EQ(heard, 1) << title.toStdString();
    }
}

// A folder no Trash can take is said before anything moves: right under its own path, with its
// reason, and under no other.
TEST(CleanupConfirmationView, AFolderNoTrashCanTakeIsMarkedUnderItsPathWithItsReason) {
    ViewTestEnvironment environment;
    Recommendation next = safeItem("next");
    next.paths = {"/home/pat/a/.next", "/home/pat/b/.next", "/home/pat/c/.next"};
    next.refusedFolders.emplace("/home/pat/b/.next", TrashRefusal::mountPoint());
    PresentedSheet<CleanupConfirmationView> viewSheet(std::vector{next}, int64_t{1'000'000}, 0, environment.view());
    const QString note = QStringLiteral("Stays where it is: ") + QString::fromUtf8(Trash::kMountPointReason.data(),
                                                                                    Trash::kMountPointReason.size());
    std::map<QString, int> top;
    for (const QLabel* label : viewSheet.view().findChildren<QLabel*>()) {
        if (label->isVisible()) top[label->text()] = label->mapTo(&viewSheet.view(), QPoint()).y();
    }
    for (const BreakingParagraph* path : viewSheet.view().findChildren<BreakingParagraph*>()) {
        if (path->isVisible()) top[path->text()] = path->mapTo(&viewSheet.view(), QPoint()).y();
    }
    ASSERT_EQ(top.count(note), 1u);
    ASSERT_EQ(top.count(SheetParts::name("/home/pat/b/.next")), 1u);
    ASSERT_EQ(top.count(SheetParts::name("/home/pat/c/.next")), 1u);
    EXPECT_GT(top[note], top[SheetParts::name("/home/pat/b/.next")]);
    EXPECT_LT(top[note], top[SheetParts::name("/home/pat/c/.next")]);
    const auto notes = std::count_if(top.begin(), top.end(), [](const auto& label) {
        return label.first.startsWith(QStringLiteral("Stays where it is"));
    });
    EXPECT_EQ(notes, 1);
}

// A path longer than two lines shows on two, its start and its end around "…", the whole path its
// tool tip; selected and copied, it is the whole path again, and a part of it the part it stands for.
TEST(CleanupConfirmationView, APathLongerThanTwoLinesShowsItsEndsAndCopiesWhole) {
    ViewTestEnvironment environment;
    Recommendation next = safeItem("next");
    const std::string deep = "/home/pat/Projects/" + std::string(90, 'p') + "/packages/frontend/" +
                             std::string(90, 'c') + "/node_modules/.cache";
    next.paths = {deep, "/home/pat/site/.next"};
    PresentedSheet<CleanupConfirmationView> viewSheet(std::vector{next}, int64_t{1'000'000}, 0, environment.view());
    viewSheet.view().show();
    QCoreApplication::processEvents();
    const QString whole = SheetParts::name(deep);
    BreakingParagraph* path = nullptr;
    for (BreakingParagraph* each : viewSheet.view().findChildren<BreakingParagraph*>())
        if (each->text() == whole) path = each;
    ASSERT_NE(path, nullptr);
    const QString shown = path->toPlainText();
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    ASSERT_GT(ellipsis, 0) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.left(ellipsis)));
    EXPECT_TRUE(whole.endsWith(shown.mid(ellipsis + 1)));
    EXPECT_GT(shown.size(), whole.size() / 3) << "the two lines are filled";
    EXPECT_EQ(path->document()->firstBlock().layout()->lineCount(), 2);
    EXPECT_GE(path->height(), path->heightForWidth(path->width()));
    EXPECT_EQ(path->toolTip(), whole);
    // The whole selection, and one from inside its start to inside its end.
    path->selectAll();
    path->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    QTextCursor cursor = path->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(static_cast<int>(shown.size()) - 3, QTextCursor::KeepAnchor);
    path->setTextCursor(cursor);
    path->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole.mid(5, whole.size() - 8));
    // The short path stays whole.
    for (BreakingParagraph* each : viewSheet.view().findChildren<BreakingParagraph*>()) {
        if (each->text() == whole) continue;
        EXPECT_EQ(each->toPlainText(), each->text());
    }
}

}  // namespace
