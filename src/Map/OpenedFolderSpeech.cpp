/*
 * Lets MapTexts decide whether the move between the two nodes is worth announcing and speaks only
 * then; a null node on either side means silence.
 */
#include "Map/OpenedFolderSpeech.h"

#include "Map/MapTexts.h"
#include "ViewKit/ScreenReader.h"

namespace OpenedFolderSpeech {

bool sayIfOpened(QWidget* view, const DiskNode* before, const DiskNode* after, const QString& key) {
    if (!before || !after) return false;
    const std::optional<QString> opened = MapTexts::openedFolderAnnouncement(*before, *after);
    if (!opened) return false;
    ScreenReader::sayNewContents(view, *opened, key);
    return true;
}

}  // namespace OpenedFolderSpeech
