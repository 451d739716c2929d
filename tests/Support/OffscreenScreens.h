#pragma once
// For tests of how windows fit screens other than the test screen (a laptop's 1366 by 768, a
// 1600 by 1000 screen at 150 %): the test runs itself again in a child process on the offscreen
// platform with the screens named, side by side, each of its own size and pixel ratio, and runs
// the child's disabled test there. In the child, `placeOn` puts a window on one of them.
//
//     const TestScreen screens[] = {{"laptop", 1366, 768, 1.0}, {"scaled", 1066, 666, 1.5}};
//     TEST(Sheets, FitEveryScreen) { expectPassesOnScreens(screens, "Sheets.DISABLED_OnScreens"); }
//     TEST(Sheets, DISABLED_OnScreens) { ... placeOn(&window, "laptop") ... }

#include <gtest/gtest.h>

#include "Support/ChildRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QTemporaryFile>
#include <QWidget>

#include <span>

namespace tavrik::test {

// A screen in logical pixels (what a 1600 by 1000 screen at 150 % offers is 1066 by 666 at 1.5),
// with a panel of `panel` logical pixels along its top (a 28-pixel panel at 150 % takes 19). The
// platform knows no panels: a child that gives its screens theirs calls Gallery::applyPanels.
struct TestScreen {
    const char* name;
    int width;
    int height;
    double pixelRatio;
    int panel = 0;
};

// Runs the disabled test `filter` names in a child on the offscreen platform with `screens`, and
// expects exactly that one test to pass.
inline void expectPassesOnScreens(std::span<const TestScreen> screens, const char* filter, int timeoutMs = 120'000) {
    QTemporaryFile config(QStringLiteral("%1/tavrik-screens-XXXXXX.json").arg(QDir::tempPath()));
    ASSERT_TRUE(config.open());
    QString json = QStringLiteral("{\"screens\": [");
    int x = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const TestScreen& screen = screens[i];
        json += QStringLiteral("%1{\"name\": \"%2\", \"x\": %3, \"y\": 0, \"width\": %4, \"height\": %5, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": %6, \"panel\": %7}")
                    .arg(i ? QStringLiteral(", ") : QString())
                    .arg(QString::fromLatin1(screen.name))
                    .arg(x)
                    .arg(screen.width)
                    .arg(screen.height)
                    .arg(screen.pixelRatio)
                    .arg(screen.panel);
        x += screen.width;
    }
    json += QStringLiteral("]}");
    config.write(json.toUtf8());
    config.flush();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    child.setProcessEnvironment(environment);
    expectChildPasses(child, QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_also_run_disabled_tests"),
                       QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)},
                      timeoutMs);
}

// In the child: the screen of that name, or null.
inline QScreen* screenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

// In the child: puts the window (not yet shown) at the top left of the screen of that name.
inline bool placeOn(QWidget* window, const char* name) {
    QScreen* screen = screenNamed(name);
    if (!screen) return false;
    window->setScreen(screen);
    window->move(screen->availableGeometry().topLeft());
    return true;
}

}  // namespace tavrik::test
