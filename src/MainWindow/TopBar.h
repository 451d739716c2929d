#pragma once
// The strip across the top of the main window: mascot, product name, the scanned-location
// label, the status pill, Choose Folder, the Locations menu, copy summary and Scan/Stop, with
// a thin rule at the bottom over which the progress rail runs while something is measured.
// Below 1250 points wide the buttons drop their titles. It keeps no model state: the window
// refreshes it from the model (`refresh`) and it calls the model's operations.
// Main thread only.

#include <QWidget>

#include <string>

#include "ViewKit/ViewEnvironment.h"

class BrandPimmo;
class DiskMapModel;
class MainWindowState;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class ScanElapsedLabel;
class ScanningPimmo;
class ScanProgressRail;

class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 54;

    TopBar(DiskMapModel& model, MainWindowState& state, ViewEnvironment environment = {}, QWidget* parent = nullptr);

    void refresh();
    bool isCompact() const;

    QWidget* locationLabel() const;
    // The scanned-location label's text as drawn now.
    QString locationText() const;
    QLabel* statusText() const { return statusText_; }
    QWidget* statusPill() const { return pill_; }
    QPushButton* chooseButton() const { return choose_; }
    QToolButton* locationsButton() const { return locations_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* scanButton() const { return scan_; }
    ScanProgressRail* progressRail() const { return rail_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class LocationLabel;

    // Centres the mascots on their place in the row.
    void placeMascots();
    void copySummary();
    void scanOrStop();
    void fillLocations(QMenu* menu);

    DiskMapModel& model_;
    MainWindowState& state_;
    ViewEnvironment environment_;
    QWidget* mascotPlace_;
    BrandPimmo* brand_;
    ScanningPimmo* scanning_;
    LocationLabel* location_;
    QWidget* pill_;
    QWidget* dot_;
    QLabel* statusText_;
    QLabel* elapsedDot_;
    ScanElapsedLabel* elapsed_;
    QPushButton* choose_;
    QToolButton* locations_;
    QPushButton* copy_;
    QPushButton* scan_;
    ScanProgressRail* rail_;
};
