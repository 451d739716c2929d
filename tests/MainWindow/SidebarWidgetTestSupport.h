#pragma once
// Finding the sidebar's sheet buttons by their titles in offscreen tests.

#include <QPushButton>
#include <QString>
#include <QWidget>

namespace tavrik::test {

// The first push button below `root` titled `title`, or null.
inline QPushButton* buttonTitled(QWidget* root, const QString& title) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

}  // namespace tavrik::test
