// The desktop widget in the states it tells apart, small and medium, each drawn as the plug-in
// draws it (the widget keeps its own colours in both appearances).

#include "Gallery.h"

#include "Widget/GistProvider.h"
#include "Widget/GistView.h"

#include <QPainter>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Lays out and paints a fixed set of widget entries as two gallery pictures, one for each widget
// family. Sample entries are built from one shared digest that each case alters, then placed in a
// grid, row by row. Every time is counted from one constant instant, which is also passed to the
// layout, so ages do not depend on when the gallery runs.
const Timestamp kNow = Timestamp(std::chrono::seconds(1'709'647'620));

// Applies the change after the defaults, so a case names only what differs. The entry's own free
// space is read from the digest afterwards, so a change to freeBytes would reach both.
GistEntry entryWith(const std::function<void(WidgetDigest&)>& change, bool live = false) {
    WidgetDigest digest;
    digest.scopeName = "Projects";
    digest.freeBytes = 129'000'000'000;
    digest.totalBytes = 1'000'000'000'000;
    digest.mappedBytes = 42'000'000'000;
    digest.safeBytes = 3'000'000'000;
    digest.safeCount = 2;
    digest.reviewCount = 1;
    digest.scannedAt = kNow - 2h - 15min;
    change(digest);
    return {kNow, digest, digest.freeBytes, live};
}

std::vector<GistEntry> states() {
    // The first entry has neither a digest nor a free space figure.
    return {
        GistEntry{kNow, std::nullopt, std::nullopt, false},
        GistProvider::sampleEntry(kNow - 40s),
        entryWith([](WidgetDigest& d) {
            d.scopeName = "Startup disk";
            d.isStartupDisk = true;
            d.scanState = WidgetScanState::scanning;
            d.scanStateChangedAt = kNow - 60s;
            d.activeScanScopeName = "Photos from the trip to the coast, sorted by day";
        }),
        entryWith([](WidgetDigest& d) { d.scanState = WidgetScanState::attention; }),
        entryWith([](WidgetDigest& d) {
            d.scanState = WidgetScanState::stopped;
            d.scanStateChangedAt = kNow - 10min;
        }),
        entryWith([](WidgetDigest& d) {
            d.hasCompletedScan = false;
            d.needsRefresh = true;
        }),
        entryWith([](WidgetDigest& d) {
            d.safeCount = 3;
            d.safeBytes = 24'000'000'000;
        }, true),
        entryWith([](WidgetDigest& d) {
            d.safeCount = 0;
            d.reviewCount = 1234;
        }),
        entryWith([](WidgetDigest& d) {
            d.safeCount = 0;
            d.reviewCount = 1;
            d.movedToTrashBytes = 1'250'000'000;
        }),
        entryWith([](WidgetDigest& d) {
            d.unreadableItems = 12;
            d.scopeName = "A project folder with a name far longer than the widget has room for";
        }),
        entryWith([](WidgetDigest& d) {
            // Replaces the default age of 2 h 15 min with 50 h.
            d.isSavedMap = true;
            d.scannedAt = kNow - 50h;
        }),
        entryWith([](WidgetDigest& d) { d.totalBytes = 0; }),
    };
}

void paintStates(QPainter& painter, WidgetFamily family, int columns) {
    constexpr double gap = 16;
    const std::vector<GistEntry> entries = states();
    for (size_t i = 0; i < entries.size(); ++i) {
        const GistScene scene = GistView::layOut(entries[i], family, kNow);
        // Without save and restore the translations would add up from one entry to the next.
        painter.save();
        // With 4 columns, entry 5 lands in column 1 of row 1.
        painter.translate(gap + (i % columns) * (scene.size.width() + gap),
                          gap + (i / columns) * (scene.size.height() + gap));
        GistView::paint(painter, scene);
        painter.restore();
    }
}

}  // namespace

// Twelve states fill 4 columns by 3 rows, at 186 pixels a step including the gap of 16. A
// thirteenth would start a row below the canvas, so the size must grow with the list.
GALLERY_PAINTING("widget-small", QSize(16 + 4 * 186, 16 + 3 * 186),
                 [](QPainter& painter, const Gallery::Context&) { paintStates(painter, WidgetFamily::systemSmall, 4); });
GALLERY_PAINTING("widget-medium", QSize(16 + 3 * 380, 16 + 4 * 186),
                 [](QPainter& painter, const Gallery::Context&) { paintStates(painter, WidgetFamily::systemMedium, 3); });
