#pragma once
// How every map view (the treemap, the orbit, the list) tells a screen reader that it shows
// another folder: the folder is said with its size and item count ("Downloads, 73 MB, 15 items"),
// then the item the keys are on is reported again, since the one reported before went with the
// old contents. One way for the three views, so that a folder opened or gone back to is heard
// alike wherever it is shown. GUI thread only.

#include <QString>

#include "Scanning/DiskNode.h"

class QWidget;

namespace OpenedFolderSpeech {

// `view`, which showed `before` and shows `after` now, says the folder when it is another one of
// the same map (opened, or gone back to); nothing for the same folder, a first map or another
// scan's. `key`, when given, is the view's own item the keys are on (an AccessibleItemSource's),
// reported after the folder. A view whose rows report their own focus as they change says the
// folder before they change, so the folder is heard first. True when something was said.
bool sayIfOpened(QWidget* view, const DiskNode* before, const DiskNode* after, const QString& key = {});

}  // namespace OpenedFolderSpeech
