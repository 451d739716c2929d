#pragma once
// The duplicate finder window's own state, apart from the model: the search text and the minimum
// extra size of the filter, how many copies each group card shows, and whether the confirmation
// of a move is up. It lives as long as the window; the model keeps the result, the selection and
// the scope.
//
// The shown counts go back to their default whenever what the cards list changes underneath them:
// a new search text, a new minimum, or a result of another search (its scan time differs). A
// result rebuilt after a move to the Trash keeps its scan time, so the cards keep their length.
// Plain value; main thread only.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/Timestamp.h"

class DuplicateViewState {
public:
    const QString& searchText() const { return searchText_; }
    // Whether the text changed (and the shown counts were reset).
    bool setSearchText(const QString& text);
    int64_t minimumExtraBytes() const { return minimumExtraBytes_; }
    bool setMinimumExtraBytes(int64_t bytes);
    // The scan time of the model's result now (none without one). The first value only sets the
    // start; every later change resets the shown counts.
    void observeScannedAt(const std::optional<Timestamp>& scannedAt);
    // A scope button was pressed: the filter starts empty for the new folder.
    void clearFilter();

    // Rows each group card shows, by group id; a group without an entry shows the default.
    const std::map<std::string, int>& visibleFileCounts() const { return visibleFileCounts_; }
    void setVisibleFileCount(const std::string& groupID, int count);

private:
    QString searchText_;
    int64_t minimumExtraBytes_ = 0;
    std::map<std::string, int> visibleFileCounts_;
    bool observed_ = false;
    std::optional<Timestamp> scannedAt_;
};
