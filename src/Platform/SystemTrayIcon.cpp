#include "Platform/SystemTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

SystemTrayIcon::SystemTrayIcon(const QIcon& icon, const QString& toolTip, Actions actions)
    : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>(icon)) {
    icon_->setToolTip(toolTip);
    if (actions.onActivated) menu_->addAction("Show Panel", actions.onActivated);
    if (actions.openMainWindow) menu_->addAction("Open Tavrik", actions.openMainWindow);
    if (actions.quit) {
        menu_->addSeparator();
        menu_->addAction("Quit Tavrik", actions.quit);
    }
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [onActivated = actions.onActivated](QSystemTrayIcon::ActivationReason reason) {
                         if (!onActivated) return;
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                             onActivated();
                         }
                     });
}

SystemTrayIcon::~SystemTrayIcon() {
    icon_->hide();
    icon_->setContextMenu(nullptr);
}

bool SystemTrayIcon::isAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::setVisible(bool visible) {
    icon_->setVisible(visible);
}

bool SystemTrayIcon::isVisible() const {
    return icon_->isVisible();
}

QRect SystemTrayIcon::geometry() const {
    return icon_->geometry();
}
