#include "Platform/DisplayText.h"

#include <QStringDecoder>

#include "Platform/Utf8.h"

namespace DisplayText {

QString fromBytes(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString fromDocumentBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t index = 0; index < bytes.size();) {
        const Utf8::Sequence sequence = Utf8::at(bytes, index);
        index += sequence.length;
        if (!sequence.wellFormed) {
            text.append(QChar::ReplacementCharacter);
        } else if (sequence.code < 0x10000) {
            text.append(QChar(static_cast<char16_t>(sequence.code)));
        } else {
            text.append(QChar(QChar::highSurrogate(sequence.code)));
            text.append(QChar(QChar::lowSurrogate(sequence.code)));
        }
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
