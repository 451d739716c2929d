#pragma once
// The per-walk throttle of progress reports (one every 0.25 s) and partial trees (one every
// 0.4 s), measured on the uptime clock. A new throttle has both times at 0, so its first
// question is answered with a report. Owned by one walk and used by one thread at a time.

#include "Platform/UptimeClock.h"

class ScanProgressThrottle {
public:
    static constexpr double kProgressInterval = 0.25;
    static constexpr double kPartialInterval = 0.4;
    // Files between two readings of a coarse clock in fileUpdates(): a walk counts them in
    // tens of microseconds, far below the clock's step.
    static constexpr int kFilesPerCoarseReading = 16;

    struct Updates {
        bool progress = false;
        bool partial = false;
    };

    explicit ScanProgressThrottle(bool publishPartials, const UptimeClock& clock = UptimeClock::system());

    bool publishPartials() const { return publishPartials_; }
    double lastUpdate() const { return lastUpdate_; }
    double lastPartialUpdate() const { return lastPartialUpdate_; }

    // Asked as a walk counts a file: whether to report progress, and (only when partials are
    // published and the file has bytes) whether to hand out a partial tree. The two answers
    // are independent; each moves only its own time. A coarse clock is read for the first file
    // and then every kFilesPerCoarseReading files, the others are answered with neither.
    Updates fileUpdates(bool hasBytes) {
        if (filesBeforeReading_ == 0) return readingForFile(hasBytes);
        --filesBeforeReading_;
        return {};
    }

    // The progress test alone: true when 0.25 s have passed since the last report, which is
    // then now.
    bool progressDue();
    // The partial test alone: true when partials are published and 0.4 s have passed since
    // the last partial tree, which is then now.
    bool partialDue();
    // Records that a partial tree was just handed out by other means (the first, empty tree of
    // a scan), so the next one waits its interval.
    void notePartialDelivered();

private:
    Updates readingForFile(bool hasBytes);

    const UptimeClock& clock_;
    bool publishPartials_;
    int filesPerReading_;
    int filesBeforeReading_ = 0;
    double lastUpdate_ = 0;
    double lastPartialUpdate_ = 0;
};
