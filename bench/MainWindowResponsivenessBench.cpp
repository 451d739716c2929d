// The main window over a scan of FOLDER, measured the way a user meets it:
// - time to map: from Scan to the end of the first paint of the map widget that shows the finished
//   tree, beside `scan-dump` on the same folder run just before (goal: at most 1.3 × the peer),
//   with the road in between split up (the walk, the main thread's share of previews and frames
//   during it, the step from the walk's end to the completion, the completion step, the paint)
//   and what the model does after the map (search index, saved-scan write) timed off that path;
// - the worst gap of a 5-ms main-thread heartbeat during the scan and for 5 s after the map
//   (goal: never more than 50 ms), each with what it was made of: the events handled in it (a
//   frame, a queued call by the object it went to, a timer by its owner), the widgets each frame
//   painted by class with their time, the events sent at once inside (polish, resize, layout),
//   and the time outside any event;
// - memory: the peak resident size of the process (goal: at most 150 MiB) and what holds it;
// - idle: the shown window left alone for N s with the search field focused (goal: below 0.2 %
//   of a core, the caret's blinks painting nothing but the field) and unfocused (goal: no frame).
//
//   MainWindowResponsivenessBench FOLDER [--idle-seconds N] [--layout orbit|map|list]
//                                 [--peer PATH-TO-scan-dump] [--peer-runs N]
//
// Run it with QT_QPA_PLATFORM=offscreen (QT_SCALE_FACTOR=2 for twice the density) or on a display,
// with HOME and the XDG folders pointing at a scratch home so the saved map stays out of the
// user's own. TAVRIK_BENCH_GAPS=N prints every main-thread gap over 25 ms and the events over N ms (at least
// 5; 20 for N=1) with what they painted; TAVRIK_BENCH_NO_RETIME=1 leaves out the steps timed again alone at
// the end.

#include "App/AppServices.h"
#include "Cleanup/RecommendationBuilder.h"
#include "DiskMap/DiskMapModel.h"
#include "DiskMap/ExplorerSearchIndex.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowView.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "Persistence/ScanCache.h"
#include "Persistence/ScanCacheArchive.h"
#include "Platform/Settings.h"
#include "Tools/ToolNavigation.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPointer>
#include <QPaintEvent>
#include <QProcess>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double processCpuSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuMs() {
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char* field) {
    QFile file("/proc/self/status");
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// malloc's arenas as malloc_info reports them: the main one and the threads' ones, each with the
// bytes it holds from the system and the bytes free in it.
struct Arenas {
    int count = 0;
    double mainBytes = 0, mainFree = 0, threadBytes = 0, threadFree = 0;
};
Arenas arenas() {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    if (!stream) return {};
    ::malloc_info(0, stream);
    std::fclose(stream);
    const std::string xml(text, size);
    std::free(text);
    Arenas result;
    // Each <heap nr="N"> holds <total type="fast"|"rest" count= size=> (free) and
    // <system type="current" size=> (held); the totals after the last heap are left out.
    size_t at = 0;
    while ((at = xml.find("<heap nr=\"", at)) != std::string::npos) {
        const int number = std::atoi(xml.c_str() + at + 10);
        const size_t end = xml.find("</heap>", at);
        const auto attribute = [&](const char* tag) {
            double total = 0;
            for (size_t p = xml.find(tag, at); p < end; p = xml.find(tag, p + 1)) {
                const size_t value = xml.find("size=\"", p);
                if (value < end) total += std::atof(xml.c_str() + value + 6);
            }
            return total;
        };
        const double held = attribute("<system type=\"current\"");
        const double free = attribute("<total type=");
        (number == 0 ? result.mainBytes : result.threadBytes) += held;
        (number == 0 ? result.mainFree : result.threadFree) += free;
        ++result.count;
        at = end;
    }
    return result;
}

// What a tree takes on the heap, roughly: each node with its control block, its strings and
// child list, a summary's excluded paths.
struct TreeSize {
    int64_t nodes = 0;
    double bytes = 0;
};
void measureTree(const DiskNode& node, TreeSize& size) {
    const auto heapString = [](const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; };
    ++size.nodes;
    size.bytes += sizeof(DiskNode) + 16 + heapString(node.path) + heapString(node.name) +
                  node.children.capacity() * sizeof(DiskNodePtr);
    if (!node.excludedPaths.empty()) {  // one shared block: counts, offsets, then the bytes
        size.bytes += 16 + (node.excludedPaths.size() + 2) * sizeof(size_t);
        for (std::string_view path : node.excludedPaths)
            size.bytes += path.size();
    }
    for (const DiskNodePtr& child : node.children) measureTree(*child, size);
}

// Times every event the main thread handles, by what it was for.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Bucket {
        double ms = 0;
        int count = 0;
        double area = 0;  // the share of the window its paints covered
    };
    // Called after each top-level event with its receiver, type and duration.
    std::function<void(QObject*, QEvent::Type, Clock::time_point, double)> afterEvent;
    // Called after each paint event of any widget, at any depth, with the share of the window it
    // painted.
    std::function<void(QObject*, Clock::time_point, double, double)> afterPaint;
    // Called after each other event sent while a top-level event is handled, one level down (a
    // polish, resize, show or layout request sent at once from a queued call or a frame).
    std::function<void(QObject*, QEvent::Type, double)> afterNested;

    // The callbacks get the receiver, or null when handling the event deleted it (a deferred
    // delete, a single-shot timer, a closed window).
    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool mayDelete = depth_ <= 1 && type != QEvent::Paint;
        const QPointer<QObject> guard = mayDelete ? receiver : nullptr;
        const Clock::time_point start = Clock::now();
        ++depth_;
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        const Clock::time_point end = Clock::now();
        if (mayDelete && !guard) receiver = nullptr;
        if (type == QEvent::Paint && afterPaint) {
            const QSize window = static_cast<QWidget*>(receiver)->window()->size();
            double area = 0;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) area += double(rect.width()) * rect.height();
            afterPaint(receiver, end, msSince(start, end), area / std::max(1.0, double(window.width()) * window.height()));
        }
        if (depth_ == 1 && type != QEvent::Paint && afterNested) afterNested(receiver, type, msSince(start, end));
        if (depth_ == 0 && afterEvent) afterEvent(receiver, type, end, msSince(start, end));
        return result;
    }

private:
    int depth_ = 0;
};

const char* eventName(QEvent::Type type) {
    static const QMetaEnum types =
        QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"));
    const char* name = types.valueToKey(type);
    return name ? name : "event";
}

// An object as a reader finds it: its class, and for Qt's own classes (a plain QWidget, a
// QLabel, a QTimer) the nearest owner of one of ours.
std::string objectLabel(const QObject* object) {
    if (!object) return "an object it deleted";
    std::string label = object->metaObject()->className();
    if (label.empty() || label[0] != 'Q') return label;
    for (const QObject* owner = object->parent(); owner; owner = owner->parent()) {
        const char* ownerClass = owner->metaObject()->className();
        if (ownerClass[0] != 'Q') return label + " in " + ownerClass;
    }
    return label;
}

// One event the main thread handled at the top level, with what it painted and the events it
// sent at once, by what they went to.
struct HandledEvent {
    Clock::time_point start, end;
    std::string what;
    double ms = 0;
    std::map<std::string, TimedApplication::Bucket> paints, nested;
};

// The longest stretch between two heartbeats and the events handled in it.
struct GapMakeup {
    double ms = 0;
    Clock::time_point from, to;
    std::vector<HandledEvent> events;

    // Each event with its paints (the widgets by class, their time and count) and the events it
    // sent (polish, resize, layout), what the event spent beside those, and the time outside any
    // event (the event loop's own work, waiting).
    void print(const char* when, Clock::time_point scanStart) const {
        if (ms <= 0) return;
        std::printf("worst gap %s: %.1f ms from +%.0f to +%.0f ms, made of:\n", when, ms, msSince(scanStart, from),
                    msSince(scanStart, to));
        double inEvents = 0;
        const auto printBuckets = [](const char* kind, const std::map<std::string, TimedApplication::Bucket>& buckets) {
            std::vector<std::pair<double, std::string>> sorted;
            double small = 0;
            int smallCount = 0;
            for (const auto& [name, bucket] : buckets) {
                if (bucket.ms >= 0.3) {
                    char line[96];
                    if (bucket.area > 0)
                        std::snprintf(line, sizeof line, " (%d, %.0f %% of the window)", bucket.count, 100 * bucket.area);
                    else
                        std::snprintf(line, sizeof line, " (%d)", bucket.count);
                    sorted.emplace_back(bucket.ms, name + line);
                } else {
                    small += bucket.ms;
                    smallCount += bucket.count;
                }
            }
            std::sort(sorted.rbegin(), sorted.rend());
            for (const auto& [spent, name] : sorted) std::printf("      %6.1f ms  %s %s\n", spent, kind, name.c_str());
            if (small >= 0.2) std::printf("      %6.1f ms  %s, %d others under 0.3 ms each\n", small, kind, smallCount);
        };
        for (const HandledEvent& event : events) {
            // Only the part inside the gap counts for an event that began before it.
            const double inside = msSince(std::max(event.start, from), event.end);
            inEvents += inside;
            if (inside < 0.3) continue;
            std::printf("  %6.1f ms  %s at +%.0f ms", inside, event.what.c_str(), msSince(scanStart, event.start));
            if (inside + 0.05 < event.ms) std::printf(" (%.1f ms in all)", event.ms);
            std::printf("\n");
            double painted = 0;
            for (const auto& [name, bucket] : event.paints) painted += bucket.ms;
            printBuckets("paint", event.paints);
            printBuckets("sent", event.nested);
            if (!event.paints.empty())
                std::printf("      %6.1f ms  beside the paints (layout, backing store, flush)\n", event.ms - painted);
        }
        std::printf("  %6.1f ms  outside events (the event loop, timers' bookkeeping, waiting)\n", ms - inEvents);
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall seconds of `scan-dump --quiet FOLDER`, the median of `runs`; 0 when it cannot run.
double peerSeconds(const QString& program, const std::string& folder, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const Clock::time_point start = Clock::now();
        process.start(program, {"--quiet", QFile::decodeName(folder.c_str())});
        if (!process.waitForFinished(600'000) || process.exitCode() != 0) return 0;
        times.push_back(msSince(start, Clock::now()) / 1000);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: MainWindowResponsivenessBench FOLDER [--idle-seconds N] [--layout orbit|map|list] "
                   "[--peer PATH] [--peer-runs N]\n",
                   stderr);
        return 2;
    }
    const std::string folder = argv[1];
    int idleSeconds = 10;
    std::string layout = "orbit";
    QString peer;
    int peerRuns = 3;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--layout") == 0) layout = argv[i + 1];
        if (std::strcmp(argv[i], "--peer") == 0) peer = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--peer-runs") == 0) peerRuns = std::atoi(argv[i + 1]);
    }

    TimedApplication app(argc, argv);
    if (peer.isEmpty()) peer = QCoreApplication::applicationDirPath() + "/../tools/scan-dump/scan-dump";
    ViewFonts::registerBundled();
    QApplication::setFont(ViewFonts::font(13));

    // The peer first: it also leaves the tree's metadata cached, as a second scan finds it.
    const double peerTime = peerSeconds(peer, folder, peerRuns);

    std::atomic<int64_t> walkStart {0}, walkEnd {0};
    const auto stamp = [] { return Clock::now().time_since_epoch().count(); };
    QSettingsStore defaults;
    AppServices appServices(defaults, {});
    DiskMapModelServices services = appServices.diskMap();
    const DiskMapModelServices::ScanEntry scanEntry = services.scan;
    services.scan = [&](const std::string& path, const ScanCancellation& cancellation,
                        const DiskScanner::ProgressCallback& progress, const DiskScanner::PartialCallback& partial) {
        walkStart = stamp();
        auto outcome = scanEntry(path, cancellation, progress, partial);
        walkEnd = stamp();
        return outcome;
    };
    const auto pointOf = [](int64_t ticks) { return Clock::time_point(Clock::duration(ticks)); };

    MemorySettingsStore settings;
    settings.setValue(MainWindowRules::kOrbitModeKey, layout == "orbit");
    settings.setValue(MainWindowRules::kListModeKey, layout == "list");
    DiskMapModel model(services);
    ToolNavigation navigation;
    MainWindowServices windowServices = appServices.mainWindow();
    windowServices.settings = &settings;
    MainWindowState state(model, navigation, windowServices);
    QWidget window;
    window.resize(1400, 850);
    auto* sheets = new SheetHost(&window);
    auto* view = new MainWindowView(model, state, *sheets, {}, &window);
    view->resize(window.size());
    window.show();
    QApplication::processEvents();
    const double rssBefore = statusMiB("VmRSS");

    const auto isMapWidget = [&](QObject* receiver) {
        if (layout == "orbit") return view->orbitMap() && receiver == view->orbitMap()->ringWidget();
        if (layout == "list") return view->explorerList() && receiver == view->explorerList()->listWidget();
        return view->treemap() && receiver == view->treemap();
    };

    enum class Phase { before, walk, completing, afterMap, idle };
    Phase phase = Phase::before;
    Clock::time_point scanStart, completionStart, completionEnd, firstMapPaint, indexReady;
    double completionMs = 0, firstMapPaintMs = 0, mainCpuAtStart = 0, mainCpuAtMap = 0;
    std::map<std::string, TimedApplication::Bucket> walkBuckets, mapBuckets, walkPaints;
    bool wasScanning = false;

    // The paints of the event being handled, by widget class, and the events it sent at once, to
    // name what a long frame or queued call spent; the events of the last half second, to say
    // what a gap of the heartbeat was made of.
    std::map<std::string, TimedApplication::Bucket> eventPaints, eventNested;
    std::vector<HandledEvent> recentEvents;
    app.afterNested = [&](QObject* receiver, QEvent::Type type, double ms) {
        if (phase == Phase::before || phase == Phase::idle) return;
        auto& bucket = eventNested[std::string(eventName(type)) + " to " + objectLabel(receiver)];
        bucket.ms += ms;
        ++bucket.count;
    };
    app.afterEvent = [&](QObject* receiver, QEvent::Type type, Clock::time_point end, double ms) {
        std::map<std::string, TimedApplication::Bucket> paints, nested;
        paints.swap(eventPaints);
        nested.swap(eventNested);
        if (phase == Phase::before || phase == Phase::idle) return;
        const auto start = end - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
        recentEvents.erase(recentEvents.begin(),
                           std::find_if(recentEvents.begin(), recentEvents.end(), [&](const HandledEvent& event) {
                               return msSince(event.end, end) < 500;
                           }));
        recentEvents.push_back({start, end, std::string(eventName(type)) + " to " + objectLabel(receiver), ms,
                                paints, nested});
        if (qEnvironmentVariableIsSet("TAVRIK_BENCH_GAPS") &&
            ms > std::max(5, qEnvironmentVariableIntValue("TAVRIK_BENCH_GAPS") == 1
                                 ? 20
                                 : qEnvironmentVariableIntValue("TAVRIK_BENCH_GAPS"))) {
            std::printf("  event %s to %s took %.1f ms, ending at %.0f ms\n", eventName(type),
                        objectLabel(receiver).c_str(), ms, msSince(scanStart, end));
            for (const auto& [name, bucket] : paints) {
                if (bucket.ms >= 1)
                    std::printf("    painting %s %.1f ms in %d\n", name.c_str(), bucket.ms, bucket.count);
            }
            for (const auto& [name, bucket] : nested) {
                if (bucket.ms >= 1)
                    std::printf("    sent %s %.1f ms in %d\n", name.c_str(), bucket.ms, bucket.count);
            }
        }
        const bool toModel = receiver == &model;
        if (toModel && wasScanning && !model.scanActivity().isScanning && model.map().snapshot) {
            completionStart = end - std::chrono::microseconds(int64_t(ms * 1000));
            completionEnd = end;
            completionMs = ms;
            phase = Phase::completing;
        } else if (phase == Phase::walk || phase == Phase::completing) {
            auto& buckets = phase == Phase::walk ? walkBuckets : mapBuckets;
            const char* kind = toModel                            ? "model steps"
                               : type == QEvent::UpdateRequest    ? "frames"
                               : type == QEvent::Timer            ? "timers"
                               : type == QEvent::MetaCall         ? "queued calls"
                                                                  : "other events";
            buckets[kind].ms += ms;
            ++buckets[kind].count;
        }
        wasScanning = model.scanActivity().isScanning;
        if (!indexReady.time_since_epoch().count() && phase != Phase::walk &&
            state.explorerState().preparedSearchIndex())
            indexReady = end;
    };

    // Heartbeat: the worst gap between two 5-ms ticks, during the scan and for 5 s after the map.
    Clock::time_point lastBeat;
    double worstWalkGap = 0, worstAfterGap = 0;
    GapMakeup walkGapMakeup, afterGapMakeup;
    double rssWalkHigh = 0, rssAfterHigh = 0;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (lastBeat.time_since_epoch().count()) {
            const double gap = msSince(lastBeat, now);
            if (gap > 25 && qEnvironmentVariableIsSet("TAVRIK_BENCH_GAPS"))
                std::printf("  gap %.1f ms ending at %.0f ms\n", gap, msSince(scanStart, now));
            double& worst = phase == Phase::walk ? worstWalkGap : worstAfterGap;
            if (gap > worst) {
                GapMakeup& makeup = phase == Phase::walk ? walkGapMakeup : afterGapMakeup;
                makeup.ms = gap;
                makeup.from = lastBeat;
                makeup.to = now;
                makeup.events.clear();
                for (const HandledEvent& event : recentEvents) {
                    if (event.end > lastBeat) makeup.events.push_back(event);
                }
            }
            worst = std::max(worst, gap);
        }
        if (++beats % 10 == 0) {
            double& high = phase == Phase::walk || phase == Phase::completing ? rssWalkHigh : rssAfterHigh;
            high = std::max(high, statusMiB("VmRSS"));
        }
        lastBeat = now;
    });

    std::thread savedScanWait;
    std::atomic<int64_t> savedScanWritten {0};
    double rssAtMap = 0;
    struct mallinfo2 heapAtMap {};
    Arenas arenasAtMap;

    const auto report = [&] {
        const Clock::time_point walkStarted = pointOf(walkStart), walkEnded = pointOf(walkEnd);
        const double toMap = msSince(scanStart, firstMapPaint);
        const auto busy = [](const std::map<std::string, TimedApplication::Bucket>& buckets) {
            double total = 0;
            std::string text;
            for (const auto& [kind, bucket] : buckets) {
                total += bucket.ms;
                char part[96];
                std::snprintf(part, sizeof part, "%s%s %.0f ms in %d", text.empty() ? "" : ", ", kind.c_str(),
                              bucket.ms, bucket.count);
                text += part;
            }
            char line[64];
            std::snprintf(line, sizeof line, "%.0f ms busy (", total);
            return std::string(line) + text + ")";
        };
        if (qEnvironmentVariableIsSet("TAVRIK_BENCH_GAPS"))
            std::printf(
                "the scan started at %.6f s of CLOCK_MONOTONIC (for perf record -k CLOCK_MONOTONIC)\n",
                std::chrono::duration<double>(scanStart.time_since_epoch()).count());
        std::printf("folder %s, layout %s, window %dx%d at %.0fx\n", folder.c_str(), layout.c_str(), window.width(),
                    window.height(), window.devicePixelRatioF());
        if (peerTime > 0) {
            std::printf("time to map: %.0f ms = %.2f x scan-dump %.0f ms (goal <= 1.30 x)\n", toMap,
                        toMap / (peerTime * 1000), peerTime * 1000);
        } else {
            std::printf("time to map: %.0f ms (scan-dump did not run: goal <= 1.30 x its time)\n", toMap);
        }
        std::printf("  scan start to walk start      %6.0f ms\n", msSince(scanStart, walkStarted));
        std::printf("  walk (with partial trees)     %6.0f ms  main thread %s\n", msSince(walkStarted, walkEnded),
                    busy(walkBuckets).c_str());
        std::printf("  walk end to completion step   %6.0f ms  (recommendations, category totals, the hop)\n",
                    msSince(walkEnded, completionStart));
        std::printf("  completion step               %6.1f ms  (publish, selection, digest, saved-scan hand-off, "
                    "observers)\n",
                    completionMs);
        std::printf("  completion to map painted     %6.1f ms  main thread %s; the map's paint %.1f ms\n",
                    msSince(completionEnd, firstMapPaint), busy(mapBuckets).c_str(), firstMapPaintMs);
        std::printf("  main-thread CPU from Scan to the map: %.0f ms\n", mainCpuAtMap - mainCpuAtStart);
        if (qEnvironmentVariableIsSet("TAVRIK_BENCH_PAINTS")) {
            for (const auto& [name, bucket] : walkPaints)
                std::printf("    painted during the walk: %s %.1f ms in %d\n", name.c_str(), bucket.ms, bucket.count);
        }
        std::printf("worst main-thread gap: %.1f ms during the scan, %.1f ms in the 5 s after the map (goal <= 50 ms)\n",
                    worstWalkGap, worstAfterGap);
        walkGapMakeup.print("during the scan", scanStart);
        afterGapMakeup.print("after the map", scanStart);
        std::printf("after the map: search index ready at +%.0f ms, saved scan written at +%.0f ms\n",
                    indexReady.time_since_epoch().count() ? msSince(firstMapPaint, indexReady) : -1.0,
                    savedScanWritten ? msSince(firstMapPaint, pointOf(savedScanWritten)) : -1.0);
    };

    const auto memoryReport = [&] {
        const struct mallinfo2 heap = ::mallinfo2();
        const Arenas now = arenas();
        TreeSize tree;
        if (model.map().snapshot && model.map().snapshot->root) measureTree(*model.map().snapshot->root, tree);
        std::printf(
            "memory: peak RSS %.0f MiB (goal <= 150 MiB); RSS with the window before the scan %.0f MiB, "
            "highest during the scan %.0f MiB, after the map %.0f MiB, highest after it %.0f MiB, now %.0f "
            "MiB\n",
            statusMiB("VmHWM"), rssBefore, rssWalkHigh, rssAtMap, rssAfterHigh, statusMiB("VmRSS"));
        const auto heapLine = [](const char* when, const struct mallinfo2& info, const Arenas& held) {
            std::printf(
                "  heap %s: %.0f MiB in use, %.0f MiB mapped alone; arenas %d: main %.0f MiB (%.0f free), "
                "threads' %.0f MiB (%.0f free)\n",
                when, mib(double(info.uordblks + info.hblkhd)), mib(double(info.hblkhd)), held.count,
                mib(held.mainBytes), mib(held.mainFree), mib(held.threadBytes), mib(held.threadFree));
        };
        heapLine("at the map", heapAtMap, arenasAtMap);
        heapLine("now", heap, now);
        const auto index = state.explorerState().preparedSearchIndex();
        const double scale = window.devicePixelRatioF();
        std::printf(
            "  held now: tree ~%.0f MiB (%lld nodes); search index over %zu nodes; the window's backing "
            "store %.0f MiB\n",
            mib(tree.bytes), static_cast<long long>(tree.nodes), index ? index->nodes().size() : size_t{0},
            mib(window.width() * scale * window.height() * scale * 4));
        const Clock::time_point trimStart = Clock::now();
        ::malloc_trim(0);
        std::printf("  malloc_trim now takes %.1f ms and leaves %.0f MiB resident\n",
                    msSince(trimStart, Clock::now()), statusMiB("VmRSS"));
    };

    // Cost of the steps after the walk, each timed again alone on the finished snapshot.
    const auto retime = [&] {
        const auto& snapshot = model.map().snapshot;
        if (!snapshot) return;
        Clock::time_point start = Clock::now();
        const auto recommendations = RecommendationBuilder::build(folder, *snapshot);
        const double recommendationsMs = msSince(start, Clock::now());
        start = Clock::now();
        const auto totals = snapshot->root->categoryTotals();
        const double totalsMs = msSince(start, Clock::now());
        start = Clock::now();
        const auto index = ExplorerSearchIndex::makeOrdered(snapshot->root, {});
        const double indexMs = msSince(start, Clock::now());
        start = Clock::now();
        const std::string archive = ScanCache::encodeArchive(
            ScanCache::Archive{ScanCache::kArchiveVersion, folder, ScanCache::RootIdentity::read(folder), *snapshot});
        const double encodeMs = msSince(start, Clock::now());
        std::printf("alone, on one thread: recommendations %.0f ms (%zu), category totals %.1f ms, search index "
                    "%.0f ms (%zu nodes), saved-scan encoding %.0f ms (%.1f MiB)\n",
                    recommendationsMs, recommendations.size(), totalsMs, indexMs, index->nodes().size(), encodeMs,
                    mib(double(archive.size())));
        (void)totals;
    };

    // Idle: `seconds` with the search field focused or not; the CPU share and the frames painted.
    std::map<std::string, int> idlePaints;
    app.afterPaint = [&](QObject* receiver, Clock::time_point end, double ms, double area) {
        auto& painted = eventPaints[objectLabel(receiver)];
        painted.area += area;
        painted.ms += ms;
        ++painted.count;
        if (phase == Phase::walk) {
            auto& bucket = walkPaints[receiver->metaObject()->className()];
            bucket.ms += ms;
            ++bucket.count;
        }
        if (phase == Phase::idle) {
            if (qEnvironmentVariableIsSet("TAVRIK_BENCH_PAINTS") && idlePaints.size() < 8) {
                auto* widget = static_cast<QWidget*>(receiver);
                std::printf("  idle paint %s opaque %d rect %d,%d %dx%d\n", receiver->metaObject()->className(),
                            widget->testAttribute(Qt::WA_OpaquePaintEvent), widget->x(), widget->y(), widget->width(), widget->height());
            }
            ++idlePaints[receiver->metaObject()->className()];
            return;
        }
        if (phase == Phase::completing && !firstMapPaint.time_since_epoch().count() && isMapWidget(receiver)) {
            firstMapPaint = end;
            firstMapPaintMs = ms;
            mainCpuAtMap = threadCpuMs();
            rssAtMap = statusMiB("VmRSS");
            heapAtMap = ::mallinfo2();
            arenasAtMap = arenas();
            phase = Phase::afterMap;
            savedScanWait = std::thread([&] {
                ScanCache::finishPendingWrites();
                savedScanWritten = stamp();
            });
            QTimer::singleShot(5000, [&] {
                heartbeat.stop();
                if (savedScanWait.joinable()) savedScanWait.join();
                report();
                std::fflush(stdout);
            });
        }
    };

    const auto measureIdle = [&](bool focused, const std::function<void()>& then) {
        QLineEdit* field = view->searchField();
        phase = Phase::afterMap;
        window.activateWindow();
        if (focused && field) field->setFocus(Qt::OtherFocusReason);
        if (!focused && field) field->clearFocus();
        // Let the focus change paint before counting.
        QTimer::singleShot(300, [&, focused, then] {
            idlePaints.clear();
            phase = Phase::idle;
            const double cpuBefore = processCpuSeconds();
            const Clock::time_point start = Clock::now();
            QTimer::singleShot(idleSeconds * 1000, [&, focused, then, cpuBefore, start] {
                const double cpu = processCpuSeconds() - cpuBefore;
                const double wall = msSince(start, Clock::now()) / 1000;
                int frames = 0;
                std::string painted;
                for (const auto& [name, count] : idlePaints) {
                    frames += count;
                    painted += (painted.empty() ? "" : ", ") + name + " " + std::to_string(count);
                }
                std::printf("idle, search field %s: %.3f s CPU over %.1f s = %.3f %% of one core (goal %s), "
                            "paints: %s\n",
                            focused ? "focused" : "unfocused", cpu, wall, 100 * cpu / wall,
                            focused ? "< 0.2 %, only the field painted" : "0 frames",
                            painted.empty() ? "none" : painted.c_str());
                std::fflush(stdout);
                then();
            });
        });
    };

    QTimer::singleShot(200, [&] {
        phase = Phase::walk;
        wasScanning = false;
        heartbeat.start(5);
        scanStart = Clock::now();
        mainCpuAtStart = threadCpuMs();
        model.scan(folder);
        wasScanning = model.scanActivity().isScanning;
    });
    // After the report: memory, then idle focused and unfocused, then the re-timed steps.
    QTimer::singleShot(200, [&] {
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (heartbeat.isActive() || phase != Phase::afterMap) return;
            poll->stop();
            memoryReport();
            measureIdle(true, [&] {
                measureIdle(false, [&] {
                    // Left out when a heap profiler runs it, so the peak is the window's own.
                    if (!qEnvironmentVariableIsSet("TAVRIK_BENCH_NO_RETIME")) retime();
                    QCoreApplication::quit();
                });
            });
        });
        poll->start(100);
    });
    const int result = app.exec();
    if (savedScanWait.joinable()) savedScanWait.join();
    return result;
}
