#pragma once
// The facet normal the shape writers store: the unit normal of a triangle whose corners run
// counter-clockwise seen from outside (a degenerate triangle gives the zero vector).
#include <array>
#include <cmath>

namespace mx::tools {

inline std::array<double, 3> unitNormal(const std::array<std::array<double, 3>, 3>& t) {
    using Vertex = std::array<double, 3>;
    const Vertex e1{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const Vertex e2{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    Vertex n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0)
        for (double& c : n) c /= length;
    return n;
}

}  // namespace mx::tools
