/*
 * Sorts lists of nodes by name and by size and checks the results against pairwise comparisons
 * written out here. One order is by name and then path, the other by bytes from large to small and
 * then path; nodes that tie on both keep their input order. A generated list covers long input and
 * awkward names, short ones cover ties and the empty list.
 */
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "Scanning/DiskNodeOrder.h"

namespace {

DiskNodePtr node(std::string name, std::string path, int64_t bytes) {
    DiskNode value;
    value.name = std::move(name);
    value.path = std::move(path);
    value.bytes = bytes;
    return makeNode(std::move(value));
}

// Checks that `sorted` is `original` reordered so that every neighbour pair is in order by
// `compare` (negative, zero or positive), with equal pairs in their original order.
template <typename Compare>
::testing::AssertionResult inOrder(const std::vector<DiskNodePtr>& original,
                                   const std::vector<DiskNodePtr>& sorted, Compare compare) {
    // Remembers where each node stood, keyed by address, so nodes with equal content stay
    // distinct. The original must hold each pointer only once.
    std::unordered_map<const DiskNode*, size_t> place;
    for (size_t i = 0; i < original.size(); ++i)
        place.emplace(original[i].get(), i);
    if (sorted.size() != original.size()) return ::testing::AssertionFailure() << "size " << sorted.size();
    std::vector<bool> seen(original.size());
    std::vector<size_t> places(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        auto found = place.find(sorted[i].get());
        // With equal sizes and no node seen twice, finding each one in the original proves that
        // none is missing.
        if (found == place.end() || seen[found->second])
            return ::testing::AssertionFailure() << "not a reordering at " << i;
        seen[found->second] = true;
        places[i] = found->second;
        if (i == 0) continue;
        const int order = compare(*sorted[i - 1], *sorted[i]);
        // Checking neighbours is enough as long as compare is transitive. On a tie the original
        // positions must rise, which is what makes the order stable.
        if (order > 0 || (order == 0 && places[i - 1] > places[i]))
            return ::testing::AssertionFailure()
                   << "out of order at " << i << ": " << sorted[i - 1]->path << " | " << sorted[i]->path;
    }
    return ::testing::AssertionSuccess();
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
        // Nine stems, 300 numbers and two folders give at most 5,400 different paths, so 16,500
        // nodes are bound to include ties on name and path. Sizes run from 0 to 49, which forces
        // ties in bytes too.
        const std::string name =
            std::string(stems[random() % std::size(stems)]) + std::to_string(random() % 300);
        const std::string folder = random() % 2 ? "/a" : "/\xC3\xA0";
        nodes.push_back(node(name, folder + "/" + name, static_cast<int64_t>(random() % 50)));
    }
    return nodes;
}

}  // namespace

TEST(DiskNodeOrder, LongListsComeInPairwiseOrder) {
    const NameCollation::Collator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<DiskNodePtr> nodes = mixedList(16'500);

    const auto byNameThenPath = [&](const DiskNode& a, const DiskNode& b) {
        if (const int names = collator.compare(a.name, b.name)) return names;
        return NameCollation::comparePlain(a.path, b.path);
    };
    const auto bySizeThenPath = [](const DiskNode& a, const DiskNode& b) {
        // Returns a sign, not the difference, which might not fit an int.
        if (a.bytes != b.bytes) return a.bytes > b.bytes ? -1 : 1;
        return NameCollation::comparePlain(a.path, b.path);
    };

    std::vector<DiskNodePtr> byName = nodes;
    DiskNodeOrder::sortByName(byName, collator);
    EXPECT_TRUE(inOrder(nodes, byName, byNameThenPath));

    std::vector<DiskNodePtr> bySize = nodes;
    DiskNodeOrder::sortBySize(bySize);
    EXPECT_TRUE(inOrder(nodes, bySize, bySizeThenPath));

    // A second, shorter sort on the same thread reuses the working memory.
    const std::vector<DiskNodePtr> some(nodes.begin(), nodes.begin() + 50);
    std::vector<DiskNodePtr> few = some;
    DiskNodeOrder::sortByName(few, collator);
    EXPECT_TRUE(inOrder(some, few, byNameThenPath));
}

TEST(DiskNodeOrder, EqualNodesKeepTheirOrder) {
    const NameCollation::Collator collator(QLocale::c());
    // Composed and decomposed spellings of the same path are equal: the list order stays.
    std::vector<DiskNodePtr> nodes = {node("x", "/r/\xC3\xA9", 5), node("X", "/r/e\xCC\x81", 5),
                                      node("x", "/r/a", 5)};
    std::vector<DiskNodePtr> bySize = nodes;
    DiskNodeOrder::sortBySize(bySize);
    // Vectors of pointers compare by address, so this tells which node stands where. All sizes are
    // 5, so the path decides: /r/a comes first, then the two tied spellings as 0 before 1.
    EXPECT_TRUE(bySize == (std::vector<DiskNodePtr>{nodes[2], nodes[0], nodes[1]}));
    std::vector<DiskNodePtr> byName = nodes;
    DiskNodeOrder::sortByName(byName, collator);
    // Node 1 would come first if "X" sorted before "x", so this order rules that out.
    EXPECT_TRUE(byName == (std::vector<DiskNodePtr>{nodes[2], nodes[0], nodes[1]}));

    std::vector<DiskNodePtr> empty;
    DiskNodeOrder::sortByName(empty, collator);
    DiskNodeOrder::sortBySize(empty);
    EXPECT_TRUE(empty.empty());
}
