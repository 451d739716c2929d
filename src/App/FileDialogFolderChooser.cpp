#include "App/FileDialogFolderChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

void FileDialogFolderChooser::configure(QFileDialog& dialog, const std::string& startDirectory,
                                        const QString& prompt) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(startDirectory)));
}

std::optional<std::string> FileDialogFolderChooser::chooseFolder(const std::string& startDirectory,
                                                                 const QString& prompt) {
    QFileDialog dialog(parent_);
    configure(dialog, startDirectory, prompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}
