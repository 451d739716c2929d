#include "App/PortalPanel.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace PortalPanel {

QString windowHandle(QWidget* widget) {
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    QWidget* window = widget->window();
    return QStringLiteral("x11:") + QString::number(static_cast<qulonglong>(window->winId()), 16);
}

PortalFileChooser::Answer runModal(PortalFileChooser& portal, PortalFileChooser::Request request, QWidget* owner) {
    if (!portal.isConnected()) return {PortalFileChooser::Outcome::unavailable, {}};
    QWidget* window = owner ? owner->window() : QApplication::activeWindow();
    request.parentWindow = windowHandle(window);
    request.modal = true;

    // Shown but never on screen: the toolkit counts it as the modal window, and holds the input of
    // every other window of the application until it goes. Without a parent, no window that goes
    // meanwhile takes it along.
    QDialog holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setWindowModality(Qt::ApplicationModal);
    holder.setWindowTitle(request.title);
    std::optional<PortalFileChooser::Answer> answer;
    QPointer<QDialog> open(&holder);
    portal.ask(request, [&answer, open](const PortalFileChooser::Answer& given) {
        answer = given;
        if (open) open->done(QDialog::Accepted);
    });
    if (!answer) holder.exec();
    // Ended otherwise (the application quits): the portal closes its panel.
    if (!answer) portal.cancel();
    return answer.value_or(PortalFileChooser::Answer{PortalFileChooser::Outcome::cancelled, {}});
}

}  // namespace PortalPanel
