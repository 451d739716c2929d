#include "ViewKit/ViewFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QResource>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr const char* kFontRoot = ":/fonts";

void setSize(QFont& font, double points) {
    // One point of the layout is one logical pixel. Whole sizes are set as pixel sizes exactly;
    // fractional ones through the point size at the screen's logical resolution.
    if (points == std::floor(points) && points >= 1) {
        font.setPixelSize(static_cast<int>(points));
        return;
    }
    double dpi = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    font.setPointSizeF(points * 72.0 / dpi);
}

double sizeOf(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    double dpi = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    return font.pointSizeF() * dpi / 72.0;
}

// A bundled font's bytes. Stored uncompressed, they are used in place from the executable's
// read-only data, so only the pages a font engine touches become resident; a compressed one
// is unpacked into one buffer of its exact size.
QByteArray fontData(const QString& path) {
    const QResource resource(path);
    if (resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return resource.uncompressedData();
}

}  // namespace

namespace ViewFonts {

bool registerBundled() {
    static const bool loaded = [] {
        bool all = true;
        QDir root(QString::fromLatin1(kFontRoot));
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir dir(root.filePath(folder));
            for (const QString& file :
                 dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name)) {
                if (QFontDatabase::addApplicationFontFromData(fontData(dir.filePath(file))) < 0) {
                    qWarning("font %s did not load", qUtf8Printable(file));
                    all = false;
                }
            }
        }
        return all;
    }();
    return loaded;
}

QStringList families(FontDesign design, bool monospacedDigits) {
    // The marks right after the design's own family: Qt takes a character the first family lacks
    // from the first later one that has it.
    const QString marks = QStringLiteral("Tavrik Marks");
    switch (design) {
        case FontDesign::rounded:
            return {QStringLiteral("Nunito"), marks, QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
        case FontDesign::monospaced:
            return {QStringLiteral("JetBrains Mono"), marks, QStringLiteral("DejaVu Sans Mono")};
        case FontDesign::standard:
            break;
    }
    if (monospacedDigits)
        return {QStringLiteral("Inter Tabular"), marks, QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("Inter"), marks, QStringLiteral("DejaVu Sans")};
}

QFont font(const FontStyle& style) {
    QFont result;
    result.setFamilies(families(style.design, style.monospacedDigits));
    result.setStyleHint(style.design == FontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    result.setWeight(static_cast<QFont::Weight>(style.weight));
    result.setKerning(true);
    setSize(result, style.points);
    return result;
}

void prepare(const std::vector<FontStyle>& styles) {
    // Letters, digits and the marks around names and sizes: the characters a row's texts are
    // usually made of, so that each font's engine and fallback lookups are loaded.
    static const QString sample =
        QStringLiteral("\u2068Aa0 .,:/-_~()\u00B7\u2026\u2069 0123456789 KMGTB%");
    for (const FontStyle& style : styles) QFontMetricsF(font(style)).horizontalAdvance(sample);
}

namespace {

std::atomic<ShorteningObserver> shorteningObserver{nullptr};

void shorteningAsked(const std::source_location& where, const QString& text, bool shortened) {
    if (const ShorteningObserver observer = shorteningObserver.load(std::memory_order_acquire))
        observer(where, text, shortened);
}

}  // namespace

void observeShortening(ShorteningObserver observer) {
    shorteningObserver.store(observer, std::memory_order_release);
}

QString elided(const QString& text, const QFont& font, double width, Qt::TextElideMode mode,
               const std::source_location& where) {
    if (mode == Qt::ElideNone) return text;
    const QFontMetricsF metrics(font);
    double advances = 0;
    // Spacing between letters or words is left to the metrics (a percentage of 0 is the unset 100).
    const double letters = font.letterSpacing();
    const bool spaced = font.letterSpacingType() == QFont::AbsoluteSpacing ? letters != 0
                                                                           : letters != 0 && letters != 100;
    bool simple = text.size() <= 256 && !spaced && font.wordSpacing() == 0;
    for (qsizetype i = 0; simple && i < text.size(); ++i) {
        // Beyond Latin, shaping may join, reorder or widen characters.
        const QChar c = text.at(i);
        simple = c.unicode() < 0x0300 && c.isPrint();
        if (simple) advances += metrics.horizontalAdvance(c);
    }
    if (simple && advances * 1.1 + 1 <= width) {
        shorteningAsked(where, text, false);
        return text;
    }
    QString shown = metrics.elidedText(text, mode, std::max(0.0, width));
    shorteningAsked(where, text, shown != text);
    return shown;
}

QString elidedMiddle(const QString& text, const QFont& font, double width, const std::source_location& where) {
    return elided(text, font, width, Qt::ElideMiddle, where);
}

QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines,
                    const std::source_location& where) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool lastLine = false;
    layout.beginLayout();
    while (true) {
        QTextLine next = layout.createLine();
        if (!next.isValid()) break;
        next.setLineWidth(width);
        if (lines.size() + 1 >= maxLines) {
            lastLine = true;
            lines.append(elided(text.mid(next.textStart()).trimmed(), font, width, Qt::ElideRight, where));
            break;
        }
        lines.append(text.mid(next.textStart(), next.textLength()).trimmed());
    }
    layout.endLayout();
    if (!lastLine) shorteningAsked(where, text, false);
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

QString shortenedInTheMiddle(const QString& text, const std::function<bool(const QString&)>& fits) {
    if (fits(text)) return text;
    const auto shortened = [&text](int keep) {
        return text.left((keep + 1) / 2) + QChar(0x2026) + text.right(keep / 2);
    };
    int low = 0;
    int high = static_cast<int>(text.size()) - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (fits(shortened(mid)))
            low = mid;
        else
            high = mid - 1;
    }
    return shortened(low);
}

FittedText fitted(const QString& text, const QFont& font, double width, double minimumScale,
                  const std::source_location& where) {
    const double size = sizeOf(font);
    const auto sized = [&](double candidateSize) {
        QFont candidate = font;
        setSize(candidate, candidateSize);
        return candidate;
    };
    const auto fitsAt = [&](double candidateSize) {
        return QFontMetricsF(sized(candidateSize)).horizontalAdvance(text) <= width;
    };
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    if (advance <= width) {
        shorteningAsked(where, text, false);
        return {font, text};
    }
    const double floorSize = size * std::clamp(minimumScale, 0.0, 1.0);
    // Half-pixel steps down to the floor, the largest size that fits wins. Every size measured
    // loads a font engine (on each thread that measures it), so the search starts where the text
    // would fit if its advance grew in proportion to the size, and walks from there: up while
    // the next step still fits, else down.
    const double largest = std::floor(size * 2 - 1) / 2;
    const double smallest = std::ceil((floorSize - 1e-9) * 2) / 2;
    double candidateSize = advance > 0 ? std::floor(size * std::max(width, 0.0) / advance * 2) / 2 : largest;
    candidateSize = std::min(std::max(candidateSize, smallest), largest);
    if (candidateSize >= smallest && fitsAt(candidateSize)) {
        while (candidateSize + 0.5 <= largest && fitsAt(candidateSize + 0.5))
            candidateSize += 0.5;
        shorteningAsked(where, text, false);
        return {sized(candidateSize), text};
    }
    for (candidateSize -= 0.5; candidateSize >= floorSize - 1e-9; candidateSize -= 0.5) {
        if (fitsAt(candidateSize)) {
            shorteningAsked(where, text, false);
            return {sized(candidateSize), text};
        }
    }
    const QFont smallestFont = sized(std::max(floorSize, 1.0));
    return {smallestFont, elidedMiddle(text, smallestFont, width, where)};
}

}  // namespace ViewFonts
