#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Scanning/DiskNodeOrder.h"

namespace {

DiskNodePtr node(std::string name, std::string path, int64_t bytes) {
    DiskNode value;
    value.name = std::move(name);
    value.path = std::move(path);
    value.bytes = bytes;
    return makeNode(std::move(value));
}

// The orders written the plain way: pairwise comparisons in a stable sort.
void referenceByName(std::vector<DiskNodePtr>& nodes, const NameCollation::Collator& collator) {
    std::stable_sort(nodes.begin(), nodes.end(), [&](const DiskNodePtr& a, const DiskNodePtr& b) {
        if (const int names = collator.compare(a->name, b->name)) return names < 0;
        return NameCollation::comparePlain(a->path, b->path) < 0;
    });
}

void referenceBySize(std::vector<DiskNodePtr>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const DiskNodePtr& a, const DiskNodePtr& b) {
        if (a->bytes != b->bytes) return a->bytes > b->bytes;
        return NameCollation::comparePlain(a->path, b->path) < 0;
    });
}

// A long list (enough to make name keys on several threads) of names that share long prefixes,
// repeat, differ only in case, accents, composition or digits, or are not UTF-8.
std::vector<DiskNodePtr> mixedList(size_t count) {
    const char* stems[] = {"Screenshot 2024-05-",
                           "IMG_",
                           "img_",
                           "R\xC3\xA9sum\xC3\xA9 ",
                           "Re\xCC\x81sume\xCC\x81 ",
                           "file",
                           "\xFF\xFE",
                           "\xE6\x97\xA5\xE6\x9C\xAC",
                           ""};
    std::mt19937_64 random(7);
    std::vector<DiskNodePtr> nodes;
    for (size_t i = 0; i < count; ++i) {
        const std::string name =
            std::string(stems[random() % std::size(stems)]) + std::to_string(random() % 300);
        const std::string folder = random() % 2 ? "/a" : "/\xC3\xA0";
        nodes.push_back(node(name, folder + "/" + name, static_cast<int64_t>(random() % 50)));
    }
    return nodes;
}

}  // namespace

TEST(DiskNodeOrder, LongListsSortLikePairwiseComparison) {
    const NameCollation::Collator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<DiskNodePtr> nodes = mixedList(20'000);

    std::vector<DiskNodePtr> byName = nodes, expectedByName = nodes;
    DiskNodeOrder::sortByName(byName, collator);
    referenceByName(expectedByName, collator);
    EXPECT_TRUE(byName == expectedByName);

    std::vector<DiskNodePtr> bySize = nodes, expectedBySize = nodes;
    DiskNodeOrder::sortBySize(bySize);
    referenceBySize(expectedBySize);
    EXPECT_TRUE(bySize == expectedBySize);

    // A second, shorter sort on the same thread reuses the working memory.
    std::vector<DiskNodePtr> few(nodes.begin(), nodes.begin() + 50), expectedFew = few;
    DiskNodeOrder::sortByName(few, collator);
    referenceByName(expectedFew, collator);
    EXPECT_TRUE(few == expectedFew);
}

TEST(DiskNodeOrder, EqualNodesKeepTheirOrder) {
    const NameCollation::Collator collator(QLocale::c());
    // Composed and decomposed spellings of the same path are equal: the list order stays.
    std::vector<DiskNodePtr> nodes = {node("x", "/r/\xC3\xA9", 5), node("X", "/r/e\xCC\x81", 5),
                                      node("x", "/r/a", 5)};
    std::vector<DiskNodePtr> bySize = nodes;
    DiskNodeOrder::sortBySize(bySize);
    EXPECT_TRUE(bySize == (std::vector<DiskNodePtr>{nodes[2], nodes[0], nodes[1]}));
    std::vector<DiskNodePtr> byName = nodes;
    DiskNodeOrder::sortByName(byName, collator);
    EXPECT_TRUE(byName == (std::vector<DiskNodePtr>{nodes[2], nodes[0], nodes[1]}));

    std::vector<DiskNodePtr> empty;
    DiskNodeOrder::sortByName(empty, collator);
    DiskNodeOrder::sortBySize(empty);
    EXPECT_TRUE(empty.empty());
}
