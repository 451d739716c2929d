#include "Support/CrashReportManager.h"

#include "Platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

void openDiagnosticReportsFolder() {
    const std::string folder =
        Paths::appending(Paths::appending(Paths::stateDirectory(), "Tavrik"), "DiagnosticReports");
    const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
    if (QDir(name).exists()) QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}

}  // namespace

CrashReportManager::CrashReportManager(Finder finder, FolderOpener openReportsFolder, QObject* parent)
    : QObject(parent),
      finder_(finder ? std::move(finder) : [](bool) { return std::optional<PendingCrashReport>(); }),
      openReportsFolder_(openReportsFolder ? std::move(openReportsFolder) : openDiagnosticReportsFolder) {}

void CrashReportManager::setPendingReport(std::optional<PendingCrashReport> report) {
    pendingReport_ = std::move(report);
    emit pendingReportChanged();
}

void CrashReportManager::findRecentReport(bool includeHandled) {
    if (auto report = finder_(includeHandled)) setPendingReport(std::move(report));
}

void CrashReportManager::reviewLatestReport() {
    findRecentReport(true);
    if (!pendingReport_) openReportsFolder_();
}
