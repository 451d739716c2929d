#pragma once
// The report save panel of the application, modal: the desktop's own through its portal
// (PortalPanel) where the session offers one, out of this process; otherwise a QFileDialog. Either
// saves one plain-text file, with the proposed name and the confirm title of the request and its
// message in the title bar, and may create folders. The toolkit's panel starts in the home folder
// (or, with a home on a share, where FileDialogFolderChooser::answeringFolder says), never in the
// last folder it showed, which may lie on a share that no longer answers. Main thread only.

#include <QDBusConnection>

#include <memory>

#include "DiskMap/ReportSavePanel.h"
#include "Platform/PortalFileChooser.h"

class QFileDialog;
class QWidget;

class FileDialogReportSavePanel final : public ReportSavePanel {
public:
    // `parent` (may be null) is the window the panel belongs to; it must outlive the panel. The
    // portal is asked on `portalBus` (one that is not connected: the toolkit's panel alone).
    explicit FileDialogReportSavePanel(QWidget* parent = nullptr,
                                       const QDBusConnection& portalBus = QDBusConnection::sessionBus());
    ~FileDialogReportSavePanel() override;

    std::optional<std::string> chooseReportFile(const ReportSaveRequest& request) override;

    // Sets up `dialog` as the panel for `request`.
    static void configure(QFileDialog& dialog, const ReportSaveRequest& request);
    // What the portal is asked for `request`.
    static PortalFileChooser::Request portalRequest(const ReportSaveRequest& request);

private:
    QWidget* parent_;
    std::unique_ptr<PortalFileChooser> portal_;
};
