#include "ViewKit/ViewEnvironment.h"

#include "Platform/SystemClipboard.h"
#include "Platform/DesktopFileManager.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/ViewTimeline.h"

MotionPreferences& ViewEnvironment::motionPreferences() const {
    return motion ? *motion : MotionPreferences::shared();
}

ViewTimeline& ViewEnvironment::viewTimeline() const {
    return timeline ? *timeline : ViewTimeline::system();
}

const PimmoArtwork& ViewEnvironment::mascotArtwork() const {
    return artwork ? *artwork : PimmoArtwork::shared();
}

Clipboard& ViewEnvironment::clipboardToUse() const {
    static SystemClipboard system;
    return clipboard ? *clipboard : system;
}

FileManagerHandOff& ViewEnvironment::fileManagerToUse() const {
    return fileManager ? *fileManager : DesktopFileManager::shared();
}
