#pragma once
// The update settings sheet: the version and build, the two automatic-update settings read from
// the updater whenever the manager announces a change and written straight through to it (the
// download setting is disabled, with its value kept, while automatic checks are off), "Check Now",
// which asks the updater for a check and leaves the sheet open, and "Done". Neither button is the
// default: the sheet opens on Done, and Return presses only the button holding the focus. Under
// each toggle the sheet says what the setting does in this build (UpdatesSheetRules). GUI thread
// only.

#include "Support/SheetPage.h"
#include "Support/UpdateManager.h"
#include "ViewKit/ViewEnvironment.h"

class Paragraph;
class QCheckBox;
class QPushButton;
class TextLine;

class UpdatesView : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kWidth = 490;

    // `updates` must outlive the view.
    explicit UpdatesView(UpdateManager& updates, ViewEnvironment environment = {}, QWidget* parent = nullptr);

    QCheckBox* automaticChecksToggle() const { return checks_; }
    QCheckBox* automaticDownloadsToggle() const { return downloads_; }
    // What the download setting does in this build, under its toggle.
    Paragraph* downloadsNote() const { return downloadsNote_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QPushButton* doneButton() const { return done_; }
    TextLine* versionLine() const { return versionLine_; }

signals:
    // "Done": the presenter closes the sheet.
    void dismissRequested();

private:
    void refresh();

    UpdateManager& updates_;
    TextLine* versionLine_;
    QCheckBox* checks_;
    QCheckBox* downloads_;
    Paragraph* downloadsNote_;
    QPushButton* checkNow_;
    QPushButton* done_;
};
