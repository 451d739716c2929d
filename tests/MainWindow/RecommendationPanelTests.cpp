// The recommendations sidebar on screen (offscreen platform), bound to the main window's state
// over a real disk map model: the jump handshake with a hidden and a shown panel, the list
// recreated per scan generation, the footer's buttons and their enabled states, and the
// cleanup confirmation with a refusal that leaves its reason.

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QCursor>

#include "Support/AccessibilityAudit.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewFonts.h"
#include "MainWindow/MainWindowStateTestSupport.h"
#include "MainWindow/SidebarWidgetTestSupport.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/RecommendationPanelBinding.h"
#include "MainWindow/Details/SidebarSections.h"
#include "ViewKit/ViewTestEnvironment.h"

using namespace tavrik::test;

class RecommendationPanelTests : public MainWindowStateTest {
protected:
    ~RecommendationPanelTests() override {
        binding.reset();
        window_.reset();
    }

    // The window with the sidebar bound to the state; `height` is the row the sidebar gets.
    RecommendationPanel& showPanel(double height = 300) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        panel = new RecommendationPanel;
        layout->addWidget(panel);
        sheets = new SheetHost(window_.get());
        binding = std::make_unique<RecommendationPanelBinding>(*window, *model, *panel, sheets);
        binding->setAllottedHeight(height);
        window_->show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *panel;
    }

    // The panel's inputs after the last change, now rather than on the next turn.
    void sync() { binding->flushRefresh(); }
    std::string anchor(const char* name) const { return name + std::string("-") + std::to_string(model->map().scanGeneration); }
    int scrolled() const { return panel->list()->verticalScrollBar()->value(); }
    // The list eases to `name`'s section and stops there.
    ::testing::AssertionResult settlesAt(const char* name) const {
        if (QTest::qWaitFor([&] { return scrolled() == scrolledTo(name) && !panel->isScrolling(); }, 3000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << scrolled() << ", section at " << scrolledTo(name);
    }
    // Where the list stands with `name`'s section at its top (or as far as it goes).
    int scrolledTo(const char* name) const {
        return std::min(panel->anchorWidget(anchor(name))->y(), panel->list()->verticalScrollBar()->maximum());
    }

    std::unique_ptr<QWidget> window_;
    RecommendationPanel* panel = nullptr;
    SheetHost* sheets = nullptr;
    std::unique_ptr<RecommendationPanelBinding> binding;
};

TEST_F(RecommendationPanelTests, AJumpRequestedWhileHiddenIsMadeOnceThePanelIsShownAndAgainForTheSameSection) {
    mapProjects();
    MainWindowState& w = makeWindow();
    w.layoutState().setRecommendationsVisible(false);
    w.layoutState().setSectionsExpanded(true, false, true);
    RecommendationPanel& p = showPanel();
    ASSERT_TRUE(p.isHidden());

    w.layoutState().jumpToRecommendation("review");
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(w.layout().recommendationJumpTarget, std::nullopt) << "the shown panel took the request";
    EXPECT_TRUE(w.layout().reviewRecommendationsExpanded);
    EXPECT_EQ(scrolled(), 0) << "the scroll waits for the layout";
    clock.run(0);
    ASSERT_GT(scrolledTo("review"), 0);
    EXPECT_TRUE(settlesAt("review"));

    // Back at the top, the same request again: the visible panel scrolls without being rebuilt.
    QScrollArea* list = p.list();
    p.list()->verticalScrollBar()->setValue(0);
    w.layoutState().jumpToRecommendation("review");
    clock.run(0);
    EXPECT_EQ(p.list(), list);
    EXPECT_TRUE(settlesAt("review"));

    // The jump menu scrolls at once and opens a folded section; it lists only what exists.
    w.layoutState().setSectionsExpanded(std::nullopt, false, std::nullopt);
    p.list()->verticalScrollBar()->setValue(0);
    const QList<QAction*> items = p.jumpMenu()->actions();
    ASSERT_EQ(items.size(), 2) << "no file reaches the largest-files size";
    EXPECT_EQ(items[0]->text(), QStringLiteral("Safe to remove \u00B7 1"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Review first \u00B7 1"));
    items[1]->trigger();
    EXPECT_TRUE(w.layout().reviewRecommendationsExpanded);
    EXPECT_TRUE(settlesAt("review"));
    EXPECT_GT(scrolled(), 0);
}

TEST_F(RecommendationPanelTests, ANewScanGenerationReplacesTheListAtTheTopWithAnchorsOfItsOwn) {
    mapProjects();
    makeWindow();
    RecommendationPanel& p = showPanel();
    const std::string oldReview = anchor("review");
    ASSERT_TRUE(p.scrollToAnchor(oldReview));
    ASSERT_TRUE(settlesAt("review"));
    ASSERT_GT(scrolled(), 0);
    QScrollArea* before = p.list();

    mapFolder(temp / "Projects");
    EXPECT_NE(p.list(), before);
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(p.anchorWidget(oldReview), nullptr);
    EXPECT_NE(p.anchorWidget(anchor("review")), nullptr);
}

TEST_F(RecommendationPanelTests, FooterButtonsFollowTheSelectionAndSelectSafeKeepsReviewChoices) {
    mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(600);
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;
    EXPECT_FALSE(p.toolsButton()->isVisible()) << "the regular panel has tiles instead";
    EXPECT_TRUE(p.toolTiles().front()->isVisible());

    struct Case {
        std::set<std::string> selected;
        QString copy;
        bool copyEnabled, cleanEnabled, clearAllEnabled, reviewNote;
        QString safeChip;
    };
    for (const Case& c : {Case{{}, "Copy script", false, false, false, false, "0 safe items"},
                          Case{{reviewID}, "Copy notes", true, false, true, true, "0 safe items"},
                          Case{{safeID}, "Copy script", true, true, true, false, "1 safe item"}}) {
        model->setSelectedIDs(c.selected);
        sync();
        EXPECT_EQ(p.copyButton()->text(), c.copy);
        EXPECT_EQ(p.copyButton()->isEnabled(), c.copyEnabled) << c.copy.toStdString();
        EXPECT_EQ(p.cleanButton()->isEnabled(), c.cleanEnabled) << c.selected.size();
        EXPECT_EQ(p.clearAllButton()->isEnabled(), c.clearAllEnabled);
        EXPECT_EQ(p.reviewNote()->isVisible(), c.reviewNote);
        EXPECT_EQ(p.safeChipText(), c.safeChip);
    }

    model->setSelectedIDs({reviewID});
    sync();
    p.selectSafeButton()->click();
    sync();
    EXPECT_EQ(model->selection().selectedIDs, (std::set<std::string>{safeID, reviewID}));
    EXPECT_EQ(p.selectSafeButton()->text(), QStringLiteral("Clear safe"));
    p.selectSafeButton()->click();
    sync();
    EXPECT_EQ(model->selection().selectedIDs, std::set<std::string>{reviewID});
    p.clearAllButton()->click();
    EXPECT_TRUE(model->selection().selectedIDs.empty());

    // Copy puts the script on the clipboard and reads "Copied" until the feedback ends.
    model->setSelectedIDs({safeID});
    sync();
    p.copyButton()->click();
    sync();
    EXPECT_EQ(clipboard->texts.size(), 1u);
    EXPECT_EQ(p.copyButton()->text(), QStringLiteral("Copied"));
    clock.run(FeedbackState::kCopyFeedbackMilliseconds);
    sync();
    EXPECT_EQ(p.copyButton()->text(), QStringLiteral("Copy script"));

    // While a scan runs the cleanup, the duplicate finder tile and the list wait; the card says so.
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, temp / "Projects");
    sync();
    EXPECT_FALSE(p.cleanButton()->isEnabled());
    EXPECT_FALSE(p.toolTiles().front()->isEnabled());
    EXPECT_TRUE(p.toolTiles().back()->isEnabled());
    EXPECT_TRUE(p.statusCard()->isVisible());
    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    sync();
    EXPECT_TRUE(p.toolTiles().front()->isEnabled());
}

TEST_F(RecommendationPanelTests, CompactBelow390PointsWithTheToolsInTheHeader) {
    mapProjects();
    makeWindow();
    RecommendationPanel& p = showPanel(389.5);
    EXPECT_TRUE(p.toolsButton()->isVisible());
    EXPECT_FALSE(p.toolTiles().front()->isVisible());
    EXPECT_EQ(p.statusLabel()->text(), QStringLiteral("Select items to clean or review."));
    binding->setAllottedHeight(390);
    sync();
    EXPECT_FALSE(p.toolsButton()->isVisible());
    EXPECT_EQ(p.statusLabel()->text(), QStringLiteral("Measured during the scan; actual savings may be lower."));
    EXPECT_EQ(p.width(), 390);
}

// A short panel (the window at its least height with both banners up) takes the room it lacks from
// its list, down to none: the review note and the footer keep their heights, and the Clean button
// stays whole inside the card.
TEST_F(RecommendationPanelTests, AShortPanelTakesItsRoomFromTheListFirst) {
    mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(380);
    model->setSelectedIDs({w.sidebarState().review().front().id});
    sync();
    const auto laidOut = [&](double allotted) {
        binding->setAllottedHeight(allotted);
        sync();
        p.layout()->activate();
    };
    laidOut(380);
    ASSERT_TRUE(p.reviewNote()->isVisible());
    const int roomyList = p.list()->height();
    const int noteHeight = p.reviewNote()->height();
    const int rest = 380 - roomyList;
    ASSERT_GT(roomyList, 40) << "a panel of 380 points has room for its list";
    // The inside of the card, within its padding.
    const QRect inside = QRect(0, 0, p.width(), 0).adjusted(18, 0, -18, 0);
    for (const int listRoom : {roomyList / 2, 30, 12, 1, 0}) {
        SCOPED_TRACE(listRoom);
        laidOut(rest + listRoom);
        EXPECT_EQ(p.height(), rest + listRoom);
        EXPECT_EQ(p.list()->height(), listRoom);
        EXPECT_EQ(p.reviewNote()->height(), noteHeight);
        EXPECT_GE(p.reviewNote()->height(), p.reviewNote()->heightForWidth(p.reviewNote()->width()));
        const QRect clean(p.cleanButton()->mapTo(&p, QPoint(0, 0)), p.cleanButton()->size());
        EXPECT_TRUE(clean.isValid() && clean.left() >= inside.left() && clean.right() <= inside.right() &&
                    clean.bottom() < p.height() - 18 + 1)
            << "Clean at " << clean.y() << "+" << clean.height() << " in a panel of " << p.height();
        const QRect note(p.reviewNote()->mapTo(&p, QPoint(0, 0)), p.reviewNote()->size());
        EXPECT_LE(note.bottom(), clean.top()) << "the note stays above the footer";
    }
}

// The sidebar's width is shared so that every tile's title fits whole: a long title takes room
// a short one does not need rather than being cut.
TEST_F(RecommendationPanelTests, EveryToolTileShowsItsWholeTitle) {
    mapProjects();
    makeWindow();
    RecommendationPanel& p = showPanel(600);
    ASSERT_EQ(p.width(), 390);
    for (QAbstractButton* tile : p.toolTiles()) {
        ASSERT_TRUE(tile->isVisible());
        // The room beside the symbol (11), the gap (5) and 3 points a side; a title may shrink to
        // 85 % of its size before it is cut.
        const double room = tile->width() - 22;
        EXPECT_EQ(ViewFonts::fitted(tile->text(), tile->font(), room, 0.85).text, tile->text())
            << tile->text().toStdString() << " in " << room;
    }
}

TEST_F(RecommendationPanelTests, CleanConfirmsAndARefusedCleanupLeavesItsReasonOnceTheSheetCloses) {
    mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(600);
    model->setSelectedIDs({w.sidebarState().safe().front().id});
    sync();

    p.cleanButton()->click();
    const QString key = QString::fromUtf8(RecommendationPanelBinding::kConfirmationSheet);
    ASSERT_TRUE(sheets->isPresented(key));
    QPushButton* confirm = buttonTitled(sheets->sheet(key), QStringLiteral("Clean selected items"));
    ASSERT_NE(confirm, nullptr);

    // A scan starts behind the sheet and the click lands in the turn it starts: the cleanup is
    // refused, and says why.
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    bool clicked = false;
    QMetaObject::Connection atStart;
    atStart = QObject::connect(model.get(), &DiskMapModel::scanActivityChanged, confirm, [&] {
        if (!model->scanActivity().isScanning) return;
        QObject::disconnect(atStart);
        clicked = true;
        confirm->click();
    });
    requestScan(*model, temp / "Projects");
    QObject::disconnect(atStart);
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(sheets->isPresented(key));
    EXPECT_FALSE(model->cleanup().isCleaning);
    EXPECT_EQ(model->notices().scanError,
              QStringLiteral("Wait for the scan to finish before cleaning selected items."));
    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    EXPECT_TRUE(trash->moved().empty());

    // Cancel closes the sheet and cleans nothing.
    scanStandIn = nullptr;
    mapFolder(temp / "Projects");
    ASSERT_EQ(w.sidebarState().safe().size(), 1u);
    model->setSelectedIDs({w.sidebarState().safe().front().id});
    sync();
    p.cleanButton()->click();
    ASSERT_TRUE(sheets->isPresented(key));
    QPushButton* cancel = buttonTitled(sheets->sheet(key), QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(w.sheets().showingCleanupConfirmation);
    EXPECT_FALSE(sheets->isPresented(key));
    settle();
    EXPECT_TRUE(trash->moved().empty());
}

// What the cleanup confirmation lists is what is cleaned. While it is up the sidebar behind it takes
// no action (a press of its buttons changes nothing and asks for nothing); the selection itself,
// changed through the model meanwhile, does not change what goes. Once the sheets are down the
// sidebar works again.
TEST_F(RecommendationPanelTests, TheConfirmationCleansWhatItListedAndTheSidebarBehindItTakesNoAction) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(600);
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;
    model->setSelectedIDs({safeID});
    sync();
    p.cleanButton()->click();
    const QString key = QString::fromUtf8(RecommendationPanelBinding::kConfirmationSheet);
    ASSERT_TRUE(sheets->isShown(key));

    for (QPushButton* button : {p.clearAllButton(), p.copyButton(), p.cleanButton()})
        button->click();
    settle();
    EXPECT_EQ(model->selection().selectedIDs, std::set<std::string>{safeID});
    EXPECT_TRUE(sheets->waitingKeys().isEmpty()) << "a sheet was asked for behind the sheet";

    model->setSelectedIDs({reviewID});
    sync();
    buttonTitled(sheets->sheet(key), QStringLiteral("Clean selected items"))->click();
    ASSERT_TRUE(eventually([&] { return model->cleanup().cleanupReport.has_value(); }));
    EXPECT_EQ(trash->moved(), std::vector<std::string>{root + "/app/.next"});
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning && !model->cleanup().isCleaning; }));
    // The cleanup's result, a sheet too, holds the sidebar while it is up.
    const QString result = QString::fromUtf8(RecommendationPanelBinding::kResultSheet);
    ASSERT_TRUE(eventually([&] { return sheets->isShown(result); }));
    EXPECT_FALSE(p.isEnabled());
    sheets->sheet(result)->reject();
    EXPECT_TRUE(p.isEnabled());
}

// While a confirmation holds the window, the preview button looks as it does when nothing is
// selected, faded as every control behind the sheet is, and as it was again once the sheet goes.
TEST_F(RecommendationPanelTests, ThePreviewButtonFadesWhileAConfirmationHoldsTheWindow) {
    mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(600);
    model->setSelectedIDs({w.sidebarState().safe().front().id});
    sync();
    QAbstractButton* preview = p.previewButton();
    ASSERT_EQ(preview->text(), QStringLiteral("Preview script"));
    const QImage enabled = preview->grab().toImage();
    p.cleanButton()->click();
    const QString key = QString::fromUtf8(RecommendationPanelBinding::kConfirmationSheet);
    ASSERT_TRUE(sheets->isShown(key));
    ASSERT_FALSE(preview->isEnabled());
    const QImage held = preview->grab().toImage();
    buttonTitled(sheets->sheet(key), QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(eventually([&] { return !sheets->isShown(key) && preview->isEnabled(); }));
    EXPECT_EQ(preview->grab().toImage(), enabled);
    model->setSelectedIDs({});
    sync();
    ASSERT_EQ(preview->text(), QStringLiteral("Preview script"));
    ASSERT_FALSE(preview->isEnabled());
    EXPECT_NE(held, enabled);
    EXPECT_EQ(held, preview->grab().toImage());
}

// The selection's totals are said as the selection changes, a return to an earlier total too.
TEST_F(RecommendationPanelTests, AScreenReaderHearsTheSelectionTotalsChange) {
    mapProjects();
    MainWindowState& w = makeWindow();
    RecommendationPanel& p = showPanel(600);
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;
    ASSERT_TRUE(p.isVisible());
    model->setSelectedIDs({});
    sync();
    HeardEvents heard;
    model->setSelectedIDs({safeID});
    sync();
    ASSERT_EQ(heard.announcements().size(), 1) << heard.announcements().join(" | ").toStdString();
    const QString oneSafe = heard.announcements().back();
    EXPECT_TRUE(oneSafe.contains(QStringLiteral(" safe cleanup footprint; 1 safe selection can be cleaned in Tavrik; "
                                                "0 review selections stay manual")))
        << oneSafe.toStdString();
    model->setSelectedIDs({safeID, reviewID});
    sync();
    EXPECT_TRUE(heard.announcements().back().endsWith(QStringLiteral("1 review selection stays manual")));
    model->setSelectedIDs({safeID});
    sync();
    EXPECT_EQ(heard.announcements().size(), 3);
    EXPECT_EQ(heard.announcements().back(), oneSafe);
}

// During a rescan the pointer rests on a row of "Largest files so far" below the last map's
// recommendations; the scan ends, those recommendations go, and the row moves up from under the
// still pointer (nothing new shows under it, so the desktop tells nothing). The file's preview
// ends then, not at the pointer's next move.
TEST(RecommendationPanelHover, ALargestFileRowMovedFromUnderThePointerEndsItsPreview) {
    ViewTestEnvironment environment(true);  // groups open at once
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new RecommendationPanel({}, environment.view());
    layout->addWidget(panel);
    std::vector<Recommendation> lastMap;
    for (const char* id : {"npm", "pip", "cargo"}) {
        Recommendation item;
        item.id = id;
        item.title = id;
        item.bytes = 100'000'000;
        item.kind = RecommendationKind::safe;
        lastMap.push_back(item);
    }
    const std::vector<LargeFile> files{{"/data/disk.img", 900'000'000}, {"/data/video.mkv", 400'000'000},
                                       {"/data/backup.tar", 300'000'000}, {"/data/music.flac", 200'000'000}};
    RecommendationPanelInputs scanning;
    scanning.preview = RecommendationPanelRules::previewButton(0, 0, false, false, false);
    scanning.card.isScanning = true;
    scanning.safe = lastMap;
    scanning.largestFiles = files;
    scanning.largestFilesPartial = true;
    panel->setInputs(scanning);
    window.resize(420, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::string> previews;
    QObject::connect(panel, &RecommendationPanel::largeFileHovered, [&](const LargeFile& file, bool on) {
        previews.push_back(file.path + (on ? " on" : " off"));
    });

    auto* section = panel->findChild<LargeFileSection*>();
    ASSERT_NE(section, nullptr);
    HoverRow* row = section->row("/data/music.flac");
    ASSERT_NE(row, nullptr);
    // Once the group has laid its rows out, one under the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->y() >= 3 * row->height(); }));
    QTest::mouseMove(row, row->rect().center());
    ASSERT_EQ(previews, std::vector<std::string>{"/data/music.flac on"});
    const int rowTop = row->mapTo(&window, QPoint()).y();

    RecommendationPanelInputs finished = scanning;
    finished.card = {};
    finished.card.hasSnapshot = true;
    finished.safe.clear();
    finished.largestFilesPartial = false;
    panel->setInputs(finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews.back() != "/data/music.flac on"; })) << previews.back();
    EXPECT_NE(std::find(previews.begin(), previews.end(), "/data/music.flac off"), previews.end());
    EXPECT_LT(row->mapTo(&window, QPoint()).y() + row->height(), rowTop) << "the row moved away";
}
