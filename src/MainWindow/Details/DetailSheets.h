#pragma once
// Three sheets the main window presents over the map: the scan issues sheet (what the scan left
// unmeasured and the one follow-up that helps), the recommendation inspector (every location of
// one recommendation with its measured size, a filter, the exact command) and the cleanup script
// preview (which selected items become commands, which only comments, and the exact coloured
// text that "Copy" puts on the clipboard). Fixed sizes; lists are painted lazily; everything
// they do leaves through signals, the file manager and the clipboard. Copying a command or a
// script asks the presenter's guard first (the model's check that the map is still current),
// and a stale map turns the copy button into "Scan again". GUI thread only.

#include "MainWindow/Details/DetailSheetRules.h"
#include "MainWindow/Details/PathListView.h"
#include "ViewKit/SheetParts.h"
#include "Scanning/ScanSnapshot.h"
#include "ViewKit/ViewEnvironment.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CopyFeedbackButton;
class FileManagerHandOff;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

class ScanIssuesView : public SheetFrame {
    Q_OBJECT
public:
    struct Inputs {
        int64_t count = 0;
        std::vector<std::string> paths;
        std::map<std::string, std::string> reasons;
        int64_t photosSkippedCount = 0;
        int64_t musicSkippedCount = 0;
        ScanGapAction action = ScanGapAction::none;

        // The gaps of a finished scan, with the follow-up chosen for it.
        static Inputs of(const ScanSnapshot& snapshot, ScanGapAction action);
    };
    ScanIssuesView(const Inputs& inputs, FileManagerHandOff& fileManager, ViewEnvironment environment = {},
                   QWidget* parent = nullptr);

    QPushButton* actionButton() const { return action_; }
    PathListView* pathList() const { return list_; }
    CopyFeedbackButton* copyButton() const { return copy_; }
    QString explanationText() const;
    // The row menu's "Copy path": clears the clipboard and puts the path on it.
    void copyPath(int row);

signals:
    // After the sheet asked to be closed: perform the follow-up.
    void actionRequested();

private:
    std::vector<std::string> paths_;
    FileManagerHandOff& fileManager_;
    ViewEnvironment environment_;
    Paragraph* explanation_;
    QPushButton* action_ = nullptr;
    PathListView* list_;
    CopyFeedbackButton* copy_;
};

class RecommendationInspector : public SheetFrame {
    Q_OBJECT
public:
    // `canCopyCommand` is asked at the moment of copying (the presenter's check that the map is
    // still current); only true lets the command reach the clipboard.
    RecommendationInspector(Recommendation item, std::map<std::string, int64_t> sizes, bool needsFreshScan,
                            std::function<bool()> canCopyCommand, FileManagerHandOff& fileManager,
                            ViewEnvironment environment = {}, QWidget* parent = nullptr);

    void setFilter(const QString& filter);
    QLineEdit* filterField() const { return filter_; }
    QToolButton* clearButton() const { return clear_; }
    PathListView* locationList() const { return list_; }
    QString countText() const;
    CopyFeedbackButton* locationsCopyButton() const { return copyLocations_; }
    CopyFeedbackButton* commandCopyButton() const { return copyCommand_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    QString commandText() const;

signals:
    void rescanRequested();

private:
    void refreshLocations();

    Recommendation item_;
    std::map<std::string, int64_t> sizes_;
    std::vector<std::string> sorted_;
    std::vector<std::string> shown_;
    FileManagerHandOff& fileManager_;
    ViewEnvironment environment_;
    QLineEdit* filter_ = nullptr;
    QToolButton* clear_ = nullptr;
    TextLine* count_;
    QWidget* listPanel_;
    PathListView* list_;
    QPlainTextEdit* command_;
    CopyFeedbackButton* copyLocations_;
    CopyFeedbackButton* copyCommand_ = nullptr;
    QPushButton* scanAgain_ = nullptr;
};

class ScriptPreviewView : public SheetFrame {
    Q_OBJECT
public:
    ScriptPreviewView(std::vector<Recommendation> items, bool needsFreshScan, std::function<bool()> canCopyScript,
                      ViewEnvironment environment = {}, QWidget* parent = nullptr);

    void showFullText(bool full);
    bool isShowingFullText() const;
    // How far the pane just chosen has faded in (and the one left has faded out): 1 at rest.
    double paneOpacity() const;
    // The text of the full-text pane, exactly as shown.
    QString shownText() const;
    QPlainTextEdit* fullTextView() const { return fullText_; }
    CopyFeedbackButton* copyButton() const { return copy_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    QPushButton* overviewSegment() const { return overviewSegment_; }
    QPushButton* fullTextSegment() const { return fullSegment_; }

signals:
    void rescanRequested();

private:
    class PaneFade;
    std::vector<Recommendation> items_;
    QStackedWidget* panes_;
    PaneFade* fade_;
    QPlainTextEdit* fullText_;
    QPushButton* overviewSegment_;
    QPushButton* fullSegment_;
    CopyFeedbackButton* copy_ = nullptr;
    QPushButton* scanAgain_ = nullptr;
};
