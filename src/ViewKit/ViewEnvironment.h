#pragma once
// What a view takes from its surroundings: the motion preferences, the clock and main-loop
// scheduling, the mascot artwork, the clipboard and the file manager. A member left null means
// the application's own (MotionPreferences::shared(), ViewTimeline::system(),
// PimmoArtwork::shared(), the desktop clipboard, the desktop's file manager); tests and the view
// gallery pass their own. Whatever is passed must outlive the view. GUI thread only.

class Clipboard;
class FileManagerHandOff;
class MotionPreferences;
class PimmoArtwork;
class ViewTimeline;

struct ViewEnvironment {
    MotionPreferences* motion = nullptr;
    ViewTimeline* timeline = nullptr;
    const PimmoArtwork* artwork = nullptr;
    Clipboard* clipboard = nullptr;
    FileManagerHandOff* fileManager = nullptr;

    MotionPreferences& motionPreferences() const;
    ViewTimeline& viewTimeline() const;
    const PimmoArtwork& mascotArtwork() const;
    Clipboard& clipboardToUse() const;
    FileManagerHandOff& fileManagerToUse() const;
};
