#include "Widget/GistStatus.h"

#include <algorithm>

#include "Platform/DisplayText.h"
#include "Scanning/SizeText.h"

namespace GistStatus {

bool needsRefresh(const GistEntry& entry) {
    return entry.digest && entry.digest->needsRefresh.value_or(false);
}

bool isPartial(const GistEntry& entry) {
    return entry.digest && entry.digest->unreadableItems.value_or(0) > 0;
}

bool isSavedMap(const GistEntry& entry) {
    return entry.digest && entry.digest->isSavedMap.value_or(false);
}

bool isFirstMapPending(const GistEntry& entry) {
    return entry.digest && !entry.digest->hasCompletedScan.value_or(true);
}

std::optional<WidgetScanState> scanState(const GistEntry& entry) {
    if (!entry.digest || !entry.digest->scanState) return std::nullopt;
    const WidgetScanState state = *entry.digest->scanState;
    if (state != WidgetScanState::scanning) return state;
    const std::optional<Timestamp> changedAt = entry.digest->scanStateChangedAt;
    if (!changedAt || entry.date - *changedAt > kStaleScanAge) return WidgetScanState::attention;
    return WidgetScanState::scanning;
}

Status status(const GistEntry& entry) {
    const auto state = scanState(entry);
    if (state == WidgetScanState::scanning) {
        const auto& name = entry.digest->activeScanScopeName;
        return {name ? QStringLiteral("Scanning ") + DisplayText::name(*name) : QStringLiteral("Scanning in Tavrik"),
                QStringLiteral("arrow.triangle.2.circlepath")};
    }
    if (state == WidgetScanState::stopped)
        return {QStringLiteral("Scan stopped · scan again"), QStringLiteral("pause.circle.fill")};
    if (state == WidgetScanState::attention)
        return {QStringLiteral("Scan needs attention"), QStringLiteral("exclamationmark.circle.fill")};
    if (isFirstMapPending(entry)) return {QStringLiteral("First map pending"), QStringLiteral("clock.arrow.circlepath")};
    if (needsRefresh(entry))
        return {QStringLiteral("Map changed · scan again"), QStringLiteral("arrow.clockwise.circle.fill")};
    if (isPartial(entry))
        return {QStringLiteral("Partial map · scan again"), QStringLiteral("exclamationmark.circle.fill")};
    if (isSavedMap(entry)) return {QStringLiteral("Saved map · scan again"), QStringLiteral("clock.arrow.circlepath")};
    if (!entry.digest) return {QString(), QStringLiteral("sparkles")};
    const WidgetDigest& digest = *entry.digest;
    if (digest.safeCount >= 1)
        return {byteText(digest.safeBytes) + QStringLiteral(" safe at scan"), QStringLiteral("sparkles")};
    if (digest.reviewCount >= 1)
        return {QString::number(digest.reviewCount) + QStringLiteral(" to review at scan"),
                QStringLiteral("exclamationmark.circle.fill")};
    return {QStringLiteral("Map ready at scan"), QStringLiteral("sparkles")};
}

std::optional<int64_t> freeBytes(const GistEntry& entry) {
    if (!entry.digest) return std::nullopt;
    return entry.freeBytes.value_or(entry.digest->freeBytes);
}

double freeFraction(const GistEntry& entry) {
    if (!entry.digest || entry.digest->totalBytes < 1) return 0;
    const double fraction =
        static_cast<double>(*freeBytes(entry)) / static_cast<double>(entry.digest->totalBytes);
    return std::clamp(fraction, 0.0, 1.0);
}

QString byteText(int64_t bytes) {
    return QString::fromStdString(SizeText::byteCount(std::max<int64_t>(bytes, 0)));
}

}  // namespace GistStatus
