#pragma once
// Crash-report review as the application shell sees it: the report offered for review (the item
// of the crash report sheet), the once-per-launch flag of the launch check, the search for a
// recent report and the "Review Crash Report…" action.
//
// Until the reader of the diagnostic reports folder is built, the search is a function passed
// in that finds nothing by default. Main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One crash report offered for review.
struct PendingCrashReport {
    QString id;
    QDateTime date;
    QString text;
    QString scanScope;
};

class CrashReportManager : public QObject {
    Q_OBJECT
public:
    // Takes `includeHandled`; returns the newest crash report of the application from the last
    // 30 days, if any.
    using Finder = std::function<std::optional<PendingCrashReport>(bool includeHandled)>;
    // Opens the diagnostic reports folder when "Review Crash Report…" finds nothing.
    using FolderOpener = std::function<void()>;

    explicit CrashReportManager(Finder finder = {}, FolderOpener openReportsFolder = {},
                                QObject* parent = nullptr);

    const std::optional<PendingCrashReport>& pendingReport() const { return pendingReport_; }
    void setPendingReport(std::optional<PendingCrashReport> report);

    // Set by the application's launch task before its one search per process.
    bool didCheckOnLaunch = false;

    // Makes the newest report pending when one is found; nothing changes otherwise.
    void findRecentReport(bool includeHandled);
    // Searches again including handled reports; with none pending afterwards, opens the
    // diagnostic reports folder.
    void reviewLatestReport();

signals:
    void pendingReportChanged();

private:
    Finder finder_;
    FolderOpener openReportsFolder_;
    std::optional<PendingCrashReport> pendingReport_;
};
