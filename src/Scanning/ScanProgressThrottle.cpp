#include "Scanning/ScanProgressThrottle.h"

ScanProgressThrottle::ScanProgressThrottle(bool publishPartials, const UptimeClock& clock)
    : clock_(clock),
      publishPartials_(publishPartials),
      filesPerReading_(clock.isCoarse() ? kFilesPerCoarseReading : 1) {}

ScanProgressThrottle::Updates ScanProgressThrottle::readingForFile(bool hasBytes) {
    filesBeforeReading_ = filesPerReading_ - 1;
    const double now = clock_.seconds();
    Updates updates;
    if (now - lastUpdate_ >= kProgressInterval) {
        lastUpdate_ = now;
        updates.progress = true;
    }
    if (hasBytes && publishPartials_ && now - lastPartialUpdate_ >= kPartialInterval) {
        lastPartialUpdate_ = now;
        updates.partial = true;
    }
    return updates;
}

bool ScanProgressThrottle::progressDue() {
    const double now = clock_.seconds();
    if (now - lastUpdate_ < kProgressInterval) return false;
    lastUpdate_ = now;
    return true;
}

bool ScanProgressThrottle::partialDue() {
    if (!publishPartials_) return false;
    const double now = clock_.seconds();
    if (now - lastPartialUpdate_ < kPartialInterval) return false;
    lastPartialUpdate_ = now;
    return true;
}

void ScanProgressThrottle::notePartialDelivered() {
    lastPartialUpdate_ = clock_.seconds();
}
