#pragma once
// What the small and medium widgets say about an entry, decided without drawing: the free
// figure and its label, the colour of the status icon, the medium widget's headline, subtitle
// and metric column, and the orbit's spoken label. Pure functions of the entry (and, for the
// relative date, of the moment of drawing). Thread-safe.
//
// A map is current when no scan state applies and it neither needs a refresh, nor is partial,
// nor is a saved map.

#include <QColor>
#include <QString>

#include <vector>

#include "Platform/Timestamp.h"
#include "Widget/GistEntry.h"

namespace GistViewRules {

bool isCurrentMap(const GistEntry& entry);

struct FreeFigure {
    QString value;  // "—" without a capacity, else the byte text of the free bytes
    QString label;  // "capacity unavailable", "free now" or "free at scan"
    bool operator==(const FreeFigure&) const = default;
};
// The small widget's figure beside the ring. Needs a digest.
FreeFigure smallFreeFigure(const GistEntry& entry);

// Lavender when the map asks for a scan or only review items were found; mint otherwise.
QColor statusIconColour(const GistEntry& entry);

// The first of nine rules that holds; a folder name in it sits in a direction isolate. Needs a
// digest.
QString headline(const GistEntry& entry);
// "<scope> · <relative date of the scan>"; the scope is "Previous <name> map" while a scan state
// applies to a completed first map. The name sits in a direction isolate, so its own direction
// marks cannot reorder the words around it. Needs a digest.
QString subtitle(const GistEntry& entry, Timestamp now);
// The two parts of the subtitle, for a line that shortens the scope and keeps the age: the scope
// and " · <relative date>".
QString subtitleScope(const GistEntry& entry);
QString subtitleAge(const GistEntry& entry, Timestamp now);

struct Metric {
    QString label;
    QString value;
    QColor colour;
    bool operator==(const Metric&) const = default;
};
// The medium widget's column, top to bottom: free; then safe and moved-or-mapped, or nothing
// more while the first map is pending (the view then writes "FIRST MAP PENDING"). Needs a digest.
std::vector<Metric> metrics(const GistEntry& entry);

// The free share in whole percent, the fraction dropped: 0.129 gives 12.
int freePercent(const GistEntry& entry);
// "<percent> percent free".
QString orbitAccessibleLabel(const GistEntry& entry);

}  // namespace GistViewRules
