#pragma once
// The info file the freedesktop.org Trash writes beside each item it takes
// ("<trash>/info/<name>.trashinfo"): a "[Trash Info]" group whose "Path" key holds where the item
// was, percent-encoded as in a file URI, either absolute or, for a volume's own trash, relative to
// the volume's top, and whose "DeletionDate" key holds when it was taken (YYYY-MM-DDThh:mm:ss).
// The file is outside input (anyone who can write to a trash folder can plant one), so what it
// says is only compared with a path the caller already knows. Pure functions, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace TrashInfo {

// The original path an info file records, standardized: absolute, or relative to `base` (a
// volume's top, for its own trash). None when the file holds no usable Path line, or a relative
// one that climbs above the volume's top.
std::optional<std::string> originalPath(std::string_view info, const std::string& base);

// Whether an info file says where its item came from and when it was deleted, as the Trash needs
// to list and restore it: the "[Trash Info]" group first, with a Path and a DeletionDate.
bool recordsOrigin(std::string_view info);

// A path as a Path line holds it, percent-encoded as a file URI's path: every byte but letters,
// digits, "-", ".", "_", "~" and "/" becomes "%XX".
std::string encodedPath(std::string_view path);

}  // namespace TrashInfo
