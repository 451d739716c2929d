#include "Widget/GistViewRules.h"

#include <cmath>

#include "Platform/DisplayText.h"
#include "ViewKit/PlainText.h"
#include "Widget/GistStatus.h"
#include "Widget/GistStyle.h"
#include "Widget/RelativeDate.h"

namespace GistViewRules {
namespace {

const QString kDash = QStringLiteral("—");

bool hasCapacity(const GistEntry& entry) {
    return entry.digest && entry.digest->totalBytes >= 1;
}

QString freeValue(const GistEntry& entry) {
    return hasCapacity(entry) ? GistStatus::byteText(GistStatus::freeBytes(entry).value_or(0)) : kDash;
}

}  // namespace

bool isCurrentMap(const GistEntry& entry) {
    return !GistStatus::scanState(entry) && !GistStatus::needsRefresh(entry) && !GistStatus::isPartial(entry) &&
           !GistStatus::isSavedMap(entry);
}

FreeFigure smallFreeFigure(const GistEntry& entry) {
    if (!hasCapacity(entry)) return {kDash, QStringLiteral("capacity unavailable")};
    return {freeValue(entry), entry.freeIsLive ? QStringLiteral("free now") : QStringLiteral("free at scan")};
}

QColor statusIconColour(const GistEntry& entry) {
    const bool asksForScan = GistStatus::scanState(entry) || GistStatus::needsRefresh(entry) ||
                             GistStatus::isPartial(entry) || GistStatus::isSavedMap(entry);
    const bool onlyReview = entry.digest && entry.digest->safeCount == 0 && entry.digest->reviewCount >= 1;
    return asksForScan || onlyReview ? GistStyle::lavender() : GistStyle::mint();
}

QString headline(const GistEntry& entry) {
    const auto state = GistStatus::scanState(entry);
    if (state == WidgetScanState::scanning) {
        const auto& name = entry.digest->activeScanScopeName;
        return QStringLiteral("Mapping ") + (name ? PlainText::fromBytes(*name) : QStringLiteral("your space")) +
               QLatin1Char('.');
    }
    if (state == WidgetScanState::stopped) return QStringLiteral("The scan stopped. Open Tavrik to scan again.");
    if (state == WidgetScanState::attention) return QStringLiteral("The scan needs attention in Tavrik.");
    if (GistStatus::needsRefresh(entry)) return QStringLiteral("Map changed. Scan again.");
    if (GistStatus::isPartial(entry)) return QStringLiteral("A partial picture of your space.");
    if (GistStatus::isSavedMap(entry)) return QStringLiteral("A saved picture of your space.");
    if (GistStatus::isFirstMapPending(entry)) return QStringLiteral("Finish your first map.");
    if (entry.digest && entry.digest->safeCount == 0 && entry.digest->reviewCount >= 1) {
        const int64_t count = entry.digest->reviewCount;
        return QString::number(count) + QLatin1Char(' ') +
               (count == 1 ? QStringLiteral("location") : QStringLiteral("locations")) + QStringLiteral(" to review.");
    }
    return QStringLiteral("A little more room to breathe.");
}

QString subtitleScope(const GistEntry& entry) {
    if (!entry.digest) return {};
    const QString name = PlainText::fromBytes(entry.digest->scopeName);
    if (GistStatus::scanState(entry) && !GistStatus::isFirstMapPending(entry))
        return QStringLiteral("Previous ") + name + QStringLiteral(" map");
    return name;
}

QString subtitleAge(const GistEntry& entry, Timestamp now) {
    if (!entry.digest) return {};
    return QStringLiteral(" · ") + RelativeDate::text(entry.digest->scannedAt, now);
}

QString subtitle(const GistEntry& entry, Timestamp now) {
    if (!entry.digest) return {};
    return subtitleScope(entry) + subtitleAge(entry, now);
}

std::vector<Metric> metrics(const GistEntry& entry) {
    if (!entry.digest) return {};
    const WidgetDigest& digest = *entry.digest;
    std::vector<Metric> column;
    column.push_back({entry.freeIsLive ? QStringLiteral("FREE NOW") : QStringLiteral("FREE AT SCAN"), freeValue(entry),
                      GistStyle::lavender()});
    if (GistStatus::isFirstMapPending(entry)) return column;
    column.push_back({QStringLiteral("SAFE AT SCAN"), digest.safeCount >= 1 ? GistStatus::byteText(digest.safeBytes) : kDash,
                      isCurrentMap(entry) ? GistStyle::mint() : GistStyle::muted()});
    if (digest.movedToTrashBytes.value_or(0) >= 1) {
        column.push_back(
            {QStringLiteral("MOVED TO TRASH"), GistStatus::byteText(*digest.movedToTrashBytes), GistStyle::muted()});
    } else {
        column.push_back({QStringLiteral("MAPPED AT SCAN"), GistStatus::byteText(digest.mappedBytes), GistStyle::muted()});
    }
    return column;
}

int freePercent(const GistEntry& entry) {
    // A share such as 290/1000 comes out of the division as 28.999…%: a hair of slack keeps the
    // whole percent it is.
    return static_cast<int>(std::floor(GistStatus::freeFraction(entry) * 100.0 + 1e-9));
}

QString orbitAccessibleLabel(const GistEntry& entry) {
    return QString::number(freePercent(entry)) + QStringLiteral(" percent free");
}

}  // namespace GistViewRules
