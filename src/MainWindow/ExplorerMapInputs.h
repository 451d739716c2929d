#pragma once
// The explorer's rules for what each map view receives: the orbit map's, the treemap's and the
// explorer list's inputs, made straight from what the canvas knows (ExplorerRules::CanvasSource).
// Every view gets the same emphasis (the category focus, the spotlight in the tone of the hovered
// recommendation, the selected safe locations, the node inspected) and the search in its own
// terms: the list the matches themselves, the orbit their plain paths once each and the path of
// the hovered match, the treemap their identifiers and the hovered match as it is.
//
// Apart from ExplorerRules because the inputs are the map views' types (QtGui values). Pure
// functions; any thread.

#include <QColor>

#include "MainWindow/ExplorerRules.h"
#include "Map/ExplorerList/ExplorerListRules.h"
#include "Map/OrbitMap/OrbitRules.h"
#include "Map/Treemap/TreemapRules.h"

namespace ExplorerRules {

// The spotlight's colour in each tone, as the caller resolves them for the current appearance.
struct SpotlightColors {
    QColor accent;
    QColor review;
    QColor reclaim;
};

// The source's path sets move into the inputs.
ExplorerListInputs listInputs(CanvasSource source, const SpotlightColors& colors);
OrbitMapInputs orbitInputs(CanvasSource source, const SpotlightColors& colors);
TreemapInputs treemapInputs(CanvasSource source, const SpotlightColors& colors);

}  // namespace ExplorerRules
