#pragma once
// The main window's two ways of scanning the mapped folder again. Each reads the folder from the
// model when it is called. Main thread only.

class DiskMapModel;

namespace MapRescans {

// "Scan again" wherever the window offers it (the empty card, the empty map, the no-map panel
// after a stop, the scan-gap action, the top bar's Scan, the cleanup result): no kept selection.
void scanAgain(DiskMapModel& model);
// A fresh scan of the mapped folder that keeps the selected items whose locations still match.
void keepingSelection(DiskMapModel& model);

}  // namespace MapRescans
