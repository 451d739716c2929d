// The application's open and save panels. The open panel: one existing folder, no files, the
// prompt on the accept button, and the chosen folder's bytes handed back (none when cancelled).
// The report save panel: one plain-text file with the proposed name, the prompt and the message,
// and the chosen file's bytes handed back (none when cancelled).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include <cstdlib>
#include <filesystem>

#include "App/FileDialogFolderChooser.h"
#include "App/FileDialogReportSavePanel.h"
#include "Persistence/ScanSessionCache.h"
#include "Scanning/DiskScanner.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

TEST(FileDialogFolderChooser, ConfiguresAFolderOnlyPanel) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    QFileDialog dialog;
    FileDialogFolderChooser::configure(dialog, start, "Scan Folder");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Scan Folder");
    EXPECT_EQ(dialog.directory().absolutePath(), QFile::decodeName(QByteArray::fromStdString(start)));
    EXPECT_EQ(dialog.windowTitle(), "Scan Folder") << "titled by what it does";

    // A message that says what to choose becomes the panel's title.
    QFileDialog explained;
    FileDialogFolderChooser::configure(explained, start, "Use Folder", "Choose the folder to measure.");
    EXPECT_EQ(explained.windowTitle(), "Choose the folder to measure.");
    EXPECT_EQ(explained.labelText(QFileDialog::Accept), "Use Folder");
}

// At the size it opens with, and made narrower (a wider sidebar leaves it less room), the panel's
// list shows the size, kind and date of a folder whole: the name gives way, and the list does
// not scroll sideways.
TEST(FileDialogFolderChooser, TheListShowsEveryColumnWholeAndTheNameGivesWay) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    temp.mkdirs("Start/Projects");
    QFileDialog dialog;
    FileDialogFolderChooser::configure(dialog, start, "Scan Folder");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model() && list->model()->rowCount(list->rootIndex()) == 1; }));
    QHeaderView* header = list->header();
    // Whatever room the window manager leaves the panel: the name is what stretches.
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
    const QModelIndex folder = list->model()->index(0, 0, list->rootIndex());
    for (const int narrower : {0, 100}) {
        dialog.resize(dialog.width() - narrower, dialog.height());
        QCoreApplication::processEvents();
        EXPECT_LE(header->length(), list->viewport()->width()) << "no sideways scrolling, " << narrower;
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) continue;
            EXPECT_GE(header->sectionSize(column), list->sizeHintForIndex(folder.siblingAtColumn(column)).width())
                << "column " << column << ", " << narrower;
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "column " << column;
        }
        EXPECT_GT(header->sectionSize(0), header->sectionSize(1)) << "the name takes the room left";
    }
}

// Answers the next modal panel: accepts it with `path`, or rejects it when `path` is empty.
void answerPanel(const QString& path) {
    QTimer::singleShot(0, [folder = path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no open panel";
            return;
        }
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(folder);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the selection
    });
}

// Opens `chooser`'s modal panel asked to start in `start` and closes it once `done` says so of
// the open panel (or after ten seconds); the folder the panel showed then.
QString shownFolder(FileDialogFolderChooser& chooser, const std::string& start,
                    const std::function<bool(QFileDialog&)>& done) {
    QString shown;
    QTimer look;
    look.setInterval(1);
    const QDeadlineTimer limit(10'000);
    look.callOnTimeout([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || (!done(*dialog) && !limit.hasExpired())) return;
        shown = dialog->directory().absolutePath();
        look.stop();
        dialog->reject();
    });
    look.start();
    EXPECT_EQ(chooser.chooseFolder(start, "Scan Folder"), std::nullopt);
    return shown;
}

// The toolkit reads a panel's folder on the main thread. A panel asked to start in a folder opens
// at home and moves there once a read of the folder off the main thread answered that a folder is
// there. While that read waits (a mount that does not answer) the panel stays at home and works,
// and the next panel asked for that folder starts no second read; home itself needs none.
TEST(FileDialogFolderChooser, StartsInTheAskedFolderOnlyOnceAReadOfItAnswered) {
    TempDir temp;
    const std::string home = temp.mkdirs("home");
    const std::string mapped = temp.mkdirs("mapped");
    const std::string hung = temp.mkdirs("hung");
    struct Reads {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> count{0};
    };
    auto reads = std::make_shared<Reads>();
    FileDialogFolderChooser::Options options;
    options.home = home;
    options.readFolder = [reads, hung](const std::string& folder) {
        ++reads->count;
        if (folder == hung) reads->released.wait();
        return FileDialogFolderChooser::isReadableFolder(folder);
    };
    FileDialogFolderChooser chooser(nullptr, options);
    const auto at = [](const std::string& folder) { return QDir(QFile::decodeName(folder.c_str())).absolutePath(); };

    EXPECT_EQ(shownFolder(chooser, mapped, [&](QFileDialog& panel) { return panel.directory().absolutePath() == at(mapped); }),
              at(mapped));
    EXPECT_EQ(reads->count, 1);

    int turns = 0;
    const auto awhile = [&turns](QFileDialog&) { return ++turns % 50 == 0; };
    EXPECT_EQ(shownFolder(chooser, hung, awhile), at(home)) << "the event loop turned with the panel at home";
    EXPECT_EQ(reads->count, 2);
    EXPECT_EQ(shownFolder(chooser, hung, awhile), at(home));
    EXPECT_EQ(reads->count, 2) << "no second read of a folder whose read still waits";
    EXPECT_EQ(shownFolder(chooser, home, awhile), at(home));
    EXPECT_EQ(reads->count, 2) << "home needs no read";
    reads->release.set_value();
}

TEST(FileDialogFolderChooser, ReturnsTheChosenFolderOrNothing) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    const std::string chosen = temp.mkdirs("Start/Projects");
    FileDialogFolderChooser chooser;

    answerPanel(QFile::decodeName(QByteArray::fromStdString(chosen)));
    EXPECT_EQ(chooser.chooseFolder(start, "Scan Folder"), chosen);

    answerPanel(QString());
    EXPECT_EQ(chooser.chooseFolder(start, "Scan Folder"), std::nullopt);
}

TEST(FileDialogFolderChooser, ALaterPanelStandsFreeAndAnswersWhenClosed) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    const std::string chosen = temp.mkdirs("Start/Projects");
    FileDialogFolderChooser chooser;
    QObject context;
    std::vector<std::optional<std::string>> answers;
    const auto panel = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) return dialog;
        }
        return static_cast<QFileDialog*>(nullptr);
    };

    chooser.chooseFolderLater(start, "Search this folder", &context,
                              [&](std::optional<std::string> folder) { answers.push_back(folder); });
    QFileDialog* dialog = panel();
    ASSERT_NE(dialog, nullptr) << "up at once, without waiting";
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Search this folder");
    EXPECT_TRUE(answers.empty());
    dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(chosen)));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{chosen}));

    chooser.chooseFolderLater(start, "Search this folder", &context,
                              [&](std::optional<std::string> folder) { answers.push_back(folder); });
    ASSERT_NE(panel(), nullptr);
    panel()->reject();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.back(), std::nullopt);

    // Its asker gone, a panel answers nobody.
    {
        QObject gone;
        chooser.chooseFolderLater(start, "Search this folder", &gone,
                                  [&](std::optional<std::string> folder) { answers.push_back(folder); });
    }
    ASSERT_NE(panel(), nullptr);
    panel()->reject();
    EXPECT_EQ(answers.size(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ReportSaveRequest summaryRequest() {
    return ReportSaveRequest{"Tavrik - Scan Summary.txt", "Save Report",
                             "This report includes local file paths."};
}

TEST(FileDialogReportSavePanel, ConfiguresAPlainTextSavePanel) {
    QFileDialog dialog;
    FileDialogReportSavePanel::configure(dialog, summaryRequest());
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Plain text (*.txt)"});
    EXPECT_EQ(dialog.defaultSuffix(), "txt");
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Save Report");
    EXPECT_EQ(dialog.windowTitle(), "This report includes local file paths.");
    EXPECT_FALSE(dialog.testOption(QFileDialog::ReadOnly)) << "folders can be created";
}

TEST(FileDialogReportSavePanel, ReturnsTheChosenFileOrNothing) {
    TempDir temp;
    const std::string chosen = temp / "report.txt";
    FileDialogReportSavePanel panel;

    answerPanel(QFile::decodeName(QByteArray::fromStdString(chosen)));
    EXPECT_EQ(panel.chooseReportFile(summaryRequest()), chosen);

    answerPanel(QString());
    EXPECT_EQ(panel.chooseReportFile(summaryRequest()), std::nullopt);
}

// Closing a panel, even cancelled, makes the toolkit save the panels' state: the file dialogs'
// settings file in the settings folder, written through a lock file and a temporary file beside
// it. With a map of the home that holds that folder, no open or save panel closed is a change
// of the map; a file saved anywhere else in the home still is.
TEST(FileDialogPanels, AClosedPanelChangesNothingOnTheMapOfTheHome) {
    TempDir home;
    home.writeFile("Documents/notes.txt", 4096);
    const std::string config = home.mkdirs(".config");
    for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", config},
                                           std::pair{"XDG_DATA_HOME", home.mkdirs(".local/share")},
                                           std::pair{"XDG_STATE_HOME", home.mkdirs(".local/state")}}) {
        ::setenv(variable, folder.c_str(), 1);
    }
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(config));

    ScanSessionCache cache;
    DiskScanner::ScanServices services;
    services.session = &cache;
    services.home = home.path();
    const ScanCancellation cancellation;
    const auto scanned = DiskScanner::scan(home.path(), cancellation, {}, {}, services);
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(scanned->sessionGeneration);
    const auto unchanged = [&] {
        return cache.flushedGeneration(DiskScanner::sessionPath(home.path())) == scanned->sessionGeneration;
    };
    ASSERT_TRUE(unchanged());

    const std::string panelState = config + "/QtProject.conf";
    FileDialogFolderChooser chooser;
    // The first panel makes the file; the later ones replace it.
    for (int round = 0; round < 2; ++round) {
        answerPanel(QString());
        EXPECT_EQ(chooser.chooseFolder(home.path(), "Scan Folder"), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(panelState)) << "the panel saved its state";
        EXPECT_TRUE(unchanged()) << "open panel, round " << round;
    }
    QObject context;
    bool answered = false;
    chooser.chooseFolderLater(home.path(), "Search this folder", &context,
                              [&](std::optional<std::string>) { answered = true; });
    QFileDialog* later = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QFileDialog*>(widget)) later = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(later, nullptr);
    later->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    EXPECT_TRUE(unchanged()) << "free-standing open panel";
    FileDialogReportSavePanel savePanel;
    answerPanel(QString());
    EXPECT_EQ(savePanel.chooseReportFile({"Summary.txt", "Save", "Save the summary"}), std::nullopt);
    EXPECT_TRUE(unchanged()) << "save panel";

    home.writeFile("Documents/summary.txt", 10);
    EXPECT_FALSE(unchanged());
}

}  // namespace
