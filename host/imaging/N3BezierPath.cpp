#include "host/imaging/N3BezierPath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Samples per segment of the arc-length table. Positions between samples are found by a Newton
// step on the exact arc length, so the table only has to bracket them.
constexpr int kSamplesPerSegment = 64;

// Five-point Gauss-Legendre rule on [-1, 1]: exact for polynomials up to degree 9, and the speed of
// a cubic segment over 1/64 of its parameter range is very close to one.
constexpr std::array<double, 5> kGaussX = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                           0.9061798459386640};
constexpr std::array<double, 5> kGaussW = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                           0.2369268850561891, 0.2369268850561891};

// Eigen-decomposition of a symmetric 3x3 matrix by Jacobi rotations: eigenvalues in `values`, unit
// eigenvectors in the columns of `vectors`.
void symmetricEigen(double a[3][3], double values[3], double vectors[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) vectors[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off == 0.0) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) {  // A <- A * J
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {  // A <- J^T * A
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = vectors[k][p], vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) values[i] = a[i][i];
}

}  // namespace

N3BezierPath::N3BezierPath(const std::vector<N3Vector>& nodes) : nodes_(nodes) { rebuild(); }

int N3BezierPath::elementCount() const { return nodes_.size() < 2 ? 0 : int(nodes_.size()) - 1; }

double N3BezierPath::length() const { return length_; }

void N3BezierPath::setNodes(const std::vector<N3Vector>& nodes) {
    N3BezierPath previous;
    std::swap(previous, *this);
    nodes_ = nodes;
    rebuild(&previous);
}

void N3BezierPath::rebuild() { rebuild(nullptr); }

void N3BezierPath::rebuild(const N3BezierPath* previous) {
    controls_.clear();
    sampleLength_.clear();
    sampleStep_.clear();
    sampleSegment_.clear();
    sampleT_.clear();
    samplePoints_.clear();
    length_ = 0;
    const size_t n = nodes_.size();
    if (n == 0) return;
    if (n == 1) {
        sampleLength_.push_back(0);
        sampleStep_.push_back(0);
        sampleSegment_.push_back(0);
        sampleT_.push_back(0);
        samplePoints_.push_back(nodes_[0]);
        return;
    }

    // Catmull-Rom tangents: half the chord between the neighbours inside, the chord to the only
    // neighbour at the ends. The inner control points lie a third of a tangent from their node.
    std::vector<N3Vector> tangent(n);
    tangent[0] = N3VectorSubtract(nodes_[1], nodes_[0]);
    tangent[n - 1] = N3VectorSubtract(nodes_[n - 1], nodes_[n - 2]);
    for (size_t i = 1; i + 1 < n; ++i)
        tangent[i] = N3VectorScalarMultiply(N3VectorSubtract(nodes_[i + 1], nodes_[i - 1]), 0.5);
    controls_.reserve(2 * (n - 1));
    for (size_t i = 0; i + 1 < n; ++i) {
        controls_.push_back(N3VectorAdd(nodes_[i], N3VectorScalarMultiply(tangent[i], 1.0 / 3.0)));
        controls_.push_back(N3VectorSubtract(nodes_[i + 1], N3VectorScalarMultiply(tangent[i + 1], 1.0 / 3.0)));
    }

    const size_t samples = (n - 1) * kSamplesPerSegment + 1;
    sampleLength_.reserve(samples);
    sampleStep_.reserve(samples);
    sampleSegment_.reserve(samples);
    sampleT_.reserve(samples);
    samplePoints_.reserve(samples);
    sampleStep_.push_back(0);
    sampleSegment_.push_back(0);
    sampleT_.push_back(0);
    samplePoints_.push_back(nodes_[0]);
    for (int segment = 0; segment < elementCount(); ++segment) {
        if (!previous || !reuseSegment(*previous, segment)) sampleSegment(segment);
        for (int j = 1; j <= kSamplesPerSegment; ++j) {
            sampleSegment_.push_back(segment);
            sampleT_.push_back(j == kSamplesPerSegment ? 1.0 : double(j) / kSamplesPerSegment);
        }
    }
    // The running sum in sample order, however the steps were obtained.
    double total = 0;
    for (const double step : sampleStep_) {
        total += step;
        sampleLength_.push_back(total);
    }
    length_ = total;
}

namespace {

bool sameBits(const N3Vector& a, const N3Vector& b) { return std::memcmp(&a, &b, sizeof(N3Vector)) == 0; }

}  // namespace

bool N3BezierPath::reuseSegment(const N3BezierPath& previous, int segment) {
    N3Vector mine[4];
    controlPoints(segment, mine);
    // A node inserted or removed before the segment shifts it by one.
    for (const int candidate : {segment, segment - 1, segment + 1}) {
        if (candidate < 0 || candidate >= previous.elementCount()) continue;
        N3Vector theirs[4];
        previous.controlPoints(candidate, theirs);
        bool same = true;
        for (int k = 0; k < 4 && same; ++k) same = sameBits(mine[k], theirs[k]);
        if (!same) continue;
        const auto first = std::ptrdiff_t(candidate) * kSamplesPerSegment + 1;
        sampleStep_.insert(sampleStep_.end(), previous.sampleStep_.begin() + first,
                           previous.sampleStep_.begin() + first + kSamplesPerSegment);
        samplePoints_.insert(samplePoints_.end(), previous.samplePoints_.begin() + first,
                             previous.samplePoints_.begin() + first + kSamplesPerSegment);
        return true;
    }
    return false;
}

void N3BezierPath::sampleSegment(int segment) {
    for (int j = 1; j <= kSamplesPerSegment; ++j) {
        const double t0 = double(j - 1) / kSamplesPerSegment;
        const double t1 = j == kSamplesPerSegment ? 1.0 : double(j) / kSamplesPerSegment;
        sampleStep_.push_back(segmentLength(segment, t0, t1));
        // The segment ends exactly on its node (no rounding of the cubic at t = 1).
        samplePoints_.push_back(j == kSamplesPerSegment ? nodes_[size_t(segment) + 1] : pointOnSegment(segment, t1));
    }
}

N3Vector N3BezierPath::pointOnSegment(int segment, double t) const {
    const N3Vector& p0 = nodes_[size_t(segment)];
    const N3Vector& p1 = controls_[2 * size_t(segment)];
    const N3Vector& p2 = controls_[2 * size_t(segment) + 1];
    const N3Vector& p3 = nodes_[size_t(segment) + 1];
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y,
            b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z};
}

N3Vector N3BezierPath::derivativeOnSegment(int segment, double t) const {
    const N3Vector& p0 = nodes_[size_t(segment)];
    const N3Vector& p1 = controls_[2 * size_t(segment)];
    const N3Vector& p2 = controls_[2 * size_t(segment) + 1];
    const N3Vector& p3 = nodes_[size_t(segment) + 1];
    const double u = 1.0 - t;
    const double a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
    return {a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
            a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y),
            a * (p1.z - p0.z) + b * (p2.z - p1.z) + c * (p3.z - p2.z)};
}

double N3BezierPath::segmentLength(int segment, double t0, double t1) const {
    const double half = 0.5 * (t1 - t0);
    const double mid = 0.5 * (t1 + t0);
    double sum = 0;
    for (size_t i = 0; i < kGaussX.size(); ++i)
        sum += kGaussW[i] * N3VectorLength(derivativeOnSegment(segment, mid + half * kGaussX[i]));
    return sum * half;
}

void N3BezierPath::locate(double s, int* segment, double* t) const {
    *segment = 0;
    *t = 0;
    if (elementCount() == 0 || !(length_ > 0)) return;
    const double target = std::clamp(s, 0.0, 1.0) * length_;
    // The first sample beyond the target closes the interval that holds it.
    auto it = std::upper_bound(sampleLength_.begin(), sampleLength_.end(), target);
    size_t k = size_t(it - sampleLength_.begin());
    k = std::clamp<size_t>(k, 1, sampleLength_.size() - 1);
    const int seg = sampleSegment_[k];
    const double t1 = sampleT_[k];
    const double t0 = sampleSegment_[k - 1] == seg ? sampleT_[k - 1] : 0.0;
    const double l0 = sampleLength_[k - 1];
    const double l1 = sampleLength_[k];
    const double want = target - l0;
    double u = l1 > l0 ? t0 + (t1 - t0) * std::clamp(want / (l1 - l0), 0.0, 1.0) : t0;
    // Newton steps on the arc length from the interval's start.
    const double tiny = 1e-12 * std::max(1.0, length_);
    for (int step = 0; step < 3; ++step) {
        const double speed = N3VectorLength(derivativeOnSegment(seg, u));
        if (!(speed > tiny)) break;
        const double next = std::clamp(u - (segmentLength(seg, t0, u) - want) / speed, t0, t1);
        if (next == u) break;
        u = next;
    }
    *segment = seg;
    *t = u;
}

N3Vector N3BezierPath::unitTangent(int segment, double t) const {
    const double tiny = 1e-12 * std::max(1.0, length_);
    const N3Vector d = derivativeOnSegment(segment, t);
    if (N3VectorLength(d) > tiny) return N3VectorNormalize(d);
    // The derivative vanishes here (a cusp where nodes repeat): take the direction of the path
    // through a small neighbourhood, widening it until the path moves.
    for (double h = 1e-6; h <= 1.0; h *= 10) {
        const double a = std::max(0.0, t - h), b = std::min(1.0, t + h);
        const N3Vector chord = N3VectorSubtract(pointOnSegment(segment, b), pointOnSegment(segment, a));
        if (N3VectorLength(chord) > tiny) return N3VectorNormalize(chord);
    }
    // The whole segment is a point: look along the path for the next (else the previous) move.
    const N3Vector here = nodes_[size_t(segment)];
    for (size_t i = size_t(segment + 1) * kSamplesPerSegment; i < samplePoints_.size(); ++i)
        if (N3VectorDistance(samplePoints_[i], here) > tiny) return N3VectorNormalize(N3VectorSubtract(samplePoints_[i], here));
    for (size_t i = size_t(segment) * kSamplesPerSegment + 1; i-- > 0;)
        if (N3VectorDistance(samplePoints_[i], here) > tiny) return N3VectorNormalize(N3VectorSubtract(here, samplePoints_[i]));
    return {0, 0, 0};
}

N3Vector N3BezierPath::vectorAtStart() const { return nodes_.empty() ? N3Vector{} : nodes_.front(); }

N3Vector N3BezierPath::vectorAtEnd() const { return nodes_.empty() ? N3Vector{} : nodes_.back(); }

N3Vector N3BezierPath::tangentAtStart() const {
    if (elementCount() == 0 || !(length_ > 0)) return {0, 0, 0};
    return unitTangent(0, 0.0);
}

N3Vector N3BezierPath::tangentAtEnd() const {
    if (elementCount() == 0 || !(length_ > 0)) return {0, 0, 0};
    return unitTangent(elementCount() - 1, 1.0);
}

N3Vector N3BezierPath::vectorAtRelativePosition(double s) const {
    if (nodes_.empty()) return {0, 0, 0};
    if (elementCount() == 0 || !(length_ > 0)) return nodes_.front();
    if (std::isnan(s)) s = 0;
    if (s <= 0) return N3VectorAdd(vectorAtStart(), N3VectorScalarMultiply(tangentAtStart(), s * length_));
    if (s >= 1) return N3VectorAdd(vectorAtEnd(), N3VectorScalarMultiply(tangentAtEnd(), (s - 1) * length_));
    int segment = 0;
    double t = 0;
    locate(s, &segment, &t);
    return pointOnSegment(segment, t);
}

N3Vector N3BezierPath::tangentAtRelativePosition(double s) const {
    if (elementCount() == 0 || !(length_ > 0)) return {0, 0, 0};
    if (std::isnan(s)) s = 0;
    if (s <= 0) return tangentAtStart();
    if (s >= 1) return tangentAtEnd();
    int segment = 0;
    double t = 0;
    locate(s, &segment, &t);
    return unitTangent(segment, t);
}

double N3BezierPath::relativePositionClosestToVector(N3Vector point) const {
    if (elementCount() == 0 || !(length_ > 0)) return 0;
    // The nearest sample, then a golden-section search over the two sample intervals beside it.
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < samplePoints_.size(); ++i) {
        const double d = N3VectorDistance(samplePoints_[i], point);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    double lo = sampleLength_[best > 0 ? best - 1 : 0] / length_;
    double hi = sampleLength_[std::min(best + 1, sampleLength_.size() - 1)] / length_;
    const auto distanceAt = [&](double s) { return N3VectorDistance(vectorAtRelativePosition(s), point); };
    // At the nearest point the offset is perpendicular to the tangent: where the offset's component
    // along the tangent changes sign from negative to positive, bisect on it (exact to the last
    // bits); otherwise the nearest point is an end of the bracket, found by a golden-section search.
    const auto along = [&](double s) {
        return N3VectorDotProduct(N3VectorSubtract(vectorAtRelativePosition(s), point), tangentAtRelativePosition(s));
    };
    if (along(lo) < 0 && along(hi) > 0) {
        for (int i = 0; i < 200 && hi - lo > 0; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (mid <= lo || mid >= hi) break;
            (along(mid) < 0 ? lo : hi) = mid;
        }
    } else {
        const double ratio = 0.6180339887498949;
        double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        double fa = distanceAt(a), fb = distanceAt(b);
        for (int i = 0; i < 80 && hi - lo > 1e-13; ++i) {
            if (fa <= fb) {
                hi = b;
                b = a;
                fb = fa;
                a = hi - ratio * (hi - lo);
                fa = distanceAt(a);
            } else {
                lo = a;
                a = b;
                fa = fb;
                b = lo + ratio * (hi - lo);
                fb = distanceAt(b);
            }
        }
    }
    const double s = std::clamp(0.5 * (lo + hi), 0.0, 1.0);
    // The nearest sample itself may still be closer (the ends of the path).
    const double sampleS = sampleLength_[best] / length_;
    return distanceAt(sampleS) < distanceAt(s) ? sampleS : s;
}

double N3BezierPath::relativePositionForNodeAtIndex(int index) const {
    if (elementCount() == 0 || !(length_ > 0)) return 0;
    const int last = int(nodes_.size()) - 1;
    index = std::clamp(index, 0, last);
    if (index == last) return 1.0;
    return sampleLength_[size_t(index) * kSamplesPerSegment] / length_;
}

void N3BezierPath::applyAffineTransform(const N3AffineTransform& transform) {
    for (N3Vector& node : nodes_) node = N3VectorApplyTransform(node, transform);
    rebuild();
}

void N3BezierPath::controlPoints(int segment, N3Vector out[4]) const {
    if (segment < 0 || segment >= elementCount()) {
        for (int i = 0; i < 4; ++i) out[i] = N3Vector{};
        return;
    }
    out[0] = nodes_[size_t(segment)];
    out[1] = controls_[2 * size_t(segment)];
    out[2] = controls_[2 * size_t(segment) + 1];
    out[3] = nodes_[size_t(segment) + 1];
}

bool N3BezierCoreIsPlanar(const N3BezierPath& path, N3Vector* normal, double tolerance) {
    if (path.nodes().size() < 3) return true;
    const std::vector<N3Vector>& points = path.samplePoints();
    // The least-squares plane through the samples: through their centroid, normal along the
    // direction of least spread (the smallest eigenvector of their covariance).
    N3Vector centre{};
    for (const N3Vector& p : points) centre = N3VectorAdd(centre, p);
    centre = N3VectorScalarMultiply(centre, 1.0 / double(points.size()));
    double cov[3][3] = {};
    for (const N3Vector& p : points) {
        const double d[3] = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) cov[i][j] += d[i] * d[j];
    }
    double values[3], vectors[3][3];
    symmetricEigen(cov, values, vectors);
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return values[a] < values[b]; });
    const auto column = [&](int c) { return N3Vector{vectors[0][c], vectors[1][c], vectors[2][c]}; };
    const N3Vector least = N3VectorNormalize(column(order[0]));
    const N3Vector middle = N3VectorNormalize(column(order[1]));
    double off = 0, across = 0;
    for (const N3Vector& p : points) {
        const N3Vector d = N3VectorSubtract(p, centre);
        off = std::max(off, std::fabs(N3VectorDotProduct(d, least)));
        across = std::max(across, std::fabs(N3VectorDotProduct(d, middle)));
    }
    if (!(off <= tolerance)) return false;  // also false for points that are not numbers
    // Points along one line lie in many planes: no normal then.
    if (normal && across > tolerance) {
        N3Vector n = least;
        // One orientation for the same plane: towards +z (then +y, then +x when the plane is
        // parallel to those axes).
        if (n.z < 0 || (n.z == 0 && (n.y < 0 || (n.y == 0 && n.x < 0)))) n = N3VectorScalarMultiply(n, -1.0);
        *normal = n;
    }
    return true;
}
