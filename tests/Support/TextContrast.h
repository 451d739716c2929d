#pragma once
// How well a line of text reads in a picture: for a strip holding one kind of text on a plain
// ground, the ground is the strip's most frequent colour and the text the pixel that stands out
// from it most (a glyph's stem covers whole pixels, so that pixel is the text's own colour).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <map>

#include "ViewKit/Theme.h"

namespace tavrik::test {

// A picture of `widget` at twice its pixel ratio, where a glyph's stems are wide enough to show
// the text's colour whole.
inline QImage sharpPicture(QWidget& widget) {
    const double ratio = 2 * widget.devicePixelRatioF();
    QImage picture((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture);
    return picture;
}

inline double textContrast(const QImage& picture, const QRect& strip) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = strip.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            ground = colour;
        }
    }
    double best = 1;
    for (const auto& [colour, count] : counts) best = std::max(best, Theme::contrastRatio(QColor(colour), QColor(ground)));
    return best;
}

}  // namespace tavrik::test
