#pragma once
// The activity archive file "<data home>/Tavrik/Activity.plist": a binary property list whose
// root dictionary carries the archive's field names as keys, and every record as a dictionary
// of its own field names. Integers of every width are property-list integers (`device` and
// `inode` as their 64-bit patterns), dates are dates, a history entry's id is its UUID in the
// 36-character hyphenated form (written in capitals, read in either case), its kind is the raw
// value. "lastDailyCheckAt" is left out when there is none.
//
// Decoding is strict: every other key must be there with its type, in the root and in every
// record; a bad UUID, an unknown kind or anything else unreadable rejects the whole file.
// Extra keys are ignored; the lists are taken as they are, neither sorted nor trimmed. A file
// or an encoding larger than kMaximumBytes is never read or written.
//
// Every failure is silent: a read gives none, a write leaves the file on disk as it was.
// Thread-safe; the tracker writes through `writeLater`, one write after another.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Tools/Activity/ActivityRecords.h"

namespace ActivityArchiveFile {

inline constexpr uint64_t kMaximumBytes = 1'999'999;
inline constexpr mode_t kFolderMode = 0700;
inline constexpr mode_t kFileMode = 0600;

// "<dataHome>/Tavrik/Activity.plist"; empty (no archive) when `dataHome` is empty.
std::string location(std::string_view dataHome);
// The location under the user's data folder.
std::string location();

// The binary property list of `archive`; empty when encoding fails or the data would be larger
// than kMaximumBytes. `version` is written as it is held.
std::string encode(const ActivityArchive& archive);
// The archive in `bytes` whatever its version; none for anything the strict rules reject.
std::optional<ActivityArchive> decode(std::string_view bytes);

// The archive at `path`: a regular file (never followed through a link) of at most
// kMaximumBytes holding a version 1 archive; none otherwise.
std::optional<ActivityArchive> read(const std::string& path);
// Creates the folder (new folders 0700), then replaces `path` atomically with `data` as a file
// that is 0600 from its first moment. Refuses empty or oversized data. True when written.
bool write(const std::string& path, std::string_view data);

inline constexpr const char* kWriteQueueLabel = "com.tavrik.activity-tracker";
// Queues `write(path, data)` on the tracker's serial write queue (created on first use) and
// returns; writes run in the order they were queued, and their failures are dropped.
void writeLater(std::string path, std::string data);
// Blocks until every write queued before the call has finished. Not from the queue itself.
void finishPendingWrites();

}  // namespace ActivityArchiveFile
