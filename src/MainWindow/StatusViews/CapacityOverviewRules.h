#pragma once
// The storage orbit card's figures and choices: the three ring segments (mapped, outside the map,
// free), the centre and legend texts, the hit test of the 72-point ring and the hover/pin state.
// Byte counts come from the scanner and the volume reading; a total of 0 or less still divides
// by 1. Pure values; any thread.

#include "Scanning/VolumeSpace.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>

enum class CapacitySegment { mapped, outside, free };
enum class CapacityScanState { scanning, stopped, finished };

struct CapacityFigures {
    VolumeSpace volume;
    int64_t mappedBytes = 0;
    int64_t selectedSafeBytes = 0;
    CapacityScanState scanState = CapacityScanState::finished;

    int64_t freeShown() const;
    int64_t ringUsed() const;
    int64_t used() const;
    int64_t divisor() const;
    int64_t outsideBytes() const;
    // The mapped files add up to more than the volume reports as used.
    bool cannotReconcile() const;

    double mappedFraction() const;
    double outsideFraction() const;
    double freeFraction() const;  // free shown ÷ divisor
    double haloFraction() const;

    // The segment under `point` in the ring's own 72 × 72 space (centre at 36, 36); none in the
    // centre disc and on a not reconcilable outside stretch.
    std::optional<CapacitySegment> segmentAt(QPointF point) const;
    // Where the marker sits for `segment`, as a fraction of the turn.
    double midpoint(CapacitySegment segment) const;

    QString percentText() const;
    QString centerValue(std::optional<CapacitySegment> active) const;
    QString centerLabel(std::optional<CapacitySegment> active) const;
    QString mappedLabel() const;   // "Mapped so far", "Mapped before stop", "Mapped"
    QString outsideLabel() const;  // "Not mapped yet", "Not mapped", "Outside map"
    QString accessibilitySummary() const;
    QString orbitHelp() const;
    // The same as assistive technology reads it: what the keyboard does in place of the pointer.
    QString orbitDescription() const;
};

struct CapacityLegendRow {
    CapacitySegment segment;
    QString title;
    QString value;
    bool available = true;
};
CapacityLegendRow capacityLegendRow(const CapacityFigures& figures, CapacitySegment segment);
// The accessibility hint of a legend row: what its key does.
QString capacityLegendHint(bool available, bool pinned);

inline constexpr double kCapacityRingSide = 72;
inline constexpr double kCapacityCentreRadius = 22;

// Hover and pin of the ring and its legend rows.
struct CapacityPinState {
    std::optional<CapacitySegment> hoveredSegment;
    std::optional<CapacitySegment> hoveredLegend;
    std::optional<CapacitySegment> selectedSegment;

    // The segment whose value the centre shows: ring hover, then legend hover, then the pin; a
    // not reconcilable outside shows none rather than falling through to the next.
    std::optional<CapacitySegment> active(bool cannotReconcile) const;

    void ringHover(std::optional<CapacitySegment> segment) { hoveredSegment = segment; }
    void ringHoverEnded() { hoveredSegment.reset(); }
    // A click on the ring at a point whose segment is `segment` (none: the centre clears the pin).
    void ringClick(std::optional<CapacitySegment> segment);
    void legendClick(CapacitySegment segment);
    void legendHover(CapacitySegment segment, bool entering, bool available);
    // Call with the reconcile state before and after a change of the figures.
    void reconcileChanged(bool wasCannotReconcile, bool cannotReconcile);
};
