#pragma once
// Connects the recommendations sidebar to the main window's state and the disk map model: the
// panel is given its inputs once per turn of the event loop in which a slice it reads changed
// (the window's layout and feedback; the model's map, scan activity, cleanup, duplicates and
// selection), shown while the sidebar is visible, and its actions become state operations. It carries out the jump handshake (a
// pending request is made when the panel is put on screen or when the request changes, with the
// scroll deferred until the panel is laid out) and presents the sheets the sidebar starts: the
// cleanup confirmation (which hands the items it showed to the cleanup and, put up as every move's
// confirmation is, MoveSheetPresenting, holds the window behind it), the cleanup result
// (whose footer follows the rescan while it is open). The tool sheet the sidebar's tiles open is
// the ToolSheetBinding's. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "Tools/TavrikTool.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/RecommendationPanel.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ScreenReader.h"

class CleanupResultView;
class DiskMapModel;
class SheetHost;

class RecommendationPanelBinding : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConfirmationSheet = "cleanupConfirmation";
    static constexpr const char* kResultSheet = "cleanupResult";

    // `sheets` may be null: the sheets are then left to the window.
    RecommendationPanelBinding(MainWindowState& state, DiskMapModel& model, RecommendationPanel& panel,
                               SheetHost* sheets, ViewEnvironment environment = {}, QObject* parent = nullptr);

    // The height the window allots to the sidebar's row; below 390 the panel is compact.
    void setAllottedHeight(double height);

    // What the panel is drawn from now.
    static RecommendationPanelInputs inputs(MainWindowState& state, const DiskMapModel& model, bool compact);
    // Gives the panel its inputs now when they wait for the next turn (tests read it right away).
    void flushRefresh() { refresh_.flush(); }
    int refreshCount() const { return refresh_.count(); }
    bool isRefreshPending() const { return refresh_.isPending(); }
    // While held, a refresh due on the next turn waits; releasing runs it on the turn after.
    void holdRefresh(bool held) { refresh_.hold(held); }

private:
    void refresh();
    void followLayout();
    void followSheets();
    void performJump();
    void connectPanel();
    // The cleanup is confirmed: the keys' place is kept for when its result goes.
    void cleanupConfirmed();
    // The result is gone: the keys go back to "Clean selected".
    void giveKeysBack();

    MainWindowState& state_;
    DiskMapModel& model_;
    RecommendationPanel& panel_;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
    SheetHost* sheets_;
    ViewEnvironment environment_;
    QPointer<CleanupResultView> resultView_;
    bool compact_ = false;
    std::optional<std::string> lastJumpTarget_;
    std::optional<QUuid> presentedReport_;
    // From a cleanup confirmed until its result goes, the window's accessibility events held (the
    // keys handed on from "Clean selected" as it is disabled are nothing to read between the
    // sheets).
    std::optional<ScreenReader::Rebuild> cleaningHold_;
};
