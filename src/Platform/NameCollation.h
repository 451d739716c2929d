#pragma once
// The two orders in which lists of names and paths are shown.
//
// `Collator` is the order a person expects of file names, the file manager's: under the user's
// locale, case and width ignored, accents not, runs of digits compared by their numeric value
// ("file2" before "file10", "apple" before "Banana"). The explorer list's name order and the
// duplicate finder's copy order both use it, so the same names come in the same order in both.
//
// `comparePlain` is the locale-independent order used to break ties: texts compared by Unicode
// code point after canonical composition (NFC), case-sensitive. For valid UTF-8 that is the byte
// order of the composed form, which differs from UTF-16 code-unit order for characters above
// U+FFFF; a text that is not valid UTF-8 is compared as its bytes.
//
// Names are bytes; ill-formed UTF-8 collates as U+FFFD. A Collator is immutable after
// construction but belongs to one thread at a time: a thread of its own gets a copy (cheap, the
// collation data is shared). The free functions are thread-safe.

#include <QLocale>

#include <memory>
#include <string>
#include <string_view>

namespace NameCollation {

class Collator {
public:
    // The collation of the default QLocale; the C locale uses the root collation (the C
    // locale's ICU tailoring sorts capitals before small letters, which no user wants).
    Collator();
    explicit Collator(const QLocale& locale);
    ~Collator();
    Collator(const Collator& other);
    Collator& operator=(const Collator& other);
    Collator(Collator&&) noexcept;
    Collator& operator=(Collator&&) noexcept;

    // Negative, zero or positive as `a` sorts before, with or after `b`. Without ICU data the
    // plain order is used instead.
    int compare(std::string_view a, std::string_view b) const;

    // Appends to `out` a key whose byte order (std::string_view comparison) is the order of
    // compare(); returns the number of bytes appended. Sorting many names by key is much
    // faster than comparing them pairwise.
    size_t appendSortKey(std::string_view name, std::string& out) const;

private:
    struct Icu;
    std::unique_ptr<Icu> icu_;
};

// Negative, zero or positive as `a` sorts before, with or after `b` in the plain order.
int comparePlain(std::string_view a, std::string_view b);

// True when `text` is its own plain key (ASCII, composed UTF-8, or not UTF-8 at all), so that no
// copy is needed. Allocates nothing.
bool isOwnPlainKey(std::string_view text);
// The bytes comparePlain orders by: the NFC form of valid UTF-8, else `text` unchanged.
std::string plainKey(std::string_view text);

}  // namespace NameCollation
