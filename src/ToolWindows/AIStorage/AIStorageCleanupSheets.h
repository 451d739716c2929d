#pragma once
// The two sheets around a move of AI caches and logs to the Trash. The confirmation lists every
// location the move would take (kind symbol, label, full path, measured size) with their count
// and total, and asks once; the report lists each location's outcome with the move's sentence
// about it and, for a location that stayed, a button that shows it in the file manager. Both are
// fixed-size contents on the shared move-sheet parts that change nothing themselves: they ask
// their presenter through signals. Neither has a default button: Return moves and starts
// nothing but through the button holding the focus (the confirmation opens on Cancel, the report
// on Done).
//
// `AIStorageCleanupSheets::present…` are the presenters the AI storage window uses: they put a
// sheet up over the window's sheet host and tie its buttons to the model. GUI thread only.

#include <QPushButton>

#include <vector>

#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AIStorage/AIStorageRecords.h"
#include "ViewKit/MoveSheets.h"

class AIStorageModel;
class SheetHost;

class AIStorageCleanupConfirmationView : public MoveConfirmationFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{630, 520};

    // `locations`: the locations to move, in the model's order.
    explicit AIStorageCleanupConfirmationView(const std::vector<AIStorageLocation>& locations,
                                              ViewEnvironment environment = {}, QWidget* parent = nullptr);
};

class AIStorageCleanupReportView : public MoveSheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{620, 500};

    explicit AIStorageCleanupReportView(const AIStorageCleanupReport& report, ViewEnvironment environment = {},
                                        QWidget* parent = nullptr);

    QPushButton* doneButton() const { return done_; }
    QPushButton* refreshButton() const { return refresh_; }
    PathCardList* list() const { return list_; }

signals:
    // After the sheet asked to be closed from "Refresh AI storage".
    void refreshRequested();

private:
    PathCardList* list_;
    QPushButton* done_;
    QPushButton* refresh_;
};

namespace AIStorageCleanupSheets {

inline constexpr const char* kConfirmationKey = "aiStorageConfirmation";
inline constexpr const char* kReportKey = "aiStorageReport";

// Puts up the confirmation of the model's selected locations as they are now, which binds them in
// the model (AIStorageModel::askToMoveSelected). Its move button closes the sheet and then asks
// the model to move exactly those (the model may refuse; nothing is said then); however else it
// closes, the model lets them go. The window behind takes no action while it is up. Nothing while
// the sheet is up already.
void presentConfirmation(SheetHost& sheets, AIStorageModel& model, const ViewEnvironment& environment = {});

// Puts up the model's report (nothing without one, or while it is up). However the sheet
// closes, the model forgets the report; "Refresh AI storage" closes it and then scans again.
void presentReport(SheetHost& sheets, AIStorageModel& model, const ViewEnvironment& environment = {});

}  // namespace AIStorageCleanupSheets
