#include "ViewKit/NumericTextRoll.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace NumericTextRoll {

namespace {

struct Placed {
    QString text;
    double x;
};

// Each character of `text` at its own place in the laid-out line (kerning kept by measuring
// prefixes), the line placed in `rect` by `alignment`.
std::vector<Placed> place(const QFontMetricsF& metrics, const QRectF& rect, int alignment, const QString& text) {
    const double width = metrics.horizontalAdvance(text);
    double left = rect.left();
    if (alignment & Qt::AlignRight)
        left = rect.right() - width;
    else if (alignment & Qt::AlignHCenter)
        left = rect.center().x() - width / 2;
    std::vector<Placed> placed;
    placed.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        placed.push_back({text.mid(i, length), left + metrics.horizontalAdvance(text.left(i))});
        i += length;
    }
    return placed;
}

bool samePlace(double a, double b) {
    return std::abs(a - b) < 0.5;
}

}  // namespace

std::vector<Glyph> glyphs(const QFontMetricsF& metrics, const QRectF& rect, int alignment, const QString& from,
                          const QString& to, double progress) {
    const double p = std::clamp(progress, 0.0, 1.0);
    const double baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();
    const std::vector<Placed> fresh = place(metrics, rect, alignment, to);
    std::vector<Glyph> out;
    if (p >= 1 || from == to) {
        for (const Placed& c : fresh) out.push_back({c.text, QPointF(c.x, baseline), 1, false});
        return out;
    }
    const std::vector<Placed> old = place(metrics, rect, alignment, from);
    const auto stays = [](const Placed& c, const std::vector<Placed>& others) {
        return std::any_of(others.begin(), others.end(), [&c](const Placed& other) {
            return other.text == c.text && samePlace(other.x, c.x);
        });
    };
    // The roll covers about half a line: far enough to read as motion, short enough to stay
    // inside the line's own space.
    const double travel = metrics.height() * 0.5;
    for (const Placed& c : old)
        if (!stays(c, fresh)) out.push_back({c.text, QPointF(c.x, baseline - travel * p), 1 - p, true});
    for (const Placed& c : fresh) {
        if (stays(c, old))
            out.push_back({c.text, QPointF(c.x, baseline), 1, false});
        else
            out.push_back({c.text, QPointF(c.x, baseline + travel * (1 - p)), p, true});
    }
    return out;
}

void paint(QPainter& painter, const QRectF& rect, int alignment, const QString& from, const QString& to,
           double progress) {
    if (progress >= 1 || from == to) {
        painter.drawText(rect, alignment, to);
        return;
    }
    const QFontMetricsF metrics(painter.font());
    const double opacity = painter.opacity();
    for (const Glyph& glyph : glyphs(metrics, rect, alignment, from, to, progress)) {
        if (glyph.opacity <= 0) continue;
        painter.setOpacity(opacity * glyph.opacity);
        painter.drawText(glyph.baseline, glyph.text);
    }
    painter.setOpacity(opacity);
}

}  // namespace NumericTextRoll
