/*
 * Trims white space from UTF-8 text and refuses a cleanup whose measured folders no longer match
 * the scan. Trimming works on raw bytes: one helper decodes the character that starts at an
 * offset, and the helper for the far end tries offsets backwards through it. The path check stops
 * at the first mismatch by throwing CleanupError.
 */
#include "Cleanup/CleanupExecutorSteps.h"
#include "Platform/Paths.h"

namespace CleanupExecutor {

namespace {

bool isWhiteSpace(char32_t c) {
    return c == U' ' || c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Length of the white-space character that starts at `i`, or 0 when none starts there.
size_t whiteSpaceAt(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return isWhiteSpace(lead) ? 1 : 0;
    // Four-byte leads and stray continuation bytes give 0, which loses nothing: the highest white
    // space listed, U+3000, takes three bytes.
    size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    char32_t c = lead & (length == 2 ? 0x1F : 0x0F);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // For the bytes C2 A0 the lead leaves 0x02, and (0x02 << 6) | 0x20 makes 0xA0, the
        // no-break space.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return isWhiteSpace(c) ? length : 0;
}

// Length of the white-space character that ends just before `end`, or 0.
size_t whiteSpaceBefore(const std::string& text, size_t end) {
    for (size_t length = 1; length <= 3 && length <= end; ++length) {
        // The character must end exactly at `end`: for E3 80 80, lengths 1 and 2 land on a
        // continuation byte and give 0, then 3 matches.
        if (whiteSpaceAt(text, end - length) == length) return length;
    }
    return 0;
}

std::string changedSinceScan(const std::string& path) {
    return "The measured cache folder changed since the scan: " + path + ". Scan again before cleaning.";
}

}  // namespace

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        const size_t length = whiteSpaceAt(text, begin);
        if (length == 0) break;
        begin += length;
    }
    while (end > begin) {
        const size_t length = whiteSpaceBefore(text, end);
        if (length == 0) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

void validateScannedCachePaths(const Recommendation& recommendation, const std::vector<ChosenFolder>& chosen) {
    // A path with no stored identity is refused with the same message as a changed one. An empty
    // path list passes.
    for (const std::string& path : recommendation.paths) {
        if (!isDirectBelowChosen(path, chosen)) throw CleanupError(changedSinceScan(path));
        auto stored = recommendation.folderIdentities.find(path);
        if (stored == recommendation.folderIdentities.end()) throw CleanupError(changedSinceScan(path));
        std::optional<ScanFolderIdentity> current = ScanFolderIdentity::read(path);
        if (!current || !current->sameAs(stored->second)) throw CleanupError(changedSinceScan(path));
    }
}

}  // namespace CleanupExecutor
