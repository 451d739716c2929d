#pragma once
// The two lists of the space tracker window's right column, each painted by one widget
// (PaintedRowList) whatever its length, with an empty state in its place while it has no rows:
//
// - DownloadsListView: the recent downloads, in the tracker's order. A row shows the file's icon
//   (an installer's box or a document) in the review colour when the download deserves a review,
//   its name cut in the middle, "REVIEW" beside a suggested one, its size and the day it came, a
//   "Show in File Manager" button and a "Review moving to Trash" button (disabled while a
//   download moves). Above the rows: the title with the refresh button, the explanation and,
//   only while something is suggested, the hint strip with the count.
// - HistoryListView: the cleanup history, newest first: the kind's icon, the title cut at its
//   end, the date and time, and the trailing text of the kind.
//
// Both report what the user asks for and change nothing themselves. Names and titles are shown
// as plain text. Rows are known by the download's path (the history entry's id), so a press
// and its release act on the same download even if the list changed in between.
// GUI thread only.

#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/ViewEnvironment.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PaintedRowList;
class QStackedLayout;

namespace SpaceTrackerParts {

inline constexpr double kRowHeight = 51;
inline constexpr double kRowSpacing = 7;

// A borderless button showing one symbol, drawn in the current appearance's colour, with a soft
// fill under the pointer.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, double points, const ThemeColor& colour, const QString& help,
                 QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    double points_;
    ThemeColor colour_;
};

// What a list shows while it has no rows: a large symbol, a title and a description, centred in
// at least 260 points of height.
class TrackerEmptyState : public QWidget {
    Q_OBJECT
public:
    TrackerEmptyState(const QString& symbol, const QString& title, const QString& description,
                      QWidget* parent = nullptr);
    QString title() const { return title_; }
    QString description() const { return description_; }
    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString title_;
    QString description_;
};

class DownloadsListView : public QWidget {
    Q_OBJECT
public:
    // The parts of a row that react to the pointer.
    enum Region { revealRegion = 1, trashRegion = 2 };

    // What a row draws, for tests and accessibility.
    struct RowLook {
        QString name;     // the file name as shown (before shortening)
        QString details;  // size · date
        QString symbol;   // "shippingbox" or "doc.fill"
        bool review = false;
    };

    explicit DownloadsListView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~DownloadsListView() override;

    // The tracker's downloads and move flag; `now` decides the review hints.
    void setInputs(const std::vector<TrackedDownload>& downloads, bool isMovingDownload, Timestamp now);

    PaintedRowList* rows() const { return list_; }
    TrackerEmptyState* emptyState() const { return empty_; }
    QWidget* hintStrip() const;
    QString hintCountText() const;
    QAbstractButton* refreshButton() const { return refresh_; }
    int rowCount() const;
    RowLook rowLook(int index) const;
    // Where a row's button is, in the row list's coordinates; whether it takes clicks now.
    QRectF buttonRect(int index, Region region) const;
    bool isButtonEnabled(int index, Region region) const;
    // The download of row `index`.
    const TrackedDownload& download(int index) const;
    // A row's menu while it is open.
    QMenu* openMenu() const { return menu_.data(); }

signals:
    void refreshRequested();
    void revealRequested(const TrackedDownload& download);
    void trashRequested(const TrackedDownload& download);

private:
    class Delegate;
    class HintStrip;

    std::unique_ptr<Delegate> delegate_;
    PaintedRowList* list_;
    TrackerEmptyState* empty_;
    QStackedLayout* body_;
    HintStrip* hint_;
    SymbolButton* refresh_;
    QPointer<QMenu> menu_;
    // What the rows were made from.
    std::optional<std::vector<TrackedDownload>> shownDownloads_;
    std::vector<bool> shownReview_;
};

class HistoryListView : public QWidget {
    Q_OBJECT
public:
    struct RowLook {
        QString title;
        QString date;
        QString symbol;  // "trash" or "sparkles"
        QString trailing;
    };

    explicit HistoryListView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~HistoryListView() override;

    void setActivities(const std::vector<CleanupActivity>& activities);

    PaintedRowList* rows() const { return list_; }
    TrackerEmptyState* emptyState() const { return empty_; }
    int rowCount() const;
    RowLook rowLook(int index) const;

private:
    class Delegate;

    std::unique_ptr<Delegate> delegate_;
    PaintedRowList* list_;
    TrackerEmptyState* empty_;
    QStackedLayout* body_;
    std::optional<std::vector<CleanupActivity>> shownActivities_;
};

}  // namespace SpaceTrackerParts
