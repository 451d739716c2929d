#include "MainWindow/MainWindowTools.h"

#include <utility>

MainWindowTools::MainWindowTools(AIStorageModelServices aiStorage, DevCleanupModelServices devCleanup)
    : aiStorage_(std::move(aiStorage)), devCleanup_(std::move(devCleanup)) {}

void MainWindowTools::stopBackgroundWork() {
    devCleanup_.stopBackgroundWork();
}
