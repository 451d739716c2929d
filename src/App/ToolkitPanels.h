#pragma once
// The toolkit's open and save panels (QFileDialog), made once and kept. A QFileDialog lists each
// folder it shows on a thread of its own, looking at every entry (a share's mount point among
// them, a link into a share), and deleting the panel waits for that thread: with a share that
// does not answer beside a folder shown, a delete would hold the window, or the quit, for as long
// as the share stays silent. So no panel is ever deleted: one that closes is hidden and kept for
// the next request of its kind, and only as many are made as are open at once. Main thread only.

class QFileDialog;
class QWidget;

namespace ToolkitPanels {

enum class Kind { folder, save };

// A hidden panel of `kind` that no one uses, made the first time none is free, in front of the
// window of `over` (none: in front of the active window). Whatever its last use left connected to
// it or made inside it for that use goes when it is given back; the caller sets up the rest.
QFileDialog* take(Kind kind, QWidget* over);
// Hides `panel` and keeps it for the next `take`. Objects made for the use just ended, with
// `panel` as their parent and named as `kUseObjectName` names them, are deleted.
void giveBack(QFileDialog* panel);

// The name of objects made inside a panel for one use (its timers, the connections' contexts).
inline constexpr char kUseObjectName[] = "tavrikPanelUse";

}  // namespace ToolkitPanels
