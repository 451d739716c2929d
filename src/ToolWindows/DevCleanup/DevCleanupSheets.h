#pragma once
// The two sheets around a move of generated folders to the Trash. The confirmation lists every
// folder the move would take (kind symbol, full path, measured size) with their count and total,
// and asks once; the report lists each folder's outcome with the move's sentence about it and,
// for a folder that stayed, a button that shows it in the file manager. Both are the shared move
// sheets (MoveSheetFrame over a PathCardList) and change nothing themselves: they ask their
// presenter through signals. Neither sets a default button: Return moves and starts nothing but
// through the button holding the focus (the confirmation opens on Cancel, the report on Done).
//
// `DevCleanupSheets::present…` are the presenters the tool window uses: they put a sheet up over
// the window's sheet host and tie its buttons to the model. GUI thread only.

#include <QPushButton>

#include <vector>

#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/ViewEnvironment.h"

class DevCleanupModel;
class SheetHost;

class DevCleanupConfirmationView : public MoveConfirmationFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{630, 550};

    // `items`: the folders to move, in the result's order.
    explicit DevCleanupConfirmationView(const std::vector<DevCleanupItem>& items,
                                        ViewEnvironment environment = {}, QWidget* parent = nullptr);
};

class DevCleanupReportView : public MoveSheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{620, 500};

    explicit DevCleanupReportView(const DevCleanupReport& report, ViewEnvironment environment = {},
                                  QWidget* parent = nullptr);

    QPushButton* doneButton() const { return done_; }
    QPushButton* refreshButton() const { return refresh_; }
    PathCardList* folders() const { return folders_; }

signals:
    // After the sheet asked to be closed from "Refresh folders".
    void scanAgainRequested();

private:
    PathCardList* folders_;
    QPushButton* done_;
    QPushButton* refresh_;
};

namespace DevCleanupSheets {

inline constexpr const char* kConfirmationKey = "devCleanupConfirmation";
inline constexpr const char* kReportKey = "devCleanupReport";

// Puts up the confirmation of the model's selected folders, which binds them in the model
// (DevCleanupModel::askToMoveSelected). Its move button closes the sheet and then asks the model
// to move exactly those (the model may refuse; nothing is said then); however else it closes, the
// model lets them go. The window behind takes no action while it is up. Nothing while the sheet is
// up already.
void presentConfirmation(SheetHost& sheets, DevCleanupModel& model, const ViewEnvironment& environment = {});

// Puts up the model's report (nothing without one). However the sheet closes, the model forgets
// the report; "Refresh folders" closes it and then searches the same folder again.
void presentReport(SheetHost& sheets, DevCleanupModel& model, const ViewEnvironment& environment = {});

}  // namespace DevCleanupSheets
