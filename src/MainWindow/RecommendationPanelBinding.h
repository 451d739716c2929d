#pragma once
// Connects the recommendations sidebar to the main window's state and the disk map model: the
// panel is given its inputs whenever either publishes a change, shown while the sidebar is
// visible, and its actions become state operations. It carries out the jump handshake (a
// pending request is made when the panel is put on screen or when the request changes, with the
// scroll deferred until the panel is laid out) and presents the sheets the sidebar starts: the
// cleanup confirmation (which hands the items it showed to the cleanup), the cleanup result,
// and the storage tools. The sheets are built by factories, with plain stand-ins until the real
// sheets and tool windows are handed in. GUI thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "App/TavrikTool.h"
#include "Cleanup/CleanupReport.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/RecommendationPanel.h"

class DiskMapModel;
class SheetHost;

struct SidebarSheetFactories {
    // The confirmation: `confirm` cleans the items given here; `cancel` closes it.
    std::function<QWidget*(const MainWindowState::CleanupConfirmationArguments&, std::function<void()> confirm,
                           std::function<void()> cancel)>
        confirmation;
    std::function<QWidget*(const CleanupReport&, std::function<void()> scanAgain, std::function<void()> done)> result;
    std::function<QWidget*(TavrikTool, std::function<void()> close)> tool;
    static SidebarSheetFactories standIns();
};

class RecommendationPanelBinding : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConfirmationSheet = "cleanupConfirmation";
    static constexpr const char* kResultSheet = "cleanupResult";
    static constexpr const char* kToolSheet = "tool";

    // `sheets` may be null: the sheets are then left to the window.
    RecommendationPanelBinding(MainWindowState& state, DiskMapModel& model, RecommendationPanel& panel,
                               SheetHost* sheets, SidebarSheetFactories factories = SidebarSheetFactories::standIns(),
                               QObject* parent = nullptr);

    // The height the window allots to the sidebar's row; below 390 the panel is compact.
    void setAllottedHeight(double height);

    // What the panel is drawn from now.
    static RecommendationPanelInputs inputs(MainWindowState& state, const DiskMapModel& model, bool compact);

private:
    void refresh();
    void followLayout();
    void followSheets();
    void performJump();
    void connectPanel();

    MainWindowState& state_;
    DiskMapModel& model_;
    RecommendationPanel& panel_;
    SheetHost* sheets_;
    SidebarSheetFactories factories_;
    bool compact_ = false;
    std::optional<std::string> lastJumpTarget_;
    std::optional<QUuid> presentedReport_;
    std::optional<TavrikTool> presentedTool_;
};
