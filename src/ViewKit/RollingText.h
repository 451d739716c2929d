#pragma once
// A one-line text whose changes roll like a counter: the characters that differ from the text
// before slide up out of the line and fade while the new ones rise into place from below. The
// characters the two texts share at their start and end (units, words, unchanged leading digits)
// stand still; texts of equal length roll only the positions that differ, so 1,234 → 1,235
// moves just the last digit. The roll runs on the animation given with the change (none, or
// reduce motion, changes at once); a change during a roll rolls on from the text it was heading
// for. Plain value type; main thread in practice.

#include "ViewKit/AnimatedValue.h"

#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

class RollingText {
public:
    // A stretch of the shown text: `before` and `after` are equal where it stands still.
    struct Piece {
        QString before;
        QString after;
        bool rolls() const { return before != after; }
    };
    // How `before` turns into `after`, in reading order.
    static std::vector<Piece> pieces(const QString& before, const QString& after);

    explicit RollingText(const QString& text = {}) : text_(text) {}

    const QString& text() const { return text_; }
    // Rolls to `text` with `animation` from `now`; nothing when it is the text already.
    void setText(const QString& text, const Animation& animation, double now);
    bool isRolling(double now) const { return progress_.isAnimating(now); }
    // 0 … 1 through the current roll; 1 when still.
    double progressAt(double now) const;

    // Paints the text in `box` with the painter's font and pen, on one line. While still, or when
    // either text does not fit the box, this is the plain (end-elided) text.
    void paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, double now) const;

private:
    QString previous_;
    QString text_;
    AnimatedValue progress_{1};
};
