#pragma once
// The two sheets around a move of duplicate copies to the Trash, both built from the shared move
// sheet parts. The confirmation lists every copy about to go (name, whole path, size) with their
// count and logical size and asks once; the report lists every selected copy's outcome with the
// mover's sentence and, on a copy that stayed, a button that shows it in the file manager.
//
// Neither changes anything itself: they ask their presenter through signals (the window closes
// the confirmation before it starts the move, and closes the report before it searches again).
// No button is the default: Return neither moves nor searches. GUI thread only.

#include <QPushButton>

#include <vector>

#include "Tools/Duplicates/DuplicateScanResult.h"
#include "Tools/Duplicates/DuplicateTrashReport.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/ViewEnvironment.h"

class DuplicateTrashConfirmationView : public MoveConfirmationFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{630, 550};
    static constexpr const char* kSheetKey = "duplicateTrashConfirmation";

    // `files`: the copies to move, in the order the presenter lists them.
    explicit DuplicateTrashConfirmationView(const std::vector<DuplicateFile>& files,
                                            ViewEnvironment environment = {}, QWidget* parent = nullptr);
};

class DuplicateTrashReportView : public MoveSheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{620, 500};
    static constexpr const char* kSheetKey = "duplicateTrashReport";

    explicit DuplicateTrashReportView(const DuplicateTrashReport& report, ViewEnvironment environment = {},
                                      QWidget* parent = nullptr);

    QPushButton* doneButton() const { return done_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    PathCardList* list() const { return list_; }

signals:
    // "Scan duplicates again", after the sheet asked to be closed (dismissRequested).
    void scanAgainRequested();

private:
    PathCardList* list_;
    QPushButton* done_;
    QPushButton* scanAgain_;
};
