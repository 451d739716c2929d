// Gallery pictures of the status, capacity and progress views in their main states.

#include "Gallery.h"

#include "MainWindow/MapHoverState.h"
#include "ViewKit/Theme.h"
#include "MainWindow/StatusViews/CapacityOverviewView.h"
#include "MainWindow/StatusViews/ExplorerStatusLine.h"
#include "MainWindow/StatusViews/MapNotices.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/ViewFonts.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// A decimal gigabyte of 10^9 bytes, not 2^30. It is 64 bits wide because a product such as 500 *
// GB (5 * 10^11) would overflow a 32-bit int.
constexpr int64_t GB = 1'000'000'000;

// Sets the timeline and leaves the other services at their defaults, so a view that needs another
// one, such as a clipboard, must have it added by its own picture.
ViewEnvironment environmentOf(const Gallery::Context& context) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    return environment;
}

// Views stacked top to bottom, each at its own preferred width unless `stretch`.
QWidget* stack(const std::vector<QWidget*>& views, int spacing = 14, bool stretch = false) {
    // The host has no parent here. Adding a view to its layout makes the host the view's parent,
    // so whoever deletes the returned widget deletes the whole stack.
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // An empty alignment lets a view fill the column's width, while AlignLeft keeps it at its size
    // hint. The stretch factor of 0 gives no view a claim on spare height.
    for (QWidget* view : views)
        layout->addWidget(view, 0, stretch ? Qt::Alignment() : Qt::AlignLeft);
    return host;
}

// Makes one parentless overview from a set of figures. The caller may still act on its ring before
// handing it to `stack`, which takes ownership.
CapacityOverviewView* capacity(const Gallery::Context& context, CapacityFigures figures) {
    auto* view = new CapacityOverviewView(environmentOf(context));
    view->setInputs(figures);
    // Wider where its legend needs more (a pinned row, the longer titles of a stopped scan).
    view->setMinimumWidth(700);
    return view;
}

// Four cases on the same volume figures: a finished scan, a running scan with the mapped segment
// clicked, a stopped scan with the outside segment clicked, and a finished scan whose mapped size
// is too large for the volume figures.
GALLERY_WIDGET(
    "capacity-overview",
    [](const Gallery::Context& context) {
    CapacityOverviewView* plain =
        capacity(context, {VolumeSpace{120 * GB, 500 * GB}, 245 * GB, 0, CapacityScanState::finished});
    CapacityOverviewView* pinned =
        capacity(context, {VolumeSpace{120 * GB, 500 * GB}, 180 * GB, 24 * GB, CapacityScanState::scanning});
    // Emitting the ring's signal does the work of a mouse click. Qt signals are public, and slots
    // connected directly run before emit returns, so the click is handled before the view is
    // stacked.
    emit pinned->ring()->clicked(CapacitySegment::mapped);
    CapacityOverviewView* outside =
        capacity(context, {VolumeSpace{120 * GB, 500 * GB}, 245 * GB, 60 * GB, CapacityScanState::stopped});
    emit outside->ring()->clicked(CapacitySegment::outside);
    // The extreme case: 500 GB less 120 GB leaves 380 GB, yet 400 GB is given as mapped, so the
    // view has to cope with parts that add up to more than the whole.
    CapacityOverviewView* over =
        capacity(context, {VolumeSpace{120 * GB, 500 * GB}, 400 * GB, 0, CapacityScanState::finished});
    return stack({plain, pinned, outside, over});
    },
    {.at = 0.5});

// Passes `hover` on as a bare pointer without taking ownership, so a caller that gives one must
// keep it alive as long as the view. The hover state is set before the inputs, because `showHover`
// in the inputs refers to it.
ExplorerStatusLine* statusLine(const Gallery::Context& context, const ExplorerStatusInputs& inputs,
                               const MapHoverState* hover = nullptr) {
    auto* view = new ExplorerStatusLine(environmentOf(context));
    view->setFont(ViewFonts::font(11, QFont::Medium));
    view->setHoverState(hover);
    view->setInputs(inputs);
    return view;
}

// The variants are built by copying `base` or an earlier variant and changing a few fields. The
// order of the copies therefore matters: a field set on the source after the copy does not reach
// the variant.
GALLERY_WIDGET(
    "explorer-status-line",
    [](const Gallery::Context& context) {
    ExplorerStatusInputs base;
    base.viewBytes = 80 * GB;
    base.mappedText = QStringLiteral("412.3 GB mapped in 1,204,331 files");

    ExplorerStatusInputs review = base;
    Recommendation item;
    item.id = "xcode";
    item.title = "Xcode derived data and very long simulator caches";
    item.bytes = 14 * GB;
    item.kind = RecommendationKind::review;
    review.spotlightRecommendation = item;
    // Copied from `review` and not from `base`, because the two lines below write through
    // `spotlightRecommendation`, which must already hold a value. The id and the 14 GB carry over,
    // and `review` keeps its own kind and title.
    ExplorerStatusInputs safe = review;
    safe.spotlightRecommendation->kind = RecommendationKind::safe;
    safe.spotlightRecommendation->title = "npm cache";

    ExplorerStatusInputs large = base;
    large.spotlightLargeFile = LargeFile{"/home/me/Downloads/debian-12.4.0-amd64-DVD-1.iso", 4 * GB};

    // Static because its address goes to a view that is drawn after this lambda has returned. A
    // local object would be gone by then.
    static MapHoverState hover;
    DiskNode node;
    node.path = "/home/me/Projects/tavrik/node_modules";
    node.name = "node_modules";
    node.bytes = 3 * GB;
    node.category = DiskCategory::build;
    hover.setNode(makeNode(node));
    ExplorerStatusInputs hovering = base;
    hovering.showHover = true;

    // Three items are selected and the visible count stays at its default. `cleanup` below copies
    // this and makes two of the three visible, with 9 GB selected.
    ExplorerStatusInputs elsewhere = base;
    elsewhere.showCleanup = true;
    elsewhere.selectedCleanupCount = 3;
    ExplorerStatusInputs cleanup = elsewhere;
    cleanup.visibleCleanupCount = 2;
    cleanup.selectedCleanupBytes = 9 * GB;
    // Starts from `base` again, so cleanup is shown without the selected count of 3 that a copy of
    // `elsewhere` would bring along.
    ExplorerStatusInputs cleanupEmpty = base;
    cleanupEmpty.showCleanup = true;

    ExplorerStatusInputs category = base;
    category.selectedCategory = DiskCategory::models;
    category.focusedCategoryBytes = 21 * GB;
    // Keeps the 21 GB of `category`, so the two lines differ in the category and the preview flag
    // but not in the size.
    ExplorerStatusInputs preview = category;
    preview.categoryIsPreview = true;
    preview.selectedCategory = DiskCategory::docker;

    ExplorerStatusInputs detail = base;
    detail.detailText = QStringLiteral("Saved map from 2 days ago");

    std::vector<QWidget*> views;
    for (const ExplorerStatusInputs& inputs : {review, safe, large, elsewhere, cleanup, cleanupEmpty, category, preview, base, detail})
        views.push_back(statusLine(context, inputs));
    // Added apart from the loop because it needs the hover state as a third argument. Index 3
    // places it after `large` and before `elsewhere`, which makes eleven lines in all; the vector
    // must hold at least three views at this point.
    views.insert(views.begin() + 3, statusLine(context, hovering, &hover));
    return stack(views, 8);
    },
    {.at = 0.5});

// The width is fixed so that the picture decides how much room the texts get, whatever the content
// would prefer.
MetricCard* card(const Gallery::Context& context, const MetricCardContent& content, int width) {
    auto* view = new MetricCard(environmentOf(context));
    view->setContent(content);
    view->setFixedWidth(width);
    return view;
}

// A two by two grid. Its cards have different fixed widths, so the 300 pixel cards of the top row
// set the least width of both columns.
GALLERY_WIDGET("metric-cards", [](const Gallery::Context& context) {
    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // The fraction agrees with the texts: 120 / 500 = 0.24.
    grid->addWidget(card(context,
                         {"Free space", "120 GB", "of 500 GB", "externaldrive.fill", Theme::free(), true, false, 0.24,
                          "of disk capacity"},
                         300),
                    0, 0);
    grid->addWidget(card(context,
                         {"Safe to remove", "38.2 GB", "12 items", "sparkles", Theme::reclaim(), true, true, 0.156,
                          "of mapped space"},
                         300),
                    0, 1);
    // A value still being measured has a dash as its text and no fraction at all, which is a
    // different input from a fraction of 0.
    grid->addWidget(card(context,
                         {"Needs review", "\u2014", "measuring", "exclamationmark.triangle.fill", Theme::review(), true, true,
                          std::nullopt, "of mapped space"},
                         240),
                    1, 0);
    // A long detail text in a limited width, with a fraction that is tiny but not zero.
    grid->addWidget(card(context,
                         {"Not mapped", "0 GB", "outside this folder with a long detail", "circle.dotted",
                          Theme::accent(), false, true, 0.004, "of disk capacity"},
                         284),
                    1, 1);
    return host;
});

GALLERY_WIDGET(
    "scan-progress",
    [](const Gallery::Context& context) {
        const ViewEnvironment environment = environmentOf(context);
        auto* pill = new ScanActivityPill(false, environment);
        // The path is longer than the pill can show and ends in a slash, so both the shortening
        // and the trailing separator are exercised.
        pill->setProgress(std::string("/home/me/Projects/a-folder-with-a-rather-long-name-indeed-longer-than-the-pill-it-shows-in/"), 12345, 678901);
        auto* compact = new ScanActivityPill(true, environment);
        // No path is known yet, and counts of 1 call for singular wording.
        compact->setProgress(std::nullopt, 1, 1);
        auto* root = new ScanActivityPill(true, environment);
        // The root has no folder name after its slash, and both counts are zero.
        root->setProgress(std::string("/"), 0, 0);

        auto* spinners = new QWidget;
        auto* row = new QHBoxLayout(spinners);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        for (double size : {15.0, 25.0, 34.0})
            row->addWidget(new ScanOrbitIndicator(size, environment));
        auto* elapsed = new ScanElapsedLabel;
        elapsed->setFont(ViewFonts::font(12, QFont::Medium));
        // A fixed clock makes the picture the same on every run. It stands 754 seconds after the
        // start time below, which is 12 minutes 34 seconds. It is set before the start time, so
        // the label has no need of the real clock once it has a start.
        elapsed->setClock([] { return QDateTime::fromSecsSinceEpoch(1'000'754, Qt::UTC); });
        elapsed->setStartedAt(QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC));
        row->addWidget(elapsed);
        // Takes up the spare width, so the spinners and the label stay together at the left.
        row->addStretch(1);

        auto* rail = new ScanProgressRail(environment);
        rail->setFixedWidth(340);
        return stack({pill, compact, root, spinners, rail});
    },
    {.at = 0.5});

GALLERY_WIDGET(
    "exploration-overlay",
    [](const Gallery::Context& context) {
        // The first overlay has a path and counts of 1; the second has no path, one count of zero
        // and one large count.
        auto* first = new ExplorationProgressOverlay(environmentOf(context));
        first->setProgress(QStringLiteral("node_modules"), QStringLiteral("/home/me/Projects/tavrik/node_modules/.pnpm"),
                           1, 1);
        auto* second = new ExplorationProgressOverlay(environmentOf(context));
        second->setProgress(QStringLiteral("Other"), std::nullopt, 0, 12345);
        auto* host = new QWidget;
        auto* row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // Top alignment lets both overlays keep their own height, though one has a path and the
        // other has none.
        row->addWidget(first, 0, Qt::AlignTop);
        row->addWidget(second, 0, Qt::AlignTop);
        return host;
    },
    {.at = 0.4});

GALLERY_WIDGET(
    "completion-notice",
    [](const Gallery::Context& context) {
        std::vector<QWidget*> views;
        // The three cases are a plain finish, a finish with 3 unreadable items, and a refresh. The
        // scan counts stay the same, so differences between the notices come from these two
        // values.
        for (auto [unreadable, refresh] : {std::pair{0, false}, std::pair{3, false}, std::pair{0, true}}) {
            auto* notice = new ScanCompletionNotice(environmentOf(context));
            notice->setCounts(12345, 678901, unreadable, refresh);
            views.push_back(notice);
        }
        return stack(views, 4);
    },
    {.at = 1.0});

// Taken 0.12 s in, while the picture above waits until 1.0 s, so this one catches the notice
// during its entrance.
GALLERY_WIDGET(
    "completion-notice-entering",
    [](const Gallery::Context& context) {
        auto* notice = new ScanCompletionNotice(environmentOf(context));
        notice->setCounts(1204, 33012, 0, false);
        return notice;
    },
    {.at = 0.12});

GALLERY_WIDGET(
    "empty-map-view",
    [](const Gallery::Context& context) {
        // The message is the caller's text, and the fixed size below gives the view an area to
        // place it in.
        auto* view = new EmptyMapView(QStringLiteral("This folder is empty or cannot be read."), environmentOf(context));
        view->setFixedSize(560, 420);
        return view;
    },
    {.at = 1.0});

GALLERY_WIDGET(
    "folder-drop-overlay",
    [](const Gallery::Context& context) {
        // Taken at 0.3 s, at a fixed size that stands in for the area the overlay would cover.
        auto* view = new FolderDropOverlay(environmentOf(context));
        view->setFixedSize(640, 460);
        return view;
    },
    {.at = 0.3});

}  // namespace
