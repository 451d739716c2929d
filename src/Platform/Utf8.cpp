#include "Platform/Utf8.h"

namespace Utf8 {

Sequence at(std::string_view bytes, std::size_t index) {
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byteAt(index);
    if (lead < 0x80) return {lead, 1, true};
    // The length of the sequence `lead` starts and the range its second byte must lie in; later
    // bytes are 0x80 to 0xBF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    if (length == 0) return {};
    char32_t code = lead & (0xFF >> (length + 1));
    std::size_t taken = 1;
    for (; taken < length && index + taken < bytes.size(); ++taken) {
        const unsigned char next = byteAt(index + taken);
        if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
        code = (code << 6) | (next & 0x3F);
    }
    if (taken < length) return {0, taken, false};
    return {code, length, true};
}

std::string withReplacements(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size();) {
        const Sequence sequence = at(bytes, index);
        if (sequence.wellFormed) {
            text.append(bytes.substr(index, sequence.length));
            index += sequence.length;
        } else {
            text.append("\xEF\xBF\xBD");
            ++index;  // one replacement a byte; the bytes after the lead are looked at again
        }
    }
    return text;
}

}  // namespace Utf8
