#include "App/DiskMapShellModel.h"

DiskMapShellModel::DiskMapShellModel(std::unique_ptr<DiskMapModel> model) : model_(std::move(model)) {
    model_->setParent(nullptr);
    connect(model_.get(), &DiskMapModel::stateChanged, this, &ShellModel::stateChanged);
}
