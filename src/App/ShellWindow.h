#pragma once
// The main window scene "main": one window titled "Tavrik", 1400 by 850 at first (less on a
// smaller screen), holding either the first-run guide or the main window content. The content,
// below the menu bar, has a minimum width of 1100 and a minimum height of 720 while the guide is
// shown, else 660; on a screen with less room the window takes the room there is (ScreenFit). It
// tints its controls with the theme's accent, hosts the sheets, opens its first menu on F10, and
// announces each time its content is put on screen: once the window, shown, is exposed (mapped by
// the window manager), not when it is asked to show.
// Main thread only.

#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <functional>

#include "MainWindow/MainWindowRules.h"

class SheetHost;

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1400;
    static constexpr int kDefaultHeight = 850;
    static constexpr int kMinimumWidth = 1100;
    static constexpr int kOnboardingMinimumHeight = 720;
    static constexpr int kContentMinimumHeight = MainWindowRules::kMinimumContentHeight;

    explicit ShellWindow(QWidget* parent = nullptr);

    // The size the window opens with where it has `room` on screen (ScreenFit::room): 1400 by 850
    // where that fits, else no more than the room (an empty room, when no screen is known, leaves
    // the default).
    static QSize firstSize(QSize room);

    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content, bool isOnboarding);
    // Opens the menu bar's first menu, as F10 does.
    void openFirstMenu();
    SheetHost& sheets() { return *sheets_; }

signals:
    void contentShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The content's minimum with the menu bar above it.
    QSize minimumForContent() const;

    SheetHost* sheets_;
    bool onboarding_ = false;
    std::function<void()> fitToScreen_;
    bool announcing_ = false;  // shown, and waiting to be exposed to announce its content
};
