#pragma once
// The space tracker window's two sheets, built on the shared move sheet frame:
//
// - MoveDownloadConfirmation: "Move this download to Trash?", the file's name, what Tavrik
//   checks first, "Cancel" and the destructive "Move <file name> to Trash". Only the file's name
//   is in the button (its folder never), as plain text with "&" doubled so it makes no mnemonic,
//   shortened in the middle when it would not fit. Neither button answers Return: moving takes a
//   deliberate click.
// - MoveErrorAlert: "Couldn’t move download" with the tracker's message as plain text (or the
//   fallback once the message was cleared) and "OK", which Return presses. The message can be
//   selected and wraps anywhere a long path needs it; the alert keeps its width and grows in
//   height to show the whole message, up to the screen's free height, past which it scrolls.
//
// Both only report the user's answer; the window acts on it (the confirmation through the tools'
// one presenter, MoveSheetPresenting). GUI thread only.

#include "Tools/Activity/TrackedDownload.h"
#include "ViewKit/MoveSheets.h"

#include <optional>
#include <string>

class QPushButton;
class QTextEdit;

namespace SpaceTrackerParts {

class MoveDownloadConfirmation : public MoveSheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{540, 236};

    explicit MoveDownloadConfirmation(const TrackedDownload& download, ViewEnvironment environment = {},
                                      QWidget* parent = nullptr);

    QPushButton* moveButton() const { return move_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The whole title of the move button, before any shortening.
    QString moveTitle() const { return moveTitle_; }
    WrappedLines* nameLine() const { return name_; }

signals:
    // The move button; Cancel asks to be dismissed (dismissRequested).
    void moveRequested();

private:
    WrappedLines* name_;
    QPushButton* move_;
    QPushButton* cancel_;
    QString moveTitle_;
};

class MoveErrorAlert : public MoveSheetFrame {
    Q_OBJECT
public:
    // Its width, and its height with a short message.
    static constexpr QSize kSize{460, 190};

    explicit MoveErrorAlert(const std::optional<std::string>& moveError, ViewEnvironment environment = {},
                            QWidget* parent = nullptr);

    // The tracker's message now: the fallback text once it was cleared.
    void setMoveError(const std::optional<std::string>& moveError);
    QString message() const;
    QPushButton* okButton() const { return ok_; }

signals:
    void acknowledged();

private:
    // Takes the height the message needs (the sheet around follows).
    void fitMessage();

    QTextEdit* message_;
    QPushButton* ok_;
};

}  // namespace SpaceTrackerParts
