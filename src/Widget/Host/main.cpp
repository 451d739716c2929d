// The widget host: loads the TavrikWidget plug-in from beside the host's own folder, then shows
// the configured widgets and serves reload requests, or answers one command for a script.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QPluginLoader>
#include <QSettings>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "ModelKit/BackgroundJob.h"
#include "Platform/DetachedJobs.h"
#include "Platform/LaunchRefusal.h"
#include "Platform/LocalSocketWidgetCenter.h"
#include "Platform/TerminationSignals.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/PoolPainting.h"
#include "Widget/Host/HostCommandLine.h"
#include "Widget/Host/HostSettings.h"
#include "Widget/Host/ReloadListener.h"
#include "Widget/Host/WidgetContainer.h"
#include "Widget/Host/WidgetHost.h"

#ifndef TAVRIK_WIDGET_PLUGIN_DIR
#define TAVRIK_WIDGET_PLUGIN_DIR "../lib/tavrik"
#endif

namespace {

constexpr std::chrono::seconds kReadsAtQuitTimeout{2};

void complain(const QString& message) {
    std::fprintf(stderr, "tavrik-widget-host: %s\n", qPrintable(message));
}

QString pluginPath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TAVRIK_WIDGET_PLUGIN_DIR "/TavrikWidget.so"));
}

int render(WidgetPlugin& plugin, const HostCommand& command) {
    const std::shared_ptr<const WidgetEntry> entry =
        command.preview ? plugin.snapshot(true) : plugin.timeline().entries.value(0);
    if (!entry) {
        complain(QStringLiteral("the plug-in gave no entry"));
        return 1;
    }
    const WidgetPicture picture =
        plugin.render(*entry, command.family, command.scale, QDateTime::currentDateTimeUtc());
    const QImage framed = WidgetContainer::framed(
        picture.image, command.dark ? WidgetContainer::Appearance::dark : WidgetContainer::Appearance::light);
    if (framed.isNull() || !framed.save(command.output, "PNG")) {
        complain(QStringLiteral("could not write ") + command.output);
        return 1;
    }
    return 0;
}

int run(QApplication& app, WidgetPlugin& plugin, const HostCommand& command) {
    ReloadListener listener(QString::fromStdString(LocalSocketWidgetCenter::defaultSocketPath()));
    switch (listener.start()) {
        case ReloadListener::Start::listening:
            break;
        case ReloadListener::Start::alreadyRunning:
            complain(QStringLiteral("already running"));
            return 1;
        case ReloadListener::Start::unavailable:
            complain(QStringLiteral("cannot listen at ") + listener.socketPath() +
                     QStringLiteral("; the widgets follow their timelines only"));
            break;
    }
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);
    QApplication::setQuitOnLastWindowClosed(false);

    QSettings store;
    HostSettings settings(store);
    WidgetHost host(plugin, settings, {command.logTimelines, true, command.dark});
    QObject::connect(&listener, &ReloadListener::reloadRequested, &host, &WidgetHost::reloadKind);
    QObject::connect(&host, &WidgetHost::lastWidgetRemoved, &app, &QCoreApplication::quit);
    host.start();
    const int status = app.exec();
    // A read still waiting (on a mount that does not answer) does not hold up the quit: the process
    // ends without tearing down what the read uses.
    if (!DetachedJobs::waitForAll(kReadsAtQuitTimeout)) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const HostCommand command = parseHostCommand(arguments);
    if (!command.error.isEmpty()) {
        complain(command.error);
        std::fputs(qPrintable(hostUsage()), stderr);
        return 2;
    }
    if (command.mode == HostCommand::Mode::help) {
        std::fputs(qPrintable(hostUsage()), stdout);
        return 0;
    }
    // The one-shot commands draw and print without a display.
    if (command.mode != HostCommand::Mode::run && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The threads painting waits for, before any task limit can refuse them; at the limit the host
    // says so and ends before the application (and its own threads) is made, as the application does.
    if (!PoolPainting::keepThreadsForGood()) {
        LaunchRefusal::say(kNoThreadWidgetsRefusal, "Tavrik Widgets");
        ::_exit(1);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrik"));
    QApplication::setApplicationName(QStringLiteral("tavrik-widget-host"));
    // The same fonts, style and appearance as the application; a picture asked for in dark is
    // drawn on the dark palette.
    ApplicationLook::start({.appearance = command.dark ? std::optional(Appearance::dark) : std::nullopt});

    QPluginLoader loader(pluginPath());
    auto* plugin = qobject_cast<WidgetPlugin*>(loader.instance());
    if (!plugin || plugin->interfaceVersion() != WidgetPlugin::kInterfaceVersion) {
        complain(QStringLiteral("the widget plug-in could not be loaded from ") + pluginPath() +
                 (plugin ? QStringLiteral(": another interface version") : QStringLiteral(": ") + loader.errorString()));
        return 1;
    }

    switch (command.mode) {
        case HostCommand::Mode::dumpTimeline: {
            const QJsonObject json = WidgetHost::timelineJson(plugin->configuration().kind, plugin->timeline());
            std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
            return 0;
        }
        case HostCommand::Mode::render:
            return render(*plugin, command);
        case HostCommand::Mode::run:
        case HostCommand::Mode::help:
            break;
    }
    return run(app, *plugin, command);
}
