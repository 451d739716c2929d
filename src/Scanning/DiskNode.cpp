/*
 * Derives a node's id, its relation to other paths and its bytes per category from the node's own
 * data. The path tests compare text alone, without asking the file system. A summary is judged by
 * the folder it belongs to, since its own last component is made up.
 */
#include "Scanning/DiskNode.h"

#include <string_view>

std::string DiskNode::id() const { return isSummary ? path + "#summary" : path; }

namespace {

// Whether `text` starts with Paths::prefixOf(`path`): `path` and a slash, or "/" for the root.
// Compared in place: relations are tested for every search match the orbit counts.
bool startsInside(std::string_view text, std::string_view path) {
    if (path == "/") return text.starts_with('/');
    // The slash check keeps siblings apart: "/a/bc" starts with "/a/b", but 'c' follows. The size
    // test comes first so that the index stays in range.
    return text.size() > path.size() && text.starts_with(path) && text[path.size()] == '/';
}

// Paths::deletingLastComponent as a view into `path`.
std::string_view parentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool DiskNode::isRelated(std::string_view p) const {
    if (!isSummary) return p == path || startsInside(path, p) || startsInside(p, path);
    const std::string_view folder = parentOf(path);
    // The folder and its ancestors match before exclusions are looked at.
    if (p == folder || startsInside(folder, p)) return true;
    if (!startsInside(p, folder)) return false;
    for (std::string_view excluded : excludedPaths) {
        if (p == excluded || (p.size() > excluded.size() && p.starts_with(excluded) && p[excluded.size()] == '/'))
            return false;
    }
    return true;
}

bool DiskNode::isRelated(const std::set<std::string>& paths) const {
    for (const std::string& p : paths) {
        if (isRelated(p)) return true;
    }
    return false;
}

std::map<DiskCategory, int64_t> DiskNode::categoryTotals() const {
    std::map<DiskCategory, int64_t> totals;
    std::vector<const DiskNode*> stack{this};
    while (!stack.empty()) {
        const DiskNode* node = stack.back();
        stack.pop_back();
        int64_t childBytes = 0;
        for (const DiskNodePtr& child : node->children) childBytes += child->bytes;
        // A folder of 100 bytes with children of 60 and 30 adds 10 to its own category.
        totals[node->category] += std::max<int64_t>(node->bytes - childBytes, 0);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return totals;
}
