/*
 * Works out the bytes charged to a file from its allocation and a source's answer, charging the
 * full allocation whenever that answer is absent or unusable.
 */
#include "Scanning/ClonedFileSpace.h"

namespace ClonedFileSpace {
namespace {

class LinuxSource final : public Source {
public:
    std::optional<Sharing> sharing(std::string_view) const override { return std::nullopt; }
    bool hasCloneAccounting() const override { return false; }
};

}  // namespace

const Source& systemSource() {
    static const LinuxSource source;
    return source;
}

std::optional<Sharing> sharing(std::string_view path) {
    return systemSource().sharing(path);
}

int64_t diskShare(std::string_view path, int64_t allocated, const Source& source) {
    if (allocated < kMinimumSharedAllocation) return allocated;
    std::optional<Sharing> shared = source.sharing(path);
    if (!shared || shared->cloneCount < 2) return allocated;
    if (shared->privateBytes < 0 || shared->privateBytes >= allocated) return allocated;
    // With 100000 bytes allocated, 40000 of them private, and 3 clones: 40000 + 60000 / 3 = 60000.
    // The division rounds down.
    return shared->privateBytes +
           (allocated - shared->privateBytes) / static_cast<int64_t>(shared->cloneCount);
}

}  // namespace ClonedFileSpace
