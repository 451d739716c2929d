#include "Tools/Duplicates/DuplicateScanResult.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

#include "Platform/Saturating.h"

std::string_view text(DuplicateScanPhase phase) {
    switch (phase) {
        case DuplicateScanPhase::collecting:
            return "Looking for matching sizes";
        case DuplicateScanPhase::sampling:
            return "Comparing file samples";
        case DuplicateScanPhase::verifying:
            return "Verifying entire files";
    }
    return {};
}

std::optional<DuplicateScanPhase> duplicateScanPhaseFromText(std::string_view raw) {
    for (DuplicateScanPhase phase : kAllDuplicateScanPhases) {
        if (text(phase) == raw) return phase;
    }
    return std::nullopt;
}

int64_t DuplicateGroup::extraBytes() const {
    if (files.empty()) return 0;
    // Sparse files can claim sizes near the top of the range: stop there instead of wrapping.
    int64_t extra = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(files.size() - 1), bytesPerFile, &extra))
        return std::numeric_limits<int64_t>::max();
    return extra;
}

std::string DuplicateGroup::idFor(int64_t bytesPerFile, std::string_view digest) {
    const QByteArray base64 =
        QByteArray::fromRawData(digest.data(), static_cast<qsizetype>(digest.size())).toBase64();
    return std::to_string(bytesPerFile) + "-" + base64.toStdString();
}

bool groupOrdersBefore(const DuplicateGroup& a, const DuplicateGroup& b) {
    const int64_t extraA = a.extraBytes();
    const int64_t extraB = b.extraBytes();
    if (extraA != extraB) return extraA > extraB;
    return a.id < b.id;
}

void sortDuplicateGroups(std::vector<DuplicateGroup>& groups) {
    std::stable_sort(groups.begin(), groups.end(), groupOrdersBefore);
}

void DuplicateScanResult::deriveTotals() {
    extraBytes = 0;
    fileBytesByPath.clear();
    for (const DuplicateGroup& group : groups) {
        extraBytes = Saturating::add(extraBytes, group.extraBytes());
        for (const DuplicateFile& file : group.files) fileBytesByPath[file.path] = file.bytes;
    }
}
