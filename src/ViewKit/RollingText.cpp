#include "ViewKit/RollingText.h"

#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

std::vector<RollingText::Piece> RollingText::pieces(const QString& before, const QString& after) {
    std::vector<Piece> result;
    const auto add = [&result](const QString& from, const QString& to) {
        if (from.isEmpty() && to.isEmpty()) return;
        // Neighbours of the same kind join, so a run of changed digits rolls as one.
        if (!result.empty() && result.back().rolls() == (from != to)) {
            result.back().before += from;
            result.back().after += to;
        } else {
            result.push_back({from, to});
        }
    };
    if (before.size() == after.size()) {
        for (qsizetype i = 0; i < after.size(); ++i) add(before.mid(i, 1), after.mid(i, 1));
        return result;
    }
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    add(after.left(head), after.left(head));
    add(before.mid(head, before.size() - head - tail), after.mid(head, after.size() - head - tail));
    add(after.right(tail), after.right(tail));
    return result;
}

void RollingText::setText(const QString& text, const Animation& animation, double now) {
    if (text == text_) return;
    previous_ = text_;
    text_ = text;
    progress_.jumpTo(0);
    progress_.setTarget(1, animation, now);
}

double RollingText::progressAt(double now) const {
    return std::clamp(progress_.valueAt(now), 0.0, 1.0);
}

void RollingText::paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, double now) const {
    const QFontMetricsF metrics(painter.font());
    const double progress = progressAt(now);
    const int flags = static_cast<int>(alignment) | Qt::TextSingleLine;
    if (progress >= 1 || metrics.horizontalAdvance(text_) > box.width() ||
        metrics.horizontalAdvance(previous_) > box.width()) {
        painter.drawText(box, flags, ViewFonts::elided(text_, painter.font(), box.width(), Qt::ElideRight));
        return;
    }
    // The new text's layout places every piece; a rolling piece's old characters start where
    // its new ones do.
    const double width = metrics.horizontalAdvance(text_);
    double x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - width;
    else if (alignment & Qt::AlignHCenter) x = box.center().x() - width / 2;
    const double rise = metrics.height();
    const QRectF line(box.left() - width, box.top(), box.width() + 2 * width, box.height());
    const double opacity = painter.opacity();
    painter.save();
    painter.setClipRect(box.adjusted(-width, 0, width, 0), Qt::IntersectClip);
    for (const Piece& piece : pieces(previous_, text_)) {
        const double advance = metrics.horizontalAdvance(piece.after);
        const auto draw = [&](const QString& text, double offset, double alpha) {
            painter.setOpacity(opacity * alpha);
            painter.drawText(line.translated(x - line.left(), offset), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             text);
        };
        if (!piece.rolls()) {
            draw(piece.after, 0, 1);
        } else {
            draw(piece.before, -rise * progress, 1 - progress);
            draw(piece.after, rise * (1 - progress), progress);
        }
        x += advance;
    }
    painter.restore();
}
