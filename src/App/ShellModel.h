#pragma once
// What the application shell (menus, menu-bar extra, first-run switch) reads from and asks of
// the disk map model: the busy flags the menus are disabled by, the scan generation that tells
// whether a scan started, and the operations the menu commands forward to. The disk map model
// provides it; the shell never changes model state other than through these operations.
// `stateChanged` follows any change of a value read here. Main thread only.

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class ShellModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isScanning() const = 0;
    virtual bool isCleaning() const = 0;
    virtual bool isMovingDuplicates() const = 0;
    virtual bool wasScanStopped() const = 0;
    virtual bool canExportSummary() const = 0;
    // Increases when a scan starts (and when a saved map is shown).
    virtual qint64 scanGeneration() const = 0;
    // Message of the last failed or refused model action.
    virtual std::optional<QString> scanError() const = 0;
    // The folder being mapped; "/" before anything was mapped.
    virtual std::string selectedPath() const = 0;

    // Starts a scan of the folder with no selection to preserve (or refuses, setting scanError).
    virtual void scan(const std::string& path) = 0;
    virtual void chooseFolder() = 0;
    virtual void saveSummary() = 0;
    // Checks in the background whether the map on screen still matches the disk; called when
    // the main window is shown and when the application becomes active.
    virtual void refreshMapFreshness() {}

signals:
    void stateChanged();
};
