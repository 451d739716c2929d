#pragma once
// Where the widget digest lives and how it is read and written. The widget plug-in reads
// through `load()` on every timeline request; the application reads and writes only from its
// digest queue (WidgetDigestStore). Locations are worked out anew on every call.
//
// With the build setting "TavrikWidgetGroupID" set, the one location is "Gist.plist" in the
// shared group container "<data home>/<group id>/". Without it the locations are
// "<data home>/Tavrik/Widget/Gist.plist" and, read only when that file does not exist, the
// earlier product's "<data home>/Zembrol/Widget/Gist.plist". Writes go to the first location
// only; the legacy file is never written, moved or deleted.
//
// Every failure is silent: a read gives none, a write leaves the previous file as it was and
// asks for no reload. Functions are thread-safe; the widget host reads from another process
// without a lock and relies on the writer's atomic replacement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Persistence/WidgetDigest.h"

class WidgetCenter;

namespace WidgetDigestFile {

// A digest file or encoding larger than this is never read or written.
inline constexpr int64_t kMaximumBytes = 63'999;
inline constexpr std::string_view kFileName = "Gist.plist";

// The compiled-in "TavrikWidgetGroupID"; empty when the build leaves it unset.
std::string groupIdentifier();

// The ordered locations for a group identifier and a data-home folder. An empty identifier,
// or one that is not a single path component, means there is no group container. An empty
// data home gives no location.
std::vector<std::string> locations(std::string_view groupIdentifier, std::string_view dataHome);
// The locations for this build and the current environment.
std::vector<std::string> fileURLs();

// Reads the first location, or the second only when the first does not exist (ENOENT). The
// chosen path must be a regular file (never followed through a symbolic link) of at most
// kMaximumBytes, checked before and after reading, holding a readable digest.
std::optional<WidgetDigest> load(const std::vector<std::string>& locations);
std::optional<WidgetDigest> load();

// Encodes `digest` as a binary property list and, when it fits in kMaximumBytes, replaces the
// first location atomically (creating its folder), then asks `center` to reload the widget
// kind. True when the file was written; no reload is requested otherwise.
bool write(const WidgetDigest& digest, const std::vector<std::string>& locations, WidgetCenter& center);

// Removes what writes killed mid-write left beside the first location. For start-up, once this
// process is known to be the only one of the user's (the widget host only reads).
void sweepTemporaries(const std::vector<std::string>& locations);

}  // namespace WidgetDigestFile
