#include "Scanning/DiskNode.h"

#include "Platform/Paths.h"

std::string DiskNode::id() const { return isSummary ? path + "#summary" : path; }

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool DiskNode::isRelated(const std::string& p) const {
    if (!isSummary) {
        return p == path || startsWith(path, Paths::prefixOf(p)) || startsWith(p, Paths::prefixOf(path));
    }
    const std::string folder = Paths::deletingLastComponent(path);
    if (p == folder || startsWith(folder, Paths::prefixOf(p))) return true;
    if (!startsWith(p, Paths::prefixOf(folder))) return false;
    for (const std::string& excluded : excludedPaths) {
        if (p == excluded || startsWith(p, excluded + "/")) return false;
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
        totals[node->category] += std::max<int64_t>(node->bytes - childBytes, 0);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return totals;
}
