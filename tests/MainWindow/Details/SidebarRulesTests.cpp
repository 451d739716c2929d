/*
 * Checks the plain functions and the small hover tracker that decide what the sidebar shows:
 * counts, ring fractions, tints, spoken labels, file symbols and size shares. No widget is built,
 * so returned values are compared directly with expected ones. A selected count feeds both the
 * ring fraction and the count text, and the largest size feeds the share of a file. The hover
 * tracker keeps state between calls, so the order of the steps in its test matters.
 */
#include "MainWindow/Details/SidebarRules.h"

#include <gtest/gtest.h>

namespace {

Recommendation recommendation(const std::string& id, RecommendationKind kind = RecommendationKind::safe) {
    Recommendation item;
    item.id = id;
    item.title = id;
    item.kind = kind;
    return item;
}

TEST(SidebarRules, SelectedCountIgnoresIdsOfOtherGroupsAndRingFollowsIt) {
    const std::vector<Recommendation> safe{recommendation("npm"), recommendation("next"), recommendation("pip")};
    // The selection may hold ids that are not in this group. In the second case three ids are
    // selected but one matches, giving a count of 1, a fraction of 1/3 and "1/3 selected".
    struct Case {
        std::set<std::string> selected;
        int count;
        double fraction;
        std::string text;
    } cases[] = {
        {{}, 0, 0.0, "0/3 selected"},
        {{"npm", "downloads", "no-such-id"}, 1, 1.0 / 3, "1/3 selected"},
        {{"npm", "next", "pip", "modules"}, 3, 1.0, "3/3 selected"},
    };
    for (const Case& c : cases) {
        const int count = SidebarRules::selectedCount(safe, c.selected);
        EXPECT_EQ(count, c.count);
        EXPECT_DOUBLE_EQ(SidebarRules::ringFraction(count, 3), c.fraction);
        EXPECT_EQ(SidebarRules::selectionCountText(count, 3), c.text);
    }
    // An empty group has a total of 0, and its fraction must be 0 rather than the result of
    // dividing by zero.
    EXPECT_EQ(SidebarRules::ringFraction(0, 0), 0);
}

TEST(SidebarRules, RowTintAndAccessibilityTextsFollowStateAndKind) {
    // The first flag is selected, the second hovered. Hover lifts a selected row from 0.1 to 0.15
    // and a plain one from 0 to 0.07.
    EXPECT_EQ(SidebarRules::rowBackgroundOpacity(true, true), 0.15);
    EXPECT_EQ(SidebarRules::rowBackgroundOpacity(true, false), 0.1);
    EXPECT_EQ(SidebarRules::rowBackgroundOpacity(false, true), 0.07);
    EXPECT_EQ(SidebarRules::rowBackgroundOpacity(false, false), 0);
    // Sizes are spoken in decimal units, so 4,200,000,000 bytes read as 4.2 GB.
    EXPECT_EQ(SidebarRules::groupAccessibilityLabel("Safe to remove", 4'200'000'000, 2, 5),
              "Safe to remove, 4.2 GB, 2 of 5 selected");
    EXPECT_EQ(SidebarRules::checkboxAccessibilityLabel("npm cache", RecommendationKind::safe),
              "Select npm cache for cleanup commands");
    EXPECT_EQ(SidebarRules::checkboxAccessibilityLabel("Downloads", RecommendationKind::review),
              "Select Downloads for review notes");
    EXPECT_EQ(SidebarRules::inspectAccessibilityHint(RecommendationKind::review),
              "Shows locations and the suggested review command");
}

TEST(SidebarRules, ARowNoTrashCanTakeSaysWhyInsteadOfItsSubtitle) {
    Recommendation item;
    item.subtitle = "~/site/.next";
    EXPECT_EQ(SidebarRules::rowSubtitle(item), "~/site/.next");
    // The refusal takes precedence although the item still holds its subtitle.
    item.noTrash = TrashRefusal::noTrash();
    EXPECT_EQ(SidebarRules::rowSubtitle(item), "This disk has no Trash, so Tavrik can\u2019t move items from it.");
    item.noTrash = TrashRefusal::mountPoint();
    EXPECT_EQ(SidebarRules::rowSubtitle(item),
              "Something is mounted here, so Tavrik can\u2019t move it to the Trash.");
}

TEST(SidebarRules, FileKindSymbolUsesTheLowerCasedLastExtension) {
    // The edge cases fix what counts as an extension: archive.tar.gz is judged by gz, .zip is a
    // bare name with a leading dot, and a dot in a folder name such as /a.zip/file does not count.
    // Extensions outside the known set, such as jpe, fall back to the plain document.
    const std::pair<const char*, const char*> cases[] = {
        {"/m/Movie.MOV", "film.fill"},          {"/m/clip.webm", "film.fill"},
        {"/p/photo.jpeg", "photo.fill"},        {"/p/IMG.JPG", "photo.fill"},
        {"/p/old.jpe", "doc.fill"},             {"/a/song.flac", "music.note"},
        {"/b/backup.TAR", "archivebox.fill"},   {"/b/archive.tar.gz", "archivebox.fill"},
        {"/i/disk.iso", "opticaldisc.fill"},    {"/d/data.sqlite3", "cylinder.split.1x2.fill"},
        {"/i/Installer.pkg", "shippingbox.fill"}, {"/d/manual.pdf", "doc.richtext.fill"},
        {"/d/notes.txt", "doc.fill"},           {"/d/README", "doc.fill"},
        {"/m/model.safetensors", "doc.fill"},   {"/h/.zip", "doc.fill"},
        {"/a.zip/file", "doc.fill"},
    };
    for (const auto& [path, symbol] : cases)
        EXPECT_EQ(SidebarRules::fileKindSymbol(path), symbol) << path;
}

TEST(SidebarRules, LargeFileSharesCompareWithTheLargestFile) {
    // The result never drops below 1, even for no files or for sizes of 0 and -5, so it can serve
    // as a divisor.
    EXPECT_EQ(SidebarRules::largestSize({}), 1);
    EXPECT_EQ(SidebarRules::largestSize({0, -5}), 1);
    const int64_t largest = SidebarRules::largestSize({4'000'000'000, 2'000'000'000});
    EXPECT_EQ(largest, 4'000'000'000);
    EXPECT_DOUBLE_EQ(SidebarRules::sizeShare(4'000'000'000, largest), 1.0);
    EXPECT_DOUBLE_EQ(SidebarRules::sizeShare(2'000'000'000, largest), 0.5);
    // A file larger than the given largest size is capped at a full bar: 9 / 4 becomes 1.0.
    EXPECT_DOUBLE_EQ(SidebarRules::sizeShare(9'000'000'000, largest), 1.0);
    EXPECT_EQ(SidebarRules::largeFilesTitle(true), "Largest files so far");
    EXPECT_EQ(SidebarRules::largeFilesAccessibilityLabel(0, true), "Largest files, 0 files, collapse");
    EXPECT_EQ(SidebarRules::largeFilesAccessibilityLabel(3, false), "Largest files, 3 files, expand");
}

TEST(SidebarRules, RowHoverEndsOnceWhenTheGroupCollapsesOrTheRowGoes) {
    SidebarRules::RowHover hover;
    hover.enter("npm");
    EXPECT_EQ(hover.collapse({"npm", "pip"}), "npm");
    EXPECT_FALSE(hover.hovered());
    // The first collapse cleared the hover, so a repeat with the same rows has nothing left to
    // report.
    EXPECT_EQ(hover.collapse({"npm", "pip"}), std::nullopt);

    // A hover naming no row of the group reports nothing and stays.
    hover.enter("gone");
    EXPECT_EQ(hover.collapse({"npm"}), std::nullopt);
    EXPECT_EQ(hover.hovered(), "gone");

    hover.enter("pip");
    // The hovered row is still in the list, so the hover goes on; it ends at the next call, where
    // pip is missing.
    EXPECT_EQ(hover.rowsChanged({"npm", "pip"}), std::nullopt);
    EXPECT_EQ(hover.rowsChanged({"npm"}), "pip");
    EXPECT_FALSE(hover.hovered());
    EXPECT_EQ(hover.rowsChanged({}), std::nullopt);
}

}  // namespace
