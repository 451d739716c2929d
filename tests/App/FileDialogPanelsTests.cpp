// The application's open and save panels. The open panel: one existing folder, no files, the
// prompt on the accept button, and the chosen folder's bytes handed back (none when cancelled).
// The report save panel: one plain-text file with the proposed name, the prompt and the message,
// and the chosen file's bytes handed back (none when cancelled).

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "App/AppServices.h"
#include "App/FileDialogFolderChooser.h"
#include "App/FileDialogReportSavePanel.h"
#include "DiskMap/DiskMapModel.h"
#include "Persistence/ScanCache.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Scanning/DiskScanner.h"
#include "Support/DesktopChild.h"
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

// HOME pointed at `home` and the XDG base folder variables unset, as on a desktop that leaves
// them to their defaults, while it lives: every folder a writer picks lies inside that home.
class UserHome {
public:
    explicit UserHome(const std::string& home) {
        for (const char* name : kVariables) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
        ::setenv("HOME", home.c_str(), 1);
    }
    ~UserHome() {
        for (const char* name : kVariables)
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name, value.c_str(), 1);
    }
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                 "XDG_CACHE_HOME"};

private:
    std::vector<std::pair<const char*, std::string>> saved_;
};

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

// Files whose contents do not answer when opened (cloud placeholders, files on a mount that went
// away), stood in for by write leases held on them: an open of one waits until its lease is given
// up. The holder gives a lease up as soon as an open asks for it, and counts the ask.
class FilesThatDoNotOpen {
public:
    explicit FilesThatDoNotOpen(const std::vector<std::string>& files) {
        // The kernel tells a lease's holder of an open with SIGIO, which would end the test.
        previousSigio_ = std::signal(SIGIO, SIG_IGN);
        for (const std::string& file : files) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
                if (fd >= 0) ::close(fd);
                continue;
            }
            held_.push_back(fd);
        }
        holding_ = held_.size() == files.size();
        watch_ = std::thread([this] {
            while (!stop_.load()) {
                for (int& fd : held_) {
                    // A lease being broken reads as the kind it is broken down to.
                    if (fd < 0 || ::fcntl(fd, F_GETLEASE) == F_WRLCK) continue;
                    ++asked_;
                    ::fcntl(fd, F_SETLEASE, F_UNLCK);
                    ::close(fd);
                    fd = -1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FilesThatDoNotOpen() {
        stop_ = true;
        watch_.join();
        for (int fd : held_) {
            if (fd >= 0) ::close(fd);
        }
        std::signal(SIGIO, previousSigio_);
    }
    bool holding() const { return holding_; }
    int opensAsked() const { return asked_.load(); }

private:
    void (*previousSigio_)(int) = SIG_DFL;
    std::vector<int> held_;
    bool holding_ = false;
    std::atomic<int> asked_{0};
    std::atomic<bool> stop_{false};
    std::thread watch_;
};

// A panel that shows a folder whose files do not answer when opened reads none of them: it lists
// the folder, gives every entry its icon and kind, and the window keeps answering.
TEST(FileDialogFolderChooser, APanelOpensNoFileOfTheFolderItShows) {
    TempDir temp;
    const std::string home = temp.mkdirs("home");
    const std::string cloud = temp.mkdirs("cloud");
    temp.mkdirs("cloud/Inside");
    std::vector<std::string> files;
    for (const char* name : {"notes", "photo", "archive.part", "report.pdf", "movie.mkv"})
        files.push_back(temp.writeFile(std::string("cloud/") + name, "contents"));
    FilesThatDoNotOpen placeholders(files);
    ASSERT_TRUE(placeholders.holding());
    FileDialogFolderChooser::Options options;
    options.home = home;
    FileDialogFolderChooser chooser(nullptr, options);
    const QString shown = QDir(QFile::decodeName(cloud.c_str())).absolutePath();

    int turnsAfterListing = 0;
    const QString at = shownFolder(chooser, cloud, [&](QFileDialog& panel) {
        auto* model = panel.findChild<QFileSystemModel*>();
        if (panel.directory().absolutePath() != shown || !model) return false;
        const QModelIndex folder = model->index(shown);
        if (model->rowCount(folder) == 0) return false;
        // The kinds and icons are asked for as rows are drawn: let it draw for a while.
        for (int row = 0; row < model->rowCount(folder); ++row) {
            model->data(model->index(row, 0, folder), Qt::DecorationRole);
            model->data(model->index(row, 2, folder), Qt::DisplayRole);
        }
        return ++turnsAfterListing == 200;
    });
    EXPECT_EQ(at, shown);
    EXPECT_EQ(turnsAfterListing, 200) << "the panel listed the folder and went on answering";
    EXPECT_EQ(placeholders.opensAsked(), 0);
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

// A map of the home made by the scanner, watched by the session cache as the application's is.
struct MappedHome {
    explicit MappedHome(const std::string& home) : path(DiskScanner::sessionPath(home)) {
        DiskScanner::ScanServices services;
        services.session = &cache;
        services.home = home;
        const ScanCancellation cancellation;
        if (const auto scanned = DiskScanner::scan(home, cancellation, {}, {}, services))
            generation = scanned->sessionGeneration;
    }
    // Nothing has changed in the home since it was mapped.
    bool isCurrent() { return generation && cache.flushedGeneration(path) == generation; }

    ScanSessionCache cache;
    const std::string path;
    std::optional<uint64_t> generation;
};

// Deleting a panel, even one cancelled, makes the toolkit save the panels' state: the file
// dialogs' settings file in the settings folder, written through a lock file and a temporary file
// beside it. With a map of the home ($HOME itself, its settings folder where the toolkit puts it) no
// open or save panel closed is a change of the map; a file saved anywhere else in the home still
// is.
TEST(FileDialogPanels, AClosedPanelChangesNothingOnTheMapOfTheHome) {
    TempDir home;
    home.writeFile("Documents/notes.txt", 4096);
    const UserHome user(home.path());
    const std::string config = home / ".config";
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(config));

    MappedHome map(home.path());
    ASSERT_TRUE(map.generation);
    const auto unchanged = [&] { return map.isCurrent(); };
    ASSERT_TRUE(unchanged());

    const std::string panelState = config + "/QtProject.conf";
    FileDialogFolderChooser chooser;
    for (int round = 0; round < 2; ++round) {
        answerPanel(QString());
        EXPECT_EQ(chooser.chooseFolder(home.path(), "Scan Folder"), std::nullopt);
        EXPECT_TRUE(unchanged()) << "open panel, round " << round;
    }
    // The application keeps its panels; one the toolkit deletes saves the state. The first makes
    // the file, the later one replaces it.
    for (int round = 0; round < 2; ++round) {
        { QFileDialog deleted; }
        EXPECT_TRUE(std::filesystem::exists(panelState)) << "the panel saved its state";
        EXPECT_TRUE(unchanged()) << "deleted panel, round " << round;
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

constexpr const char* kGtkChooserChild = "TAVRIK_GTK_CHOOSER_CHILD";
// The folder outside every map where the child saves reports, named by the parent.
constexpr const char* kOutsideFolder = "TAVRIK_GTK_PANELS_OUTSIDE";

// What the child needs of GTK, found in the GTK the platform theme loaded. GTK's headers are not
// needed for these few calls.
struct GtkCalls {
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    List* (*listToplevels)() = nullptr;
    void (*freeList)(List*) = nullptr;
    unsigned long (*fileChooserDialogType)() = nullptr;
    unsigned long (*treeViewType)() = nullptr;
    unsigned long (*containerType)() = nullptr;
    int (*isA)(void* instance, unsigned long type) = nullptr;
    int (*isMapped)(void* widget) = nullptr;
    void (*forall)(void* container, void (*callback)(void* widget, void* data), void* data) = nullptr;
    List* (*columns)(void* treeView) = nullptr;
    const char* (*columnTitle)(void* column) = nullptr;
    void (*clickColumn)(void* column) = nullptr;
    void* (*columnList)(void* column) = nullptr;
    void* (*listModel)(void* treeView) = nullptr;
    void (*settingsSync)() = nullptr;
    void (*respond)(void* dialog, int response) = nullptr;
    int (*setCurrentFolder)(void* chooser, const char* folder) = nullptr;
    char* (*currentFolder)(void* chooser) = nullptr;
    int (*selectFilename)(void* chooser, const char* path) = nullptr;
    char* (*filename)(void* chooser) = nullptr;
    char* (*currentName)(void* chooser) = nullptr;
    void (*freeText)(void* text) = nullptr;
    static constexpr int kCancel = -6;
    static constexpr int kOk = -5;  // the accept button of Qt's GTK panels

    // None unless GTK is loaded (the platform theme is GTK's) and has every call.
    static std::optional<GtkCalls> find() {
        void* gtk = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* glib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gtk || !gobject || !glib || !gio) return std::nullopt;
        GtkCalls calls;
        const auto bind = [](void* library, auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            return call != nullptr;
        };
        const bool all = bind(gtk, calls.listToplevels, "gtk_window_list_toplevels") &&
                         bind(glib, calls.freeList, "g_list_free") &&
                         bind(gtk, calls.fileChooserDialogType, "gtk_file_chooser_dialog_get_type") &&
                         bind(gtk, calls.treeViewType, "gtk_tree_view_get_type") &&
                         bind(gtk, calls.containerType, "gtk_container_get_type") &&
                         bind(gobject, calls.isA, "g_type_check_instance_is_a") &&
                         bind(gtk, calls.isMapped, "gtk_widget_get_mapped") &&
                         bind(gtk, calls.forall, "gtk_container_forall") &&
                         bind(gtk, calls.columns, "gtk_tree_view_get_columns") &&
                         bind(gtk, calls.columnTitle, "gtk_tree_view_column_get_title") &&
                         bind(gtk, calls.clickColumn, "gtk_tree_view_column_clicked") &&
                         bind(gtk, calls.columnList, "gtk_tree_view_column_get_tree_view") &&
                         bind(gtk, calls.listModel, "gtk_tree_view_get_model") &&
                         bind(gio, calls.settingsSync, "g_settings_sync") &&
                         bind(gtk, calls.respond, "gtk_dialog_response") &&
                         bind(gtk, calls.setCurrentFolder, "gtk_file_chooser_set_current_folder") &&
                         bind(gtk, calls.currentFolder, "gtk_file_chooser_get_current_folder") &&
                         bind(gtk, calls.selectFilename, "gtk_file_chooser_select_filename") &&
                         bind(gtk, calls.filename, "gtk_file_chooser_get_filename") &&
                         bind(gtk, calls.currentName, "gtk_file_chooser_get_current_name") &&
                         bind(glib, calls.freeText, "g_free");
        if (!all) return std::nullopt;
        return calls;
    }

    // The GTK file chooser on screen, or null.
    void* shownChooser() const {
        void* shown = nullptr;
        List* windows = listToplevels();
        for (List* window = windows; window; window = window->next) {
            if (isA(window->data, fileChooserDialogType()) && isMapped(window->data)) shown = window->data;
        }
        freeList(windows);
        return shown;
    }

    // The column titled `title` of any list inside `widget`, or null.
    void* column(void* widget, const std::string& title) const {
        Search search{this, title};
        visit(widget, &search);
        return search.found;
    }

    // What a call of the chooser's that answers an allocated text answered, or "".
    std::string text(char* (*call)(void*), void* chooser) const {
        char* answer = call(chooser);
        std::string copy = answer ? answer : "";
        freeText(answer);
        return copy;
    }

private:
    struct Search {
        const GtkCalls* calls;
        std::string title;
        void* found = nullptr;
    };
    // Looks at `widget` and into it, for `column`.
    static void visit(void* widget, void* data) {
        auto* search = static_cast<Search*>(data);
        const GtkCalls& gtk = *search->calls;
        if (search->found) return;
        if (gtk.isA(widget, gtk.treeViewType())) {
            List* columns = gtk.columns(widget);
            for (List* column = columns; column; column = column->next) {
                const char* name = gtk.columnTitle(column->data);
                if (name && search->title == name) search->found = column->data;
            }
            gtk.freeList(columns);
        }
        if (!search->found && gtk.isA(widget, gtk.containerType())) gtk.forall(widget, &GtkCalls::visit, data);
    }
};

// A recent-files list as GTK keeps it, with one file the user opened in `home` before.
std::string recentFilesList(const std::string& home) {
    const std::string at = "\"2024-03-01T09:30:00.000000Z\"";
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n";
    list += "  xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n";
    list += "  xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n";
    list += "  <bookmark href=\"file://" + home + "/Documents/notes.txt\" added=" + at + " modified=" + at +
            " visited=" + at + ">\n";
    list += "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n";
    list += "        <mime:mime-type type=\"text/plain\"/>\n        <bookmark:applications>\n";
    list +=
        "          <bookmark:application name=\"Text Editor\" exec=\"&apos;gnome-text-editor %u&apos;\" "
        "modified=" +
        at + " count=\"1\"/>\n";
    list += "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n</xbel>\n";
    return list;
}

// The desktop's own panels, GTK's, through Qt's GTK platform theme on a GNOME-like session with
// dconf serving GSettings on the session bus, in a home lived in (its base folders, a list of
// recently used files). The child maps the home with the application's model and services and
// uses the panels as a user does; what GTK writes for them (its settings folder, the dconf
// database, the recent-files list it rewrites after a folder or a file was chosen) never makes
// a map changed, and each scan's map is saved (DISABLED_TheDesktopsOwnPanels says what it
// does). What the chooser kept reaches GSettings.
TEST(FileDialogPanels, TheDesktopsOwnPanelsLeaveEveryMapFresh) {
    const QString theme =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    ASSERT_TRUE(QFile::exists(theme)) << "Qt's GTK platform theme is missing (scripts/install-deps.sh installs "
                                         "qt6-gtk-platformtheme)";
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/libexec/dconf-service")))
        << "dconf-service is missing (scripts/install-deps.sh installs it)";
    TempDir disk;
    const std::string home = disk.mkdirs("disk/home/pat");
    disk.writeFile("disk/home/pat/Documents/notes.txt", 4096);
    disk.writeFile("disk/srv/data", 4096);
    for (const char* folder : {".config", ".local/share", ".local/state", ".cache"})
        disk.mkdirs(std::string("disk/home/pat/") + folder);
    disk.writeFile("disk/home/pat/.local/share/recently-used.xbel", recentFilesList(home));
    const std::string outside = disk.mkdirs("reports");
    // The session bus starts dconf-service for this home: it takes the bus's environment.
    const UserHome user(home);
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    QProcessEnvironment& environment = desktop.environment();
    for (const char* name : UserHome::kVariables)
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QString::fromLatin1(kOutsideFolder), QString::fromStdString(outside));

    desktop.expectPasses("FileDialogPanelsChild.DISABLED_TheDesktopsOwnPanels", kGtkChooserChild, 180'000);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.config/gtk-3.0")) << "GTK made its settings folder";
    const auto sortColumn = [&] {
        QProcess read;
        read.setProcessEnvironment(environment);
        read.start(QStringLiteral("gsettings"), {"get", "org.gtk.Settings.FileChooser", "sort-column"});
        read.waitForFinished(30'000);
        return QString::fromUtf8(read.readAllStandardOutput()).trimmed();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sortColumn() == QStringLiteral("'modified'"); }, 20'000))
        << "the chooser kept the column it was sorted by through GSettings: " << sortColumn().toStdString();
    EXPECT_TRUE(std::filesystem::exists(home + "/.config/dconf/user"))
        << "GSettings wrote the dconf database";
}

// The identity of a file as a replacement renamed over it changes it; none while there is none.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

std::string fileText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Holds a scan after its first partial tree, until let go.
struct ScanHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool held = false;  // a scan waits

    void wait() {
        std::unique_lock lock(mutex);
        if (!holding) return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !holding; });
        held = false;
    }
    void set(bool hold) {
        std::lock_guard lock(mutex);
        holding = hold;
        changed.notify_all();
    }
    bool isHeld() {
        std::lock_guard lock(mutex);
        return held;
    }
};

// Run by the test above only, in its child process: GTK's platform theme, under Xvfb. The
// application's map of the home, made by its model with its services (the scan session cache,
// the saved scans, the panels), goes through what a user does with the panels:
// - the chooser accepted with the home itself (a rescan of the home), with the folder above the
//   home chosen as a row of its parent (a map holding the home), and with the home again;
// - the save panel saving the summary outside every map, then inside the home (the report
//   itself changes the map, and says the map was current when it was made);
// - the save panel saving the progress of a rescan of the home, while the scan waits;
// - the chooser opened and cancelled, then opened, sorted by its Modified column and cancelled.
// After each, once GTK rewrote its recent-files list (shortly after the panel closed), the map
// is current, the report says so, and the scan's map was saved. A user's own file named as
// GTK's list, in Documents, then changes the map.
TEST(FileDialogPanelsChild, DISABLED_TheDesktopsOwnPanels) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kGtkChooserChild)) << "runs in the child process of the test above only";
    const std::string home = Paths::homeDirectory();
    const std::string above = Paths::deletingLastComponent(home);
    const std::string outside = qEnvironmentVariable(kOutsideFolder).toStdString();
    const std::string recentFiles = home + "/.local/share/recently-used.xbel";
    ASSERT_TRUE(fileIdentity(recentFiles)) << "a home lived in has a recent-files list";

    MemorySettingsStore settings;
    AppServices app(settings);
    DiskMapModelServices services = app.diskMap();
    // Every saved map and every stale mark, as the model hands them to the saved scans.
    std::vector<std::string> saved;
    std::vector<std::string> markedStale;
    MapStores stores = services.mapStores;
    services.mapStores.save = [&saved, stores](const ScanSnapshot& snapshot, const std::string& folder) {
        saved.push_back(folder);
        stores.save(snapshot, folder);
    };
    services.mapStores.markStale = [&markedStale, stores](const std::string& folder) {
        markedStale.push_back(folder);
        stores.markStale(folder);
    };
    auto hold = std::make_shared<ScanHold>();
    services.scan = [scan = services.scan, hold](const std::string& folder,
                                                 const ScanCancellation& cancellation,
                                                 const DiskScanner::ProgressCallback& progress,
                                                 const DiskScanner::PartialCallback& partial) {
        return scan(folder, cancellation, progress,
                    [partial, hold](const DiskNodePtr& root, const VolumeSpace& volume,
                                    const std::vector<LargeFile>& largest) {
                        partial(root, volume, largest);
                        hold->wait();
                    });
    };
    DiskMapModel model(services);
    const auto finished = [&](const std::string& folder) {
        return QTest::qWaitFor(
            [&] {
                return !model.isStartingScan() && !model.scanActivity().isScanning && model.map().snapshot &&
                       model.map().selectedURL == folder;
            },
            30'000);
    };
    // The map is current: a freshness check (the one every report makes) finds nothing changed.
    const auto current = [&](const std::string& step) {
        const std::optional<std::string> report = model.summaryText();
        EXPECT_TRUE(report && report->find(DiskMapModel::kCompleteReportStatus) != std::string::npos) << step;
        EXPECT_FALSE(model.map().mapNeedsRefresh) << step;
    };
    // GTK rewrote its recent-files list (a replacement renamed over it) since `before`.
    const auto rewritten = [&](const std::optional<std::pair<dev_t, ino_t>>& before,
                               const std::string& step) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fileIdentity(recentFiles) != before; }, 20'000))
            << "GTK rewrote its list of recent files, " << step;
    };

    // Opens a panel with `open` and, while GTK's panel is on screen, asks `act` with it until it
    // says it is done, then answers the panel with `response`; whether it was done.
    const auto usePanel = [&](const std::function<void()>& open,
                              const std::function<bool(const GtkCalls&, void* shown)>& act, int response) {
        std::optional<GtkCalls> gtk;
        bool done = false;
        QTimer look;
        look.setInterval(20);
        const QDeadlineTimer limit(30'000);
        look.callOnTimeout([&] {
            if (!gtk) gtk = GtkCalls::find();
            void* dialog = gtk ? gtk->shownChooser() : nullptr;
            done = dialog && act(*gtk, dialog);
            if (done) {
                look.stop();
                gtk->respond(dialog, response);
            } else if (limit.hasExpired()) {
                look.stop();
                if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) panel->reject();
            }
        });
        look.start();
        open();
        return done;
    };
    const auto shows = [](const std::string& folder) {
        return [folder](const GtkCalls& gtk, void* dialog) {
            return gtk.text(gtk.currentFolder, dialog) == folder;
        };
    };
    // Once the panel shows the folder it was asked to start in, goes to `folder` and accepts it
    // once it shows that. (A start folder whose place does not answer in time gives way to the
    // home, as on a loaded machine: a panel that opens on `folder` itself is accepted there.)
    const auto goesTo = [](const std::string& start, const std::string& folder) {
        return [start, folder, asked = false](const GtkCalls& gtk, void* dialog) mutable {
            const std::string shown = gtk.text(gtk.currentFolder, dialog);
            if (!asked && (shown == start || shown == folder)) {
                asked = true;
                gtk.setCurrentFolder(dialog, folder.c_str());
            }
            return asked && shown == folder;
        };
    };
    const auto chooseFolder = [&] { model.chooseFolder(); };
    const auto saveSummary = [&] { model.saveSummary(); };
    // Saves the report as `name` in `folder`: goes there and answers once the panel shows it.
    const auto savesIn = [](const std::string& folder, const std::string& name) {
        return [folder, name, asked = false](const GtkCalls& gtk, void* dialog) mutable {
            if (!std::exchange(asked, true)) gtk.setCurrentFolder(dialog, folder.c_str());
            return gtk.text(gtk.currentFolder, dialog) == folder && gtk.text(gtk.currentName, dialog) == name;
        };
    };

    model.scan(home);
    ASSERT_TRUE(finished(home));
    ASSERT_TRUE(model.map().mappedSessionGeneration) << "the map of the home is watched";
    current("the first map");
    ASSERT_EQ(saved.size(), 1u);

    struct Choice {
        const char* step;
        std::string folder;
        std::function<bool(const GtkCalls&, void*)> act;
    };
    const std::vector<Choice> choices = {
        {"the home itself accepted", home, shows(home)},
        {"the folder above the home chosen in its parent", above,
         [above](const GtkCalls& gtk, void* dialog) {
             if (gtk.text(gtk.filename, dialog) == above) return true;
             gtk.selectFilename(dialog, above.c_str());
             return false;
         }},
        {"the home accepted again", home, goesTo(above, home)},
    };
    for (const Choice& choice : choices) {
        const auto list = fileIdentity(recentFiles);
        const size_t saves = saved.size();
        ASSERT_TRUE(usePanel(chooseFolder, choice.act, GtkCalls::kOk)) << choice.step;
        ASSERT_TRUE(finished(choice.folder)) << choice.step;
        rewritten(list, choice.step);
        current(choice.step);
        EXPECT_EQ(saved.size(), saves + 1) << choice.step << ": the map was saved";
    }

    const auto list = fileIdentity(recentFiles);
    ASSERT_TRUE(usePanel(saveSummary, savesIn(outside, "Tavrik - Scan Summary.txt"), GtkCalls::kOk));
    const std::string summary = fileText(outside + "/Tavrik - Scan Summary.txt");
    EXPECT_NE(summary.find(DiskMapModel::kCompleteReportStatus), std::string::npos) << summary;
    rewritten(list, "a summary saved outside the map");
    current("a summary saved outside the map");

    const auto listBefore = fileIdentity(recentFiles);
    ASSERT_TRUE(
        usePanel(saveSummary, savesIn(home + "/Documents", "Tavrik - Scan Summary.txt"), GtkCalls::kOk));
    const std::string inside = fileText(home + "/Documents/Tavrik - Scan Summary.txt");
    EXPECT_NE(inside.find(DiskMapModel::kCompleteReportStatus), std::string::npos)
        << "the map was current when its report was made: " << inside;
    rewritten(listBefore, "a summary saved inside the map");
    EXPECT_TRUE(model.summaryText());
    EXPECT_TRUE(model.map().mapNeedsRefresh) << "the report saved in the home changed its map";

    // The rescan walks the home again (a report changed it) and waits after its first partial
    // tree while its progress is saved.
    const size_t saves = saved.size();
    hold->set(true);
    model.scan(home);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hold->isHeld() && model.scanActivity().scanPreview.root; }, 30'000));
    const auto listThen = fileIdentity(recentFiles);
    ASSERT_TRUE(usePanel(saveSummary, savesIn(outside, "Tavrik - Scan Progress.txt"), GtkCalls::kOk));
    EXPECT_TRUE(std::filesystem::exists(outside + "/Tavrik - Scan Progress.txt"));
    rewritten(listThen, "the progress of a scan saved");
    hold->set(false);
    ASSERT_TRUE(finished(home));
    current("the progress of a scan saved");
    EXPECT_EQ(saved.size(), saves + 1) << "the rescan's map was saved";
    EXPECT_TRUE(markedStale.empty());

    // Cancelled, then sorted by the date (as a click on the column's title sorts it, once the
    // list has its files) and cancelled.
    ASSERT_TRUE(usePanel(
        chooseFolder, [](const GtkCalls&, void*) { return true; }, GtkCalls::kCancel))
        << "GTK's chooser never showed";
    ASSERT_TRUE(usePanel(
        chooseFolder,
        [](const GtkCalls& gtk, void* dialog) {
            void* modified = gtk.column(dialog, "Modified");
            if (!modified || !gtk.listModel(gtk.columnList(modified))) return false;
            gtk.clickColumn(modified);
            return true;
        },
        GtkCalls::kCancel))
        << "GTK's chooser showed no list with a Modified column";
    // What the chooser kept reaches dconf now, as it does while an application goes on running.
    GtkCalls::find()->settingsSync();
    current("the chooser cancelled");

    // A user's own file of the same name elsewhere in the home is a change like any other.
    std::filesystem::copy_file(recentFiles, home + "/Documents/recently-used.xbel");
    EXPECT_TRUE(model.summaryText());
    EXPECT_TRUE(model.map().mapNeedsRefresh) << "a user's own recently-used.xbel changed the map";
    ScanCache::finishPendingWrites();
}

}  // namespace
