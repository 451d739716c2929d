/*
 * Works the orbit's angle out from the time since it started, on request, so nothing accumulates
 * between frames.
 */
#include "ViewKit/ScanningPimmoState.h"

#include "ViewKit/ViewTimeline.h"

#include <cmath>

ScanningPimmoState::ScanningPimmoState(bool reduceMotion, ViewTimeline& timeline)
    : timeline_(timeline), reduceMotion_(reduceMotion) {}

void ScanningPimmoState::cameOnScreen() {
    setOrbiting(!reduceMotion_);
}

void ScanningPimmoState::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    setOrbiting(!reduceMotion);
}

void ScanningPimmoState::setOrbiting(bool orbiting) {
    // A repeated show keeps the start time, so the angle does not jump.
    if (orbiting == orbiting_) return;
    orbiting_ = orbiting;
    if (orbiting) orbitStart_ = timeline_.now();
}

double ScanningPimmoState::rotationDegrees() const {
    if (!orbiting_) return 0;
    const double turns = (timeline_.now() - orbitStart_) / kTurnSeconds;
    // 3 s after the start is 1.25 turns; dropping the whole turn leaves 90 degrees.
    return 360.0 * (turns - std::floor(turns));
}
