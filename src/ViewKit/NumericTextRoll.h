#pragma once
// The rolling change of a number shown as text (sizes, shares): when the text changes, the
// characters that stay in place (same character at the same position) stay still, while each
// changed one rolls: the old character moves up and fades out as the new one rises from below
// and fades in, as a counter counting up would. At rest it draws exactly what drawText would.
// `progress` runs from 0 (the old text) to 1 (the new text); the caller animates it.
// Main thread; uses the painter's font and pen.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QFontMetricsF;
class QPainter;

namespace NumericTextRoll {

struct Glyph {
    QString text;          // one character (or a surrogate pair)
    QPointF baseline;      // where it is drawn
    double opacity = 1;
    bool rolling = false;  // false: the character stays where it is
};

// The characters to draw at `progress`, the texts placed in `rect` by `alignment`
// (left, right or centre; vertically centred).
std::vector<Glyph> glyphs(const QFontMetricsF& metrics, const QRectF& rect, int alignment, const QString& from,
                          const QString& to, double progress);

// Draws `to`, rolling over from `from` while `progress` < 1.
void paint(QPainter& painter, const QRectF& rect, int alignment, const QString& from, const QString& to,
           double progress);

}  // namespace NumericTextRoll
