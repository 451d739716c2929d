/*
 * Builds labels and announcements out of small wrappers: names and paths pass through DisplayText,
 * byte counts through SizeText, and the longer sentences join the results. The two-node
 * announcement only decides whether a move deserves words and leaves the wording to the one-node
 * form. Nothing is kept between calls.
 */
#include "Map/MapTexts.h"

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/SizeText.h"

namespace MapTexts {

QString name(const DiskNode& node) {
    return DisplayText::visible(DisplayText::fromBytes(node.name));
}

QString path(const DiskNode& node) {
    return DisplayText::visible(DisplayText::fromBytes(node.path));
}

QString nameInText(const DiskNode& node) {
    return DisplayText::name(node.name);
}

QString size(int64_t bytes, bool compact) {
    return QString::fromStdString(SizeText::string(bytes, compact));
}

QString share(int64_t part, int64_t total) {
    return QString::fromStdString(SizeText::share(part, total));
}

bool isExplorable(const DiskNode& node) {
    return node.isDirectory || node.isSummary;
}

QString openAccessibilityLabel(const DiskNode& node, int64_t rootBytes, const std::string* below) {
    QString named = nameInText(node);
    if (below) {
        // The closing slash makes whole path components match: with `below` as "/a/web",
        // "/a/web/x" is named "x", while "/a/website" stays outside. A `below` of "/" keeps its
        // single slash.
        const std::string prefix = below->empty() || below->back() == '/' ? *below : *below + "/";
        const bool inside = !prefix.empty() && node.path.size() > prefix.size() &&
                            node.path.compare(0, prefix.size(), prefix) == 0;
        // An item that is not strictly below the folder, or an empty `below`, falls back to the
        // full path.
        named = DisplayText::name(inside ? std::string_view(node.path).substr(prefix.size()) : std::string_view(node.path));
    }
    return (isExplorable(node) ? QStringLiteral("Open ") : QStringLiteral("Inspect ")) + named +
           QStringLiteral(", ") + size(node.bytes, false) + QStringLiteral(", ") +
           share(node.bytes, rootBytes) + QStringLiteral(" of this view");
}

QString openedFolderAnnouncement(const DiskNode& folder) {
    // Direct children only; what lies deeper is not counted.
    const size_t items = folder.children.size();
    const QString title = folder.path == "/" ? QStringLiteral("Startup Disk") : nameInText(folder);
    return title + QStringLiteral(", ") + size(folder.bytes, false) + QStringLiteral(", ") + QString::number(items) +
           (items == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

std::optional<QString> openedFolderAnnouncement(const DiskNode& before, const DiskNode& after) {
    if (before.path.empty() || after.path.empty() || before.path == after.path) return std::nullopt;
    // Tested both ways round, so going down and going back up both pass.
    if (!Paths::isInside(after.path, before.path) && !Paths::isInside(before.path, after.path)) return std::nullopt;
    return openedFolderAnnouncement(after);
}

}  // namespace MapTexts
