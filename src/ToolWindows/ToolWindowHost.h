#pragma once
// Makes the window of a tool and presents it as the one tool sheet of the main window, through
// the window's SheetHost (so it waits its turn behind any sheet already up). Each tool registers
// a factory (ToolWindowCatalog::registerAll); asking for a tool that registered none is a
// programming error (an assertion; nothing opens).
//
// The host follows orders and reports; it keeps no request of its own. The main window decides
// which tool is active (Tools menu, sidebar tiles and the tray panel all go through
// ToolNavigation and the window's state), then calls `present` or `dismiss`; the host reports
// `appeared` when the sheet is on screen (the request is then done) and `closedByUser` when the
// user closed it ("Done", Escape or the close button, each refused while the window's
// `mayClose()` is false).
//
//     ToolWindowHost host(window.sheets(), context);
//     ToolWindowCatalog::registerAll(host);
//     host.present(TavrikTool::duplicates);   // the duplicate finder's sheet comes up
//
// Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

#include "ToolWindows/ToolWindow.h"
#include "ToolWindows/ToolWindowContext.h"
#include "Tools/TavrikTool.h"

class SheetHost;

class ToolWindowHost : public QObject {
    Q_OBJECT
public:
    // Makes a new window for the tool; the host takes it over.
    using Factory = std::function<ToolWindow*(const ToolWindowContext& context)>;

    ToolWindowHost(SheetHost& sheets, ToolWindowContext context, QObject* parent = nullptr);
    ~ToolWindowHost() override;

    // The tool's window from now on; replaces an earlier factory.
    void registerWindow(TavrikTool tool, Factory factory);
    bool hasWindow(TavrikTool tool) const;

    // Makes the tool's window and asks for its sheet; another tool's sheet is taken down first.
    // Nothing while the same tool's sheet is up or waiting. The tool has a window (`hasWindow`).
    void present(TavrikTool tool);
    // Takes the tool sheet down (or out of the queue); `closedByUser` is not emitted.
    void dismiss();
    // The tool whose sheet is up or waiting.
    std::optional<TavrikTool> presentedTool() const { return presented_; }
    // Its window, or null.
    ToolWindow* window() const { return window_.data(); }
    // Whether its sheet is on screen (not waiting behind another sheet).
    bool isShown() const;

signals:
    // The tool's sheet came on screen.
    void appeared(TavrikTool tool);
    // The user closed the tool's sheet.
    void closedByUser(TavrikTool tool);

private:
    ToolWindow* makeWindow(TavrikTool tool) const;
    void userClosed(TavrikTool tool);

    SheetHost& sheets_;
    ToolWindowContext context_;
    std::map<TavrikTool, Factory> factories_;
    std::optional<TavrikTool> presented_;
    QPointer<ToolWindow> window_;
};
