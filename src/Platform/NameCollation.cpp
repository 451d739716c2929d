/*
 * Orders names by ICU collation and falls back to the bytes of the composed form when there is no
 * collator or a text is too long. compare() works on pairs, while appendSortKey() turns one name
 * into bytes that can be compared without ICU. Both check for the collator on each call, so a
 * failed construction shows only as plain order. The plain functions need no locale:
 * isOwnPlainKey() decides whether a text must be composed, and plainKey() composes it.
 */
#include "Platform/NameCollation.h"

#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <limits>
#include <vector>

namespace NameCollation {

struct Collator::Icu {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

// ICU takes lengths as int32_t. Texts over this limit, 536870911 bytes, count as invalid UTF-8 in
// isValidUtf8(), so plainKey() returns them unchanged and no cast below can overflow.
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
        // U8_NEXT moves the index past ill-formed bytes and reports them as a negative code point.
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
    // A locale without collation rules of its own gives only a warning, which U_FAILURE lets pass.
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

// Defaulted here because the header only declares Icu, and unique_ptr cannot delete an incomplete
// type.
Collator::~Collator() = default;

Collator::Collator(const Collator& other) : icu_(std::make_unique<Icu>()) {
    // A moved-from Collator has a null icu_; its copy gets an Icu without a collator and so uses
    // the plain order.
    if (other.icu_ && other.icu_->collator) icu_->collator.reset(other.icu_->collator->clone());
}

Collator& Collator::operator=(const Collator& other) {
    // The copy is complete before the move assignment replaces anything, so an exception while
    // cloning leaves this object as it was.
    if (this != &other) *this = Collator(other);
    return *this;
}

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
    // Names are converted and collated in stack buffers when they fit, on the heap otherwise:
    // keys are made for every row of a long list.
    constexpr int32_t kShortText = 128;
    constexpr int32_t kShortKey = 512;
    UChar shortText[kShortText];
    std::vector<UChar> longText;
    const UChar* text = shortText;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(shortText, kShortText, &length, name.data(), static_cast<int32_t>(name.size()),
                         0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The first pass left the full length needed in `length`: 200 for a name of 200 ASCII
        // letters. The status is reset because ICU calls do nothing when handed a failed one. The
        // missing room for a final zero is only a warning.
        longText.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(longText.data(), length, &length, name.data(), static_cast<int32_t>(name.size()),
                             0xFFFD, nullptr, &status);
        text = longText.data();
    }
    if (U_FAILURE(status)) length = 0;

    uint8_t shortKey[kShortKey];
    const int32_t needed = icu_->collator->getSortKey(text, length, shortKey, kShortKey);
    // The key ends with a zero byte that nothing else in it contains; it is left out.
    if (needed <= 1) return 0;
    if (needed <= kShortKey) {
        out.append(reinterpret_cast<const char*>(shortKey), static_cast<size_t>(needed - 1));
        return static_cast<size_t>(needed - 1);
    }
    // getSortKey() returns the full size even when the buffer was too small, so a second call gets
    // the whole key: 600 bytes needed means 599 appended.
    std::vector<uint8_t> longKey(static_cast<size_t>(needed));
    icu_->collator->getSortKey(text, length, longKey.data(), needed);
    out.append(reinterpret_cast<const char*>(longKey.data()), static_cast<size_t>(needed - 1));
    return static_cast<size_t>(needed - 1);
}

bool isOwnPlainKey(std::string_view text) {
    // Ill-formed text counts as its own key, so it is never altered. An "e" followed by U+0301 is
    // valid but not composed, so the answer is false and plainKey() turns 65 CC 81 into C3 A9.
    if (isAscii(text) || !isValidUtf8(text)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return true;
    const bool composed = composition->isNormalizedUTF8(piece(text), status);
    return U_FAILURE(status) || composed;
}

std::string plainKey(std::string_view text) {
    if (isOwnPlainKey(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // Reached only after isOwnPlainKey() obtained this same shared instance without an error.
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    std::string composed;
    icu::StringByteSink<std::string> sink(&composed, static_cast<int32_t>(text.size()));
    composition->normalizeUTF8(0, piece(text), sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return composed;
}

int comparePlain(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return sign(a.compare(b));
    // Bytes compare as unsigned, so a composed e-acute (C3 A9) sorts after "z" (7A); left
    // uncomposed, it would start with 65 and sort before it.
    return sign(plainKey(a).compare(plainKey(b)));
}

}  // namespace NameCollation
