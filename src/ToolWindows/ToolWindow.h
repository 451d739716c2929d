#pragma once
// The content of a tool sheet, as the ToolWindowHost presents it over the main window. A tool
// window is a widget made by the factory its tool registered (ToolWindowCatalog) from the
// ToolWindowContext; the host makes a new one every time the tool's sheet opens and deletes it
// when the sheet closes, so the window keeps only view state and reads the rest from the models.
//
// How a tool window plugs in:
// - Size: call setFixedSize() in the constructor (the duplicate finder is 760 × 640); the sheet
//   takes exactly that size. A window without a fixed size gets its size hint and may be resized.
// - Closing: its "Done" button emits `closeRequested()`; the host takes the sheet down. Escape
//   and the sheet's close button close it too. While `mayClose()` answers false (a move to the
//   Trash runs) all three are refused; disable "Done" meanwhile as well, so the user sees it.
// - Shown and hidden: `appeared()` runs when the sheet comes on screen, `disappeared()` when it
//   goes (closed, or hidden with the main window). Start busy indicators and timers in the first
//   and stop them in the second; nothing ticks while the window is not on screen.
// - Title: the window carries its tool's name (`title`); its sheet and its own sheets show it.
// - Its own sheets (confirmation, report) go through `sheets()`: they stack on the tool sheet
//   and come up one at a time. Build them with MoveSheetFrame and PathCardList
//   (ViewKit/MoveSheets.h), with the intended default button set explicitly, and put a move's
//   confirmation and report up through MoveSheetPresenting. Every sheet holds the window under
//   it while it is up (SheetHost).
// - It never closes the main window's other sheets and never calls the main window: it acts on
//   its models only. The main window coordinates the tools from the models' published state.
// GUI thread only.

#include <QWidget>

#include "Tools/TavrikTool.h"

class SheetHost;

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(TavrikTool tool, QWidget* parent = nullptr);
    ~ToolWindow() override;

    TavrikTool tool() const { return tool_; }
    // "Duplicate Finder — Tavrik": the title of the tool's sheet and of the sheets it presents.
    static QString title(TavrikTool tool);
    // Presents this window's own sheets, stacked on it.
    SheetHost& sheets() { return *sheets_; }
    // Whether the user may close the window now ("Done", Escape, the close button). False while
    // files are being moved, so the move's report is not lost from view.
    virtual bool mayClose() const;

signals:
    // "Done": asks the host to close the sheet (refused while `mayClose()` is false).
    void closeRequested();

protected:
    // Below this height (a small screen, a large scale, a panel) a tool window takes its compact
    // form (ScreenFit::compactBelow), so that its list keeps room for three of its lines.
    static constexpr int kCompactBelow = 600;

    // The sheet came on screen / left it. Called again when the main window is hidden and shown.
    virtual void appeared();
    virtual void disappeared();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TavrikTool tool_;
    SheetHost* sheets_;
};
