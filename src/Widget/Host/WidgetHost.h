#pragma once
// The running host: one window per configured widget, all showing the entry of the plug-in's
// current timeline. A timeline is asked for at start, when its reload date comes, and at once
// when a reload of the plug-in's kind is requested; requests that arrive while one is read are
// served by one more read after it. The plug-in is asked on a thread of its own (it reads a file
// and the volume, which may not answer) and the answer applied here; a read for which no thread
// could be had (the user's task limit) is asked again a moment later, until one can. Main thread
// only.
//
// With `logTimelines`, each timeline applied is written to standard output as one line of JSON:
// {"reason": "start" | "request" | "due", "timeline": {...}} — for scripts and tests.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

#include "Widget/Host/HostSettings.h"
#include "Widget/WidgetPlugin.h"

class DesktopWidgetWindow;
class QMessageBox;
class QJsonObject;

class WidgetHost : public QObject {
    Q_OBJECT
public:
    // How long after a read found no thread it is tried again.
    static constexpr std::chrono::milliseconds kRetryWithoutThread{1000};

    struct Options {
        bool logTimelines = false;
        bool showWindows = true;
        bool darkDesktop = false;  // frame for a dark desktop whatever the palette says
    };

    WidgetHost(WidgetPlugin& plugin, HostSettings& settings, Options options, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Opens the configured widgets and asks for the first timeline.
    void start();
    // A reload request for `kind`; other kinds are not ours.
    void reloadKind(const QString& kind);

    std::shared_ptr<const WidgetEntry> currentEntry() const { return entry_; }
    const std::vector<std::unique_ptr<DesktopWidgetWindow>>& windows() const { return windows_; }

    // Where a new widget of `size` goes in `area`: the first spot down the right edge, then down
    // each column to its left, that keeps clear of every `taken` window.
    static QPoint freePlace(const QSize& size, const std::vector<QRect>& taken, const QRect& area);

    // The timeline as JSON: {"kind", "entries": [...], "reloadAfter"}.
    static QJsonObject timelineJson(const QString& kind, const WidgetTimeline& timeline);

signals:
    void timelineApplied(const QString& reason);
    void lastWidgetRemoved();

private:
    void requestTimeline(const QString& reason);
    void applyTimeline(const WidgetTimeline& timeline, const QString& reason);
    void openWindow(const ConfiguredWidget& widget);
    void saveWidgets() const;
    void removeWindow(DesktopWidgetWindow* window);
    // Starts the application; when it cannot be started, says so in one message at a time.
    void openApp();

    WidgetPlugin& plugin_;
    HostSettings& settings_;
    Options options_;
    QString kind_;
    std::shared_ptr<const WidgetEntry> entry_;
    std::vector<std::unique_ptr<DesktopWidgetWindow>> windows_;
    QTimer dueTimer_;
    // Asks again for the timeline a read without a thread did not get.
    QTimer retryTimer_;
    bool reading_ = false;
    QString pendingReason_;  // a request that came while reading
    QPointer<QMessageBox> noAppAlert_;  // the message that the application could not be started
};
