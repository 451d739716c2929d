#pragma once
// Stands in for the disk map model until it is wired in: never busy, nothing to export, and
// every scan request is refused with a message, so nothing claims a scan that did not happen.
// Main thread only.

#include "App/ShellModel.h"

class PlaceholderShellModel final : public ShellModel {
    Q_OBJECT
public:
    using ShellModel::ShellModel;

    bool isScanning() const override { return false; }
    bool isCleaning() const override { return false; }
    bool isMovingDuplicates() const override { return false; }
    bool wasScanStopped() const override { return false; }
    bool canExportSummary() const override { return false; }
    qint64 scanGeneration() const override { return 0; }
    std::optional<QString> scanError() const override { return scanError_; }
    std::string selectedPath() const override { return "/"; }

    void scan(const std::string& path) override;
    void chooseFolder() override;
    void saveSummary() override {}

private:
    void refuse();

    std::optional<QString> scanError_;
};
