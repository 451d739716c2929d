/*
 * Builds the window once and then feeds it from one place: a state change in the model or the
 * tracker requests a refresh, which reads both afresh and hands finished values to the cards and
 * lists. Clicks travel the other way, as calls on the model or the tracker, and their effect on
 * the tracker's data is shown by a refresh, not by the click handler. Two optionals carry a
 * removal through its stages, first the download awaiting confirmation, then the one whose move
 * runs. New sheets go up only between appearing and disappearing.
 */
#include "ToolWindows/SpaceTracker/ActivityTrackerView.h"

#include "DiskMap/DiskMapModel.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "Scanning/SizeText.h"
#include "ToolWindows/MoveSheetPresenting.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerLists.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerSheets.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

using namespace SpaceTrackerParts;

namespace {

constexpr int kHeaderHeight = 84;
constexpr int kBodyPadding = 20;
constexpr int kLeftColumnWidth = 300;
// The room the left column's scroll area keeps around its cards for a focus ring.
constexpr int kColumnRingRoom = 3;

using SheetParts::text;

// The round badge of the header: the tracker's symbol on the soft accent.
class HeaderBadge final : public QWidget {
public:
    HeaderBadge() {
        setFixedSize(42, 42);
        // The badge is decoration: the title beside it already names the window to a screen
        // reader.
        AccessibleItems::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::circle(QPointF(21, 21), 21), Theme::accentSoft().resolved());
        // The symbol's square is 19 × 1.15 = 21.85 wide, so it starts at 21 − 10.925 = 10.075 and
        // sits centred in the 42-point badge.
        const double side = 19 * 1.15;
        SymbolCatalog::paint(painter, QRectF(21 - side / 2, 21 - side / 2, side, side),
                             QStringLiteral("clock.arrow.circlepath"), Theme::accent().resolved(), QFont::Medium);
    }
};

}  // namespace

// Runs the window on the default clock and without a parent.
ActivityTrackerView::ActivityTrackerView(const ToolWindowContext& context)
    : ActivityTrackerView(context.diskMap, context.activity, context.environment) {}

// An empty `now` falls back to nowTimestamp, because refresh() calls the clock unconditionally and
// calling an empty std::function throws. The model and the tracker are kept by reference, so both
// must outlive the window.
ActivityTrackerView::ActivityTrackerView(DiskMapModel& model, ActivityTrackerStore& tracker,
                                         ViewEnvironment environment, std::function<Timestamp()> now,
                                         QWidget* parent)
    : ToolWindow(TavrikTool::activity, parent),
      model_(model),
      tracker_(tracker),
      environment_(environment),
      now_(now ? std::move(now) : std::function<Timestamp()>(nowTimestamp)) {
    setFixedSize(kSize);
    setObjectName(QStringLiteral("spaceTracker"));

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);

    // Header
    auto* header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 0, 22, 0);
    headerRow->setSpacing(14);
    auto* titles = new QWidget;
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(3);
    titleColumn->addWidget(new TextLine(text(SpaceTrackerRules::kTitle), {25, QFont::Bold, FontDesign::rounded},
                                        Theme::ink(), Qt::ElideRight));
    titleColumn->addWidget(new TextLine(text(SpaceTrackerRules::kSubtitle), {12}, Theme::secondary(), Qt::ElideRight));
    done_ = SheetParts::button(QStringLiteral("Done"));
    headerRow->addWidget(new HeaderBadge, 0, Qt::AlignVCenter);
    headerRow->addWidget(titles, 1, Qt::AlignVCenter);
    headerRow->addWidget(done_, 0, Qt::AlignVCenter);
    window->addWidget(header);

    // Body
    // The left column scrolls where the window is shorter than its cards (a small screen): each
    // card keeps the height its texts need at the column's width.
    auto* body = new QHBoxLayout;
    // The ring room is taken out of the margin and the spacing and given back inside the scroll
    // area. On the left, 17 of margin and 3 of ring room put the cards 20 from the edge; between
    // the columns, 3 and 15 make the gap of 18. Change one of these and the others must follow.
    body->setContentsMargins(kBodyPadding - kColumnRingRoom, kBodyPadding - kColumnRingRoom, kBodyPadding,
                             kBodyPadding - kColumnRingRoom);
    body->setSpacing(18 - kColumnRingRoom);
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(14);
    daily_ = new DailyTrackingCard;
    totals_ = new TotalsCard;
    trend_ = new FreeSpaceTrendCard;
    leftColumn->addWidget(daily_);
    leftColumn->addWidget(totals_);
    leftColumn->addWidget(trend_);
    // Takes up the spare height, so the cards stay together at the top.
    leftColumn->addStretch(1);
    leftColumn_ = SheetParts::scrolling(left);
    leftColumn_->setObjectName(QStringLiteral("trackerCards"));
    leftColumn_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 300 for the cards and 3 on either side for the ring make 306.
    leftColumn_->setFixedWidth(kLeftColumnWidth + 2 * kColumnRingRoom);
    body->addWidget(leftColumn_);

    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(14);
    downloadsTab_ = SheetParts::button(QStringLiteral("Downloads"));
    activityTab_ = SheetParts::button(QStringLiteral("Activity"));
    AccessibleItems::makeChoice(downloadsTab_, QAccessible::PageTab);
    AccessibleItems::makeChoice(activityTab_, QAccessible::PageTab);
    rightColumn->addWidget(SheetParts::row({downloadsTab_, activityTab_, nullptr}, 5));
    downloads_ = new DownloadsListView(environment_);
    history_ = new HistoryListView(environment_);
    rightPages_ = new QWidget;
    // The first page added becomes the current one, which matches showingHistory_ starting as
    // false. showHistory() casts this widget's layout back to QStackedLayout, so it must stay one.
    auto* pages = new QStackedLayout(rightPages_);
    pages->addWidget(downloads_);
    pages->addWidget(history_);
    rightColumn->addWidget(rightPages_, 1);
    body->addWidget(right, 1);
    window->addLayout(body, 1);

    // Nothing here answers Return: each action is a deliberate click.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    // Called directly, since showHistory(false) would return early on the page already shown and
    // leave the tabs without their first colours and chosen state.
    tintTabs();

    connect(done_, &QPushButton::clicked, this, &ActivityTrackerView::closeRequested);
    connect(downloadsTab_, &QPushButton::clicked, this, [this] { showHistory(false); });
    connect(activityTab_, &QPushButton::clicked, this, [this] { showHistory(true); });
    // Only stores the setting. Whether a check follows is decided in refresh(), which compares the
    // setting with the last one seen and so treats a change from elsewhere the same way.
    connect(daily_, &DailyTrackingCard::switched, this, [this](bool on) { tracker_.setDailyEnabled(on); });
    connect(daily_, &DailyTrackingCard::checkNowPressed, this, [this] {
        // The tracker's state is read straight after this call rather than in the next refresh, so
        // that a refusal is spoken as the answer to this click and not on every later refresh.
        model_.runDailyTrackingNow(true);
        // A check that could not start says why, in the status line and aloud.
        if (const std::optional<std::string>& refusal = tracker_.state().checkRefusal; refusal && !tracker_.state().isChecking)
            ScreenReader::say(this, QString::fromStdString(*refusal));
    });
    connect(downloads_, &DownloadsListView::refreshRequested, this, [this] { model_.refreshRecentDownloads(); });
    connect(downloads_, &DownloadsListView::revealRequested, this, &ActivityTrackerView::reveal);
    connect(downloads_, &DownloadsListView::trashRequested, this, &ActivityTrackerView::reviewRemoval);

    const auto request = [this] { refresh_.request(); };
    // With the window as context object, both connections end when it is destroyed, and no refresh
    // is requested on a dead view.
    connect(&model_, &DiskMapModel::stateChanged, this, request);
    connect(&tracker_, &ActivityTrackerStore::stateChanged, this, request);

    // Set before the first refresh, so that refresh() finds no difference and asks for no check.
    // That refresh fills the cards while shown_ is still false, so it puts up no sheet either.
    lastDailyEnabled_ = tracker_.state().dailyEnabled;
    refresh_.runNow();
}

ActivityTrackerView::~ActivityTrackerView() = default;

// Choosing the tab that is already open does nothing, so it is not announced again.
void ActivityTrackerView::showHistory(bool history) {
    if (history == showingHistory_) return;
    showingHistory_ = history;
    // The two lists are unrelated pointer types to the conditional operator; casting one to
    // QWidget* gives both branches a common type.
    static_cast<QStackedLayout*>(rightPages_->layout())
        ->setCurrentWidget(history ? static_cast<QWidget*>(history_) : downloads_);
    tintTabs();
    // The page that shows now is said, with how much it lists: a tab chosen with the pointer
    // takes no focus, and a screen reader would hear nothing of the change.
    const int rows = history ? history_->rowCount() : downloads_->rowCount();
    // One row reads "Downloads, 1 item"; an empty history reads "Activity, 0 items".
    ScreenReader::say(rightPages_, (history ? activityTab_ : downloadsTab_)->text() + QStringLiteral(", ") +
                                       QString::number(rows) + (rows == 1 ? QStringLiteral(" item") : QStringLiteral(" items")));
}

// Derives both the colours and the chosen state told to assistive technology from showingHistory_,
// so it must run after that flag changes. Only the enabled colours are set.
void ActivityTrackerView::tintTabs() {
    ThemeBinding::setColor(downloadsTab_, {QPalette::ButtonText}, showingHistory_ ? Theme::secondary() : Theme::accent(), ThemeBinding::Groups::enabled);
    ThemeBinding::setColor(activityTab_, {QPalette::ButtonText}, showingHistory_ ? Theme::accent() : Theme::secondary(), ThemeBinding::Groups::enabled);
    AccessibleItems::setChosen(downloadsTab_, !showingHistory_);
    AccessibleItems::setChosen(activityTab_, showingHistory_);
}

void ActivityTrackerView::reviewRemoval(const TrackedDownload& download) {
    // The rows' trash buttons are disabled meanwhile; one confirmation at a time.
    if (tracker_.state().isMovingDownload || pendingRemoval_) return;
    // Kept as a copy, so the request does not depend on the row it came from. If the window is not
    // on screen, syncSheets() leaves it pending and the refresh on appearing puts the sheet up.
    pendingRemoval_ = download;
    syncSheets();
}

void ActivityTrackerView::reveal(const TrackedDownload& download) {
    FinderActions::reveal(download.path, environment_.fileManagerToUse());
}

void ActivityTrackerView::appeared() {
    // Must come before the refresh below: syncSheets() tests this flag, and a move error or a
    // removal already pending gets its sheet there.
    shown_ = true;
    // The value found on opening is not a change the user made.
    lastDailyEnabled_ = tracker_.state().dailyEnabled;
    model_.refreshRecentDownloads();
    refresh_.runNow();
}

void ActivityTrackerView::disappeared() {
    // Only the flag changes. State changes go on refreshing the cards and a running move is still
    // followed to its end, but no new sheet is put up until the window appears again.
    shown_ = false;
}

void ActivityTrackerView::refreshNow() {
    refresh_.runNow();
}

// Works in a fixed order: first the daily switch, which may start a check, then the cards and
// lists, then the end of a move, and last the sheets.
void ActivityTrackerView::refresh() {
    const bool dailyEnabled = tracker_.state().dailyEnabled;
    if (dailyEnabled != lastDailyEnabled_) {
        const bool asks = SpaceTrackerRules::switchRequestsCheck(lastDailyEnabled_, dailyEnabled, shown_);
        // Recorded whether or not a check is asked for, and before the call that asks, so one flip
        // of the switch asks at most once.
        lastDailyEnabled_ = dailyEnabled;
        // Starts a check only when one is due; the model says so through the tracker.
        if (asks) model_.runDailyTrackingNow(false);
    }

    // Read after the possible start of a check, so the cards get the state that the call left
    // behind.
    const ActivityTrackerState& state = tracker_.state();
    // "Check now" is enabled only when checkNowBlocker() finds no reason among these four
    // activities.
    SpaceTrackerRules::CheckNowInputs busy;
    busy.isChecking = state.isChecking;
    busy.isScanning = model_.scanActivity().isScanning;
    busy.isCleaning = model_.cleanup().isCleaning;
    busy.isMovingDuplicates = model_.duplicateFinder().state().isMovingDuplicates;
    daily_->setInputs(state.dailyEnabled, SpaceTrackerRules::statusLine(state.isChecking, state.lastDailyCheckAt, state.checkRefusal),
                      !SpaceTrackerRules::checkNowBlocker(busy));
    totals_->setTexts(SpaceTrackerRules::totals(state.totalMovedToTrashBytes, state.totalMovedToTrashItems,
                                                state.totalToolCleanups));
    trend_->setInputs(SpaceTrackerRules::trendBars(state.snapshots),
                      SpaceTrackerRules::changeLine(tracker_.latestChangeInFreeSpace()));
    // The clock is read at each refresh, so anything measured against it moves on only when a
    // refresh runs.
    downloads_->setInputs(state.downloads, state.isMovingDownload, now_());
    history_->setActivities(state.activities);
    // A move that ended is said by what moved, wherever the focus is (its row is gone from the
    // list); one that failed is said by its alert.
    if (moving_ && !state.isMovingDownload) {
        if (!state.moveError)
            ScreenReader::say(this, PlainText::fromBytes(Paths::lastComponent(moving_->path)) +
                                        QStringLiteral(" moved to the Trash, ") +
                                        QString::fromStdString(SizeText::string(moving_->bytes, false)));
        // Dropped after success and failure alike, so one move is announced at most once.
        moving_.reset();
    }
    syncSheets();
}

// Safe to call repeatedly: a sheet that is already up is never presented a second time.
void ActivityTrackerView::syncSheets() {
    if (!shown_) return;
    if (pendingRemoval_ && !sheets().isPresented(QString::fromLatin1(kConfirmationKey)))
        presentConfirmation(*pendingRemoval_);
    const std::optional<std::string>& moveError = tracker_.state().moveError;
    // An alert already up has its message replaced in place; a new one is made only when none is
    // presented.
    if (sheets().isPresented(QString::fromLatin1(kMoveErrorKey))) {
        if (QDialog* dialog = sheets().sheet(QString::fromLatin1(kMoveErrorKey))) {
            if (auto* alert = dialog->findChild<MoveErrorAlert*>()) alert->setMoveError(moveError);
        }
    } else if (moveError) {
        presentMoveError();
    }
}

void ActivityTrackerView::presentConfirmation(const TrackedDownload& download) {
    // The move is of the download the sheet was made for, whatever happens to the list meanwhile.
    auto* sheet = new MoveDownloadConfirmation(download, environment_);
    // The same name and size that refresh() speaks when the move has ended. For a path such as
    // /tmp/a.zip the name is a.zip.
    SheetHost::setSubject(sheet, PlainText::fromBytes(Paths::lastComponent(download.path)) + QStringLiteral(", ") +
                                     QString::fromStdString(SizeText::string(download.bytes, false)));
    // `download` refers to the value inside pendingRemoval_ when syncSheets() calls, and the first
    // callback resets that optional. The lambda therefore has to capture a copy: a captured
    // reference would be dangling by the time the tracker is called.
    MoveSheetPresenting::presentConfirmation(
        sheets(), QString::fromLatin1(kConfirmationKey), sheet, this,
        [this, download] {
            // Cleared first, so that a sync during the move finds nothing pending and does not ask
            // again.
            pendingRemoval_.reset();
            // Set before the tracker is called, so refresh() knows which download to name. While
            // an earlier move still runs, moving_ keeps that one.
            if (!tracker_.state().isMovingDownload) moving_ = download;
            tracker_.moveDownloadToTrash(download);
        },
        [this] { pendingRemoval_.reset(); });
}

// Closing the alert has to clear the tracker's error, or the next syncSheets() would put it up
// again. Its own button does so through closeMoveError(), other ways of closing through the
// callback given to present().
void ActivityTrackerView::presentMoveError() {
    auto* alert = new MoveErrorAlert(tracker_.state().moveError, environment_);
    connect(alert, &MoveErrorAlert::acknowledged, this, &ActivityTrackerView::closeMoveError);
    // Sized by the alert itself, which grows with its message.
    sheets().present(QString::fromLatin1(kMoveErrorKey), alert, [this] { tracker_.clearMoveError(); });
}

void ActivityTrackerView::closeMoveError() {
    // Dismissed before the error is cleared: a sync between the two in the other order would hand
    // the visible alert an empty message.
    sheets().dismiss(QString::fromLatin1(kMoveErrorKey));
    tracker_.clearMoveError();
}

// Each fill covers part of the one before, so the order matters: background, then the header's
// surface over rows 0 to 83, then the border on row 83, the header's last.
void ActivityTrackerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), Theme::surface().resolved());
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), Theme::border().resolved());
}
