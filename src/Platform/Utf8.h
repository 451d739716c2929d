#pragma once
// UTF-8 read one sequence at a time, without Qt: the rules DisplayText's conversions follow, for
// code that must not load Qt (the command-line tools). Well formed means the shortest form of a
// scalar value up to U+10FFFF, no encoded surrogates. Thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace Utf8 {

struct Sequence {
    char32_t code = 0;        // the character, when well formed
    std::size_t length = 1;   // the character's bytes, or else the maximal ill-formed part's (≥ 1)
    bool wellFormed = false;
};

// The sequence that starts at `bytes[index]`; `index` is below the size.
Sequence at(std::string_view bytes, std::size_t index);

// `bytes` with every byte that is not part of a well-formed sequence replaced by U+FFFD: the
// UTF-8 of the text DisplayText::fromBytes shows for them.
std::string withReplacements(std::string_view bytes);

}  // namespace Utf8
