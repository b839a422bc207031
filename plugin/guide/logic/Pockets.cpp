#include "plugin/guide/logic/Pockets.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSetAttributes.h>
#include <vtkDataArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "plugin/guide/logic/TriangleDistance.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/MXVoxelGrid.h"

namespace mx::guide {

namespace {

using triangle_detail::closestOnSegment;
using triangle_detail::dot;

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A unit vector across `axis`.
void across(const double axis[3], double out[3]) {
    const double other[3] = {std::fabs(axis[0]) < 0.9 ? 1.0 : 0.0, std::fabs(axis[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    out[0] = axis[1] * other[2] - axis[2] * other[1];
    out[1] = axis[2] * other[0] - axis[0] * other[2];
    out[2] = axis[0] * other[1] - axis[1] * other[0];
    const double n = norm(out);
    for (int i = 0; i < 3; ++i) out[i] /= n;
}

// The distance from the origin to the segment ab of the plane.
double segmentDistance2d(const double a[2], const double b[2]) {
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double dd = d[0] * d[0] + d[1] * d[1];
    double t = dd > 0 ? -(a[0] * d[0] + a[1] * d[1]) / dd : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a[0] + t * d[0], a[1] + t * d[1]);
}

// The distance from the origin to the triangle abc of the plane (0 when it holds the origin).
double triangleDistance2d(const double a[2], const double b[2], const double c[2]) {
    const auto side = [](const double* p, const double* q) { return p[0] * q[1] - p[1] * q[0]; };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 0.0;
    return std::min({segmentDistance2d(a, b), segmentDistance2d(b, c), segmentDistance2d(c, a)});
}

// The least of max(-t, t - length) over t in [lo, hi]: how far the span of a segment or a triangle
// along a hole's axis (t from its start) stays beyond the nearer end; below 0 when it reaches
// between the ends (-length / 2 at the middle). A cylinder's signed distance is never below it, so
// material beyond an end is never taken for material inside the wall the axis prolonged would
// have.
double beyondEnds(double lo, double hi, double length) {
    const double middle = std::clamp(length / 2, lo, hi);
    return std::fabs(middle - length / 2) - length / 2;
}

bool boxesMeet(const double a[6], const double b[6]) {
    for (int k = 0; k < 3; ++k)
        if (a[2 * k] > b[2 * k + 1] || b[2 * k] > a[2 * k + 1]) return false;
    return true;
}

// Every array of `data` gets at `to` the tuple it holds at `from`.
void copyTuple(vtkDataSetAttributes* data, vtkIdType from, vtkIdType to) {
    if (!data) return;
    std::vector<double> tuple;
    for (int a = 0; a < data->GetNumberOfArrays(); ++a) {
        vtkDataArray* array = data->GetArray(a);
        if (!array || from >= array->GetNumberOfTuples()) continue;
        tuple.resize(size_t(array->GetNumberOfComponents()));
        array->GetTuple(from, tuple.data());
        array->InsertTuple(to, tuple.data());
    }
}

bool inBox(const double p[3], const double b[6]) {
    return p[0] >= b[0] && p[0] <= b[1] && p[1] >= b[2] && p[1] <= b[3] && p[2] >= b[4] && p[2] <= b[5];
}

}  // namespace

void Pockets::addCylinder(const double start[3], const double end[3], double radius) {
    Shape s;
    for (int i = 0; i < 3; ++i) s.a[i] = start[i], s.b[i] = end[i], s.axis[i] = end[i] - start[i];
    s.length = norm(s.axis);
    if (!(s.length > 0) || !(radius > 0)) return;
    for (double& v : s.axis) v /= s.length;
    s.radius = radius;
    shapes_.push_back(s);
}

void Pockets::addBall(const double centre[3], double radius) {
    if (!(radius > 0)) return;
    Shape s;
    s.ball = true;
    for (int i = 0; i < 3; ++i) s.a[i] = s.b[i] = centre[i];
    s.radius = radius;
    shapes_.push_back(s);
}

bool Pockets::ballOf(vtkPolyData* mesh, double centre[3], double& radius) {
    if (!mesh || mesh->GetNumberOfPoints() < 4) return false;
    double b[6];
    mesh->GetBounds(b);
    for (int a = 0; a < 3; ++a) centre[a] = (b[2 * a] + b[2 * a + 1]) / 2;
    double lo = 1e300, hi = 0.0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        const double r = norm(d);
        lo = std::min(lo, r), hi = std::max(hi, r);
    }
    radius = hi;
    return hi > 0 && hi - lo <= 1e-5 * hi;
}

double Pockets::distance(size_t index, const double p[3], double gradient[3]) const {
    const Shape& s = shapes_[index];
    const double v[3] = {p[0] - s.a[0], p[1] - s.a[1], p[2] - s.a[2]};
    if (s.ball) {
        const double r = norm(v);
        if (r > 0)
            for (int i = 0; i < 3; ++i) gradient[i] = v[i] / r;
        else
            gradient[0] = 1, gradient[1] = gradient[2] = 0;
        return r - s.radius;
    }
    const double t = dot(v, s.axis);
    double radial[3] = {v[0] - t * s.axis[0], v[1] - t * s.axis[1], v[2] - t * s.axis[2]};
    const double rho = norm(radial);
    if (rho > 1e-12)
        for (double& x : radial) x /= rho;
    else
        across(s.axis, radial);
    const double dr = rho - s.radius;
    const double below = -t, above = t - s.length;
    const double da = std::max(below, above);
    const double sign = above > below ? 1.0 : -1.0;  // the nearer end's outward direction along the axis
    if (dr <= 0 && da <= 0) {
        if (dr >= da) {
            for (int i = 0; i < 3; ++i) gradient[i] = radial[i];
            return dr;
        }
        for (int i = 0; i < 3; ++i) gradient[i] = sign * s.axis[i];
        return da;
    }
    const double x = std::max(dr, 0.0), y = std::max(da, 0.0);
    const double d = std::hypot(x, y);
    for (int i = 0; i < 3; ++i) gradient[i] = (x * radial[i] + y * sign * s.axis[i]) / d;
    return d;
}

void Pockets::box(size_t index, double margin, double out[6]) const {
    const Shape& s = shapes_[index];
    for (int a = 0; a < 3; ++a) {
        // A cylinder's ends are discs across the axis: they reach radius * sqrt(1 - axis_a^2) aside.
        const double reach = s.ball ? s.radius : s.radius * std::sqrt(std::max(0.0, 1.0 - s.axis[a] * s.axis[a]));
        out[2 * a] = std::min(s.a[a], s.b[a]) - reach - margin;
        out[2 * a + 1] = std::max(s.a[a], s.b[a]) + reach + margin;
    }
}

double Pockets::leastDistance(size_t index, const double a[3], const double b[3]) const {
    const Shape& s = shapes_[index];
    if (s.ball) {
        double q[3];
        closestOnSegment(s.a, a, b, q);
        const double d[3] = {q[0] - s.a[0], q[1] - s.a[1], q[2] - s.a[2]};
        return norm(d) - s.radius;
    }
    // Across the axis: the distance of the segment's shadow from the axis; along it: how far the
    // segment stays beyond the nearer end. The signed distance is never below either anywhere.
    double u[3], w[3];
    across(s.axis, u);
    w[0] = s.axis[1] * u[2] - s.axis[2] * u[1];
    w[1] = s.axis[2] * u[0] - s.axis[0] * u[2];
    w[2] = s.axis[0] * u[1] - s.axis[1] * u[0];
    const double va[3] = {a[0] - s.a[0], a[1] - s.a[1], a[2] - s.a[2]};
    const double vb[3] = {b[0] - s.a[0], b[1] - s.a[1], b[2] - s.a[2]};
    const double pa[2] = {dot(va, u), dot(va, w)}, pb[2] = {dot(vb, u), dot(vb, w)};
    return std::max(segmentDistance2d(pa, pb) - s.radius,
                    beyondEnds(std::min(dot(va, s.axis), dot(vb, s.axis)), std::max(dot(va, s.axis), dot(vb, s.axis)), s.length));
}

double Pockets::leastDistance(size_t index, const double a[3], const double b[3], const double c[3]) const {
    const Shape& s = shapes_[index];
    if (s.ball) {
        const float t[9] = {float(a[0]), float(a[1]), float(a[2]), float(b[0]), float(b[1]),
                            float(b[2]), float(c[0]), float(c[1]), float(c[2])};
        return std::sqrt(squaredDistanceToTriangle(s.a, t)) - s.radius;
    }
    double u[3], w[3];
    across(s.axis, u);
    w[0] = s.axis[1] * u[2] - s.axis[2] * u[1];
    w[1] = s.axis[2] * u[0] - s.axis[0] * u[2];
    w[2] = s.axis[0] * u[1] - s.axis[1] * u[0];
    double p[3][2], along[3];
    const double* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const double v[3] = {corners[k][0] - s.a[0], corners[k][1] - s.a[1], corners[k][2] - s.a[2]};
        p[k][0] = dot(v, u), p[k][1] = dot(v, w);
        along[k] = dot(v, s.axis);
    }
    return std::max(triangleDistance2d(p[0], p[1], p[2]) - s.radius,
                    beyondEnds(std::min({along[0], along[1], along[2]}), std::max({along[0], along[1], along[2]}), s.length));
}

void Pockets::capSmoothedGrid(size_t index, float* grid, const double bounds[6], const double spacing[3],
                              float contourValue) const {
    const GridGeometry g(bounds, spacing);
    const int n[3] = {g.dim(0), g.dim(1), g.dim(2)};
    if (!grid || n[0] <= 0 || n[1] <= 0 || n[2] <= 0) return;
    const double h = std::max({spacing[0], spacing[1], spacing[2]});
    // Beyond this the cap is above any value the grid holds.
    const double reach = kOffset + h * (2000.0 - contourValue) / 1000.0;
    double b[6];
    box(index, reach + h, b);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(0, int(std::floor((b[2 * a] - bounds[2 * a]) / spacing[a] - 0.5)));
        hi[a] = std::min(n[a] - 1, int(std::ceil((b[2 * a + 1] - bounds[2 * a]) / spacing[a] - 0.5)));
        if (lo[a] > hi[a]) return;
    }
    constexpr float kApart = 0.25f;
    volumeParallelFor(lo[2], int64_t(hi[2]) + 1, 1, volumeThreadCount(), [&](int64_t k0, int64_t k1, int) {
        for (int64_t k = k0; k < k1; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const double p[3] = {g.centre(0, i), g.centre(1, j), g.centre(2, int(k))};
                    double gradient[3];
                    const double d = distance(index, p, gradient);
                    if (!(d < reach)) continue;
                    float cap = float(std::clamp(contourValue + 1000.0 * (d - kOffset) / h, 0.0, 2000.0));
                    if (std::fabs(cap - contourValue) < kApart) cap = contourValue - kApart;
                    float& v = grid[g.index(i, j, int(k))];
                    if (cap < v) v = cap;
                }
    });
}

// ---- Truing the walls -----------------------------------------------------------------------------------
// The steps of trueWalls, in order: the vertices pushed out (pushVertices), the mesh's triangles read
// (readTriangles), the points at one place grouped (groupCoincidentPoints), the triangles near a shape
// and those too near it found (findCandidates), rounds of splitting the edges that come too near
// (refine: edgesToSplit, then splitTriangle on every triangle that has one), and the triangles
// written back (writeTriangles). Each step that loops polls the cancel request.
class Pockets::WallTruing {
public:
    WallTruing(const Pockets& pockets, vtkPolyData* mesh, const std::function<bool()>& cancelled)
        : pockets_(pockets), mesh_(mesh), points_(mesh->GetPoints()), cancelled_(cancelled), boxes_(pockets.shapes_.size()) {
        // Shapes' boxes, grown by the offset: nothing farther needs moving or splitting.
        for (size_t s = 0; s < pockets.shapes_.size(); ++s) pockets.box(s, 2 * kOffset, boxes_[s].data());
    }

    Trued trued;

    // Polled every kPollInterval steps of a loop (and between the rounds).
    bool stop(size_t step) {
        if (step % kPollInterval == 0 && cancelled_ && cancelled_()) trued.cancelled = true;
        return trued.cancelled;
    }
    bool cancelledNow() {
        if (cancelled_ && cancelled_()) trued.cancelled = true;
        return trued.cancelled;
    }

    // 1. Every vertex out of every shape it lies in, or nearer to than the offset. False once
    // cancelled.
    bool pushVertices() {
        for (vtkIdType i = 0; i < mesh_->GetNumberOfPoints(); ++i) {
            if (stop(size_t(i))) return false;
            double p[3];
            points_->GetPoint(i, p);
            if (pushOut(p)) {
                points_->SetPoint(i, p);
                ++trued.moved;
            }
        }
        if (trued.moved) points_->Modified();
        return true;
    }

    // 2. The mesh's triangles; false when it holds anything else (only a mesh of triangles alone is
    // refined).
    bool readTriangles() {
        vtkCellArray* polys = mesh_->GetPolys();
        if (!polys || mesh_->GetNumberOfVerts() + mesh_->GetNumberOfLines() + mesh_->GetNumberOfStrips() > 0) return false;
        cellCount_ = polys->GetNumberOfCells();
        triangles_.resize(static_cast<size_t>(cellCount_));
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        for (vtkIdType c = 0; c < cellCount_; ++c) {
            polys->GetCellAtId(c, npts, pts);
            if (npts != 3) return false;
            triangles_[size_t(c)] = {pts[0], pts[1], pts[2]};
        }
        return true;
    }

    // 3. Points at the same place (the normals split the mesh along its folds) are one point to the
    // edges: an edge is split in every triangle that has it, whichever copies of its ends they use.
    void groupCoincidentPoints() {
        std::vector<std::pair<std::array<double, 3>, vtkIdType>> near;
        for (const auto& t : triangles_)
            for (vtkIdType id : t) {
                double p[3];
                point(id, p);
                for (const auto& b : boxes_)
                    if (inBox(p, b.data())) {
                        near.push_back({{p[0], p[1], p[2]}, id});
                        break;
                    }
            }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (size_t k = 1; k < near.size(); ++k)
            if (near[k].first == near[k - 1].first) group_[near[k].second] = groupOf(near[k - 1].second);
    }

    // 4. The triangles that meet a shape's box (only they, and what they are split into, can come
    // too near or share an edge that does), and of those the ones too near. Sets what the
    // refinement may add at most: it makes good facets across the walls, it never multiplies the
    // mesh. False once cancelled.
    bool findCandidates() {
        for (vtkIdType c = 0; c < cellCount_; ++c) {
            if (stop(size_t(c))) return false;
            double tb[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
            for (vtkIdType id : triangles_[size_t(c)]) {
                double p[3];
                point(id, p);
                for (int a = 0; a < 3; ++a) tb[2 * a] = std::min(tb[2 * a], p[a]), tb[2 * a + 1] = std::max(tb[2 * a + 1], p[a]);
            }
            for (const auto& b : boxes_)
                if (boxesMeet(tb, b.data())) {
                    relevant_.push_back(c);
                    break;
                }
        }
        for (vtkIdType c : relevant_)
            if (tooNear(triangles_[size_t(c)])) candidates_.push_back(c);
        addedBudget_ = std::max(kAddedAtLeast, kAddedPerNearTriangle * relevant_.size());
        return true;
    }

    bool hasCandidates() const { return !candidates_.empty(); }

    // 5. One round: the edges that come too near split in every triangle that has them, then the
    // triangles made that are still too near are the next round's candidates.
    enum class Round { Made, OverBudget, Cancelled };
    Round refine() {
        if (!edgesToSplit()) return Round::Cancelled;
        // A split edge gets one new point in each pair of triangles that has it (copies where the
        // normals split the mesh): a round past the budget is not made.
        if (trued.added + 2 * split_.size() > addedBudget_) return Round::OverBudget;
        made_.clear();
        next_.clear();
        // Every triangle that has a split edge, not only the candidates: their neighbours across it.
        const size_t before = relevant_.size();
        for (size_t r0 = 0; r0 < before; ++r0) {
            if (stop(r0 + 1)) return Round::Cancelled;
            splitTriangle(relevant_[r0]);
        }
        candidates_.clear();
        for (vtkIdType c : next_)
            if (tooNear(triangles_[size_t(c)])) candidates_.push_back(c);
        return Round::Made;
    }

    // What the rounds leave too near or deeper.
    size_t stillInside() const { return candidates_.size() + deep_; }

    // 6. The triangles back into the mesh, each appended one with the cell data of the cell it was
    // split from.
    void writeTriangles() {
        auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
        auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
        connectivity->SetNumberOfTuples(vtkIdType(3 * triangles_.size()));
        offsets->SetNumberOfTuples(vtkIdType(triangles_.size() + 1));
        for (size_t c = 0; c < triangles_.size(); ++c) {
            for (int k = 0; k < 3; ++k) connectivity->SetValue(vtkIdType(3 * c + size_t(k)), triangles_[c][size_t(k)]);
            offsets->SetValue(vtkIdType(c), vtkIdType(3 * c));
        }
        offsets->SetValue(vtkIdType(triangles_.size()), vtkIdType(3 * triangles_.size()));
        auto cells = vtkSmartPointer<vtkCellArray>::New();
        cells->SetData(offsets, connectivity);
        vtkCellData* cellData = mesh_->GetCellData();
        for (size_t k = 0; k < parents_.size(); ++k) copyTuple(cellData, parents_[k], cellCount_ + vtkIdType(k));
        mesh_->SetPolys(cells);
        mesh_->Modified();
    }

private:
    using Triangle = std::array<vtkIdType, 3>;
    using Edge = std::pair<vtkIdType, vtkIdType>;

    void point(vtkIdType id, double p[3]) const { points_->GetPoint(id, p); }

    // Pushes p out of every shape it lies in, or nearer to than the offset.
    bool pushOut(double p[3]) const {
        bool moved = false;
        for (size_t s = 0; s < pockets_.shapes_.size(); ++s) {
            if (!inBox(p, boxes_[s].data())) continue;
            double gradient[3];
            const double d = pockets_.distance(s, p, gradient);
            if (!(d < kOffset) || d < -kDeepest) continue;
            for (int i = 0; i < 3; ++i) p[i] += (kOffset - d) * gradient[i];
            moved = true;
        }
        return moved;
    }

    // Whether the triangle comes nearer to a shape than half the offset, within reach of its wall
    // (a triangle deeper inside is no facet across the wall: it is counted, not refined).
    bool tooNear(const Triangle& t) {
        double p[3][3], tb[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
        for (int k = 0; k < 3; ++k) {
            point(t[size_t(k)], p[k]);
            for (int a = 0; a < 3; ++a) tb[2 * a] = std::min(tb[2 * a], p[k][a]), tb[2 * a + 1] = std::max(tb[2 * a + 1], p[k][a]);
        }
        bool refine = false;
        for (size_t s = 0; s < pockets_.shapes_.size(); ++s) {
            if (!boxesMeet(tb, boxes_[s].data())) continue;
            const double least = pockets_.leastDistance(s, p[0], p[1], p[2]);
            if (least < -kDeepest) {
                ++deep_;
                return false;
            }
            refine = refine || least < kOffset / 2;
        }
        return refine;
    }
    bool edgeTooNear(vtkIdType x, vtkIdType y) const {
        double a[3], b[3];
        point(x, a), point(y, b);
        double eb[6];
        for (int k = 0; k < 3; ++k) eb[2 * k] = std::min(a[k], b[k]), eb[2 * k + 1] = std::max(a[k], b[k]);
        for (size_t s = 0; s < pockets_.shapes_.size(); ++s)
            if (boxesMeet(eb, boxes_[s].data()) && pockets_.leastDistance(s, a, b) < kOffset / 2) return true;
        return false;
    }

    vtkIdType groupOf(vtkIdType id) const {
        const auto it = group_.find(id);
        return it == group_.end() ? id : it->second;
    }
    // An edge by the places of its ends.
    Edge key(vtkIdType x, vtkIdType y) const {
        const vtkIdType gx = groupOf(x), gy = groupOf(y);
        return std::make_pair(std::min(gx, gy), std::max(gx, gy));
    }

    // The edges of the candidates that come too near (all three where only the face does: a ball's
    // wall across a facet), by the places of their ends. False once cancelled.
    bool edgesToSplit() {
        split_.clear();
        for (size_t k = 0; k < candidates_.size(); ++k) {
            if (stop(k + 1)) return false;
            const Triangle& t = triangles_[size_t(candidates_[k])];
            bool any = false;
            for (int e = 0; e < 3; ++e)
                if (edgeTooNear(t[size_t(e)], t[size_t((e + 1) % 3)])) split_.emplace(key(t[size_t(e)], t[size_t((e + 1) % 3)]), -1), any = true;
            if (!any)
                for (int e = 0; e < 3; ++e) split_.emplace(key(t[size_t(e)], t[size_t((e + 1) % 3)]), -1);
        }
        return true;
    }

    // A new point for the edge xy as the triangles have it (its ends' ids), at its middle put out
    // onto the offset, its normal between its ends'; copies of one edge get copies of one point.
    vtkIdType middle(vtkIdType x, vtkIdType y) {
        const Edge ids = std::make_pair(std::min(x, y), std::max(x, y));
        const auto found = made_.find(ids);
        if (found != made_.end()) return found->second;
        double a[3], b[3], m[3];
        point(x, a), point(y, b);
        for (int i = 0; i < 3; ++i) m[i] = (a[i] + b[i]) / 2;
        pushOut(m);
        const vtkIdType id = points_->InsertNextPoint(m);
        vtkPointData* pointData = mesh_->GetPointData();
        copyTuple(pointData, ids.first, id);
        if (vtkDataArray* normals = pointData ? pointData->GetNormals() : nullptr) {
            double na[3], nb[3], n[3];
            normals->GetTuple(x, na);
            normals->GetTuple(y, nb);
            for (int i = 0; i < 3; ++i) n[i] = na[i] + nb[i];
            const double length = norm(n);
            if (length > 0)
                for (double& v : n) v /= length;
            normals->SetTuple(id, n);
        }
        vtkIdType& g = split_[key(x, y)];
        if (g < 0)
            g = id;
        else
            group_[id] = g;
        made_.emplace(ids, id);
        ++trued.added;
        return id;
    }

    // A triangle made of `parent`: the first takes the parent's place, the others are appended.
    void add(vtkIdType parent, bool first, const Triangle& t) {
        if (first) {
            triangles_[size_t(parent)] = t;
            next_.push_back(parent);
            return;
        }
        next_.push_back(vtkIdType(triangles_.size()));
        relevant_.push_back(vtkIdType(triangles_.size()));
        triangles_.push_back(t);
        const vtkIdType origin = parent < cellCount_ ? parent : parents_[size_t(parent - cellCount_)];
        parents_.push_back(origin);
    }

    // Triangle c split along its marked edges: in two, three or four.
    void splitTriangle(vtkIdType c) {
        const Triangle t = triangles_[size_t(c)];
        bool marked[3];
        int count = 0;
        for (int e = 0; e < 3; ++e) count += (marked[e] = split_.count(key(t[size_t(e)], t[size_t((e + 1) % 3)])) > 0);
        if (count == 0) return;
        // Turned so that the split edges come first: edge 0 (v0 v1), then edge 1 (v1 v2).
        int r = 0;
        if (count == 1) r = marked[0] ? 0 : marked[1] ? 1 : 2;
        if (count == 2) r = !marked[2] ? 0 : !marked[0] ? 1 : 2;
        const vtkIdType v0 = t[size_t(r)], v1 = t[size_t((r + 1) % 3)], v2 = t[size_t((r + 2) % 3)];
        if (count == 1) {
            const vtkIdType m = middle(v0, v1);
            add(c, true, {v0, m, v2});
            add(c, false, {m, v1, v2});
        } else if (count == 2) {
            const vtkIdType m01 = middle(v0, v1), m12 = middle(v1, v2);
            add(c, true, {m01, v1, m12});
            add(c, false, {v0, m01, m12});
            add(c, false, {v0, m12, v2});
        } else {
            const vtkIdType m01 = middle(v0, v1), m12 = middle(v1, v2), m20 = middle(v2, v0);
            add(c, true, {v0, m01, m20});
            add(c, false, {m01, v1, m12});
            add(c, false, {m20, m12, v2});
            add(c, false, {m01, m12, m20});
        }
    }

    const Pockets& pockets_;
    vtkPolyData* mesh_;
    vtkPoints* points_;
    const std::function<bool()>& cancelled_;
    std::vector<std::array<double, 6>> boxes_;
    vtkIdType cellCount_ = 0;
    std::vector<Triangle> triangles_;
    std::unordered_map<vtkIdType, vtkIdType> group_;
    std::vector<vtkIdType> relevant_, candidates_;
    size_t deep_ = 0;
    size_t addedBudget_ = 0;
    std::vector<vtkIdType> parents_;      // the cell each appended triangle was split from
    std::map<Edge, vtkIdType> split_;     // the edges of this round -> the group of the new point
    std::map<Edge, vtkIdType> made_;      // the new point of an edge as the triangles have it
    std::vector<vtkIdType> next_;         // the triangles this round made
};

Pockets::Trued Pockets::trueWalls(vtkPolyData* mesh, int rounds, const std::function<bool()>& cancelled) const {
    if (shapes_.empty() || !mesh || !mesh->GetPoints() || mesh->GetNumberOfPoints() == 0) return {};
    WallTruing truing(*this, mesh, cancelled);
    if (!truing.pushVertices() || !truing.readTriangles()) return truing.trued;
    truing.groupCoincidentPoints();
    if (!truing.findCandidates()) return truing.trued;
    for (int round = 0; round < rounds && truing.hasCandidates(); ++round) {
        if (truing.cancelledNow()) return truing.trued;
        const WallTruing::Round made = truing.refine();
        if (made == WallTruing::Round::Cancelled) return truing.trued;
        if (made == WallTruing::Round::OverBudget) break;
    }
    truing.trued.stillInside = truing.stillInside();
    if (truing.trued.added > 0) truing.writeTriangles();
    return truing.trued;
}

}  // namespace mx::guide
