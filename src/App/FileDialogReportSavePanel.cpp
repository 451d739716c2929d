#include "App/FileDialogReportSavePanel.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "App/FileDialogFolderChooser.h"
#include "App/PortalPanel.h"
#include "App/ToolkitPanels.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"

FileDialogReportSavePanel::FileDialogReportSavePanel(QWidget* parent, const QDBusConnection& portalBus)
    : parent_(parent), portal_(std::make_unique<PortalFileChooser>(portalBus)) {}

FileDialogReportSavePanel::~FileDialogReportSavePanel() = default;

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

PortalFileChooser::Request FileDialogReportSavePanel::portalRequest(const ReportSaveRequest& request) {
    PortalFileChooser::Request asked;
    asked.kind = PortalFileChooser::Request::Kind::saveFile;
    asked.title = request.message;
    asked.acceptLabel = request.prompt;
    asked.currentName = request.defaultFileName;
    asked.filterName = QStringLiteral("Plain text");
    asked.filterPattern = QStringLiteral("*.txt");
    return asked;
}

std::optional<std::string> FileDialogReportSavePanel::chooseReportFile(const ReportSaveRequest& request) {
    const PortalFileChooser::Answer answer = PortalPanel::runModal(*portal_, portalRequest(request), parent_);
    if (answer.outcome == PortalFileChooser::Outcome::chosen) return answer.path;
    if (answer.outcome == PortalFileChooser::Outcome::cancelled) return std::nullopt;

    const std::string start = FileDialogFolderChooser::answeringFolder(
        Paths::homeDirectory(), "/", [](const std::string& path) { return MountTable::destination(path); });
    QFileDialog* dialog = ToolkitPanels::take(ToolkitPanels::Kind::save, parent_);
    dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(start)));
    configure(*dialog, request);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = dialog->selectedFiles();
    ToolkitPanels::giveBack(dialog);
    if (!accepted || chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}
