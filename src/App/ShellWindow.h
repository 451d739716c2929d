#pragma once
// The main window scene "main": one window titled "Tavrik", 1400 by 850 at first (less on a
// smaller screen), holding either the first-run guide or the main window content, with a minimum
// width of 1100 and a minimum height of 720 while the guide is shown, else 660. It tints its
// controls with the theme's accent, hosts the sheets, opens its first menu on F10, and announces each time its content is put
// on screen: once the window, shown, is exposed (mapped by the window manager), not when it is
// asked to show.
// Main thread only.

#include <QMainWindow>
#include <QRect>
#include <QSize>

class SheetHost;

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1400;
    static constexpr int kDefaultHeight = 850;
    static constexpr int kMinimumWidth = 1100;
    static constexpr int kOnboardingMinimumHeight = 720;
    static constexpr int kContentMinimumHeight = 660;

    explicit ShellWindow(QWidget* parent = nullptr);

    // The size the window opens with on a screen whose free area is `available`: 1400 by 850
    // where that fits, else the free area, but never below the minimum (an invalid `available`,
    // when no screen is known, leaves the default).
    static QSize firstSize(const QRect& available, int minimumHeight = kContentMinimumHeight);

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
    SheetHost* sheets_;
    bool announcing_ = false;  // shown, and waiting to be exposed to announce its content
};
