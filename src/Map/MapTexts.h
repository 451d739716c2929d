#pragma once
// Texts the map views build from a node, shared so that the ring, the rows and the tiles word
// them alike. Names and paths are converted from their bytes here, at the edge, with every
// control and direction character shown rather than applied (DisplayText::visible), and only
// ever concatenated: never looked up or put through a format. Pure functions; any thread.

#include <QString>

#include <cstdint>
#include <optional>

#include "Scanning/DiskNode.h"

namespace MapTexts {

QString name(const DiskNode& node);
QString path(const DiskNode& node);
// The name set apart for a text around it (PlainText::fromName): a screen reader reads it as it
// is, whatever the text's own words are rewritten for speech.
QString nameInText(const DiskNode& node);
// SizeText::string.
QString size(int64_t bytes, bool compact);
// SizeText::share.
QString share(int64_t part, int64_t total);
// A folder or the grouped remainder: opening it explores it.
bool isExplorable(const DiskNode& node);
// "Open name, 1.2 GB, 12% of this view" for a folder or the remainder, "Inspect …" for a file.
// With `below` (a match of a search in the folder at that path), the item is named by its path
// below that folder ("Open web/node_modules, …"), so that matches of one name are told apart.
QString openAccessibilityLabel(const DiskNode& node, int64_t rootBytes, const std::string* below = nullptr);
// "Downloads, 73 MB, 15 items": the folder a map now shows, as a screen reader says it when the
// map opens it ("Startup Disk" for the root folder).
QString openedFolderAnnouncement(const DiskNode& folder);
// The same when a map that showed `before` shows `after`, a folder below or above it in the same
// map (opened, or gone back to); nothing for the same folder, a first map or another scan's.
std::optional<QString> openedFolderAnnouncement(const DiskNode& before, const DiskNode& after);

}  // namespace MapTexts
