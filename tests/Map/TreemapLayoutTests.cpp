/*
 * Checks how a rectangle is divided among nodes by byte size, first for one flat list and then for
 * folders whose tiles nest. Fixed examples pin partition's frames, and a slow reference partition
 * in this file is compared with it on generated sizes, so a change to the row rule or to the
 * arithmetic order must be made on both sides. The layout tests then cover what partition alone
 * does not decide: which children get a tile, the smallest usable view, the insets of nested tiles
 * and their pre-order listing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Map/MapFixtures.h"
#include "Map/Treemap/TreemapLayout.h"

using namespace tavrik::test;

namespace {

std::vector<DiskNodePtr> sized(std::initializer_list<int64_t> sizes) {
    return folderOfSizes("/r", sizes)->children;
}

// The squarified partition written the plain way: every candidate re-measures its whole row.
// The layout keeps running sums instead; both must give the same frames bit for bit.
std::vector<QRectF> quadraticPartition(const std::vector<DiskNodePtr>& nodes, QRectF rect) {
    // A rectangle without area gives an empty list, not one empty frame per node; callers
    // comparing sizes depend on that difference.
    if (nodes.empty() || rect.width() <= 0 || rect.height() <= 0) return {};
    if (nodes.size() == 1) return {rect};
    // The shares below divide by this total, so at least one size must be positive; the generated
    // sizes start at 1.
    double total = 0;
    for (const auto& node : nodes)
        total += static_cast<double>(node->bytes);
    // Each area keeps its node's index, so frames come back in input order. In a 300 by 200
    // rectangle, 60 of 120 bytes become an area of 30000.
    std::vector<std::pair<size_t, double>> items;
    for (size_t i = 0; i < nodes.size(); ++i)
        items.emplace_back(i, static_cast<double>(nodes[i]->bytes) / total * (rect.width() * rect.height()));
    // Worst aspect ratio of a row laid along `side`: the row is sum / side thick and a tile is
    // area * side / sum long. With side 200, an area of 30000 alone gives 1.33; adding 15000 gives
    // 3.375, so the second item starts a new row.
    const auto worst = [](const std::vector<std::pair<size_t, double>>& row, double side) {
        if (row.empty()) return std::numeric_limits<double>::infinity();
        double smallest = row[0].second, largest = row[0].second, sum = 0;
        for (const auto& [index, area] : row) {
            smallest = std::min(smallest, area);
            largest = std::max(largest, area);
            sum += area;
        }
        // Infinity stands in for a division by zero. Two infinities do not compare as less, so
        // such an item joins the current row.
        if (smallest <= 0 || side <= 0) return std::numeric_limits<double>::infinity();
        return std::max(largest * side * side / (sum * sum), sum * sum / (smallest * side * side));
    };
    std::vector<QRectF> frames(nodes.size(), QRectF(0, 0, 0, 0));
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const auto place = [&](const std::vector<std::pair<size_t, double>>& row) {
        if (row.empty() || w <= 0 || h <= 0) return;
        double sum = 0;
        for (const auto& item : row)
            sum += item.second;
        // Keeps the divisor above zero when the strip's thickness comes out as 0.
        const double tiny = std::numeric_limits<double>::denorm_min();
        // Strips run along the shorter side: a wide or square remainder gets a column at its left,
        // a tall one a row across its top. After the 150 by 200 column of the first example, the
        // 150 by 200 remainder is tall, so 15000 becomes a 150 by 100 tile on top.
        if (w >= h) {
            const double t = std::min(sum / h, w), d = t > tiny ? t : tiny, bottom = y + h;
            double cy = y;
            for (size_t k = 0; k < row.size(); ++k) {
                // The last tile takes whatever is left of the side, so rounding in the earlier
                // lengths leaves no gap at the end.
                const double length =
                    k + 1 == row.size() ? bottom - cy : std::min(row[k].second / d, bottom - cy);
                frames[row[k].first] = QRectF(x, cy, t, std::max(0.0, length));
                cy += length;
            }
            x += t;
            // The next row is measured against this smaller remainder; clamping stops rounding
            // from making it negative.
            w = std::max(0.0, w - t);
        } else {
            const double t = std::min(sum / w, h), d = t > tiny ? t : tiny, right = x + w;
            double cx = x;
            for (size_t k = 0; k < row.size(); ++k) {
                const double length =
                    k + 1 == row.size() ? right - cx : std::min(row[k].second / d, right - cx);
                frames[row[k].first] = QRectF(cx, y, std::max(0.0, length), t);
                cx += length;
            }
            y += t;
            h = std::max(0.0, h - t);
        }
    };
    std::vector<std::pair<size_t, double>> row;
    for (const auto& item : items) {
        if (row.empty()) {
            row.push_back(item);
            continue;
        }
        auto longer = row;
        longer.push_back(item);
        const double side = std::min(w, h);
        // Only a strictly worse ratio closes the row, so ties join it. Placing comes before the
        // next comparison because it changes w and h, and with them the side.
        if (worst(row, side) < worst(longer, side)) {
            place(row);
            row = {item};
        } else {
            row = std::move(longer);
        }
    }
    // The loop places a row only when a later item closes it, so the last one is still open here.
    place(row);
    return frames;
}

// Prints six decimals, so two frames that fail an exact comparison by less than that can look
// identical in the message.
std::string describe(const std::vector<QRectF>& frames) {
    std::string text;
    for (const QRectF& f : frames)
        text += "(" + std::to_string(f.x()) + "," + std::to_string(f.y()) + "," + std::to_string(f.width()) +
                "," + std::to_string(f.height()) + ")";
    return text;
}

}  // namespace

TEST(TreemapLayout, WorkedExamples) {
    struct Case {
        std::vector<DiskNodePtr> nodes;
        QRectF rect;
        std::vector<QRectF> frames;
    } cases[] = {
        {sized({60, 30, 20, 10}),
         {0, 0, 300, 200},
         {{0, 0, 150, 200}, {150, 0, 150, 100}, {150, 100, 100, 100}, {250, 100, 50, 100}}},
        {sized({1, 1, 1, 1}),
         {0, 0, 100, 100},
         {{0, 0, 50, 50}, {0, 50, 50, 50}, {50, 0, 50, 50}, {50, 50, 50, 50}}},
        {sized({5, 5}), {0, 0, 200, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}},
        // Two halves of a square tie on their worst aspect (2 either way): the second joins the row.
        {sized({5, 5}), {0, 0, 100, 100}, {{0, 0, 100, 50}, {0, 50, 100, 50}}},
        {sized({7}), {3, 4, 50, 60}, {{3, 4, 50, 60}}},
        {sized({0, 0}), {0, 0, 10, 10}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {sized({1, 2}), {0, 0, 0, 10}, {}},
        {{}, {0, 0, 10, 10}, {}},
    };
    for (const Case& c : cases) {
        const auto frames = TreemapLayout::partition(c.nodes, c.rect);
        // Stops here on a count mismatch, since the loop below indexes both lists.
        ASSERT_EQ(frames.size(), c.frames.size()) << describe(frames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].x(), c.frames[i].x(), 1e-9) << describe(frames);
            EXPECT_NEAR(frames[i].y(), c.frames[i].y(), 1e-9) << describe(frames);
            EXPECT_NEAR(frames[i].width(), c.frames[i].width(), 1e-9) << describe(frames);
            EXPECT_NEAR(frames[i].height(), c.frames[i].height(), 1e-9) << describe(frames);
        }
    }
}

TEST(TreemapLayout, RunningSumsGiveTheSameFramesAsRemeasuringEveryRow) {
    // The fixed seed repeats the same 200 rounds on each run, so a reported round number can be
    // reproduced.
    std::mt19937_64 random(22);
    for (int round = 0; round < 200; ++round) {
        std::vector<DiskNodePtr> nodes;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            // Mostly skewed sizes, with runs of equal sizes where ties decide the rows.
            const int64_t bytes = random() % 4 == 0 ? 1000 : 1 + static_cast<int64_t>(random() % 100000);
            nodes.push_back(file("/r/n" + std::to_string(i), bytes));
        }
        const QRectF rect(0, 0, 50 + static_cast<double>(random() % 1400),
                          20 + static_cast<double>(random() % 900));
        const auto expected = quadraticPartition(nodes, rect);
        const auto actual = TreemapLayout::partition(nodes, rect);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            // Compares the coordinates one by one because QRectF's own equality is approximate and
            // would let small rounding differences pass.
            const bool same = actual[i].x() == expected[i].x() && actual[i].y() == expected[i].y() &&
                              actual[i].width() == expected[i].width() &&
                              actual[i].height() == expected[i].height();
            ASSERT_TRUE(same) << "round " << round << " item " << i << ": " << describe({actual[i]}) << " vs "
                              << describe({expected[i]});
        }
    }
}

TEST(TreemapLayout, KeepsTheStoredOrderAndSkipsEmptyChildren) {
    // A small child before a larger one keeps its place; empty children get no tile.
    const auto root = folderOfSizes("/r", {10, 0, 60, -3, 30});
    const auto tiles = TreemapLayout::layout(*root, {300, 200});
    // The sizes 0 and -3 are dropped, yet the remaining tiles keep the names of their original
    // positions: a, c and e.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].node->name, "a");
    EXPECT_EQ(tiles[1].node->name, "c");
    EXPECT_EQ(tiles[2].node->name, "e");
    double area = 0;
    for (const MapTile& tile : tiles)
        area += tile.frame.width() * tile.frame.height();
    // The skipped children take no space either: 10, 60 and 30 share the whole view.
    EXPECT_NEAR(area, 300 * 200, 1e-6);

    EXPECT_TRUE(TreemapLayout::layout(*folder("/r", {}), {300, 200}).empty());
    // A side of exactly 6 yields no tiles, while 6.5 by 6.5 still yields one for each non-empty
    // child.
    EXPECT_TRUE(TreemapLayout::layout(*root, {6, 200}).empty());
    EXPECT_TRUE(TreemapLayout::layout(*root, {300, 6}).empty());
    EXPECT_EQ(TreemapLayout::layout(*root, {6.5, 6.5}).size(), 3u);
}

TEST(TreemapLayout, NestsLargeFoldersBelowTheirNameBandInPreOrder) {
    const auto deep = folder("/r/a/b/c", {file("/r/a/b/c/d", 10)});
    const auto b = folder("/r/a/b", {deep});
    const auto a = folder("/r/a", {b, summary("/r/a", 0)});
    // The empty summary and the empty file z take no share, which is why each folder in the chain
    // fills all the room it is given.
    const auto tiles = TreemapLayout::layout(*folder("/r", {a, file("/r/z", 0)}), {400, 300});
    // a fills the area; b fills a's inner rectangle; c fills b's; d lies at level 3 and is never laid out.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].id(), "/r/a");
    EXPECT_EQ(tiles[0].frame, QRectF(0, 0, 400, 300));
    EXPECT_EQ(tiles[1].id(), "/r/a/b");
    EXPECT_EQ(tiles[1].level, 1);
    // The inset is 7 at the left, right and bottom and 33 at the top: 400 - 14 = 386 and 300 - 40
    // = 260. The same inset applied again gives the 372 by 220 of the next level.
    EXPECT_EQ(tiles[1].frame, QRectF(7, 33, 386, 260));
    EXPECT_EQ(tiles[2].id(), "/r/a/b/c");
    EXPECT_EQ(tiles[2].level, 2);
    EXPECT_EQ(tiles[2].frame, QRectF(14, 66, 372, 220));

    // Pre-order with siblings: a's nested tiles come before its next sibling.
    const auto x = folder("/r/x", {file("/r/x/1", 5), file("/r/x/2", 5)});
    // With 10 and 5 bytes in 400 by 200, x is about 267 wide and y about 133, so both are large
    // enough to nest.
    const auto y = folder("/r/y", {file("/r/y/1", 5)});
    std::string order;
    for (const MapTile& tile : TreemapLayout::layout(*folder("/r", {x, y}), {400, 200}))
        order += tile.id() + " ";
    EXPECT_EQ(order, "/r/x /r/x/1 /r/x/2 /r/y /r/y/1 ");

    // The summary's identifier carries its mark.
    const auto withSummary = folder("/r", {summary("/r", 10)});
    EXPECT_EQ(TreemapLayout::layout(*withSummary, {100, 100})[0].id(), "/r/__other#summary");
}

TEST(TreemapLayout, NestingNeedsBothSidesAboveNinety) {
    struct Case {
        double width, height;
        // Counts the folder's own tile, so 1 means that its file was not nested and 2 that it was.
        // Exactly 90 on either side is not enough, however long the other side is.
        size_t tiles;
    } cases[] = {{90, 200, 1}, {200, 90, 1}, {90.5, 90.5, 2}};
    for (const Case& c : cases) {
        const auto root = folder("/r", {folder("/r/a", {file("/r/a/f", 1)})});
        const auto tiles = TreemapLayout::layout(*root, {c.width, c.height});
        EXPECT_EQ(tiles.size(), c.tiles) << c.width << "×" << c.height;
    }
    // The nested rectangle of the smallest nesting tile: larger than 76 by 50.
    const auto tiles =
        TreemapLayout::layout(*folder("/r", {folder("/r/a", {file("/r/a/f", 1)})}), {90.5, 90.5});
    // 90.5 less 14 across and less 40 down.
    EXPECT_EQ(tiles[1].frame, QRectF(7, 33, 76.5, 50.5));
}
