#include "App/DiskMapShellModel.h"

DiskMapShellModel::DiskMapShellModel(std::unique_ptr<DiskMapModel> model) : model_(std::move(model)) {
    model_->setParent(nullptr);
    for (auto signal : {&DiskMapModel::isScanningChanged, &DiskMapModel::isCleaningChanged,
                        &DiskMapModel::isMovingDuplicatesChanged, &DiskMapModel::wasScanStoppedChanged,
                        &DiskMapModel::scanGenerationChanged, &DiskMapModel::scanErrorChanged,
                        &DiskMapModel::selectedURLChanged, &DiskMapModel::snapshotChanged,
                        &DiskMapModel::scanPreviewChanged}) {
        connect(model_.get(), signal, this, &ShellModel::stateChanged);
    }
}
