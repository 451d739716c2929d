#pragma once
// The folder chooser of the application: a QFileDialog that accepts one existing folder and
// shows no files, modal or free-standing. Main thread only.

#include <QString>

#include "DiskMap/FolderChooser.h"

class QFileDialog;
class QWidget;

class FileDialogFolderChooser final : public FolderChooser {
public:
    // `parent` (may be null) is the window the panel belongs to; it must outlive the chooser.
    explicit FileDialogFolderChooser(QWidget* parent = nullptr) : parent_(parent) {}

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

private:
    std::optional<std::string> run(QFileDialog& dialog);

    QWidget* parent_;
};
