#pragma once
// The folder chooser of the application, modal or free-standing, one folder at a time: the
// desktop's own through its portal (PortalPanel) where the session offers one, out of this
// process, so that no folder it shows can hold the window; otherwise a QFileDialog that accepts one
// existing folder and shows no files. Main thread only.
//
// The toolkit reads the folder its panel shows on the main thread, so a panel asked to start in a
// folder on a mount that does not answer would freeze the window (and Choose Folder is the way
// out of a scan stuck there). The toolkit's panel therefore never goes into a file system that may
// not answer (a network share, a FUSE file system, an automount; MountTable::mayNotAnswer), links
// followed: asked for a folder there, it starts in the folder that holds the share's mount point,
// which lists the share without entering it. And it opens in the home folder and moves to the
// folder it starts in only once a read of it off the main thread answered that a folder is there,
// unless the user went elsewhere first; while a read of that folder still waits, no other is
// started. The panel's icons and kinds come from the listing alone: no file of a shown folder is
// opened. Its panels are the toolkit's kept ones (ToolkitPanels), never deleted. Without a thread
// to be had (the user's task limit) no toolkit panel opens: a message says why (a sheet, as every
// message is), and the answer is none at once.

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "DiskMap/FolderChooser.h"
#include "Platform/PortalFileChooser.h"
#include "Platform/MountTable.h"

class QFileDialog;
class QWidget;

class FileDialogFolderChooser final : public FolderChooser {
public:
    // Whether a folder is there: reads the disk, off the main thread, and may wait as long as the
    // mount does. Any thread.
    using FolderRead = std::function<bool(const std::string& folder)>;
    struct Options {
        FolderRead readFolder;  // none: the disk's (FileDialogFolderChooser::isReadableFolder)
        std::string home;       // none: the user's home folder
        // How long after a panel opens it looks often whether its folder answered.
        std::chrono::milliseconds patience{1000};
        // The bus the desktop's portal is asked on; a bus that is not connected: the toolkit's
        // panel alone.
        QDBusConnection portalBus = QDBusConnection::sessionBus();
        // Where a path leads (none: MountTable::destination), read on the main thread.
        std::function<MountTable::Destination(const std::string& path)> destination;
    };

    // `parent` (may be null) is the window the panel belongs to; it must outlive the chooser.
    explicit FileDialogFolderChooser(QWidget* parent = nullptr);
    FileDialogFolderChooser(QWidget* parent, Options options);
    ~FileDialogFolderChooser() override;

    std::optional<std::string> chooseFolder(const std::string& startDirectory,
                                            const QString& prompt) override;
    // The message becomes the panel's title.
    std::optional<std::string> chooseFolderWithMessage(const std::string& startDirectory, const QString& prompt,
                                                       const QString& message) override;
    // A non-modal panel of its own, deleted when it closes.
    void chooseFolderLater(const std::string& startDirectory, const QString& prompt, QObject* context,
                           std::function<void(std::optional<std::string>)> chosen) override;

    // The panel's size when it first opens, at least.
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 470;

    // Sets up `dialog` as the panel: one existing folder, no files, the start folder and the
    // prompt on the accept button, and the message as its title (the prompt without one).
    static void configure(QFileDialog& dialog, const std::string& startDirectory, const QString& prompt,
                          const QString& message = {});
    // A folder is there, and every folder on the way to it answers. Reads the disk.
    static bool isReadableFolder(const std::string& folder);
    // Where the toolkit's panel asked for `folder` may look: `folder`, unless it leads into a file
    // system that may not answer; then the nearest folder above that file system's mount point
    // that lies on one that answers, or `fallback` when there is none. Reads no share.
    static std::string answeringFolder(const std::string& folder, const std::string& fallback,
                                       const std::function<MountTable::Destination(const std::string&)>& destination);

private:
    struct Read;
    // The desktop's panel for `startDirectory`; none when the session offers none.
    std::optional<std::optional<std::string>> choosePortal(const std::string& startDirectory, const QString& prompt,
                                                           const QString& message);
    PortalFileChooser::Request portalRequest(const std::string& startDirectory, const QString& prompt,
                                             const QString& message) const;
    // A panel configured to open at home, and to move to `startDirectory` once read.
    QFileDialog* makePanel(const std::string& startDirectory, const QString& prompt, const QString& message);
    std::optional<std::string> run(QFileDialog& dialog);
    // Shows the message that no panel can open now: a sheet over the window the panel would belong
    // to (the chooser's, else the active one), in front of the sheets up there; with no window at
    // all, a window of its own. Does not wait for it to be read.
    void sayRefused(const QString& prompt) const;
    // The toolkit's free-standing panel of `chooseFolderLater`.
    void showLaterPanel(const std::string& startDirectory, const QString& prompt, QObject* context,
                        std::function<void(std::optional<std::string>)> chosen);

    QWidget* parent_;
    Options options_;
    std::unique_ptr<PortalFileChooser> portal_;
    // The latest read of a folder a panel was asked to start in, answered or not.
    std::shared_ptr<Read> latest_;
};
