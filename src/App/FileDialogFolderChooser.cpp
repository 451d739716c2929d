#include "App/FileDialogFolderChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <algorithm>

void FileDialogFolderChooser::configure(QFileDialog& dialog, const std::string& startDirectory,
                                        const QString& prompt, const QString& message) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(startDirectory)));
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

namespace {

std::optional<std::string> chosenFolder(const QFileDialog& dialog) {
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace

void FileDialogFolderChooser::chooseFolderLater(const std::string& startDirectory, const QString& prompt,
                                                QObject* context,
                                                std::function<void(std::optional<std::string>)> chosen) {
    auto* dialog = new QFileDialog(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    configure(*dialog, startDirectory, prompt);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, guard = QPointer<QObject>(context), chosen = std::move(chosen)](int result) {
                         if (!guard) return;
                         chosen(result == QDialog::Accepted ? chosenFolder(*dialog) : std::nullopt);
                     });
    dialog->show();
}

std::optional<std::string> FileDialogFolderChooser::chooseFolder(const std::string& startDirectory,
                                                                 const QString& prompt) {
    QFileDialog dialog(parent_);
    configure(dialog, startDirectory, prompt);
    return run(dialog);
}

std::optional<std::string> FileDialogFolderChooser::chooseFolderWithMessage(const std::string& startDirectory,
                                                                            const QString& prompt,
                                                                            const QString& message) {
    QFileDialog dialog(parent_);
    configure(dialog, startDirectory, prompt, message);
    return run(dialog);
}

std::optional<std::string> FileDialogFolderChooser::run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return chosenFolder(dialog);
}
