#pragma once
// One view test's surroundings: motion preferences of its own (reduce motion off unless asked),
// a manual timeline, a recording clipboard and a recording file manager.

#include "Platform/FileManagerHandOff.h"
#include "Platform/Settings.h"
#include "Support/RecordingClipboard.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewTimeline.h"

struct ViewTestEnvironment {
    explicit ViewTestEnvironment(bool reduceMotion = false) : motion(settings, nullptr, reduceMotion) {}

    // The view's environment; `systemClipboard` leaves the desktop clipboard in place.
    ViewEnvironment view(bool systemClipboard = false) {
        return {&motion, &timeline, nullptr, systemClipboard ? nullptr : &clipboard, &fileManager};
    }

    MemorySettingsStore settings;
    MotionPreferences motion;
    ManualTimeline timeline;
    tavrik::test::RecordingClipboard clipboard;
    RecordingFileManager fileManager;
};
