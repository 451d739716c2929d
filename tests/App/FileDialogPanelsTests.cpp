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
#include <thread>
#include <vector>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "App/FileDialogFolderChooser.h"
#include "App/FileDialogReportSavePanel.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"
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

// Closing a panel, even cancelled, makes the toolkit save the panels' state: the file dialogs'
// settings file in the settings folder, written through a lock file and a temporary file beside
// it. With a map of the home ($HOME itself, its settings folder where the toolkit puts it) no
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

constexpr const char* kGtkChooserChild = "TAVRIK_GTK_CHOOSER_CHILD";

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
    static constexpr int kCancel = -6;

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
                         bind(gtk, calls.respond, "gtk_dialog_response");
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

// The desktop's own file chooser, GTK's, through Qt's GTK platform theme on a GNOME-like session
// with dconf serving GSettings on the session bus: opened and cancelled, then opened, its list
// sorted by another column and cancelled. GTK makes its settings folder, and GSettings rewrites
// the dconf user database each time the chooser keeps its settings. The map of the home stays
// unchanged through all of it; a settings file of another program then changes it.
TEST(FileDialogPanels, TheDesktopsOwnChooserChangesNothingOnTheMapOfTheHome) {
    const QString theme =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    ASSERT_TRUE(QFile::exists(theme)) << "Qt's GTK platform theme is missing (scripts/install-deps.sh installs "
                                         "qt6-gtk-platformtheme)";
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/libexec/dconf-service")))
        << "dconf-service is missing (scripts/install-deps.sh installs it)";
    TempDir home;
    home.writeFile("Documents/notes.txt", 4096);
    // The session bus starts dconf-service for this home: it takes the bus's environment.
    const UserHome user(home.path());
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    QProcessEnvironment& environment = desktop.environment();
    for (const char* name : UserHome::kVariables)
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

    MappedHome map(home.path());
    ASSERT_TRUE(map.generation);
    const auto unchanged = [&] { return map.isCurrent(); };
    ASSERT_TRUE(unchanged());

    desktop.expectPasses("FileDialogPanelsChild.DISABLED_TheDesktopsOwnChooser", kGtkChooserChild, 120'000);
    EXPECT_TRUE(std::filesystem::is_directory(home / ".config/gtk-3.0")) << "GTK made its settings folder";
    const auto sortColumn = [&] {
        QProcess read;
        read.setProcessEnvironment(environment);
        read.start(QStringLiteral("gsettings"), {"get", "org.gtk.Settings.FileChooser", "sort-column"});
        read.waitForFinished(30'000);
        return QString::fromUtf8(read.readAllStandardOutput()).trimmed();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sortColumn() == QStringLiteral("'modified'"); }, 20'000))
        << "the chooser kept the column it was sorted by through GSettings: " << sortColumn().toStdString();
    EXPECT_TRUE(std::filesystem::exists(home / ".config/dconf/user")) << "GSettings wrote the dconf database";
    EXPECT_TRUE(unchanged());

    home.writeFile(".config/other-app/settings.conf", 10);
    EXPECT_FALSE(unchanged());
}

// Run by the test above only, in its child process: GTK's platform theme, under Xvfb.
TEST(FileDialogPanelsChild, DISABLED_TheDesktopsOwnChooser) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kGtkChooserChild)) << "runs in the child process of the test above only";
    const std::string home = Paths::homeDirectory();
    FileDialogFolderChooser chooser;
    // Opens the folder chooser and, while GTK's chooser is on screen, asks `act` with it until
    // it says it is done; whether it was.
    const auto open = [&](const std::function<bool(const GtkCalls&, void* shown)>& act) {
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
                gtk->respond(dialog, GtkCalls::kCancel);
            } else if (limit.hasExpired()) {
                look.stop();
                if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) panel->reject();
            }
        });
        look.start();
        EXPECT_EQ(chooser.chooseFolder(home, "Scan Folder"), std::nullopt);
        return done;
    };
    ASSERT_TRUE(open([](const GtkCalls&, void*) { return true; })) << "GTK's chooser never showed";
    // Sorted by the date, as a click on the column's title sorts it, once the list has its files.
    ASSERT_TRUE(open([](const GtkCalls& gtk, void* dialog) {
        void* modified = gtk.column(dialog, "Modified");
        if (!modified || !gtk.listModel(gtk.columnList(modified))) return false;
        gtk.clickColumn(modified);
        return true;
    })) << "GTK's chooser showed no list with a Modified column";
    // What the chooser kept reaches dconf before this process ends, as it does while an
    // application goes on running.
    const std::optional<GtkCalls> gtk = GtkCalls::find();
    ASSERT_TRUE(gtk);
    gtk->settingsSync();
}

}  // namespace
