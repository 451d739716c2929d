#pragma once
// A tool button whose look a style sheet gives (its text colour, no border, no menu arrow): the
// categories pull-down and the match menus of the explorer. A style sheet that draws a button's
// border draws the whole button itself and leaves the application style's focus ring out, so this
// button draws the ring over what the sheet drew, by the one rule of FocusRing. GUI thread only.

#include <QToolButton>

class DressedToolButton : public QToolButton {
public:
    explicit DressedToolButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
