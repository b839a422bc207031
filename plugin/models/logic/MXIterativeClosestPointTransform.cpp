// MXIterativeClosestPointTransform: the iterative closest point fit with a bucket-grid search.
#include "plugin/models/logic/MXIterativeClosestPointTransform.h"

#include <vtkCellType.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkIdList.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace mx {

vtkStandardNewMacro(MXIterativeClosestPointTransform);

namespace {

using Vec = std::array<double, 3>;

inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec along(const Vec& a, const Vec& d, double t) { return {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}; }

// A surface piece of the target: a triangle; a segment has c == b, a single point b == c == a.
struct Piece {
    Vec a, b, c;
};

// Projects p onto the line through a and b and clamps the share t to the segment. With a =
// (0,0,0), b = (4,0,0) and p = (1,3,0), t is 4 / 16 = 0.25 and the result (1,0,0); p = (9,3,0)
// gives 36 / 16, clamped to 1, so b.
Vec closestOnSegment(const Vec& p, const Vec& a, const Vec& b) {
    const Vec ab = sub(b, a);
    const double length2 = dot(ab, ab);
    // Coinciding ends leave no length to divide by; the segment is then the point a.
    if (length2 <= 0.0) return a;
    const double t = std::clamp(dot(sub(p, a), ab) / length2, 0.0, 1.0);
    return along(a, ab, t);
}

// The closest point of the triangle abc to p, found by the Voronoi region of p: a vertex, an edge
// or the inside. Triangles without area (segments, points) are searched along their edges.
Vec closestOnPiece(const Vec& p, const Piece& t) {
    const Vec ab = sub(t.b, t.a), ac = sub(t.c, t.a), ap = sub(p, t.a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return t.a;
    const Vec bp = sub(p, t.b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return t.b;
    const Vec cp = sub(p, t.c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return t.c;
    // vc, vb and va weigh the corners c, b and a for the projection of p onto the plane; zero or
    // less puts the projection on or beyond the edge opposite that corner. For a = (0,0,0), b =
    // (4,0,0), c = (0,4,0) and p = (1,1,5) they are 64, 64 and 128, so v = w = 64 / 256 = 0.25 and
    // the result is (1,1,0).
    const double vc = d1 * d4 - d3 * d2;
    const double vb = d5 * d2 - d1 * d6;
    const double va = d3 * d6 - d5 * d4;
    const double area2 = va + vb + vc;  // the squared doubled area times |ab|^2 |ac|^2 terms
    const double scale = dot(ab, ab) * dot(ac, ac);
    // area2 / scale is the squared sine of the angle at a, so angles within about 1e-6 radians of
    // 0 or pi go to the edge search; the quotients below would be mostly rounding error there.
    if (!(area2 > 1e-12 * scale) || scale <= 0.0) {
        // No area: the nearest of the three edges.
        Vec best = closestOnSegment(p, t.a, t.b);
        double bestD = dot(sub(p, best), sub(p, best));
        for (const auto& [u, v] : {std::pair{&t.b, &t.c}, std::pair{&t.c, &t.a}}) {
            const Vec q = closestOnSegment(p, *u, *v);
            const double d = dot(sub(p, q), sub(p, q));
            if (d < bestD) bestD = d, best = q;
        }
        return best;
    }
    // The denominators are squared edge lengths: d1 - d3 is |ab|^2, d2 - d6 is |ac|^2, and the sum
    // in the bc case is |bc|^2. The area test above keeps them from being zero.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return along(t.a, ab, d1 / (d1 - d3));
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return along(t.a, ac, d2 / (d2 - d6));
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return along(t.b, sub(t.c, t.b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double v = vb / area2, w = vc / area2;
    return {t.a[0] + ab[0] * v + ac[0] * w, t.a[1] + ab[1] * v + ac[1] * w, t.a[2] + ab[2] * v + ac[2] * w};
}

// The target's surface pieces sorted into a uniform grid of buckets; a piece is listed in every
// bucket its bounding box touches. Read-only after construction, so queries may run in parallel.
class PieceGrid {
public:
    // Collects the pieces, boxes them, chooses the bucket side, then sorts the piece numbers into
    // buckets in two passes. Without pieces it stops early and start_ stays empty, so closest()
    // must not be called while empty() is true.
    explicit PieceGrid(vtkDataSet* target) {
        collect(target);
        if (pieces_.empty()) return;
        Vec lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        Vec hi{-lo[0], -lo[1], -lo[2]};
        for (const Piece& t : pieces_)
            for (const Vec* v : {&t.a, &t.b, &t.c})
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], (*v)[k]), hi[k] = std::max(hi[k], (*v)[k]);
        double largest = 0.0;
        for (int k = 0; k < 3; ++k) largest = std::max(largest, hi[k] - lo[k]);
        Vec extent{};
        double volume = 1.0;
        for (int k = 0; k < 3; ++k) {
            // A flat target has no extent along one axis; the lower limits keep size_, by which
            // cell() divides, above zero. A sheet of 100 x 100 x 0 gets 0.1 in z.
            extent[k] = std::max({hi[k] - lo[k], largest * 1e-3, 1e-9});
            volume *= extent[k];
        }
        // A surface crosses a bucket like a sheet: buckets whose face holds one or two pieces' area
        // keep a few pieces each (the faster search), however the pieces are spread. Pieces without area (lines,
        // points) count as their length squared. At most kMaxBuckets buckets.
        double area = 0.0;
        for (const Piece& t : pieces_) {
            const Vec u = sub(t.b, t.a), w = sub(t.c, t.a);
            const Vec n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            area += std::max(0.5 * std::sqrt(dot(n, n)), std::max(dot(u, u), dot(w, w)));
        }
        constexpr double kPiecesPerBucket = 1.5, kMaxBuckets = 4.0e6;
        double side = std::sqrt(kPiecesPerBucket * area / double(pieces_.size()));
        // The cube root raises the side where the box would need too many buckets: extents of 100
        // x 100 x 50 need at least cbrt(500000 / 4000000) = 0.5, which gives 200 x 200 x 100
        // buckets.
        side = std::max({side, std::cbrt(volume / kMaxBuckets), 1e-9});
        for (int k = 0; k < 3; ++k) {
            // Rounding the count up and dividing the extent by it makes the buckets fill the box
            // exactly, with a side no longer than asked unless the limit of 1024 applies.
            dims_[k] = std::clamp(int(std::ceil(extent[k] / side)), 1, 1024);
            size_[k] = extent[k] / dims_[k];
            lo_[k] = lo[k];
        }
        const size_t count = size_t(dims_[0]) * size_t(dims_[1]) * size_t(dims_[2]);
        start_.assign(count + 1, 0);
        // Both passes below use this one walk, so a piece is counted in exactly the buckets it is
        // later written to; a difference would push entries into a neighbour's range.
        auto forEachBucket = [&](const Piece& t, auto&& f) {
            int from[3], to[3];
            for (int k = 0; k < 3; ++k) {
                const double mn = std::min({t.a[k], t.b[k], t.c[k]}), mx = std::max({t.a[k], t.b[k], t.c[k]});
                from[k] = cell(k, mn);
                to[k] = cell(k, mx);
            }
            for (int i = from[0]; i <= to[0]; ++i)
                for (int j = from[1]; j <= to[1]; ++j)
                    for (int l = from[2]; l <= to[2]; ++l) f(index(i, j, l));
        };
        // Counts are stored one place to the right so that the running sum turns them into
        // offsets: counts of 2, 0 and 3 become start_ = 0, 2, 2, 5, and bucket b owns entries_
        // from start_[b] up to, not including, start_[b + 1].
        for (const Piece& t : pieces_) forEachBucket(t, [&](size_t b) { ++start_[b + 1]; });
        for (size_t b = 0; b < count; ++b) start_[b + 1] += start_[b];
        entries_.resize(start_[count]);
        // The write positions advance in a copy, since the queries need start_ unchanged.
        std::vector<size_t> fill(start_.begin(), start_.end() - 1);
        for (size_t n = 0; n < pieces_.size(); ++n) forEachBucket(pieces_[n], [&](size_t b) { entries_[fill[b]++] = int(n); });
    }

    bool empty() const { return pieces_.empty(); }

    // The closest surface point to p: rings of buckets around p's bucket are searched outwards
    // until no unsearched bucket can hold a nearer point.
    Vec closest(const Vec& p) const {
        int centre[3];
        // A point outside the box starts from a border bucket, because cell() clamps; the
        // distances below still use p itself.
        for (int k = 0; k < 3; ++k) centre[k] = cell(k, p[k]);
        double best = std::numeric_limits<double>::max();
        Vec found = pieces_.front().a;
        for (int r = 0;; ++r) {
            const int i0 = std::max(centre[0] - r, 0), i1 = std::min(centre[0] + r, dims_[0] - 1);
            const int j0 = std::max(centre[1] - r, 0), j1 = std::min(centre[1] + r, dims_[1] - 1);
            const int l0 = std::max(centre[2] - r, 0), l1 = std::min(centre[2] + r, dims_[2] - 1);
            for (int i = i0; i <= i1; ++i) {
                // Ring 1 away from the border visits 26 buckets: three z layers in each of the 8
                // outer columns and two in the middle one.
                const bool iInside = std::abs(i - centre[0]) < r;
                for (int j = j0; j <= j1; ++j) {
                    const bool inside = iInside && std::abs(j - centre[1]) < r;
                    // Only the shell of ring r: inside the x-y square only its two z layers.
                    const int step = inside ? 2 * r : 1;
                    for (int l = centre[2] - r; l <= centre[2] + r; l += std::max(step, 1)) {
                        // Layers outside the grid are skipped, not clamped: the jump of 2 * r must
                        // start at centre - r to land on the opposite layer.
                        if (l < l0 || l > l1) continue;
                        const size_t b = index(i, j, l);
                        // A bucket farther away than the best hit can be left out: a piece is also
                        // listed in the bucket that contains its closest point, so nothing nearer
                        // is lost.
                        if (start_[b] == start_[b + 1] || boxDistance2(p, i, j, l) > best) continue;
                        for (size_t e = start_[b]; e < start_[b + 1]; ++e) {
                            const Vec q = closestOnPiece(p, pieces_[size_t(entries_[e])]);
                            const Vec d = sub(p, q);
                            const double d2 = dot(d, d);
                            if (d2 < best) best = d2, found = q;
                        }
                    }
                }
            }
            // The nearest a bucket beyond ring r can be.
            double bound = std::numeric_limits<double>::max();
            bool more = false;
            for (int k = 0; k < 3; ++k) {
                // With lo_ = 0, bucket size 1 and p at 4.3, ring 0 leaves the planes at 5 (0.7
                // away) and 4 (0.3 away); bound is 0.3 and the search ends once best is below
                // 0.09. A side where the grid has ended adds no bound.
                if (centre[k] + r + 1 < dims_[k]) {
                    more = true;
                    bound = std::min(bound, std::max(0.0, lo_[k] + (centre[k] + r + 1) * size_[k] - p[k]));
                }
                if (centre[k] - r - 1 >= 0) {
                    more = true;
                    bound = std::min(bound, std::max(0.0, p[k] - (lo_[k] + (centre[k] - r) * size_[k])));
                }
            }
            if (!more || bound * bound > best) return found;
        }
    }

private:
    // Copies the coordinates into pieces_, so queries do not go back to the target. Cells without
    // points add nothing, which can leave pieces_ empty even when the target has points.
    void collect(vtkDataSet* target) {
        auto ids = vtkSmartPointer<vtkIdList>::New();
        Vec v[3];
        auto point = [&](vtkIdType id) {
            Vec out{};
            target->GetPoint(id, out.data());
            return out;
        };
        for (vtkIdType c = 0; c < target->GetNumberOfCells(); ++c) {
            const int type = target->GetCellType(c);
            target->GetCellPoints(c, ids);
            const vtkIdType n = ids->GetNumberOfIds();
            if (n == 0) continue;
            switch (type) {
            case VTK_VERTEX:
            case VTK_POLY_VERTEX:
                for (vtkIdType i = 0; i < n; ++i) {
                    v[0] = point(ids->GetId(i));
                    pieces_.push_back({v[0], v[0], v[0]});
                }
                break;
            case VTK_LINE:
            case VTK_POLY_LINE:
                for (vtkIdType i = 0; i + 1 < n; ++i) {
                    v[0] = point(ids->GetId(i));
                    v[1] = point(ids->GetId(i + 1));
                    pieces_.push_back({v[0], v[1], v[1]});
                }
                break;
            case VTK_TRIANGLE_STRIP:
                // n points give n - 2 triangles. Every second one is wound the other way, which
                // does not matter, as closestOnPiece gives the same point for either winding.
                for (vtkIdType i = 0; i + 2 < n; ++i)
                    pieces_.push_back({point(ids->GetId(i)), point(ids->GetId(i + 1)), point(ids->GetId(i + 2))});
                break;
            default:
                // Triangles and other flat cells as a fan from their first point; a cell of one or
                // two points as a point or segment.
                v[0] = point(ids->GetId(0));
                if (n == 1) {
                    pieces_.push_back({v[0], v[0], v[0]});
                } else if (n == 2) {
                    v[1] = point(ids->GetId(1));
                    pieces_.push_back({v[0], v[1], v[1]});
                } else {
                    // A quadrilateral 0-1-2-3 gives the triangles 0-1-2 and 0-2-3.
                    for (vtkIdType i = 1; i + 1 < n; ++i) pieces_.push_back({v[0], point(ids->GetId(i)), point(ids->GetId(i + 1))});
                }
                break;
            }
        }
    }

    // The upper face of the box gives a quotient of dims_[k]; the clamp puts it into the last
    // bucket, and coordinates outside into a border bucket.
    int cell(int k, double x) const { return std::clamp(int(std::floor((x - lo_[k]) / size_[k])), 0, dims_[k] - 1); }
    // x runs fastest, then y, then z: with dims_ = 4, 3, 2 the bucket (1, 2, 1) is (1 * 3 + 2) * 4
    // + 1 = 21.
    size_t index(int i, int j, int l) const { return (size_t(l) * size_t(dims_[1]) + size_t(j)) * size_t(dims_[0]) + size_t(i); }
    // Zero when p lies in the bucket; squared because closest() compares it with the squared
    // distance best.
    double boxDistance2(const Vec& p, int i, int j, int l) const {
        const int at[3] = {i, j, l};
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double mn = lo_[k] + at[k] * size_[k], mx = mn + size_[k];
            const double d = p[k] < mn ? mn - p[k] : (p[k] > mx ? p[k] - mx : 0.0);
            d2 += d * d;
        }
        return d2;
    }

    std::vector<Piece> pieces_;
    int dims_[3] = {1, 1, 1};
    Vec size_{1, 1, 1}, lo_{};
    // One element more than there are buckets, so that start_[b + 1] also exists for the last one.
    std::vector<size_t> start_;
    std::vector<int> entries_;
};

// The mean of all points, not only the sampled ones. The set must not be empty, as the sum is
// divided by n; InternalUpdate checks this first.
Vec centroid(vtkDataSet* set) {
    Vec sum{};
    const vtkIdType n = set->GetNumberOfPoints();
    for (vtkIdType i = 0; i < n; ++i) {
        double p[3];
        set->GetPoint(i, p);
        for (int k = 0; k < 3; ++k) sum[k] += p[k];
    }
    for (double& s : sum) s /= double(n);
    return sum;
}

}  // namespace

// VTK calls this for a new transform of the same type, for instance to build an inverse, so that
// one uses the grid search too.
vtkAbstractTransform* MXIterativeClosestPointTransform::MakeTransform() { return MXIterativeClosestPointTransform::New(); }

// Each update fits from scratch. The error returns come before Matrix, MeanDistance and
// NumberOfIterations are written, so these keep their earlier values.
void MXIterativeClosestPointTransform::InternalUpdate() {
    if (!this->Source || this->Source->GetNumberOfPoints() == 0) {
        vtkErrorMacro(<< "Can't execute with NULL or empty input");
        return;
    }
    if (!this->Target || this->Target->GetNumberOfPoints() == 0) {
        vtkErrorMacro(<< "Can't execute with NULL or empty target");
        return;
    }
    const PieceGrid grid(this->Target);
    if (grid.empty()) {
        vtkErrorMacro(<< "Can't execute with a target without cells");
        return;
    }

    // The source points taking part: every step-th point, the step the whole number that brings
    // their count to about MaximumNumberOfLandmarks.
    vtkIdType count = this->Source->GetNumberOfPoints();
    vtkIdType step = 1;
    if (count > this->MaximumNumberOfLandmarks) {
        // The whole-number division can leave more points than the maximum: 500 points with a
        // maximum of 200 give step 2 and 250 points, 399 give step 1 and all 399. The index i *
        // step stays below the source's point count.
        step = count / this->MaximumNumberOfLandmarks;
        count /= step;
    }

    auto accumulate = vtkSmartPointer<vtkTransform>::New();
    // Each later matrix has to act after those already gathered, since it was fitted to points
    // they had moved.
    accumulate->PostMultiply();
    if (this->StartByMatchingCentroids) {
        const Vec s = centroid(this->Source), t = centroid(this->Target);
        accumulate->Translate(t[0] - s[0], t[1] - s[1], t[2] - s[2]);
    }

    auto moving = vtkSmartPointer<vtkPoints>::New();
    moving->SetDataTypeToDouble();
    moving->SetNumberOfPoints(count);
    auto closest = vtkSmartPointer<vtkPoints>::New();
    closest->SetDataTypeToDouble();
    closest->SetNumberOfPoints(count);
    // The double data type set above makes these casts valid. The arrays are not resized
    // afterwards, so a and b stay usable through the loop.
    double* a = vtkDoubleArray::SafeDownCast(moving->GetData())->GetPointer(0);
    double* b = vtkDoubleArray::SafeDownCast(closest->GetData())->GetPointer(0);
    for (vtkIdType i = 0; i < count; ++i) {
        double p[3];
        this->Source->GetPoint(i * step, p);
        accumulate->TransformPoint(p, a + 3 * i);
    }

    this->LandmarkTransform->SetSourceLandmarks(moving);
    this->LandmarkTransform->SetTargetLandmarks(closest);
    int iterations = 0;
    for (;;) {
        for (vtkIdType i = 0; i < count; ++i) {
            const Vec q = grid.closest({a[3 * i], a[3 * i + 1], a[3 * i + 2]});
            std::copy(q.begin(), q.end(), b + 3 * i);
        }
        // The coordinates were written through raw pointers, which VTK does not notice; without
        // these calls Update() could keep the matrix of the previous iteration.
        moving->Modified();
        closest->Modified();
        this->LandmarkTransform->Modified();
        this->LandmarkTransform->Update();
        vtkMatrix4x4* step4 = this->LandmarkTransform->GetMatrix();
        accumulate->Concatenate(step4);
        ++iterations;

        // The points moved by this iteration's transform, and the mean distance they moved (the
        // mean distance between the last two iterations).
        double m[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = step4->GetElement(r, c);
        double total = 0.0;
        for (vtkIdType i = 0; i < count; ++i) {
            double* p = a + 3 * i;
            const double x = p[0], y = p[1], z = p[2];
            // x, y and z were saved first because p is overwritten row by row. Moving the points
            // in place spares transforming the source again with the whole accumulated matrix.
            for (int r = 0; r < 3; ++r) p[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
            const double dx = p[0] - x, dy = p[1] - y, dz = p[2] - z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            total += this->MeanDistanceMode == VTK_ICP_MODE_RMS ? d2 : std::sqrt(d2);
        }
        // For two points that moved 3 and 4, RMS gives sqrt(25 / 2), about 3.54, and the absolute
        // mode 3.5.
        this->MeanDistance = this->MeanDistanceMode == VTK_ICP_MODE_RMS ? std::sqrt(total / double(count)) : total / double(count);
        // Tested after the fit, so at least one iteration runs even with a maximum of zero.
        if (iterations >= this->MaximumNumberOfIterations) break;
        if (this->CheckMeanDistance && this->MeanDistance < this->MaximumMeanDistance) break;
    }
    this->NumberOfIterations = iterations;
    this->Matrix->DeepCopy(accumulate->GetMatrix());
}

}  // namespace mx
