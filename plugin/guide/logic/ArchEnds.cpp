/*
 * Finds the two end faces of a guide's planned clip boxes and cuts a voxel grid back near them.
 * ArchEnds::of derives each face from the ring of box corners at an end node, with a unit normal
 * turned away from the neighbouring ring. ArchEnds::capBeyond then measures each nearby voxel's
 * distance along that normal and lowers values that exceed a falling ramp. The faces come from the
 * guide alone, so one result can serve several grids.
 */
#include "plugin/guide/logic/ArchEnds.h"

#include <vtkPoints.h>

#include <algorithm>
#include <cmath>

#include "plugin/guide/logic/ClipBoxes.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

double dot(const std::array<double, 3>& a, const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

std::vector<ArchEnd> ArchEnds::of(const MXDrillGuide& guide, bool maxillary) {
    const int n = guide.nodeCount();
    if (n < 2) return {};
    const vtkSmartPointer<vtkPoints> corners =
        ClipBoxes::guideCorners(guide, maxillary, 0, n - 1, float(NodeSolids::kClipDistalOffset));
    // Each node gives a ring of four corners, so two rings need at least eight points.
    if (!corners || corners->GetNumberOfPoints() < 8) return {};
    std::vector<ArchEnd> ends;
    // Each end's ring (vestibular near, far, lingual far, near) and its neighbour's, to tell the
    // way out.
    for (const auto& [ring, next] : {std::pair{0, 1}, std::pair{n - 1, n - 2}}) {
        // m and o collect the centres of the end ring and of its neighbour, a quarter of each
        // corner at a time.
        double c[4][3], m[3] = {0, 0, 0}, o[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            corners->GetPoint(4 * ring + k, c[k]);
            double q[3];
            corners->GetPoint(4 * next + k, q);
            for (int a = 0; a < 3; ++a) m[a] += c[k][a] / 4, o[a] += q[a] / 4;
        }
        ArchEnd end;
        for (int a = 0; a < 3; ++a) {
            end.corner[size_t(a)] = c[0][a];
            end.up[size_t(a)] = c[1][a] - c[0][a];
            end.across[size_t(a)] = c[3][a] - c[0][a];
        }
        const auto& u = end.up;
        const auto& v = end.across;
        std::array<double, 3> normal = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A face collapsed to a line or a point has no normal to divide by, so that end is left
        // out; the result may hold fewer than two ends. Written this way, the test also catches
        // NaN.
        if (!(length > 0.0)) continue;
        const double away[3] = {m[0] - o[0], m[1] - o[1], m[2] - o[2]};
        // The cross product may point into the guide, depending on how the ring turns; the step
        // from the neighbour's centre to this one decides the side.
        const double sign = dot(normal, away) < 0 ? -1.0 : 1.0;
        for (int a = 0; a < 3; ++a) end.out[size_t(a)] = sign * normal[size_t(a)] / length;
        ends.push_back(end);
    }
    return ends;
}

void ArchEnds::capBeyond(const std::vector<ArchEnd>& ends, float* grid, const double bounds[6], const double spacing[3],
                         double beyond, double ramp, float level, const std::function<bool(const double*)>& spared) {
    const GridGeometry g(bounds, spacing);
    // The ramp is a divisor further down, so zero, negative and NaN values are turned away here.
    if (!grid || g.dim(0) <= 0 || g.dim(1) <= 0 || g.dim(2) <= 0 || !(ramp > 0.0)) return;
    constexpr float kApart = 0.25f;
    // With beyond 0.5 and ramp 1, the cut reaches 0.5 + 1 + 2 + 3 = 6.5 mm out from the face.
    const double farthest = beyond + ramp + kBuildReach + kArchRounding;
    for (const ArchEnd& end : ends) {
        const double upLength2 = end.up[0] * end.up[0] + end.up[1] * end.up[1] + end.up[2] * end.up[2];
        const double acrossLength2 = end.across[0] * end.across[0] + end.across[1] * end.across[1] + end.across[2] * end.across[2];
        if (!(upLength2 > 0.0) || !(acrossLength2 > 0.0)) continue;
        const double upLength = std::sqrt(upLength2), acrossLength = std::sqrt(acrossLength2);
        // The voxels of the face's rectangle, grown by the reach, from a ramp inside it out to the
        // farthest: their box.
        int lo[3] = {g.dim(0), g.dim(1), g.dim(2)}, hi[3] = {-1, -1, -1};
        // The eight corners of the tilted slab give an axis-aligned index box, which spares a walk
        // over the whole grid. lo and hi start reversed so that the first corner sets both.
        for (const double a : {-kBuildReach, upLength + kBuildReach})
            for (const double b : {-kBuildReach, acrossLength + kBuildReach})
                for (const double s : {beyond - ramp, farthest})
                    for (int axis = 0; axis < 3; ++axis) {
                        const size_t x = size_t(axis);
                        const double p = end.corner[x] + a * end.up[x] / upLength + b * end.across[x] / acrossLength + s * end.out[x];
                        const int i = int(std::floor((p - bounds[2 * axis]) / spacing[axis]));
                        lo[axis] = std::min(lo[axis], i);
                        hi[axis] = std::max(hi[axis], i + 1);
                    }
        // A slab wholly outside the grid leaves lo above hi on some axis, and the loops below
        // don't run.
        for (int a = 0; a < 3; ++a) lo[a] = std::max(lo[a], 0), hi[a] = std::min(hi[a], g.dim(a) - 1);
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const double p[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, k)};
                    const double w[3] = {p[0] - end.corner[0], p[1] - end.corner[1], p[2] - end.corner[2]};
                    const double s = dot(end.out, w);
                    // The index box also covers voxels outside the tilted slab, so each one is
                    // tested again along the normal and, below, within the face's rectangle.
                    if (s < beyond - ramp || s > farthest) continue;
                    const double a = dot(end.up, w) / upLength, b = dot(end.across, w) / acrossLength;
                    if (a < -kBuildReach || a > upLength + kBuildReach || b < -kBuildReach || b > acrossLength + kBuildReach)
                        continue;
                    if (spared && spared(p)) continue;
                    float& v = grid[g.index(i, j, k)];
                    // With level 1000, beyond 0.5 and ramp 1, the cap is 1500 at the face (s = 0),
                    // 1000 at s = 0.5, 500 at s = 1 and 0 from s = 1.5 outwards.
                    const float cap = float(std::clamp(double(level) + 1000.0 * (beyond - s) / ramp, 0.0, 2000.0));
                    // Values are only ever lowered, so empty space beyond the guide is not filled.
                    if (!(cap < v)) continue;
                    // Keeps a capped voxel from landing on or right next to the level: with level
                    // 1000, a cap of 1000.1 is stored as 999.75. That is below the cap itself, so
                    // the value still falls.
                    v = std::fabs(cap - level) < kApart ? level - kApart : cap;
                }
    }
}

}  // namespace mx::guide
