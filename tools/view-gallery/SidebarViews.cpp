// Gallery pictures of the recommendations sidebar: many recommendations with a selection, the
// first-launch empty state, a running scan, a saved map, the compact panel and a running cleanup.

#include "Gallery.h"

#include "MainWindow/RecommendationPanel.h"

namespace {

Recommendation item(const char* id, const char* title, const char* subtitle, int64_t bytes, RecommendationKind kind) {
    Recommendation r;
    r.id = id;
    r.title = title;
    r.subtitle = subtitle;
    r.bytes = bytes;
    r.kind = kind;
    r.paths = {std::string("/home/ada/") + id};
    return r;
}

std::vector<LargeFile> files(int count) {
    std::vector<LargeFile> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({"/home/ada/Videos/holiday-footage-part-" + std::to_string(i + 1) + ".mov",
                        4'200'000'000LL - i * 150'000'000LL});
    }
    return list;
}

RecommendationPanelInputs many() {
    RecommendationPanelInputs in;
    in.scanGeneration = 7;
    in.safe = {item("next", "Next.js build output", ".next folders", 1'800'000'000, RecommendationKind::safe),
               item("npm", "npm cache", "~/.npm", 2'400'000'000, RecommendationKind::safe),
               item("pip", "pip cache", "~/.cache/pip", 640'000'000, RecommendationKind::safe),
               item("gradle", "Gradle caches", "~/.gradle/caches", 3'100'000'000, RecommendationKind::safe)};
    in.review = {item("modules", "node_modules folders", "12 projects", 5'300'000'000, RecommendationKind::review),
                 item("downloads", "Old downloads", "Downloads older than 90 days", 2'000'000'000,
                      RecommendationKind::review)};
    in.selectedIDs = {"next", "npm", "modules"};
    in.safeBytes = 7'940'000'000;
    in.reviewBytes = 7'300'000'000;
    in.largestFiles = files(6);
    in.card = {false, true, false, false, true};
    in.footer.selectedSafeBytes = 4'200'000'000;
    in.footer.selectedSafeCount = 2;
    in.footer.selectedReviewCount = 1;
    in.footer.hasSafeItems = true;
    in.footer.hasSelection = true;
    in.footer.hasSnapshot = true;
    in.preview = RecommendationPanelRules::previewButton(2, 1, false, true, false);
    return in;
}

RecommendationPanelInputs empty() {
    RecommendationPanelInputs in;
    in.preview = RecommendationPanelRules::previewButton(0, 0, false, false, false);
    return in;
}

RecommendationPanelInputs scanning() {
    RecommendationPanelInputs in = empty();
    in.scanGeneration = 8;
    in.card.isScanning = true;
    in.footer.isScanning = true;
    in.largestFiles = files(3);
    in.largestFilesPartial = true;
    return in;
}

RecommendationPanelInputs savedMap() {
    RecommendationPanelInputs in = many();
    in.isShowingCachedScan = true;
    in.footer.isShowingCachedScan = true;
    in.preview = RecommendationPanelRules::previewButton(2, 1, true, true, false);
    return in;
}

RecommendationPanelInputs compact() {
    RecommendationPanelInputs in = many();
    in.compact = true;
    in.mapNeedsRefresh = true;
    in.card.mapNeedsRefresh = true;
    return in;
}

RecommendationPanelInputs cleaning() {
    RecommendationPanelInputs in = many();
    in.footer.isCleaning = true;
    in.footer.cleanupCurrentTitle = "Next.js build output";
    in.footer.cleanupProgress = 1;
    in.footer.cleanupTotal = 2;
    return in;
}

QWidget* panel(const Gallery::Context& context, const RecommendationPanelInputs& inputs, int height) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    auto* view = new RecommendationPanel({}, environment);
    view->setInputs(inputs);
    view->setFixedHeight(height);
    return view;
}

}  // namespace

GALLERY_WIDGET("sidebar-many", [](const Gallery::Context& c) { return panel(c, many(), 760); });
GALLERY_WIDGET("sidebar-empty", [](const Gallery::Context& c) { return panel(c, empty(), 620); });
GALLERY_WIDGET("sidebar-scanning", [](const Gallery::Context& c) { return panel(c, scanning(), 620); });
GALLERY_WIDGET("sidebar-saved-map", [](const Gallery::Context& c) { return panel(c, savedMap(), 760); });
GALLERY_WIDGET("sidebar-compact", [](const Gallery::Context& c) { return panel(c, compact(), 370); });
GALLERY_WIDGET("sidebar-cleaning", [](const Gallery::Context& c) { return panel(c, cleaning(), 760); });
