#pragma once
// What a screen reader hears of a scan in the main window: a scan, a rescan or the opening of a
// saved map. A scan that starts is said ("Scanning home"). While it runs and until the window
// shows its finished map, the window's changes are told as their result (ScreenReader::Rebuild):
// the map page replaced and back, the sidebar emptied and filled again, the focus passing through
// what is left as a page goes are no flood of events a screen reader would drop the outcome in.
// Once the window shows the finished map (its frame drawn, and the window's, the sidebar's and
// the explorer's refreshes for it done), the map takes the keyboard (after a first scan nothing
// else holds it) unless the user is typing in a field; the window's changes are told; and then,
// last of all, the outcome with its total, whatever has the focus. While a sheet is up or on its
// way up (the crash report at launch), all of that waits until the last sheet has gone: a screen
// reader reading the sheet would drop the outcome, and the keys are the sheet's. Keys given back
// to a place of their own as the sheet went (the cleanup's result gives them to "Clean selected")
// stay there.
//
// A window made after a scan ended (one asked for at launch) says its outcome as it first shows.
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "ViewKit/ScreenReader.h"

class DiskMapModel;
class QWidget;

class MapOutcomeSpeech final : public QObject {
public:
    struct Hooks {
        // The window waits for the frame that draws a new map.
        std::function<bool()> waitingForMapFrame;
        // A refresh of the window, of its sidebar or of its explorer waits for its turn.
        std::function<bool()> refreshPending;
        // The map's widget that takes the keyboard; null where no map is shown.
        std::function<QWidget*()> mapKeyboardTarget;
        // A sheet is up over the window, or waits to come up.
        std::function<bool()> sheetShown;
    };

    MapOutcomeSpeech(QWidget* window, const DiskMapModel& model, Hooks hooks);
    ~MapOutcomeSpeech() override;

    // The model changed: a scan that starts is noted at once (a quick one may end before the
    // window's next refresh, and its end is still said).
    void modelChanged();
    // The window refreshed for the model as it is now.
    void refreshed();
    // The window is shown again: an outcome that came while it was hidden is said.
    void shown();
    // The last sheet over the window went: an outcome that came while one was up is said.
    void sheetsGone();

private:
    void finishLater();
    // The map's taking of the keys waits for a sheet: notes where the window's keys are now.
    void keysUnderSheet();
    void finish();

    QWidget* window_;
    const DiskMapModel& model_;
    Hooks hooks_;
    bool wasScanning_ = false;
    // A scan or the opening of a saved map is running (its end is said).
    bool wasMapping_ = true;
    bool focusesMap_ = false;
    // The outcome not said yet, until the window shows the finished map.
    QString unsaidOutcome_;
    // finish is asked for on the next turn.
    bool queued_ = false;
    // The map's taking of the keys waited for a sheet to go; where the window's keys were then.
    bool heldBySheet_ = false;
    QPointer<QWidget> keysUnderSheet_;
    // While a map is made and until its outcome is said.
    std::unique_ptr<ScreenReader::Rebuild> rebuild_;
};
