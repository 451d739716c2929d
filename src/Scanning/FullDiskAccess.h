#pragma once
// Whether the application may read the protected items of the user's Library folder, found
// out without a dialog by trying to open four of them. On a Linux home, where none of them
// exists, the answer is `unavailable`. Thread-safe; blocks for a handful of file-system calls
// and never on a probe item: each is opened non-blocking and without following a link, and
// only when its type is the expected one (a named pipe planted at a probe path cannot hang it).

#include <string>

enum class FullDiskAccessState { verified, notVerified, unavailable };

namespace FullDiskAccess {

FullDiskAccessState check();
// The probe against another home folder (tests).
FullDiskAccessState check(const std::string& home);

}  // namespace FullDiskAccess
