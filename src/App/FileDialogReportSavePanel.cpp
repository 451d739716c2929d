#include "App/FileDialogReportSavePanel.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

void FileDialogReportSavePanel::configure(QFileDialog& dialog, const ReportSaveRequest& request) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setOption(QFileDialog::ReadOnly, false);  // folders can be created
    dialog.setNameFilter(QStringLiteral("Plain text (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // The panel has no message line of its own; its title bar carries the message.
    dialog.setWindowTitle(request.message);
    dialog.selectFile(request.defaultFileName);
}

std::optional<std::string> FileDialogReportSavePanel::chooseReportFile(const ReportSaveRequest& request) {
    QFileDialog dialog(parent_);
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}
