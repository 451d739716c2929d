// The sidebar's cleanup from end to end on a fixture home: the real scanner maps a home with a
// Next.js build folder and an npm cache, the user selects both, presses Clean and confirms;
// the build folder lands in the real Trash (of a temporary home) with its info file, the npm
// cache is cleared by npm's own command (a stand-in npm), the result sheet has a card for each
// and the map is scanned again. GLib reads $HOME and $XDG_DATA_HOME once per process, so this runs in a
// process of its own.

#include <sys/stat.h>

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "ViewKit/SheetHost.h"
#include "Cleanup/CleanupSheets.h"
#include "ViewKit/SheetParts.h"
#include "MainWindow/MainWindowStateTestSupport.h"
#include "MainWindow/SidebarWidgetTestSupport.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/RecommendationPanelBinding.h"
#include "Platform/GioTrash.h"

using namespace tavrik::test;

class SidebarCleanupEndToEnd : public MainWindowStateTest {};

TEST_F(SidebarCleanupEndToEnd, SelectCleanConfirmMovesToTheTrashListsTheResultsAndScansAgain) {
    const TempDir& base = isolatedTrashHome();
    const std::string userHome = base / "home";
    const std::string next = base.mkdirs("home/Projects/web/.next");
    base.writeFile("home/Projects/web/package.json", 200);
    base.writeFile("home/Projects/web/.next/cache/webpack/chunk.js", 300'000);
    base.writeFile("home/Projects/web/.next/server/page.js", 20'000);
    base.writeFile("home/.npm/_cacache/content-v2/sha512/aa/blob", 12'000'000);  // above the suggestion size
    base.writeFile("home/Documents/notes.txt", 1'000);
    // npm as far as the cleanup asks it: where its cache is, then to clean it.
    const std::string npm = base.writeFile(
        "bin/npm", "#!/bin/sh\nif [ \"$*\" = 'config get cache' ]; then printf '%s\\n' '" + userHome +
                       "/.npm'; else /bin/rm -rf '" + userHome + "/.npm/_cacache'; fi\n");
    ::chmod(npm.c_str(), 0755);

    DiskMapModelServices s = services();
    s.homeDirectory = userHome;
    s.cleanup.home = userHome;
    s.cleanup.trash = std::make_shared<GioTrash>();
    s.cleanup.searchPaths = [&base] { return std::vector<std::string>{base / "bin"}; };
    s.cleanup.temporaryDirectory = base.mkdirs("tmp");
    model = std::make_unique<DiskMapModel>(std::move(s));
    settle();
    mapFolder(userHome);
    MainWindowState& w = makeWindow();

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new RecommendationPanel;
    layout->addWidget(panel);
    auto* sheets = new SheetHost(&window);
    RecommendationPanelBinding binding(w, *model, *panel, sheets);
    binding.setAllottedHeight(700);
    window.show();

    std::set<std::string> safeIDs;
    for (const Recommendation& item : w.sidebarState().safe())
        safeIDs.insert(item.id);
    ASSERT_EQ(safeIDs, (std::set<std::string>{"next", "npm"}));
    // Each click is drawn on the turn after it.
    panel->clearAllButton()->click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel->cleanButton()->isEnabled());
    panel->selectSafeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->safeChipText(), QStringLiteral("2 safe items"));
    const int64_t generation = model->map().scanGeneration;

    panel->cleanButton()->click();
    const QString confirmation = QString::fromUtf8(RecommendationPanelBinding::kConfirmationSheet);
    ASSERT_TRUE(sheets->isPresented(confirmation));
    buttonTitled(sheets->sheet(confirmation), QStringLiteral("Clean selected items"))->click();
    EXPECT_FALSE(sheets->isPresented(confirmation));

    ASSERT_TRUE(eventually([&] { return model->cleanup().cleanupReport.has_value(); }));
    const CleanupReport report = *model->cleanup().cleanupReport;
    ASSERT_EQ(report.results.size(), 2u);
    for (const CleanupItemResult& result : report.results) EXPECT_TRUE(result.succeeded) << result.detail;

    // The build folder is in the Trash with an info file naming where it was.
    EXPECT_FALSE(pathExists(next));
    EXPECT_TRUE(pathExists(base / "data/Trash/files/.next/server/page.js"));
    const std::string info = readFile(base / "data/Trash/info/.next.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Path=" + next + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
    EXPECT_FALSE(pathExists(userHome + "/.npm/_cacache"));

    // The result sheet has a card for each item, with its title.
    const QString result = QString::fromUtf8(RecommendationPanelBinding::kResultSheet);
    ASSERT_TRUE(eventually([&] { return sheets->isPresented(result); }));
    QDialog* resultSheet = sheets->sheet(result);
    for (const CleanupItemResult& item : report.results) {
        QWidget* card = resultSheet->findChild<QWidget*>(QString::fromStdString(item.id));
        ASSERT_NE(card, nullptr) << item.id;
        bool titled = false;
        for (TextLine* line : card->findChildren<TextLine*>()) titled |= line->text().contains(QString::fromStdString(item.title));
        EXPECT_TRUE(titled) << item.title;
    }

    // The map is scanned again and has nothing left to clean there.
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning && !model->cleanup().isCleaning; }));
    EXPECT_GT(model->map().scanGeneration, generation);
    EXPECT_TRUE(w.sidebarState().safe().empty());
    EXPECT_FALSE(panel->cleanButton()->isEnabled());
    EXPECT_EQ(panel->safeChipText(), QStringLiteral("0 safe items"));

    // The footer followed the rescan; Done closes the sheet and the report goes.
    ASSERT_NE(resultSheet->findChild<CleanupResultView*>(), nullptr);
    EXPECT_FALSE(resultSheet->findChild<CleanupResultView*>()->statusText().isEmpty());
    buttonTitled(resultSheet, QStringLiteral("Done"))->click();
    EXPECT_FALSE(sheets->isPresented(result));
    EXPECT_FALSE(model->cleanup().cleanupReport.has_value());
}
