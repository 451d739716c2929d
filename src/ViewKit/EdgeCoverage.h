#pragma once
// How much of a device pixel lies on the inner side of a straight edge, measured as the painter's
// antialiased filler measures it: the exact area the edge leaves in the pixel. For rasterizers
// that shade a pixel at a time from its distances to a shape's edges.

#include <algorithm>
#include <cmath>

namespace EdgeCoverage {

// An edge's unit normal, by the sizes of its components (a ≥ b): all a pixel's coverage needs.
struct Normal {
    float a = 1, b = 0, invA = 1, inv2ab = 0;
};

inline Normal normalOf(float x, float y) {
    Normal n;
    n.a = std::max(std::abs(x), std::abs(y));
    n.b = std::min(std::abs(x), std::abs(y));
    n.invA = n.a > 0 ? 1 / n.a : 1;
    // A near-axis edge leaves next to nothing to the corners' quadratic parts.
    n.inv2ab = n.b > 1e-4f ? 1 / (2 * n.a * n.b) : 0;
    return n;
}

// The share of a pixel (a unit square) on the inner side of a straight edge with normal `n`,
// the pixel's centre `d` pixels inside it.
inline float coverage(float d, const Normal& n) {
    const float p = (n.a + n.b) * 0.5f;
    if (d >= p) return 1;
    if (d <= -p) return 0;
    const float q = (n.a - n.b) * 0.5f;
    if (d > q) {
        const float e = p - d;
        return 1 - e * e * n.inv2ab;
    }
    if (d < -q) {
        const float e = p + d;
        return e * e * n.inv2ab;
    }
    return 0.5f + d * n.invA;
}

// The share of a pixel between two edges facing each other (each coverage the share inside
// one): what the one leaves the other takes away.
inline float between(float inside, float alsoInside) {
    return std::max(0.f, inside + alsoInside - 1);
}

}  // namespace EdgeCoverage
