#pragma once
// The two sheets around an in-app cleanup. The confirmation lists exactly what will be done to
// each selected location and asks once; the result reports each item's outcome, the folders
// that could not be moved (each with a reveal button) and whether the map shows the change yet.
// Both are fixed-size sheet contents that change nothing themselves: they ask their presenter
// through signals. GUI thread only.

#include "Cleanup/CleanupReport.h"
#include "ViewKit/SheetParts.h"
#include "Scanning/Recommendation.h"
#include "ViewKit/ViewEnvironment.h"

#include <vector>

class ActivitySpinner;
class FileManagerHandOff;
class QLabel;

class CleanupConfirmationView : public SheetFrame {
    Q_OBJECT
public:
    // `items`: the selected safe recommendations in list order; `measuredBytes`: their footprint
    // with nested folders counted once; `reviewCount`: selected review items, left out.
    CleanupConfirmationView(const std::vector<Recommendation>& items, int64_t measuredBytes, int reviewCount,
                            ViewEnvironment environment = {}, QWidget* parent = nullptr);

    QPushButton* cleanButton() const { return clean_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // The user confirmed. The presenter closes the sheet and starts the cleanup.
    void cleanRequested();

private:
    QPushButton* clean_;
    QPushButton* cancel_;
};

class CleanupResultView : public SheetFrame {
    Q_OBJECT
public:
    CleanupResultView(const CleanupReport& report, FileManagerHandOff& fileManager, ViewEnvironment environment = {},
                      QWidget* parent = nullptr);

    // The model's refresh state; the footer follows it while the sheet stays open.
    void setMapState(bool isRefreshingMap, bool hasUpdatedMap);
    QString statusText() const;
    QPushButton* scanAgainButton() const { return scanAgain_; }
    QPushButton* doneButton() const { return done_; }
    // Shown, turning, while the map is being refreshed.
    ActivitySpinner* refreshIndicator() const { return spinner_; }

signals:
    // After the sheet asked to be closed from "Scan again".
    void scanAgainRequested();

private:
    const CleanupReport report_;
    Paragraph* status_;
    ActivitySpinner* spinner_;
    QPushButton* scanAgain_;
    QPushButton* done_;
};
