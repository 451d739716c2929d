#include "Support/UpdateManager.h"

namespace {

class StandInUpdaterController final : public UpdaterController {
public:
    void startUpdater() override {}
    void checkForUpdates() override {}
};

}  // namespace

UpdateManager::UpdateManager(std::unique_ptr<UpdaterController> controller, QObject* parent)
    : QObject(parent),
      controller_(controller ? std::move(controller) : std::make_unique<StandInUpdaterController>()) {
    controller_->startUpdater();
}
