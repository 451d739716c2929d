#pragma once
// The application's fonts and the text fitting the views share. Sizes are given in layout
// points, and a point is one logical pixel (device-independent), so a "12 point" text is 12
// logical pixels high on every screen whatever its dots per inch.
//
// Designs: `standard` is Inter ("Inter Tabular", Inter with tabular digits, when monospaced
// digits are asked for); `rounded` is Nunito, whose digits are tabular already; `monospaced` is
// JetBrains Mono. Each falls back to DejaVu, then to the system's families, for characters it
// lacks (Nunito has no ⌘ ← → ⌥). Before those comes "Tavrik Marks", a bundled font of the
// invisible marks a text may hold (the direction isolates around every name, the direction marks,
// zero-width spaces): each is an empty glyph of no width on a line lower than any other font's, so
// a mark never brings in a system font, and a text with marks is measured and laid out as tall
// and as wide as without them on every machine. The bundled files are registered by `registerBundled()`,
// once, after the QGuiApplication exists, on the GUI thread. Fonts are also made, measured and
// prepared on the pool's threads that draw map pictures; Qt keeps font engines per thread, so
// `prepare()` loads them for the thread that calls it.

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <source_location>
#include <vector>

enum class FontDesign { standard, rounded, monospaced };

struct FontStyle {
    double points = 13;
    int weight = QFont::Normal;  // QFont::Weight: Normal 400, Medium 500, DemiBold 600, Bold 700 …
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;
};

namespace ViewFonts {

// Registers the bundled font files; later calls do nothing. False when a file did not load.
bool registerBundled();

// The families a design asks for, first choice first.
QStringList families(FontDesign design, bool monospacedDigits);

QFont font(const FontStyle& style);
inline QFont font(double points, int weight = QFont::Normal, FontDesign design = FontDesign::standard,
                  bool monospacedDigits = false) {
    return font(FontStyle{points, weight, design, monospacedDigits});
}

// Loads the engines of `styles` and what laying out a name in them looks up: names are shown
// between direction isolates (U+2068, U+2069), which only the marks font carries, and the first
// text with them in each size and weight loads that font's engine too, and a character no font
// of the design has makes Qt search the system's fallback families. A view whose texts first show
// at a busy moment (the end of a scan) prepares its fonts at a quiet one; later calls for the same
// fonts cost a cache lookup.
void prepare(const std::vector<FontStyle>& styles);

// `text` shortened with "…" (where `mode` says) so that it fits `width` logical pixels. A short
// text in a Latin script that surely fits, by its characters' own advances with room for kerning,
// comes back as it is without being shaped: a list's paint shortens every visible row's texts.
// `where` names the text's place in the code for the layout check (`observeShortening`).
QString elided(const QString& text, const QFont& font, double width, Qt::TextElideMode mode,
               const std::source_location& where = std::source_location::current());
QString elidedMiddle(const QString& text, const QFont& font, double width,
                     const std::source_location& where = std::source_location::current());

// Tells `observer` of every text `elided`, `wrapped` and `fitted` are asked to fit, at its place in
// the code, and whether it had to be shortened (none: nobody is told, as in the program). The
// layout check holds each place that shows more than one text to show one shortened in some view
// it stages, so that no text that may be shortened is checked only where it fits. The observer
// is called on any thread that lays out text.
using ShorteningObserver = void (*)(const std::source_location& where, const QString& text, bool shortened);
void observeShortening(ShorteningObserver observer);

// `text` wrapped to lines of `width` at word boundaries (anywhere in a word longer than a line),
// each line trimmed, at most `maxLines` of them: the last one shortened with "…" when text is
// left over. Always at least one line.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines,
                    const std::source_location& where = std::source_location::current());

// `text` as it is where `fits` takes it; else its start and its end around "…", as much of both
// (in whole characters) as `fits` takes. `fits` must take a shorter text wherever it takes a
// longer one.
QString shortenedInTheMiddle(const QString& text, const std::function<bool(const QString&)>& fits);

struct FittedText {
    QFont font;
    QString text;
};
// Shrink to fit: `text` in `font` when it fits `width`; otherwise in the largest smaller size,
// down to `minimumScale` × the size, at which it fits; at that floor, elided in the middle.
FittedText fitted(const QString& text, const QFont& font, double width, double minimumScale,
                  const std::source_location& where = std::source_location::current());

}  // namespace ViewFonts
