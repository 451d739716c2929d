#include "MainWindow/ToolSheetBinding.h"

#include <QPointer>

#include "MainWindow/MainWindowState.h"
#include "ToolWindows/ToolWindowHost.h"

ToolSheetBinding::ToolSheetBinding(MainWindowState& state, ToolWindowHost& host, QObject* parent)
    : QObject(parent), state_(state), host_(host) {
    connect(&state_, &MainWindowState::sheetsChanged, this, &ToolSheetBinding::follow);
    connect(&host_, &ToolWindowHost::appeared, this,
            [this](TavrikTool tool) { state_.sheetsState().toolAppeared(tool); });
    connect(&host_, &ToolWindowHost::closedByUser, this,
            [this] { state_.sheetsState().toolSheetDismissed(); });
    follow();
}

void ToolSheetBinding::follow() {
    const std::optional<TavrikTool> active = state_.sheets().activeTool;
    const std::optional<TavrikTool> presented = host_.presentedTool();
    if (active == presented) return;
    if (presented) {
        host_.dismiss();
        if (!active) {
            // Once the sheet has gone, the tool asked for meanwhile opens (a switch of tools).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!state_.sheets().activeTool) state_.sheetsState().toolSheetDismissed();
                },
                Qt::QueuedConnection);
        }
    }
    if (active) host_.present(*active);
}
