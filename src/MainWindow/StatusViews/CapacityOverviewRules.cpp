/*
 * Turns a volume reading and a mapped byte count into the fractions, texts and hit tests of a
 * three-part ring, and resolves which part is active. Raw byte counts are clamped first, and the
 * fractions, the hit test and the marker positions are all built on those clamped values. When the
 * mapped bytes exceed the used space, cannotReconcile() switches texts, legend and pin state to a
 * form that gives no outside figure. The pin state holds no figures, so its caller passes that
 * flag in and reports changes of it.
 */
#include "MainWindow/StatusViews/CapacityOverviewRules.h"

#include "Scanning/SizeText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QString sizeText(int64_t bytes, bool compact) {
    return QString::fromStdString(SizeText::string(bytes, compact));
}

const QString kEmDash = QStringLiteral("\u2014");

}  // namespace

int64_t CapacityFigures::freeShown() const {
    // Free space is kept between 0 and the total for drawing. With a total of 100, a reading of -5
    // shows 0 and a reading of 120 shows 100.
    return std::min(std::max(volume.free, int64_t{0}), volume.total);
}
int64_t CapacityFigures::ringUsed() const {
    // Complements freeShown(), so the two add up to the total. It differs from used() when free is
    // negative: total 100 and free -10 give 100 here and 110 there.
    return volume.total - freeShown();
}
int64_t CapacityFigures::used() const {
    return std::max(volume.total - volume.free, int64_t{0});
}
int64_t CapacityFigures::divisor() const {
    // Keeps the fractions from dividing by zero. With a total of 0 the mapped and free fractions
    // are 0, and the outside part fills the ring.
    return std::max(volume.total, int64_t{1});
}
int64_t CapacityFigures::outsideBytes() const {
    return std::max(used() - mappedBytes, int64_t{0});
}
bool CapacityFigures::cannotReconcile() const {
    // A volume with no size is not treated as a conflict, however many bytes are mapped. With
    // total 100 and free 40, used is 60, so 60 mapped bytes still reconcile and 61 do not.
    return volume.total >= 1 && mappedBytes > used();
}

double CapacityFigures::mappedFraction() const {
    // Capping at the used part keeps the mapped arc from running into the free arc. With total
    // 100, free 40 and 70 mapped, the arc covers 0.6 of the ring.
    const int64_t shown = std::min(std::max(mappedBytes, int64_t{0}), ringUsed());
    return static_cast<double>(shown) / static_cast<double>(divisor());
}
double CapacityFigures::freeFraction() const {
    return static_cast<double>(freeShown()) / static_cast<double>(divisor());
}
double CapacityFigures::outsideFraction() const {
    // Outside is the remainder, so the three parts fill the ring. Total 100, free 40 and mapped 45
    // give 0.45, 0.15 and 0.40. The lower bound stops rounding from making it slightly negative.
    return std::max(0.0, 1.0 - mappedFraction() - freeFraction());
}
double CapacityFigures::haloFraction() const {
    // The footprint has its own scale of one full turn per volume, and a sum larger than the
    // volume stops at one turn.
    return std::min(static_cast<double>(std::max(selectedSafeBytes, int64_t{0})) / static_cast<double>(divisor()),
                    1.0);
}

std::optional<CapacitySegment> CapacityFigures::segmentAt(QPointF point) const {
    const double dx = point.x() - kCapacityRingSide / 2;
    const double dy = point.y() - kCapacityRingSide / 2;
    if (std::hypot(dx, dy) <= kCapacityCentreRadius) return std::nullopt;
    // Adding a quarter turn puts zero at the top, and since y grows downwards the angle runs
    // clockwise. The point (72, 36) gives 0.25. The point (10, 10) gives -π/4, which the next line
    // wraps to 7π/4, or 0.875.
    double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
    if (angle < 0) angle += 2 * std::numbers::pi;
    const double t = angle / (2 * std::numbers::pi);
    const double mapped = mappedFraction();
    // The strict comparison gives a boundary to the following part, so an empty mapped arc cannot
    // be hit at 0. With 0.45 and 0.15, a turn of 0.45 is outside and 0.6 is free.
    if (mapped > t) return CapacitySegment::mapped;
    if (!(mapped + outsideFraction() > t)) return CapacitySegment::free;
    if (cannotReconcile()) return std::nullopt;
    return CapacitySegment::outside;
}

double CapacityFigures::midpoint(CapacitySegment segment) const {
    switch (segment) {
    case CapacitySegment::mapped: return mappedFraction() / 2;
    case CapacitySegment::outside: return mappedFraction() + outsideFraction() / 2;
    // With fractions 0.45, 0.15 and 0.40 the three midpoints are 0.225, 0.525 and 0.8. They are
    // measured from the top like the turn in segmentAt().
    case CapacitySegment::free: return mappedFraction() + outsideFraction() + freeFraction() / 2;
    }
    return 0;
}

QString CapacityFigures::percentText() const {
    // Rounds to the nearest whole percent, so a fraction of 0.996 already reads 100%.
    return QString::number(static_cast<long long>(std::round(mappedFraction() * 100))) + QLatin1Char('%');
}

QString CapacityFigures::mappedLabel() const {
    switch (scanState) {
    case CapacityScanState::scanning: return QStringLiteral("Mapped so far");
    case CapacityScanState::stopped: return QStringLiteral("Mapped before stop");
    case CapacityScanState::finished: break;
    }
    return QStringLiteral("Mapped");
}

QString CapacityFigures::outsideLabel() const {
    switch (scanState) {
    case CapacityScanState::scanning: return QStringLiteral("Not mapped yet");
    case CapacityScanState::stopped: return QStringLiteral("Not mapped");
    case CapacityScanState::finished: break;
    }
    return QStringLiteral("Outside map");
}

QString CapacityFigures::centerValue(std::optional<CapacitySegment> active) const {
    // When the figures conflict, the fraction is capped at the used space and its percentage would
    // look like a real measurement, so a dash stands in. An active mapped part still shows the
    // uncapped byte count.
    if (!active) return cannotReconcile() ? kEmDash : percentText();
    switch (*active) {
    case CapacitySegment::mapped: return sizeText(mappedBytes, true);
    case CapacitySegment::outside: return sizeText(outsideBytes(), true);
    case CapacitySegment::free: return sizeText(freeShown(), true);
    }
    return {};
}

QString CapacityFigures::centerLabel(std::optional<CapacitySegment> active) const {
    if (!active) return QStringLiteral("mapped");
    switch (*active) {
    case CapacitySegment::mapped: return mappedLabel();
    case CapacitySegment::outside: return outsideLabel();
    case CapacitySegment::free: return QStringLiteral("Free");
    }
    return {};
}

QString CapacityFigures::accessibilitySummary() const {
    const QString mappedPart = sizeText(mappedBytes, false) + QLatin1Char(' ') + mappedLabel().toLower();
    const QString freePart = sizeText(freeShown(), false) + QStringLiteral(" free at scan start");
    const QString safePart =
        selectedSafeBytes > 0
            ? QStringLiteral("; ") + sizeText(selectedSafeBytes, false) +
                  QStringLiteral(" measured at scan in selected cleanup locations, actual savings may differ")
            : QString();
    // The conflicting form leaves out the outside amount, which outsideBytes() would give as 0 and
    // which would read as a measured value.
    if (cannotReconcile())
        return mappedPart +
               QStringLiteral("; file sizes exceed reported used space, so remaining space cannot be reconciled; ") +
               freePart + safePart;
    return mappedPart + QStringLiteral(", ") + sizeText(outsideBytes(), false) + QLatin1Char(' ') +
           outsideLabel().toLower() + QStringLiteral(", ") + freePart + safePart;
}

namespace {

// What the ring's help adds to its first sentence: the figures' own remarks.
QString orbitRemarks(const CapacityFigures& figures) {
    QString help;
    const int64_t selectedSafeBytes = figures.selectedSafeBytes;
    // Each remark starts with a space because it is joined straight onto a finished sentence.
    // Both, one or neither may be added.
    if (figures.cannotReconcile())
        help += QStringLiteral(" Mapped file sizes exceed reported used space; the ring is capped at that reported amount.");
    if (selectedSafeBytes >= 1)
        help += QStringLiteral(" Outer dashed arc: ") + sizeText(selectedSafeBytes, false) +
                QStringLiteral(" selected cleanup footprint. Actual savings may differ.");
    return help;
}

}  // namespace

QString CapacityFigures::orbitHelp() const {
    return QStringLiteral("Hover to inspect space; click an arc to keep it selected. Click the center to reset.") +
           orbitRemarks(*this);
}

QString CapacityFigures::orbitDescription() const {
    return QStringLiteral("Each part can be pinned with its button in the legend.") + orbitRemarks(*this);
}

CapacityLegendRow capacityLegendRow(const CapacityFigures& figures, CapacitySegment segment) {
    switch (segment) {
    case CapacitySegment::mapped:
        return {segment, figures.mappedLabel(), sizeText(figures.mappedBytes, false), true};
    case CapacitySegment::outside:
        // The false flag marks the row as unavailable, which disables its button, and the dash
        // replaces an amount that would come out as 0.
        if (figures.cannotReconcile()) return {segment, QStringLiteral("Cannot reconcile"), kEmDash, false};
        return {segment, figures.outsideLabel(), sizeText(figures.outsideBytes(), false), true};
    case CapacitySegment::free: return {segment, QStringLiteral("Free"), sizeText(figures.freeShown(), false), true};
    }
    return {segment, {}, {}, false};
}

QString capacityLegendHint(bool available, bool pinned) {
    if (!available) return QStringLiteral("Volume accounting cannot be reconciled");
    return pinned ? QStringLiteral("Space clears this selection") : QStringLiteral("Space pins this value");
}

std::optional<CapacitySegment> CapacityPinState::active(bool cannotReconcile) const {
    std::optional<CapacitySegment> first = hoveredSegment ? hoveredSegment : hoveredLegend ? hoveredLegend : selectedSegment;
    // Comparing an empty optional with a segment gives false, so having nothing active passes
    // through unchanged.
    if (cannotReconcile && first == CapacitySegment::outside) return std::nullopt;
    return first;
}

void CapacityPinState::ringClick(std::optional<CapacitySegment> segment) {
    // A second click on the pinned part releases it, and a click on another part moves the pin
    // there without an unpinned step between.
    if (!segment || selectedSegment == segment) {
        selectedSegment.reset();
    } else {
        selectedSegment = segment;
    }
}

void CapacityPinState::legendClick(CapacitySegment segment) {
    if (selectedSegment == segment) {
        selectedSegment.reset();
    } else {
        selectedSegment = segment;
    }
}

void CapacityPinState::legendHover(CapacitySegment segment, bool entering, bool available) {
    if (available) {
        hoveredLegend = entering ? std::optional(segment) : std::nullopt;
    } else if (hoveredLegend == segment) {
        hoveredLegend.reset();
    }
}

void CapacityPinState::reconcileChanged(bool wasCannotReconcile, bool cannotReconcile) {
    // Acts on the change into conflict alone. With 60 used, going from 55 to 65 mapped drops an
    // outside pin, so it does not reappear when later figures reconcile again.
    if (!wasCannotReconcile && cannotReconcile && selectedSegment == CapacitySegment::outside)
        selectedSegment.reset();
}
