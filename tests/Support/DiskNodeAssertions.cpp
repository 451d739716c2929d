/*
 * Walks two trees in step, depth first, and turns the first pair of nodes that disagree into a
 * gtest failure. A node's own fields and its list of children are checked before the walk goes
 * down, so a parent's difference is told ahead of its descendants'. One trail of ids is shared by
 * the whole recursion: a node adds itself on entry and takes itself off only when its subtree
 * matched. Children are handled as lists of borrowed pointers, so sorting them leaves the trees as
 * they were.
 */
#include "Support/DiskNodeAssertions.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tavrik::test {
namespace {

// The bytes in quotes, anything outside printable ASCII as \xNN (names need not be UTF-8).
std::string printable(std::string_view bytes) {
    std::string out = "\"";
    // Read as unsigned: a signed byte 0xE9 would reach the format as a negative int and print as
    // FFFFFFE9 instead of E9. The quote and the backslash are escaped too, so that a name holding
    // the text \x41 can't be mistaken for an escaped byte.
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            // Four characters such as \xE9 and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

template <typename Range>
std::string listed(const Range& items) {
    std::string out = "{";
    for (std::string_view item : items) {
        // The brace alone has size 1, and even an empty item adds its two quotes, so a larger size
        // means that an item came before.
        if (out.size() > 1) out += ", ";
        out += printable(item);
    }
    return out + "}";
}

std::vector<std::string> childIds(const std::vector<const DiskNode*>& children) {
    std::vector<std::string> ids;
    // This list is built for the message even when a child is null, so the pointer is tested
    // before id() is called.
    for (const DiskNode* child : children)
        ids.push_back(child ? child->id() : "(null)");
    return ids;
}

// The children in the order they are compared in: as listed, or by id().
std::vector<const DiskNode*> comparedChildren(const DiskNode& node, const TreeComparison& options) {
    std::vector<const DiskNode*> children;
    for (const DiskNodePtr& child : node.children)
        children.push_back(child.get());
    if (options.anyChildOrder) {
        // Stable, so that siblings with the same id keep their listed order and are paired by
        // position.
        std::stable_sort(children.begin(), children.end(), [](const DiskNode* a, const DiskNode* b) {
            // Null children go last and two nulls count as equal, which keeps the ordering strict
            // and id() off a null pointer.
            if (!a || !b) return a && !b;
            return a->id() < b->id();
        });
    }
    return children;
}

// "field: expected X, got Y" for each field of the node itself that differs.
std::vector<std::string> fieldDifferences(const DiskNode& expected, const DiskNode& actual,
                                          const TreeComparison& options) {
    std::vector<std::string> differences;
    auto add = [&](const char* field, const std::string& want, const std::string& got) {
        differences.push_back(std::string(field) + ": expected " + want + ", got " + got);
    };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    if (expected.path != actual.path) add("path", printable(expected.path), printable(actual.path));
    if (expected.name != actual.name) add("name", printable(expected.name), printable(actual.name));
    if (expected.bytes != actual.bytes)
        add("bytes", std::to_string(expected.bytes), std::to_string(actual.bytes));
    if (expected.category != actual.category) {
        add("category", std::string(title(expected.category)), std::string(title(actual.category)));
    }
    if (expected.isDirectory != actual.isDirectory)
        add("isDirectory", flag(expected.isDirectory), flag(actual.isDirectory));
    if (expected.isSummary != actual.isSummary)
        add("isSummary", flag(expected.isSummary), flag(actual.isSummary));
    if (expected.isPartial != actual.isPartial)
        add("isPartial", flag(expected.isPartial), flag(actual.isPartial));
    // Whether the node is a summary is taken from the expected side; if only the actual node is
    // one, isSummary already differs above.
    const bool comparesExclusions = options.summaryExclusions || !expected.isSummary;
    if (comparesExclusions && expected.excludedPaths != actual.excludedPaths)
        add("excludedPaths", listed(expected.excludedPaths), listed(actual.excludedPaths));
    return differences;
}

::testing::AssertionResult compare(const DiskNode& expected, const DiskNode& actual,
                                   const TreeComparison& options, std::vector<std::string>& trail) {
    trail.push_back(expected.id());
    std::vector<std::string> differences = fieldDifferences(expected, actual, options);
    const std::vector<const DiskNode*> expectedChildren = comparedChildren(expected, options);
    const std::vector<const DiskNode*> actualChildren = comparedChildren(actual, options);
    auto hasNull = [](const std::vector<const DiskNode*>& children) {
        return std::find(children.begin(), children.end(), nullptr) != children.end();
    };
    // The loop below indexes both lists and dereferences every entry, so it relies on this check.
    // A null child is a difference even when both sides have one at the same place. Equal counts
    // with different ids pass here and are compared as pairs further down.
    if (expectedChildren.size() != actualChildren.size() || hasNull(expectedChildren) ||
        hasNull(actualChildren)) {
        differences.push_back("children: expected " + listed(childIds(expectedChildren)) + ", got " +
                              listed(childIds(actualChildren)));
    }
    if (!differences.empty()) {
        std::ostringstream out;
        out << "trees differ at";
        for (size_t index = 0; index < trail.size(); ++index)
            out << (index == 0 ? " " : " > ") << printable(trail[index]);
        for (const std::string& difference : differences)
            out << "\n  " << difference;
        return ::testing::AssertionFailure() << out.str();
    }
    for (size_t index = 0; index < expectedChildren.size(); ++index) {
        auto child = compare(*expectedChildren[index], *actualChildren[index], options, trail);
        // The message is complete at this point, so the trail is left as it is and the remaining
        // siblings are not visited.
        if (!child) return child;
    }
    trail.pop_back();
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult sameTree(const DiskNode& expected, const DiskNode& actual,
                                    TreeComparison options) {
    std::vector<std::string> trail;
    return compare(expected, actual, options, trail);
}

}  // namespace tavrik::test
