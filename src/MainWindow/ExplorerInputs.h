#pragma once
// What the explorer panel's rules are given on a rebuild, read from the main window state and
// the disk map model once: the canvas's facts and source and the status line's facts. The
// panel's widgets call these, then the plain rules of ExplorerRules. Main thread only.

#include "MainWindow/ExplorerRules.h"

class DiskMapModel;
class MainWindowState;

namespace ExplorerInputs {

ExplorerRules::CanvasFacts canvasFacts(MainWindowState& state, const DiskMapModel& model);
// `searchResults`: the state's shared list (sharedSearchResults), never null.
ExplorerRules::CanvasSource canvasSource(MainWindowState& state, const DiskMapModel& model,
                                         std::shared_ptr<const SearchMatches> searchResults);
// `categoryBytes` must outlive the facts.
ExplorerRules::StatusFacts statusFacts(MainWindowState& state, const DiskMapModel& model,
                                       const ExplorerRules::CategoryBytes& categoryBytes);

}  // namespace ExplorerInputs
