#include "Platform/DisplayText.h"

#include <QStringDecoder>

namespace DisplayText {

QString fromBytes(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString fromDocumentBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    const auto byteAt = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    size_t index = 0;
    while (index < bytes.size()) {
        const unsigned char lead = byteAt(index);
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++index;
            continue;
        }
        // The length of the sequence `lead` starts and the range its second byte must lie in;
        // later bytes are 0x80 to 0xBF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;  // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;  // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        if (length == 0) {
            text.append(QChar::ReplacementCharacter);
            ++index;
            continue;
        }
        char32_t code = lead & (0xFF >> (length + 1));
        size_t taken = 1;
        for (; taken < length && index + taken < bytes.size(); ++taken) {
            const unsigned char next = byteAt(index + taken);
            if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
            code = (code << 6) | (next & 0x3F);
        }
        if (taken == length && code < 0x10000) {
            text.append(QChar(static_cast<char16_t>(code)));
        } else if (taken == length) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar::ReplacementCharacter);
        }
        index += taken;
    }
    return text;
}

QString isolated(const QString& text) {
    constexpr char16_t kLeftToRightIsolate = 0x2066, kFirstStrongIsolate = 0x2068, kPopDirectionalIsolate = 0x2069;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(kFirstStrongIsolate));
    int open = 0;
    for (const QChar c : text) {
        if (c.unicode() >= kLeftToRightIsolate && c.unicode() <= kFirstStrongIsolate) {
            ++open;
        } else if (c.unicode() == kPopDirectionalIsolate) {
            if (open == 0) continue;
            --open;
        }
        out.append(c);
    }
    out.append(QChar(kPopDirectionalIsolate));
    return out;
}

}  // namespace DisplayText
