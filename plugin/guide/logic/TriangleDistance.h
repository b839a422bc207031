#pragma once
// The point of a triangle nearest to a point, and the squared distance to it: the closest point by
// the triangle's Voronoi regions (corners, edges, face), a triangle without area measured by its
// edges. The triangle is nine floats: its three corners. Widget-free.
#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::guide {

namespace triangle_detail {

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The point of segment ab nearest to p.
inline void closestOnSegment(const double p[3], const double a[3], const double b[3], double q[3]) {
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    for (int i = 0; i < 3; ++i) q[i] = a[i] + t * ab[i];
}

}  // namespace triangle_detail

// The point q of the triangle `t` nearest to p.
inline void closestPointOnTriangle(const double p[3], const float t[9], double q[3]) {
    using triangle_detail::closestOnSegment;
    using triangle_detail::dot;
    const double a[3] = {t[0], t[1], t[2]}, b[3] = {t[3], t[4], t[5]}, c[3] = {t[6], t[7], t[8]};
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto set = [q](const double v[3]) { q[0] = v[0], q[1] = v[1], q[2] = v[2]; };
    if (d1 <= 0 && d2 <= 0) return set(a);
    const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return set(b);
    const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return set(c);
    const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    const double sum = va + vb + vc;
    if (!(sum > 1e-300) || vc <= 0 || vb <= 0 || va <= 0) {
        // On an edge's side (or a triangle without area): the nearest of the three edges.
        double e[3][3];
        closestOnSegment(p, a, b, e[0]);
        closestOnSegment(p, a, c, e[1]);
        closestOnSegment(p, b, c, e[2]);
        int best = 0;
        double bestD2 = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            const double d[3] = {e[k][0] - p[0], e[k][1] - p[1], e[k][2] - p[2]};
            if (dot(d, d) < bestD2) bestD2 = dot(d, d), best = k;
        }
        return set(e[best]);
    }
    const double v = vb / sum, w = vc / sum;
    for (int i = 0; i < 3; ++i) q[i] = a[i] + v * ab[i] + w * ac[i];
}

// The squared distance from p to the triangle `t`.
inline double squaredDistanceToTriangle(const double p[3], const float t[9]) {
    double q[3];
    closestPointOnTriangle(p, t, q);
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    return triangle_detail::dot(d, d);
}

}  // namespace mx::guide
