#pragma once
// The turn of the scanning mascot's orbit, without the widget. The arc and the dot turn
// clockwise together, linearly, once every 2.4 s, for as long as `orbiting` holds; they start at
// rest (arc at its start, dot at the top). Coming on screen sets `orbiting` to the opposite of
// reduce motion, and so does every change of reduce motion, so under reduce motion the orbit
// rests. Main thread only.

class ViewTimeline;

class ScanningPimmoState {
public:
    static constexpr double kTurnSeconds = 2.4;

    ScanningPimmoState(bool reduceMotion, ViewTimeline& timeline);

    void cameOnScreen();
    void setReduceMotion(bool reduceMotion);

    bool isOrbiting() const { return orbiting_; }
    bool reduceMotion() const { return reduceMotion_; }
    // Clockwise turn of the arc and the dot, in degrees within [0, 360).
    double rotationDegrees() const;

private:
    void setOrbiting(bool orbiting);

    ViewTimeline& timeline_;
    bool reduceMotion_;
    bool orbiting_ = false;
    double orbitStart_ = 0;
};
