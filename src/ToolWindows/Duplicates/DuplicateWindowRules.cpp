#include "ToolWindows/Duplicates/DuplicateWindowRules.h"

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Platform/Saturating.h"
#include "Scanning/SizeText.h"
#include "Support/CrashReportSheetRules.h"

namespace DuplicateWindowRules {

namespace {

QString size(int64_t bytes) {
    return QString::fromStdString(SizeText::string(bytes, false));
}

QString digits(int64_t count) {
    return QString::number(count);
}

QString grouped(int64_t count, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(count));
}

}  // namespace

// --- Window and scope

QString scopeName(const std::string& scope, const std::string& home) {
    if (scope == home) return QString::fromUtf8(kHomeFolder);
    if (scope == "/") return QString::fromUtf8(kStartupDiskName);
    return DisplayText::fromBytes(Paths::lastComponent(scope));
}

QString subtitle(const QString& scopeName) {
    return QStringLiteral("Exact file copies in ") + scopeName;
}

bool showsScopeRow(const std::string& selectedURL) {
    return Paths::standardized(selectedURL) == "/";
}

bool isScopeSelected(bool wholeDisk, const std::string& duplicateScope) {
    return wholeDisk == (duplicateScope == "/");
}

bool scopeButtonsEnabled(const DuplicatesModelState::Search& duplicates) {
    return !duplicates.isFindingDuplicates && !duplicates.isMovingDuplicates;
}

bool mayClose(const DuplicatesModelState::Search& duplicates) {
    return !duplicates.isMovingDuplicates;
}

// --- Control card

CardState cardState(const DuplicatesModelState::Search& duplicates) {
    if (duplicates.isMovingDuplicates) return CardState::moving;
    if (duplicates.isFindingDuplicates) return CardState::searching;
    return CardState::idle;
}

QString phaseTitle(const std::optional<DuplicateScanPhase>& phase) {
    if (!phase) return QString::fromUtf8(kFindingDuplicates);
    const std::string_view title = text(*phase);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

QString progressDescription(int64_t progress, int64_t total, const QString& scopeName, const QLocale& locale) {
    if (total > 0)
        return grouped(progress, locale) + QStringLiteral(" of ") + grouped(total, locale) +
               QStringLiteral(" candidates");
    return grouped(progress, locale) + QStringLiteral(" files checked \u00B7 ") + scopeName;
}

QString movingLine(int64_t progress, int64_t total) {
    return digits(progress) + QStringLiteral(" of ") + digits(total) + QStringLiteral(" files");
}

QString idleTitle(const DuplicatesModelState::Search& duplicates) {
    if (duplicates.duplicateScanError) return *duplicates.duplicateScanError;
    if (duplicates.duplicateNeedsRefresh) return QString::fromUtf8(kIdleNeedsRefresh);
    if (!duplicates.duplicateResult) return QString::fromUtf8(kIdleNothingYet);
    return QString::fromUtf8(kIdleFinished);
}

Tone idleTone(const DuplicatesModelState::Search& duplicates) {
    return duplicates.duplicateScanError || duplicates.duplicateNeedsRefresh ? Tone::review : Tone::ink;
}

ControlCard controlCard(const DuplicatesModelState::Search& duplicates, bool isScanning, const std::string& scope,
                        const QString& scopeName, const QLocale& locale) {
    ControlCard card;
    card.state = cardState(duplicates);
    switch (card.state) {
        case CardState::moving:
            card.title = QString::fromUtf8(kMovingTitle);
            card.detail = movingLine(duplicates.duplicateTrashProgress, duplicates.duplicateTrashTotal);
            card.busy = true;
            break;
        case CardState::searching:
            card.title = phaseTitle(duplicates.duplicatePhase);
            card.detail = progressDescription(duplicates.duplicateProgress, duplicates.duplicateProgressTotal,
                                              scopeName, locale);
            card.busy = true;
            card.button = CardButton::stop;
            card.buttonTitle = QString::fromUtf8(kStop);
            card.buttonEnabled = true;
            break;
        case CardState::idle:
            card.title = idleTitle(duplicates);
            card.titleTone = idleTone(duplicates);
            card.detail = DisplayText::visible(DisplayText::fromBytes(scope));
            card.detailIsPath = true;
            card.button = CardButton::find;
            card.buttonTitle = QString::fromUtf8(duplicates.duplicateResult ? kScanAgain : kFindDuplicates);
            card.buttonEnabled = !isScanning;
            break;
    }
    return card;
}

// --- Results

QString measuredLine(Timestamp scannedAt, const QLocale& locale, const QString& timeZone) {
    return QStringLiteral("Measured ") + CrashReportSheetRules::dateText(scannedAt, locale, timeZone);
}

SummaryRow summaryRow(const DuplicateScanResult& result, bool hasActiveFilter, int64_t visibleGroups,
                      const QLocale& locale, const QString& timeZone) {
    SummaryRow row;
    row.groups = digits(static_cast<int64_t>(result.groups.size())) + QStringLiteral(" matching groups");
    row.extras = size(result.extraBytes) + QStringLiteral(" logical extras");
    row.filesChecked = grouped(result.filesVisited, locale) + QStringLiteral(" files checked");
    row.measured = measuredLine(result.scannedAt, locale, timeZone);
    if (hasActiveFilter) row.shown = QStringLiteral("\u00B7 ") + digits(visibleGroups) + QStringLiteral(" shown");
    return row;
}

QString spokenOutcome(const DuplicateScanResult& result) {
    const size_t groups = result.groups.size();
    return digits(static_cast<int64_t>(groups)) +
           (groups == 1 ? QStringLiteral(" matching group, ") : QStringLiteral(" matching groups, ")) +
           size(result.extraBytes) + QStringLiteral(" logical extras");
}

ContentState contentState(const DuplicatesModelState::Search& duplicates, size_t visibleGroups) {
    if (!duplicates.duplicateResult) return ContentState::intro;
    if (duplicates.duplicateResult->groups.empty()) return ContentState::noCopies;
    return visibleGroups > 0 ? ContentState::groups : ContentState::noMatch;
}

Notice noCopiesNotice(const DuplicatesModelState::Search& duplicates) {
    const bool refresh = duplicates.duplicateNeedsRefresh;
    const std::optional<QString>& error = duplicates.duplicateScanError;
    const int64_t unreadable = duplicates.duplicateResult ? duplicates.duplicateResult->unreadableFiles : 0;
    Notice notice;
    if (refresh) {
        notice.title = QStringLiteral("Scan again for current matches");
    } else if (error) {
        notice.title = QStringLiteral("Scan again to refresh");
    } else if (unreadable > 0) {
        notice.title = QStringLiteral("No verified copies found");
    } else {
        notice.title = QStringLiteral("No exact copies found");
    }
    notice.symbol = refresh || error ? QStringLiteral("arrow.clockwise.circle") : QStringLiteral("sparkle.magnifyingglass");
    if (error) {
        notice.description = *error;
    } else if (refresh) {
        notice.description = QStringLiteral(
            "These results were updated after cleanup. A new scan will find any remaining copies.");
    } else if (unreadable > 0) {
        notice.description = QStringLiteral("Some files or folders could not be checked. Scan again to retry them.");
    } else {
        notice.description = QStringLiteral("Files smaller than 1 MB and package contents are excluded.");
    }
    return notice;
}

Notice introNotice(const std::optional<QString>& error) {
    if (error) return {QStringLiteral("exclamationmark.triangle"), QStringLiteral("This folder couldn\u2019t be scanned"), *error};
    return {QStringLiteral("square.stack.3d.up"), QStringLiteral("A little detective work for your files"),
            QStringLiteral("Tavrik checks sizes first, then reads matching files to verify their full SHA-256 "
                           "hashes. Review and choose what to keep before moving anything to Trash.")};
}

QString resultNote(bool needsRefresh, int64_t unreadableFiles) {
    QString note = needsRefresh
                       ? QStringLiteral("Remaining matches are from the earlier scan; scan again for current results. ")
                       : QStringLiteral("Matches have full SHA-256 verification. ");
    note += PlatformWords::text(PlatformWords::kDuplicateRecoveryNote);
    if (unreadableFiles > 0)
        note += QStringLiteral(" ") + digits(unreadableFiles) +
                QStringLiteral(" files or folders changed or could not be read.");
    return note;
}

// --- Selection bar

QString selectionLine(size_t selectedCount, int64_t selectedBytes) {
    return digits(static_cast<int64_t>(selectedCount)) + QStringLiteral(" selected \u00B7 ") + size(selectedBytes);
}

QString selectionDetail(int64_t selectedOutsideFilter) {
    if (selectedOutsideFilter > 0)
        return QStringLiteral("Logical size \u00B7 ") + digits(selectedOutsideFilter) +
               QStringLiteral(" selected outside the current filter");
    return QStringLiteral("Logical size; files remain in Trash until it is emptied.");
}

bool canAskToMove(const DuplicatesModelState::Search& duplicates, size_t selectedCount) {
    return selectedCount > 0 && !duplicates.isMovingDuplicates;
}

bool showsSelectionBar(const DuplicatesModelState::Search& duplicates) {
    return duplicates.duplicateResult && !duplicates.duplicateResult->groups.empty();
}

std::vector<DuplicateFile> selectedFiles(const DuplicateScanResult* result, const std::set<std::string>& selected) {
    std::vector<DuplicateFile> files;
    if (!result || selected.empty()) return files;
    for (const DuplicateGroup& group : result->groups) {
        for (const DuplicateFile& file : group.files) {
            if (selected.contains(file.path)) files.push_back(file);
        }
    }
    return files;
}

// --- The confirmation sheet

int64_t totalBytes(const std::vector<DuplicateFile>& files) {
    int64_t total = 0;
    for (const DuplicateFile& file : files) total = Saturating::add(total, file.bytes);
    return total;
}

QString confirmationSubtitle(const std::vector<DuplicateFile>& files) {
    return digits(static_cast<int64_t>(files.size())) + QStringLiteral(" exact ") +
           (files.size() == 1 ? QStringLiteral("copy") : QStringLiteral("copies")) + QStringLiteral(" \u00B7 ") +
           size(totalBytes(files)) + QStringLiteral(" logical size");
}

QString moveFilesTitle(size_t count) {
    return QStringLiteral("Move ") + digits(static_cast<int64_t>(count)) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(" to Trash");
}

bool canConfirmMove(const std::vector<DuplicateFile>& files) {
    return !files.empty();
}

// --- The report sheet

int64_t stayedCount(const DuplicateTrashReport& report) {
    return static_cast<int64_t>(report.outcomes.size()) - report.movedCount();
}

QString reportTitle(const DuplicateTrashReport& report) {
    return stayedCount(report) == 0 ? QStringLiteral("Copies moved to Trash") : QStringLiteral("Some copies stayed put");
}

QString reportSubtitle(const DuplicateTrashReport& report) {
    return digits(report.movedCount()) + QStringLiteral(" moved \u00B7 ") + digits(stayedCount(report)) +
           QStringLiteral(" stayed \u00B7 ") + size(report.logicalBytesMoved) + QStringLiteral(" logical size");
}

}  // namespace DuplicateWindowRules
