#pragma once
// Holds the application's updater controller, created with the updater started at once.
// Until the updater layer is built, the default controller is a stand-in that does nothing.
// Created once by the application; main thread only.

#include "Support/UpdaterController.h"

#include <QObject>

#include <memory>

class UpdateManager : public QObject {
    Q_OBJECT
public:
    // A null controller means the stand-in.
    explicit UpdateManager(std::unique_ptr<UpdaterController> controller = nullptr,
                           QObject* parent = nullptr);

    UpdaterController& controller() { return *controller_; }

private:
    std::unique_ptr<UpdaterController> controller_;
};
