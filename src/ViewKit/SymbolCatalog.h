#pragma once
// Icons by the names the views use ("sparkles", "checkmark.circle.fill", …). The bundled
// resource ":/icons/manifest.tsv" maps each name to a recipe over the bundled SVG files (Tabler
// and Lucide icons and two of our own): one or more layers, each optionally scaled about the
// centre ("@0.6"), moved by fractions of the box ("+0.27-0.27") or knocked out of the layers
// below ("!"). A rendered icon is tinted to one colour with its anti-aliased alpha kept, drawn
// at the device pixel ratio, and cached by name, size, colour, weight and pixel ratio.
//
// Weights follow the text the icon sits beside: outline layers get a stroke of 1.75 (regular),
// 2.0 (medium), 2.25 (semibold) or 2.5 (bold and heavier) in 24-unit terms, scaled layers keeping
// that weight; filled layers are unaffected.
//
// An unknown name draws a crossed box and logs a warning in the "tavrik.symbols" category,
// which the GUI test runner turns into a test failure. GUI thread only (QPixmap, QPixmapCache),
// except `paint` into a QImage, which a picture drawn on a pool thread may also use.

#include "ViewKit/Theme.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLoggingCategory>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

Q_DECLARE_LOGGING_CATEGORY(lcSymbols)

namespace SymbolCatalog {

// Every name of the manifest, in its order.
QStringList names();
bool contains(const QString& name);

// Stroke width in 24-unit terms for a text weight.
double strokeFor(int fontWeight);

// The icon `pixelSize` logical pixels square, rendered at `devicePixelRatio` (the pixmap carries
// it, so it draws `pixelSize` logical pixels wide).
QPixmap icon(const QString& name, int pixelSize, const QColor& colour, int fontWeight = QFont::Normal,
             double devicePixelRatio = 0);  // 0: the application's ratio

// Draws the icon centred in the largest square inside `box`, at the painter's device pixel ratio.
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour,
           int fontWeight = QFont::Normal);

// A QIcon for buttons, actions and menus: `colour` normally, `disabledColour` when disabled,
// each resolved for the appearance in force whenever the icon is drawn.
QIcon qicon(const QString& name, const ThemeColor& colour, const ThemeColor& disabledColour,
            int fontWeight = QFont::Normal);

// A QIcon drawn by `paint` into the icon's square each time it is drawn, so that the colours it
// resolves there follow the appearance.
QIcon painted(std::function<void(QPainter&, const QRectF&)> paint);

// The icon drawn into a transparent square image of `devicePixels`, untinted layers in
// `colour`: for tests and tools that inspect the pixels.
QImage render(const QString& name, int devicePixels, const QColor& colour, int fontWeight = QFont::Normal);

}  // namespace SymbolCatalog
