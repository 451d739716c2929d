#pragma once
// The space tracker window: the tool window of the activity tracker, 890 × 650. A header ("Your
// space story" and "Done"), a left column with the daily-tracking card, the totals card and the
// free-space trend card, and a right column that switches between the recent downloads and the
// cleanup history with its two tabs, opening on the downloads every time.
//
// The window reads the disk map model's scan, cleanup and duplicate slices and the tracker's
// state, and refreshes from them at most once per turn of the event loop after either announces
// a step. It changes the tracker only through its operations: the daily-tracking switch, the
// move of one download to the Trash once the user confirmed it, and clearing the move error the
// alert has shown. Everything else goes through the model: each time the window comes on screen
// it has the downloads collected again, "Check now" asks for a forced daily check, and switching
// daily tracking on while the window is on screen asks for a check that runs only when one is due.
//
// View state only: the tab shown and the download awaiting confirmation. The confirmation is up
// exactly while a download is pending, and whichever way it closes the pending download goes;
// it is put up as every tool's (MoveSheetPresenting), so the window takes no action under it; the
// alert "Couldn’t move download" is up while the tracker holds a move error (one pending when the
// window opens shows at once) and clears it when it closes. A running move or check goes on when
// the window closes. "Show in File Manager" selects the file in the file manager, or opens its
// folder once it is gone: the file itself is never opened, so a downloaded script cannot run.
// GUI thread only.

#include "Platform/Timestamp.h"
#include "ToolWindows/ToolWindow.h"
#include "ToolWindows/ToolWindowContext.h"
#include "Tools/Activity/TrackedDownload.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ViewEnvironment.h"

#include <QSize>

#include <functional>
#include <optional>

class ActivityTrackerStore;
class DiskMapModel;
class QPushButton;
class QScrollArea;

namespace SpaceTrackerParts {
class DailyTrackingCard;
class DownloadsListView;
class FreeSpaceTrendCard;
class HistoryListView;
class TotalsCard;
}  // namespace SpaceTrackerParts

class ActivityTrackerView final : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QSize kSize{890, 650};
    static constexpr const char* kConfirmationKey = "moveDownloadConfirmation";
    static constexpr const char* kMoveErrorKey = "moveDownloadError";

    explicit ActivityTrackerView(const ToolWindowContext& context);
    // `now` is the clock the review hints are measured against.
    ActivityTrackerView(DiskMapModel& model, ActivityTrackerStore& tracker, ViewEnvironment environment = {},
                        std::function<Timestamp()> now = nowTimestamp, QWidget* parent = nullptr);
    ~ActivityTrackerView() override;

    // --- View state
    bool showingHistory() const { return showingHistory_; }
    // The tabs: Downloads (false) or Activity (true).
    void showHistory(bool history);
    const std::optional<TrackedDownload>& pendingRemoval() const { return pendingRemoval_; }
    // A row's trash button: asks for the confirmation of moving `download`.
    void reviewRemoval(const TrackedDownload& download);
    // A row's "Show in File Manager".
    void reveal(const TrackedDownload& download);

    // Reads the model and the tracker now (the window does so by itself once per turn).
    void refreshNow();

    // --- Parts, for tests and the gallery
    // The scroll area of the left column's cards.
    QScrollArea* cardColumn() const { return leftColumn_; }
    SpaceTrackerParts::DailyTrackingCard* dailyCard() const { return daily_; }
    SpaceTrackerParts::TotalsCard* totalsCard() const { return totals_; }
    SpaceTrackerParts::FreeSpaceTrendCard* trendCard() const { return trend_; }
    SpaceTrackerParts::DownloadsListView* downloadsList() const { return downloads_; }
    SpaceTrackerParts::HistoryListView* historyList() const { return history_; }
    QPushButton* downloadsTab() const { return downloadsTab_; }
    QPushButton* activityTab() const { return activityTab_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void appeared() override;
    void disappeared() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Brings the confirmation and the alert in line with the pending download and the move error.
    void syncSheets();
    void presentConfirmation(const TrackedDownload& download);
    void presentMoveError();
    void closeMoveError();
    void tintTabs();

    DiskMapModel& model_;
    ActivityTrackerStore& tracker_;
    ViewEnvironment environment_;
    std::function<Timestamp()> now_;

    bool shown_ = false;
    // The daily-tracking setting as last read, so that a change seen on screen is told apart
    // from the value found at opening.
    bool lastDailyEnabled_ = false;
    bool showingHistory_ = false;
    std::optional<TrackedDownload> pendingRemoval_;
    // The download whose move runs: said by its name and size once it is in the Trash.
    std::optional<TrackedDownload> moving_;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};

    QScrollArea* leftColumn_;
    SpaceTrackerParts::DailyTrackingCard* daily_;
    SpaceTrackerParts::TotalsCard* totals_;
    SpaceTrackerParts::FreeSpaceTrendCard* trend_;
    SpaceTrackerParts::DownloadsListView* downloads_;
    SpaceTrackerParts::HistoryListView* history_;
    QWidget* rightPages_;
    QPushButton* downloadsTab_;
    QPushButton* activityTab_;
    QPushButton* done_;
};
