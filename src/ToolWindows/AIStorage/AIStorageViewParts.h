#pragma once
// The pieces of the AI storage window between its header and its note: the summary card, the
// search bar, the cleanup bar, the scanning state and the placeholder of an empty, stopped or
// fruitless search. Each shows what its inputs say (AIStorageViewRules decides everything) and
// reports the user's actions through signals; none holds the model. GUI thread only.

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "ToolWindows/AIStorage/AIStorageViewRules.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetParts.h"

class QHBoxLayout;
class QVBoxLayout;

// A symbol centred on a rounded square of the soft accent: the window's and the cards' tool tile.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(const QString& symbol, double side, double radius, double points, int weight,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double side_;
    double radius_;
    double points_;
    int weight_;
};

// The summary card: the total, what it covers and when it was measured, and on the trailing
// side the running move, the running scan with "Stop", or the warnings and "Scan"/"Refresh".
class AIStorageSummaryCard : public Panel {
    Q_OBJECT
public:
    explicit AIStorageSummaryCard(QWidget* parent = nullptr);
    void setInputs(const AIStorageViewRules::Summary& summary);
    // Compact (a short window): tighter insets, and the measuring date beside the subtitle rather
    // than on a line of its own.
    void setCompact(bool compact);

    QPushButton* scanButton() const { return scan_; }
    QPushButton* stopButton() const { return stop_; }
    QString totalText() const;
    QString subtitleText() const;
    // The lines of the trailing side that are shown now, top to bottom.
    QStringList sideLines() const;

signals:
    void scanRequested();
    void stopRequested();

private:
    void showFigures();

    QHBoxLayout* row_;
    QVBoxLayout* figures_;
    bool compact_ = false;
    QString subtitleText_;
    std::optional<QString> measuredText_;
    TextLine* total_;
    TextLine* subtitle_;
    TextLine* measured_;
    QProgressBar* busy_;
    TextLine* moveLine_;        // checking: held to one line
    Paragraph* movingLine_;     // moving: wraps within the column
    TextLine* movePath_;
    QProgressBar* scanBar_;
    TextLine* scanLine_;
    TextLine* scanTool_;
    QPushButton* stop_;
    QWidget* unreadable_;
    TextLine* unreadableLine_;
    QWidget* missing_;
    TextLine* missingLine_;
    QPushButton* scan_;
};

// The search bar: the search button (Ctrl+F), the field, the clear button while anything is
// typed and the count of listed locations.
class AIStorageSearchBar : public Panel {
    Q_OBJECT
public:
    explicit AIStorageSearchBar(QWidget* parent = nullptr);
    void setCounts(int64_t visible, int64_t total);

    QLineEdit* field() const { return field_; }
    QToolButton* searchButton() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QString countText() const;
    // Moves the keyboard focus into the field; the text stays.
    void focusField();

signals:
    void textChanged(const QString& text);

private:
    void refreshClear();

    QToolButton* search_;
    QLineEdit* field_;
    QToolButton* clear_;
    TextLine* count_;
    AnnouncedCount countSpoken_;
};

// The cleanup bar: what is selected, and the buttons to select, clear and move to the Trash.
class AIStorageCleanupBar : public Panel {
    Q_OBJECT
public:
    explicit AIStorageCleanupBar(QWidget* parent = nullptr);
    void setInputs(const AIStorageViewRules::CleanupBar& bar);
    // Compact (a short window): tighter insets, and the note under the selection a tool tip of it.
    void setCompact(bool compact);

    QPushButton* selectButton() const { return select_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* moveButton() const { return move_; }
    QString selectionText() const;
    QString noteText() const;

signals:
    void selectRequested();
    void clearRequested();
    void moveRequested();

private:
    QVBoxLayout* column_;
    QHBoxLayout* actions_;
    QWidget* texts_;
    bool compact_ = false;
    TextLine* selection_;
    Paragraph* note_;
    QPushButton* select_;
    QPushButton* clear_;
    QPushButton* move_;
};

// A large symbol over a title and an optional line, centred: the empty and stopped states, a
// scan that could not start and the search that found nothing. The line wraps: a sentence is
// shown whole.
class AIStoragePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit AIStoragePlaceholder(QWidget* parent = nullptr);
    void setContent(const QString& symbol, const QString& title, const QString& line);
    QString title() const;
    QString line() const;

private:
    SymbolIcon* symbol_;
    TextLine* title_;
    Paragraph* line_;
};

// The mascot beside "Following the footprints" while the first scan runs.
class AIStorageScanningView : public QWidget {
    Q_OBJECT
public:
    explicit AIStorageScanningView(const ViewEnvironment& environment, QWidget* parent = nullptr);
};
