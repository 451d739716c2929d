#pragma once
// The open panel through which the user picks a folder to scan: folders only, one at a time.
// The application passes the file-dialog chooser (FileDialogFolderChooser); tests pass one
// that records the request and answers at once. Main thread only. `chooseFolder` is modal;
// `chooseFolderLater` puts up a free-standing panel and answers when the user is done.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class FolderChooser {
public:
    // The panel that picks a folder to map, from the main window, the tray or the first-run guide:
    // its accept button and the message that titles it.
    static constexpr const char* kScanFolderPrompt = "Scan Folder";
    static constexpr const char* kScanFolderMessage = "Tavrik will map this folder without changing its contents.";

    virtual ~FolderChooser() = default;

    // Shows the panel starting in `startDirectory` with `prompt` on its accept button. The
    // chosen folder's path, or none when the user cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& startDirectory,
                                                    const QString& prompt) = 0;
    // The same panel with `message`, a line that tells the user what to choose. A chooser that
    // has no place for such a line shows the panel without it.
    virtual std::optional<std::string> chooseFolderWithMessage(const std::string& startDirectory,
                                                               const QString& prompt, const QString& message) {
        (void)message;
        return chooseFolder(startDirectory, prompt);
    }

    // The same panel without waiting for it: returns at once, and `chosen` runs later with the
    // folder, or with none when the user cancelled; it never runs once `context` is gone. By
    // default the modal panel is asked from the event loop.
    virtual void chooseFolderLater(const std::string& startDirectory, const QString& prompt, QObject* context,
                                   std::function<void(std::optional<std::string>)> chosen) {
        QMetaObject::invokeMethod(
            context,
            [this, startDirectory, prompt, guard = QPointer<QObject>(context), chosen = std::move(chosen)] {
                std::optional<std::string> folder = chooseFolder(startDirectory, prompt);
                if (guard) chosen(std::move(folder));
            },
            Qt::QueuedConnection);
    }
};
