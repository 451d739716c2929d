#include "App/FileDialogFolderChooser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "App/PortalPanel.h"
#include "App/ToolkitPanels.h"
#include "ModelKit/BackgroundJob.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/SheetHost.h"

#include <QMessageBox>

// One read of a folder on a thread of its own, which may never return. Shared with that thread.
struct FileDialogFolderChooser::Read {
    std::string folder;
    std::atomic<bool> answered{false};
    std::atomic<bool> isFolder{false};
};

namespace {

// How often an open panel looks whether the read of its folder answered: often at first, so
// that a folder that answers at once is shown at once, then seldom.
constexpr std::chrono::milliseconds kLookEvery{2};
constexpr std::chrono::milliseconds kLookLaterEvery{100};

QString decoded(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Icons and kinds from what the listing of a folder already says of an entry. The toolkit's own
// provider asks the MIME database of each file, which opens the file to read its first bytes
// (on the main thread too): a file whose contents do not answer (a cloud placeholder, a file on
// a mount that went away) would hold the window until it does, for a panel that shows folders.
class ListingOnlyIconProvider final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

// Shared by every panel, whichever outlives the chooser; never destroyed. Main thread.
QAbstractFileIconProvider* listingOnlyIconProvider() {
    static auto* provider = new ListingOnlyIconProvider;
    return provider;
}

}  // namespace

FileDialogFolderChooser::FileDialogFolderChooser(QWidget* parent) : FileDialogFolderChooser(parent, Options{}) {}

FileDialogFolderChooser::FileDialogFolderChooser(QWidget* parent, Options options)
    : parent_(parent), options_(std::move(options)) {
    if (!options_.readFolder) options_.readFolder = &FileDialogFolderChooser::isReadableFolder;
    if (options_.home.empty()) options_.home = Paths::homeDirectory();
    if (!options_.destination)
        options_.destination = [](const std::string& path) { return MountTable::destination(path); };
    portal_ = std::make_unique<PortalFileChooser>(options_.portalBus);
}

std::string FileDialogFolderChooser::answeringFolder(
    const std::string& folder, const std::string& fallback,
    const std::function<MountTable::Destination(const std::string&)>& destination) {
    const MountTable::Destination reached = destination(folder);
    if (!reached.mayNotAnswer) return folder;
    // Listed there, the share shows without being entered.
    std::string above = reached.mountPoint;
    while (above != "/") {
        above = Paths::deletingLastComponent(above);
        if (!destination(above).mayNotAnswer) return above;
    }
    return fallback;
}

PortalFileChooser::Request FileDialogFolderChooser::portalRequest(const std::string& startDirectory,
                                                                  const QString& prompt, const QString& message) const {
    PortalFileChooser::Request request;
    request.kind = PortalFileChooser::Request::Kind::openFolder;
    request.title = message.isEmpty() ? prompt : message;
    request.acceptLabel = prompt;
    const std::string asked = Paths::standardized(startDirectory);
    // The portal's panel reads its folder in the portal's process, never in this one.
    request.currentFolder = asked.starts_with('/') ? asked : options_.home;
    return request;
}

std::optional<std::optional<std::string>> FileDialogFolderChooser::choosePortal(const std::string& startDirectory,
                                                                                const QString& prompt,
                                                                                const QString& message) {
    const PortalFileChooser::Answer answer =
        PortalPanel::runModal(*portal_, portalRequest(startDirectory, prompt, message), parent_);
    switch (answer.outcome) {
        case PortalFileChooser::Outcome::chosen:
            return std::optional<std::string>(answer.path);
        case PortalFileChooser::Outcome::cancelled:
            return std::optional<std::string>();
        case PortalFileChooser::Outcome::unavailable:
            break;
    }
    return std::nullopt;
}

FileDialogFolderChooser::~FileDialogFolderChooser() = default;

bool FileDialogFolderChooser::isReadableFolder(const std::string& folder) {
    // The toolkit looks at each folder on the way as well as at the folder itself.
    struct stat info {};
    for (std::string::size_type slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        if (::stat(folder.substr(0, slash).c_str(), &info) != 0) return false;
    }
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void FileDialogFolderChooser::configure(QFileDialog& dialog, const std::string& startDirectory,
                                        const QString& prompt, const QString& message) {
    dialog.setIconProvider(listingOnlyIconProvider());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setDirectory(decoded(startDirectory));
    // Titled by what it is for: the message, else the accept button's action; never Qt's own
    // "Find Directory".
    dialog.setWindowTitle(message.isEmpty() ? prompt : message);
    // The list's name column takes the room the others leave; the size, kind and date are shown
    // whole, in a panel wide enough for all of them.
    dialog.resize(std::max(dialog.width(), kWidth), std::max(dialog.height(), kHeight));
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

QFileDialog* FileDialogFolderChooser::makePanel(const std::string& startDirectory, const QString& prompt,
                                                const QString& message) {
    // A home on a share is not entered either.
    const std::string home = answeringFolder(options_.home, "/", options_.destination);
    // Set to its folder before it shows, so that the toolkit does not visit the last one shown.
    QFileDialog* dialog = ToolkitPanels::take(ToolkitPanels::Kind::folder, parent_);
    configure(*dialog, home, prompt, message);
    // Nothing typed in a use before is taken for this one's choice.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    dialog->setWindowModality(Qt::NonModal);
    const std::string standard = Paths::standardized(startDirectory);
    if (!standard.starts_with('/')) return dialog;
    const std::string asked = answeringFolder(standard, home, options_.destination);
    if (asked == home) return dialog;

    // A read of the same folder that still waits is not joined by another: the folder does not
    // answer, and the panel stays at home.
    if (latest_ && latest_->folder == asked && !latest_->answered) return dialog;
    auto read = std::make_shared<Read>();
    read->folder = asked;
    try {
        std::thread([read, readFolder = options_.readFolder] {
            read->isFolder = readFolder(read->folder);
            read->answered = true;
        }).detach();
    } catch (const std::system_error&) {
        return dialog;  // no thread to read it with (the user's task limit): the panel stays at home
    }
    latest_ = read;

    // Moves once the read answered that a folder is there, unless the user went elsewhere first;
    // a read that takes longer than the panel's patience is looked at seldom from then on.
    auto* look = new QTimer(dialog);
    look->setObjectName(QString::fromLatin1(ToolkitPanels::kUseObjectName));  // goes with this use
    look->setInterval(kLookEvery);
    look->callOnTimeout([look, read, dialog = QPointer<QFileDialog>(dialog), since = QDeadlineTimer(options_.patience),
                         homeShown = QDir(decoded(home)).absolutePath()] {
        if (!read->answered) {
            if (since.hasExpired()) look->setInterval(kLookLaterEvery);
            return;
        }
        look->stop();
        look->deleteLater();
        if (!dialog || !read->isFolder) return;
        if (dialog->directory().absolutePath() == homeShown) dialog->setDirectory(decoded(read->folder));
    });
    look->start();
    return dialog;
}

namespace {

std::optional<std::string> chosenFolder(const QFileDialog& dialog) {
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace

void FileDialogFolderChooser::sayRefused(const QString& prompt) const {
    QWidget* owner = parent_ ? parent_ : QApplication::activeWindow();
    SheetHost* sheets = owner ? &SheetHost::over(owner).frontmost() : nullptr;
    QMessageBox* box = AlertBoxes::make(sheets ? sheets->window() : nullptr, AlertSymbol::Kind::warning, prompt,
                                        QString::fromUtf8(kNoThreadRefusal), {});
    box->setStandardButtons(QMessageBox::Ok);
    if (sheets) {
        sheets->presentMessage(QStringLiteral("noThreadForPanel"), box);
        return;
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void FileDialogFolderChooser::chooseFolderLater(const std::string& startDirectory, const QString& prompt,
                                                QObject* context,
                                                std::function<void(std::optional<std::string>)> chosen) {
    if (portal_->isConnected()) {
        PortalFileChooser::Request request = portalRequest(startDirectory, prompt, {});
        request.modal = false;
        request.parentWindow = PortalPanel::windowHandle(parent_ ? parent_ : QApplication::activeWindow());
        portal_->ask(request, [this, startDirectory, prompt, guard = QPointer<QObject>(context),
                               chosen = std::move(chosen)](const PortalFileChooser::Answer& answer) mutable {
            if (!guard) return;
            if (answer.outcome == PortalFileChooser::Outcome::unavailable) {
                showLaterPanel(startDirectory, prompt, guard, std::move(chosen));
                return;
            }
            chosen(answer.outcome == PortalFileChooser::Outcome::chosen ? std::optional<std::string>(answer.path)
                                                                        : std::nullopt);
        });
        return;
    }
    showLaterPanel(startDirectory, prompt, context, std::move(chosen));
}

void FileDialogFolderChooser::showLaterPanel(const std::string& startDirectory, const QString& prompt,
                                             QObject* context, std::function<void(std::optional<std::string>)> chosen) {
    if (!DetachedJobs::threadCanStart()) {
        sayRefused(prompt);
        QMetaObject::invokeMethod(
            context, [guard = QPointer<QObject>(context), chosen = std::move(chosen)] { if (guard) chosen(std::nullopt); },
            Qt::QueuedConnection);
        return;
    }
    QFileDialog* dialog = makePanel(startDirectory, prompt, {});
    auto* use = new QObject(dialog);
    use->setObjectName(QString::fromLatin1(ToolkitPanels::kUseObjectName));
    QObject::connect(dialog, &QDialog::finished, use,
                     [dialog, guard = QPointer<QObject>(context), chosen = std::move(chosen)](int result) {
                         std::optional<std::string> folder =
                             result == QDialog::Accepted ? chosenFolder(*dialog) : std::nullopt;
                         // Kept for the next panel once this step is over.
                         QMetaObject::invokeMethod(dialog, [dialog] { ToolkitPanels::giveBack(dialog); },
                                                   Qt::QueuedConnection);
                         if (guard) chosen(std::move(folder));
                     });
    dialog->show();
}

std::optional<std::string> FileDialogFolderChooser::chooseFolder(const std::string& startDirectory,
                                                                 const QString& prompt) {
    return chooseFolderWithMessage(startDirectory, prompt, {});
}

std::optional<std::string> FileDialogFolderChooser::chooseFolderWithMessage(const std::string& startDirectory,
                                                                            const QString& prompt,
                                                                            const QString& message) {
    if (std::optional<std::optional<std::string>> chosen = choosePortal(startDirectory, prompt, message))
        return *chosen;
    if (!DetachedJobs::threadCanStart()) {
        sayRefused(prompt);
        return std::nullopt;
    }
    QFileDialog* dialog = makePanel(startDirectory, prompt, message);
    std::optional<std::string> folder = run(*dialog);
    ToolkitPanels::giveBack(dialog);
    return folder;
}

std::optional<std::string> FileDialogFolderChooser::run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return chosenFolder(dialog);
}
