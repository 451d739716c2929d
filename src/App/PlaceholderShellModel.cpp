#include "App/PlaceholderShellModel.h"

void PlaceholderShellModel::scan(const std::string&) {
    refuse();
}

void PlaceholderShellModel::chooseFolder() {
    refuse();
}

void PlaceholderShellModel::refuse() {
    scanError_ = QString("Scanning is not available in this build of Tavrik yet.");
    emit stateChanged();
}
