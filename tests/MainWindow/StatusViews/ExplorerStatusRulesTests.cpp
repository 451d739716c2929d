#include "MainWindow/StatusViews/ExplorerStatusRules.h"

#include "ViewKit/PlainText.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t GB = 1'000'000'000;

Recommendation recommendation(RecommendationKind kind = RecommendationKind::safe) {
    Recommendation item;
    item.id = "npm";
    item.title = "npm cache";
    item.bytes = 2 * GB;
    item.kind = kind;
    return item;
}

TEST(ExplorerStatusRules, ReadoutPrecedence) {
    struct Case {
        const char* name;
        bool recommendation, largeFile, showHover, hoverNode, showCleanup;
        int selected, visible;
        bool category;
        StatusReadout expected;
    };
    const Case cases[] = {
        {"everything", true, true, true, true, true, 3, 0, true, StatusReadout::recommendation},
        {"large file beats the rest", false, true, true, true, true, 3, 0, true, StatusReadout::largeFile},
        {"hover", false, false, true, true, true, 3, 0, true, StatusReadout::hover},
        {"hover not allowed", false, false, false, true, false, 0, 0, true, StatusReadout::category},
        {"allowed, nothing hovered", false, false, true, false, false, 0, 0, false, StatusReadout::mapped},
        {"all selected elsewhere", false, false, false, false, true, 3, 0, true, StatusReadout::elsewhere},
        {"some selected here", false, false, false, false, true, 3, 1, true, StatusReadout::cleanup},
        {"none selected", false, false, false, false, true, 0, 0, true, StatusReadout::cleanup},
        {"category", false, false, false, false, false, 3, 0, true, StatusReadout::category},
        {"nothing", false, false, false, false, false, 0, 0, false, StatusReadout::mapped},
    };
    for (const Case& c : cases) {
        ExplorerStatusInputs inputs;
        if (c.recommendation) inputs.spotlightRecommendation = recommendation();
        if (c.largeFile) inputs.spotlightLargeFile = LargeFile{"/a/big.iso", GB};
        inputs.showHover = c.showHover;
        inputs.showCleanup = c.showCleanup;
        inputs.selectedCleanupCount = c.selected;
        inputs.visibleCleanupCount = c.visible;
        if (c.category) inputs.selectedCategory = DiskCategory::build;
        EXPECT_EQ(chooseStatusReadout(inputs, c.hoverNode), c.expected) << c.name;
    }
}

TEST(ExplorerStatusRules, PreviewAndHoverTexts) {
    ExplorerStatusInputs inputs;
    inputs.spotlightRecommendation = recommendation();
    inputs.spotlightLargeFile = LargeFile{"/Users/me/Movies/big.iso", 5 * GB};
    inputs.viewBytes = 10 * GB;
    const QString title = PlainText::fromName(QStringLiteral("npm cache"));

    const StatusReadoutTexts rec = statusReadoutTexts(StatusReadout::recommendation, inputs, nullptr);
    EXPECT_EQ(rec.first, title);
    EXPECT_EQ(rec.second, "Previewing \u00B7 2.0 GB");
    EXPECT_EQ(rec.help, "Hover preview of " + title + "; this does not change cleanup selections");
    EXPECT_EQ(rec.accessibility, "Previewing " + title + ", 2.0 GB");

    const QString file = PlainText::fromName(QStringLiteral("big.iso"));
    const StatusReadoutTexts large = statusReadoutTexts(StatusReadout::largeFile, inputs, nullptr);
    EXPECT_EQ(large.first, file);
    EXPECT_EQ(large.second, "Largest file \u00B7 5.0 GB");
    EXPECT_EQ(large.help, PlainText::fromName(QStringLiteral("/Users/me/Movies/big.iso")));
    EXPECT_EQ(large.accessibility, "Previewing largest file " + file + ", 5.0 GB");

    DiskNode node;
    node.name = "Other";
    node.bytes = 25 * GB;  // more than the view: the share stops at 100 %
    node.category = DiskCategory::system;
    const QString name = PlainText::fromName(QStringLiteral("Other"));
    const StatusReadoutTexts hover = statusReadoutTexts(StatusReadout::hover, inputs, &node);
    EXPECT_EQ(hover.first, name);
    EXPECT_EQ(hover.second, "25.0 GB \u00B7 100% of view");
    EXPECT_EQ(hover.help, name + " \u00B7 System & apps");
    EXPECT_EQ(hover.accessibility, name + ", 25.0 GB, 100% of current view, System & apps");

    inputs.viewBytes = 0;  // no basis: every share is 0 %
    EXPECT_EQ(statusReadoutTexts(StatusReadout::hover, inputs, &node).second, "25.0 GB \u00B7 0% of view");
}

TEST(ExplorerStatusRules, CleanupAndCategoryTexts) {
    ExplorerStatusInputs inputs;
    inputs.viewBytes = 8 * GB;
    inputs.selectedCleanupCount = 4;
    inputs.selectedCleanupBytes = 3 * GB;
    const StatusReadoutTexts selected = statusReadoutTexts(StatusReadout::cleanup, inputs, nullptr);
    EXPECT_EQ(selected.first, "4 safe selected");
    EXPECT_EQ(selected.second, "3.0 GB at scan");
    EXPECT_EQ(selected.accessibility, "4 safe items selected, 3.0 GB measured at scan; actual savings may differ");
    inputs.selectedCleanupCount = 1;
    EXPECT_EQ(statusReadoutTexts(StatusReadout::cleanup, inputs, nullptr).accessibility,
              "1 safe item selected, 3.0 GB measured at scan; actual savings may differ");

    inputs.selectedCleanupCount = 0;
    const StatusReadoutTexts none = statusReadoutTexts(StatusReadout::cleanup, inputs, nullptr);
    EXPECT_EQ(none.first, "Cleanup focus");
    EXPECT_EQ(none.second, "Select safe items to highlight");
    EXPECT_EQ(none.accessibility, "Cleanup focus. Select safe items to highlight their space");

    inputs.selectedCategory = DiskCategory::build;
    inputs.focusedCategoryBytes = 2 * GB;
    EXPECT_EQ(statusReadoutTexts(StatusReadout::category, inputs, nullptr).first, "Build output");
    EXPECT_EQ(statusReadoutTexts(StatusReadout::category, inputs, nullptr).second, "2.0 GB \u00B7 25% of view");
    inputs.categoryIsPreview = true;
    EXPECT_EQ(statusReadoutTexts(StatusReadout::category, inputs, nullptr).first, "Preview \u00B7 Build output");
}

// The summary is spoken with what of the map is not followed, when it says so.
TEST(ExplorerStatusRules, TheSummaryIsSpokenWithWhatIsNotFollowed) {
    ExplorerStatusInputs inputs;
    inputs.mappedText = QStringLiteral("2.5 GB mapped");
    inputs.detailText = QStringLiteral("3 folders \u00B7 4 files visited");
    EXPECT_EQ(statusReadoutTexts(StatusReadout::mapped, inputs, nullptr).accessibility, QString());
    inputs.unfollowedText = QStringLiteral("Changes to this map aren\u2019t followed");
    EXPECT_EQ(statusReadoutTexts(StatusReadout::mapped, inputs, nullptr).accessibility,
              QStringLiteral("2.5 GB mapped. Changes to this map aren\u2019t followed"));
}

}  // namespace
