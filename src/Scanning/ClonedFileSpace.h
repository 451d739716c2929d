#pragma once
// How many bytes of a file's allocation are charged to it when the file is a copy-on-write
// clone that shares blocks with other files: its private bytes plus an equal share of the
// shared blocks. The clone accounting comes from a `Source`; Linux exposes no clone family,
// so the system source never answers and every file is charged its allocated size. The
// arithmetic stays behind the interface, tested with a fake source. Thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ClonedFileSpace {

struct Sharing {
    int64_t privateBytes = 0;  // bytes allocated to this file alone
    uint64_t cloneID = 0;      // the clone family the shared blocks belong to
    uint32_t cloneCount = 0;   // how many files share those blocks

    bool operator==(const Sharing&) const = default;
};

class Source {
public:
    virtual ~Source() = default;
    // The clone accounting of the item at `path`, a final symbolic link not followed; none
    // when the file system cannot say.
    virtual std::optional<Sharing> sharing(std::string_view path) const = 0;
    // False when `sharing` never answers, so callers need not even build a path.
    virtual bool hasCloneAccounting() const { return true; }
};

// The platform's source: on Linux it never answers.
const Source& systemSource();

// The system source's answer for `path`.
std::optional<Sharing> sharing(std::string_view path);

// Below this many allocated bytes a file is charged in full without asking the source.
inline constexpr int64_t kMinimumSharedAllocation = 65'536;

// The bytes to charge to the file at `path` with `allocated` allocated bytes; never more
// than `allocated`.
int64_t diskShare(std::string_view path, int64_t allocated, const Source& source = systemSource());

}  // namespace ClonedFileSpace
