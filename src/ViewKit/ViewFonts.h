#pragma once
// The application's fonts and the text fitting the views share. Sizes are given in layout
// points, and a point is one logical pixel (device-independent), so a "12 point" text is 12
// logical pixels high on every screen whatever its dots per inch.
//
// Designs: `standard` is Inter ("Inter Tabular", Inter with tabular digits, when monospaced
// digits are asked for); `rounded` is Nunito, whose digits are tabular already; `monospaced` is
// JetBrains Mono. Each falls back to DejaVu, then to the system's families, for characters it
// lacks (Nunito has no ⌘ ← → ⌥). The bundled files are registered by `registerBundled()`,
// once, after the QGuiApplication exists. GUI thread only.

#include <QFont>
#include <QString>
#include <QStringList>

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

// `text` shortened with "…" (where `mode` says) so that it fits `width` logical pixels. A short
// text in a Latin script that surely fits, by its characters' own advances with room for kerning,
// comes back as it is without being shaped: a list's paint shortens every visible row's texts.
QString elided(const QString& text, const QFont& font, double width, Qt::TextElideMode mode);
QString elidedMiddle(const QString& text, const QFont& font, double width);

struct FittedText {
    QFont font;
    QString text;
};
// Shrink to fit: `text` in `font` when it fits `width`; otherwise in the largest smaller size,
// down to `minimumScale` × the size, at which it fits; at that floor, elided in the middle.
FittedText fitted(const QString& text, const QFont& font, double width, double minimumScale);

}  // namespace ViewFonts
