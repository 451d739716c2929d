#pragma once
// Sheets as users meet them: presented by a SheetHost over a window, inside the host's QDialog,
// where Qt would make push buttons default by themselves. A sheet test builds its view here
// rather than on its own, so the dialog's changes are part of what it checks.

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

    // The titles of the buttons Return presses in the sheet: first with the focus where the
    // dialog put it when it showed, then with each enabled push button holding the focus in
    // turn (a button Return presses from several places is listed once). A sheet with a default
    // answers Return from everywhere: a place where Return then presses nothing is listed as
    // "(nothing from TITLE)".
    QStringList returnPresses() const {
        QStringList pressed;
        QDialog* sheet = dialog();
        if (!sheet || !active_) return {QStringLiteral("(the sheet never became active)")};
        const QList<QPushButton*> buttons = sheet->findChildren<QPushButton*>();
        int pressesNow = 0;
        std::vector<QMetaObject::Connection> connections;
        for (QPushButton* button : buttons) {
            connections.push_back(QObject::connect(button, &QPushButton::clicked, [&pressed, &pressesNow, button] {
                ++pressesNow;
                if (!pressed.contains(button->text())) pressed.push_back(button->text());
            }));
        }
        QStringList silent;
        const auto pressReturn = [sheet, &pressesNow, &silent] {
            QWidget* target = sheet->focusWidget() ? sheet->focusWidget() : sheet;
            pressesNow = 0;
            QTest::keyClick(target, Qt::Key_Return);
            if (pressesNow == 0) {
                auto* button = qobject_cast<QPushButton*>(target);
                silent.push_back(button ? button->text() : QStringLiteral("the sheet"));
            }
        };
        pressReturn();
        for (QPushButton* button : buttons) {
            if (!button->isVisibleTo(sheet) || !button->isEnabled()) continue;
            button->setFocus(Qt::TabFocusReason);
            pressReturn();
        }
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        if (!pressed.isEmpty()) {
            for (const QString& place : silent)
                pressed.push_back(QStringLiteral("(nothing from %1)").arg(place));
        }
        return pressed;
    }

private:
    std::unique_ptr<QWidget> window_;
    SheetHost* host_ = nullptr;
    View* view_ = nullptr;
    bool active_ = false;
    bool exposed_ = false;
};

}  // namespace tavrik::test
