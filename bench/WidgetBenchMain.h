#pragma once
// The main of a widget benchmark: the offscreen platform unless another is asked for, the
// bundled fonts, then the registered benchmarks. `beforeExit` lets go of what the benchmarks kept
// while the application object still exists.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

#include "ViewKit/ViewFonts.h"

inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ViewFonts::registerBundled();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (beforeExit) beforeExit();
    benchmark::Shutdown();
    return 0;
}
