#include "Map/MapTexts.h"

#include "Platform/DisplayText.h"
#include "Scanning/SizeText.h"

namespace MapTexts {

QString name(const DiskNode& node) {
    return DisplayText::visible(DisplayText::fromBytes(node.name));
}

QString path(const DiskNode& node) {
    return DisplayText::visible(DisplayText::fromBytes(node.path));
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

QString openAccessibilityLabel(const DiskNode& node, int64_t rootBytes) {
    return (isExplorable(node) ? QStringLiteral("Open ") : QStringLiteral("Inspect ")) + name(node) +
           QStringLiteral(", ") + size(node.bytes, false) + QStringLiteral(", ") +
           share(node.bytes, rootBytes) + QStringLiteral(" of this view");
}

}  // namespace MapTexts
