#pragma once
// Sheets as users meet them: presented by a SheetHost over a window, inside the host's QDialog,
// where Qt would make push buttons default by themselves, with Return pressing the focused button
// (ButtonKeys, which the widget tests' main installs as the application does). A sheet test builds
// its view here rather than on its own, so the dialog's changes are part of what it checks.

#include "ViewKit/SheetHost.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <utility>

namespace tavrik::test {

template <typename View>
class PresentedSheet {
public:
    template <typename... Arguments>
    explicit PresentedSheet(Arguments&&... arguments) : window_(std::make_unique<QWidget>()) {
        window_->resize(1000, 760);
        window_->show();
        // On screen first: a sheet asked for before that waits for it.
        exposed_ = QTest::qWaitForWindowExposed(window_.get());
        host_ = new SheetHost(window_.get());  // owned by the window
        view_ = new View(std::forward<Arguments>(arguments)...);
        host_->present(QStringLiteral("sheet"), view_, {});
        // Active, as a sheet the user meets: a button that takes the focus gets its focus event.
        if (QDialog* sheet = dialog()) {
            sheet->activateWindow();
            active_ = QTest::qWaitForWindowActive(sheet);
        }
        QApplication::processEvents();
    }

    View& view() const { return *view_; }
    QDialog* dialog() const { return host_->sheet(QStringLiteral("sheet")); }
    // The sheet became the active window, as the user meets it.
    bool isActive() const { return exposed_ && active_; }

    // The titles of the buttons Return presses in the sheet while no button holds the focus (the
    // sheet's default, if any), and then, for each enabled push button holding the focus in turn,
    // what Return presses there unless it is that button itself: "(TITLE pressed OTHER)" or
    // "(nothing from TITLE)". Empty for a sheet without a default whose focused buttons each take
    // their own Return.
    QStringList returnPresses() const {
        QDialog* sheet = dialog();
        if (!sheet || !active_) return {QStringLiteral("(the sheet never became active)")};
        const QList<QPushButton*> buttons = sheet->findChildren<QPushButton*>();
        QStringList pressedNow;
        std::vector<QMetaObject::Connection> connections;
        for (QPushButton* button : buttons) {
            connections.push_back(QObject::connect(
                button, &QPushButton::clicked, [&pressedNow, button] { pressedNow.push_back(button->text()); }));
        }
        QStringList found;
        sheet->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(sheet, Qt::Key_Return);
        found = pressedNow;
        for (QPushButton* button : buttons) {
            if (!button->isVisibleTo(sheet) || !button->isEnabled()) continue;
            button->setFocus(Qt::TabFocusReason);
            pressedNow.clear();
            QTest::keyClick(button, Qt::Key_Return);
            if (pressedNow.isEmpty())
                found.push_back(QStringLiteral("(nothing from %1)").arg(button->text()));
            else if (pressedNow != QStringList{button->text()})
                found.push_back(QStringLiteral("(%1 pressed %2)").arg(button->text(), pressedNow.join(QStringLiteral(", "))));
        }
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        return found;
    }

private:
    std::unique_ptr<QWidget> window_;
    SheetHost* host_ = nullptr;
    View* view_ = nullptr;
    bool active_ = false;
    bool exposed_ = false;
};

}  // namespace tavrik::test
