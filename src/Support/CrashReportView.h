#pragma once
// The crash report sheet: when Tavrik closed, what it was mapping, the report in an editor where
// the user removes whatever they do not want to share (its lines kept whole, the editor scrolling
// both ways), and two ways out: "Not now" puts the
// report aside as handled, "Send report" sends the edited text. The edited text is never written
// back to the report or to any file. In a build without a report service the sheet says that
// nothing is sent and offers "Not now" alone. Neither button answers the Return key: only a
// press of the button itself sends or puts the report aside. Buttons follow the manager: both
// are disabled while a submission runs, and Send also while the trimmed text is shorter than 80
// characters.
// GUI thread only.

#include "Support/CrashReportManager.h"
#include "Support/SheetPage.h"
#include "ViewKit/ViewEnvironment.h"

#include <optional>

class Paragraph;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class CrashReportView : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kWidth = 680;

    // `manager` must outlive the view; `report` is the one shown, fixed for the sheet's life.
    CrashReportView(CrashReportManager& manager, const PendingCrashReport& report, ViewEnvironment environment = {},
                    QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* notNowButton() const { return notNow_; }
    // Null in a build without a report service.
    QPushButton* sendButton() const { return send_; }
    // The last send error, under the report; hidden while there is none.
    Paragraph* errorLine() const { return message_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Compact (a sheet on a short screen): the title without the mascot and the subtitle, and
    // tighter spaces, so that the editor keeps its few lines inside its card.
    void setCompact(bool compact);

    // The sheet takes its compact form where the room under the window it stands on is shorter.
    static constexpr int kCompactBelow = 560;
    CrashReportManager& manager_;
    QWidget* mascot_;
    QWidget* subtitle_;
    QVBoxLayout* reviewLayout_;
    bool compact_ = false;
    QPlainTextEdit* editor_;
    Paragraph* message_;
    QPushButton* notNow_;
    QPushButton* send_ = nullptr;
    std::optional<QString> shownError_;
    bool fitted_ = false;
};
