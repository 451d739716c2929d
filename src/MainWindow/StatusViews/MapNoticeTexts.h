#pragma once
// What the scan completion notice says: "Map changed" when the map is already out of date, "Map
// ready with gaps" when items could not be read, else "Map ready"; with its detail line, whether
// it wears the warning badge, and its tone. Pure; any thread.

#include <QString>

#include <cstdint>

enum class NoticeTone { reclaim, review };

struct CompletionNoticeTexts {
    QString title;
    QString detail;
    bool badge = false;
    NoticeTone tone = NoticeTone::reclaim;
};

CompletionNoticeTexts completionNoticeTexts(int64_t folderCount, int64_t fileCount, int64_t unreadableCount,
                                            bool needsRefresh);
