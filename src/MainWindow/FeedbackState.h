#pragma once
// The main window's short-lived feedback: "Copied" after a copy of the cleanup script or of the
// scan summary, the folder-drop highlight, the notice of a finished scan, and the live capacity
// reading of the mapped folder's volume (which `LiveCapacity` takes). Published as the
// `Feedback` slice, one step of the window's transaction per operation.
//
// Each timed feedback carries a fresh token: its end, scheduled through `after`, takes effect
// only while that token is still the latest, so a newer copy or scan keeps its feedback for its
// whole time.
//
// Main thread only.

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

#include "MainWindow/MainWindowServices.h"
#include "ModelKit/ModelTransaction.h"
#include "Scanning/VolumeSpace.h"

namespace MainWindowSlices {

// Short-lived feedback and the live capacity reading.
struct Feedback {
    bool copied = false;  // the sidebar's script copy
    QUuid scriptCopyID = QUuid::createUuid();
    bool summaryCopied = false;  // the top bar's summary copy
    QUuid summaryCopyID = QUuid::createUuid();
    bool isDropTargeted = false;
    bool showingScanCompletion = false;
    QUuid scanCompletionID = QUuid::createUuid();
    std::optional<VolumeSpace> liveVolume;  // of the mapped folder's volume, while the window is shown
    bool operator==(const Feedback& other) const;
};

}  // namespace MainWindowSlices

class FeedbackState : public QObject {
    Q_OBJECT
public:
    static constexpr int kCompletionNoticeMilliseconds = 4'000;
    static constexpr int kCopyFeedbackMilliseconds = 2'000;

    // Of `services`, only `after` is used.
    FeedbackState(ModelTransaction& transaction, std::function<void()> announce,
                  const MainWindowServices& services);

    const MainWindowSlices::Feedback& feedback() const { return *feedback_; }

    // A copy was made: "Copied" shows for two seconds after the latest one.
    void noteScriptCopied();
    void noteSummaryCopied();
    // The selection changed: the script copied before no longer shows "Copied".
    void selectionChanged();
    void setDropTargeted(bool targeted);
    // A scan ended with a map: its notice shows for four seconds, unless a newer one comes.
    void showScanCompletion();
    void setLiveVolume(std::optional<VolumeSpace> volume);

    // A new scan generation: the completion notice and "Copied" of the summary go.
    void resetForNewScan();

private:
    using Step = ModelTransaction::Scope;

    void noteCopy(bool MainWindowSlices::Feedback::*flag, QUuid MainWindowSlices::Feedback::*token);

    ModelTransaction& transaction_;
    StateSlice<MainWindowSlices::Feedback> feedback_;
    MainWindowServices services_;
};
