/*
 * Turns short notices on at once and off again through a delayed callback, alongside a few flags
 * that are simply set. A timed notice pairs a flag with a token: starting it stores a new token
 * and gives the callback a copy, and the callback clears the flag only if the two still match.
 * Scheduled callbacks are not cancelled here; replacing the token makes them do nothing.
 */
#include "MainWindow/FeedbackState.h"

#include <utility>

namespace MainWindowSlices {

namespace {

// Two absent readings are equal. Once the presence of both is known to agree, testing `a` alone is
// enough to read `b` as well.
bool sameVolume(const std::optional<VolumeSpace>& a, const std::optional<VolumeSpace>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->free == b->free && a->total == b->total);
}

}  // namespace

// The tokens count too, so a second copy made while `copied` is already true still leaves the
// slice different from its earlier value.
bool Feedback::operator==(const Feedback& other) const {
    return copied == other.copied && scriptCopyID == other.scriptCopyID && summaryCopied == other.summaryCopied &&
           summaryCopyID == other.summaryCopyID && isDropTargeted == other.isDropTargeted &&
           showingScanCompletion == other.showingScanCompletion && scanCompletionID == other.scanCompletionID &&
           sameVolume(liveVolume, other.liveVolume);
}

}  // namespace MainWindowSlices

FeedbackState::FeedbackState(ModelTransaction& transaction, std::function<void()> announce,
                             const MainWindowServices& services)
    : transaction_(transaction), feedback_(transaction, std::move(announce)), services_(services) {}

void FeedbackState::noteScriptCopied() {
    noteCopy(&MainWindowSlices::Feedback::copied, &MainWindowSlices::Feedback::scriptCopyID);
}

void FeedbackState::noteSummaryCopied() {
    noteCopy(&MainWindowSlices::Feedback::summaryCopied, &MainWindowSlices::Feedback::summaryCopyID);
}

void FeedbackState::noteCopy(bool MainWindowSlices::Feedback::*flag, QUuid MainWindowSlices::Feedback::*token) {
    const Step step = transaction_.open();
    const QUuid id = QUuid::createUuid();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.*token = id;
    feedback.*flag = true;
    // With copies at 0 and 1500 ms, the callback at 2000 ms finds the second token and leaves the
    // flag on; the one at 3500 ms clears it.
    services_.after(kCopyFeedbackMilliseconds, this, [this, flag, token, id] {
        const Step later = transaction_.open();
        if ((*feedback_).*token == id) feedback_.edit().*flag = false;
    });
}

void FeedbackState::selectionChanged() {
    const Step step = transaction_.open();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    // The new token makes a callback still pending from an earlier copy stale.
    feedback.scriptCopyID = QUuid::createUuid();
    feedback.copied = false;
}

void FeedbackState::setDropTargeted(bool targeted) {
    const Step step = transaction_.open();
    feedback_.edit().isDropTargeted = targeted;
}

void FeedbackState::showScanCompletion() {
    const Step step = transaction_.open();
    const QUuid token = QUuid::createUuid();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.scanCompletionID = token;
    feedback.showingScanCompletion = true;
    services_.after(kCompletionNoticeMilliseconds, this, [this, token] {
        const Step later = transaction_.open();
        if (feedback_->scanCompletionID == token) feedback_.edit().showingScanCompletion = false;
    });
}

void FeedbackState::setLiveVolume(std::optional<VolumeSpace> volume) {
    const Step step = transaction_.open();
    feedback_.edit().liveVolume = volume;
}

void FeedbackState::resetForNewScan() {
    const Step step = transaction_.open();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.scanCompletionID = QUuid::createUuid();
    feedback.showingScanCompletion = false;
    // The summary's token stays: a pending callback would only clear the flag again, and a newer
    // copy brings its own token.
    feedback.summaryCopied = false;
}
