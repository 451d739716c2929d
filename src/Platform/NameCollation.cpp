#include "Platform/NameCollation.h"

#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <limits>

namespace NameCollation {

struct Collator::Icu {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

constexpr size_t kLongest = static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4);

icu::StringPiece piece(std::string_view text) {
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool isValidUtf8(std::string_view text) {
    if (text.size() > kLongest) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::unique_ptr<icu::Collator> makeCollator(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = locale.language() == QLocale::C
                                      ? icu::Locale::getRoot()
                                      : icu::Locale(locale.name().toStdString().c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength: letters and accents count, case and width do not.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

}  // namespace

Collator::Collator() : Collator(QLocale()) {}

Collator::Collator(const QLocale& locale) : icu_(std::make_unique<Icu>(Icu{makeCollator(locale)})) {}

Collator::~Collator() = default;
Collator::Collator(Collator&&) noexcept = default;
Collator& Collator::operator=(Collator&&) noexcept = default;

int Collator::compare(std::string_view a, std::string_view b) const {
    if (icu_ && icu_->collator && a.size() <= kLongest && b.size() <= kLongest) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = icu_->collator->compareUTF8(piece(a), piece(b), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    return comparePlain(a, b);
}

size_t Collator::appendSortKey(std::string_view name, std::string& out) const {
    if (!icu_ || !icu_->collator || name.size() > kLongest) {
        const std::string key = plainKey(name);
        out += key;
        return key.size();
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece(name));
    const size_t start = out.size();
    // Most keys of short names fit in this guess; a longer one is asked for again.
    int32_t room = static_cast<int32_t>(2 * text.length() + 16);
    for (;;) {
        out.resize(start + static_cast<size_t>(room));
        const int32_t needed =
            icu_->collator->getSortKey(text, reinterpret_cast<uint8_t*>(out.data() + start), room);
        if (needed <= room) {
            // The key ends with a zero byte that nothing else in it contains; leave it out.
            const size_t length = needed > 0 ? static_cast<size_t>(needed - 1) : 0;
            out.resize(start + length);
            return length;
        }
        room = needed;
    }
}

bool isOwnPlainKey(std::string_view text) {
    return isAscii(text);
}

std::string plainKey(std::string_view text) {
    if (isAscii(text) || !isValidUtf8(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || composition->isNormalizedUTF8(piece(text), status) || U_FAILURE(status))
        return std::string(text);
    std::string composed;
    icu::StringByteSink<std::string> sink(&composed, static_cast<int32_t>(text.size()));
    composition->normalizeUTF8(0, piece(text), sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return composed;
}

int comparePlain(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return sign(a.compare(b));
    return sign(plainKey(a).compare(plainKey(b)));
}

}  // namespace NameCollation
