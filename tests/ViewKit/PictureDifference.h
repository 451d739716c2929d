#pragma once
// How far apart two pictures of one size are: the largest difference of any channel of any
// pixel, 0 to 255. Pictures drawn two ways that should look alike differ by rounding alone.

#include <QImage>

#include <algorithm>
#include <cstdlib>

inline int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}
