/*
 * Decodes bytes to text, then makes that text harmless to the layout around it. A name goes
 * through fromBytes, visible and isolated in that order; document text has a decoder of its own
 * that works sequence by sequence. visible and visibleInText share appendVisible, which decides
 * for one UTF-16 unit what is drawn. The functions keep no state between calls.
 */
#include "Platform/DisplayText.h"

#include <QStringDecoder>

#include <vector>

#include "Platform/Utf8.h"

namespace DisplayText {

QString fromBytes(std::string_view bytes) {
    // Stateless makes a sequence cut off at the end come out as replacement characters at once
    // instead of being held for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString fromDocumentBytes(std::string_view bytes) {
    QString text;
    // Enough for the whole result: a sequence of one to three bytes gives one UTF-16 unit, and one
    // of four bytes gives two.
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

namespace {

constexpr char16_t kFirstStrongIsolateMark = 0x2068;
constexpr char16_t kPopDirectionalIsolateMark = 0x2069;

// The abbreviation a formatting character shows as, or none for a character shown as it is.
const char* abbreviation(char16_t c) {
    switch (c) {
        case 0x061C: return "ALM";
        case 0x200E: return "LRM";
        case 0x200F: return "RLM";
        case 0x2028: return "LSEP";
        case 0x2029: return "PSEP";
        case 0x202A: return "LRE";
        case 0x202B: return "RLE";
        case 0x202C: return "PDF";
        case 0x202D: return "LRO";
        case 0x202E: return "RLO";
        case 0x2066: return "LRI";
        case 0x2067: return "RLI";
        case 0x2068: return "FSI";
        case 0x2069: return "PDI";
        default: return nullptr;
    }
}

void appendVisible(QString& out, QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x20) {
        out += QChar(char16_t(0x2400 + u));
    } else if (u == 0x7F) {
        // DEL does not follow the offset used above: 0x2400 + 0x7F would be U+247F, but its
        // picture is U+2421.
        out += QChar(char16_t(0x2421));
    } else if (u >= 0x80 && u < 0xA0) {
        out += QChar::ReplacementCharacter;  // C1 controls have no pictures of their own
    } else if (const char* shown = abbreviation(u)) {
        out += QChar(0x2039);
        out += QLatin1String(shown);
        out += QChar(0x203A);
    } else {
        out += c;
    }
}

}  // namespace

QString visible(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) appendVisible(out, c);
    return out;
}

QString visibleInText(const QString& text) {
    // The first-strong isolates that a pop-directional-isolate closes, and those closers.
    std::vector<bool> kept(static_cast<size_t>(text.size()), false);
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // The other two isolates are stacked as well, so that their closers are not taken for
        // those of an outer first-strong one. In FSI RLI PDI PDI the first PDI pops the RLI and
        // neither is kept; the second pops the FSI and both are kept. An FSI left on the stack
        // shows as its abbreviation.
        if (u >= 0x2066 && u <= kFirstStrongIsolateMark) {
            open.push_back(i);
        } else if (u == kPopDirectionalIsolateMark && !open.empty()) {
            const qsizetype opener = open.back();
            open.pop_back();
            if (text.at(opener).unicode() == kFirstStrongIsolateMark)
                kept[static_cast<size_t>(opener)] = kept[static_cast<size_t>(i)] = true;
        }
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (kept[static_cast<size_t>(i)])
            out += text.at(i);
        else
            appendVisible(out, text.at(i));
    }
    return out;
}

QString name(const QString& text) {
    // The order matters: visible would turn the marks that isolated adds into "‹FSI›" and "‹PDI›".
    return isolated(visible(text));
}

QString name(std::string_view bytes) {
    return name(fromBytes(bytes));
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
            // With "a", PDI, "b" the count is still 0 at the PDI, so only "ab" lands between the
            // outer marks.
            if (open == 0) continue;
            --open;
        }
        out.append(c);
    }
    out.append(QChar(kPopDirectionalIsolate));
    return out;
}

}  // namespace DisplayText
