/*
 * Turns a list of parallel image slices into a volume that can be read at any point in space by
 * trilinear interpolation. build checks the slices, sorts them along their common normal and
 * precomputes inverse spacings and index limits for the sampling methods. A read projects the
 * point on the volume's axes, finds the slice pair with bracket and the voxels with cell, then
 * blends them in bilinear and interpolate; a miss in bracket or cell gives outside_. Lines and
 * planes whose rows lie within slice planes take shorter paths that reuse the slice pair or the
 * voxel cells.
 */
#include "host/imaging/VolumeSampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kOrientationTolerance = 1e-3;
constexpr double kSamePosition = 1e-4;  // mm
// One fraction serves three lengths: the voxel within a slice, the mean slice interval, and half
// the thickness of a single slice. Points that rounding pushes just past a border still count as
// inside and are clamped to it, so nothing is extrapolated.
constexpr double kEdgeTolerance = 1e-3;  // voxel fraction

N3Vector orientationAxis(const double o[9], int axis) { return {o[3 * axis], o[3 * axis + 1], o[3 * axis + 2]}; }

double dot(N3Vector a, N3Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Compares unit vectors by component and with their sign, so a slice whose rows run the opposite
// way is refused although its plane is parallel.
bool sameDirection(N3Vector a, N3Vector b) {
    return std::abs(a.x - b.x) <= kOrientationTolerance && std::abs(a.y - b.y) <= kOrientationTolerance &&
           std::abs(a.z - b.z) <= kOrientationTolerance;
}

}  // namespace

VolumeSampler::VolumeSampler(const DCMPixList& slices, std::string* error) {
    // An empty text means success, so error is also cleared when all goes well. On failure the
    // sampler becomes a default one, for which bracket returns -1 and each sample is outside_.
    const std::string why = build(slices);
    if (error) *error = why;
    if (!why.empty()) *this = VolumeSampler();
}

std::string VolumeSampler::build(const DCMPixList& slices) {
    auto fail = [](const char* why) { return std::string(why); };
    if (slices.empty()) return fail("the series has no slice");
    const DCMPix* first = slices.front().get();
    if (!first) return fail("the series holds a null slice");
    const long columns = first->pwidth(), rows = first->pheight();
    if (columns <= 0 || rows <= 0) return fail("the first slice has no pixels");
    // The negated comparison refuses a NaN spacing along with zero and negative ones; both
    // spacings are inverted further down.
    if (!(first->pixelSpacingX() > 0) || !(first->pixelSpacingY() > 0))
        return fail("the first slice has no positive pixel spacing");
    double o[9];
    first->orientationDouble(o);
    const N3Vector row = N3VectorNormalize(orientationAxis(o, 0));
    const N3Vector column = N3VectorNormalize(orientationAxis(o, 1));
    const N3Vector normal = N3VectorNormalize(N3VectorCrossProduct(row, column));
    if (N3VectorLength(normal) < 0.5) return fail("the slices have no valid orientation");

    struct Entry {
        std::shared_ptr<DCMPix> pix;
        double position;
        size_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(slices.size());
    for (size_t k = 0; k < slices.size(); ++k) {
        const auto& pix = slices[k];
        if (!pix) return fail("the series holds a null slice");
        if (pix->pwidth() != columns || pix->pheight() != rows) return fail("the slices differ in size");
        if (!pix->fImage()) return fail("a slice has no pixels");
        double ok[9];
        pix->orientationDouble(ok);
        // row_, column_ and normal_ come from the first slice and serve for all, so both in-plane
        // directions must match, not only the normal. A slice turned within its plane would
        // otherwise be read at the wrong voxels.
        if (!sameDirection(N3VectorNormalize(orientationAxis(ok, 0)), row) ||
            !sameDirection(N3VectorNormalize(orientationAxis(ok, 1)), column))
            return fail("the slices are not parallel");
        if (std::abs(pix->pixelSpacingX() - first->pixelSpacingX()) > 1e-6 ||
            std::abs(pix->pixelSpacingY() - first->pixelSpacingY()) > 1e-6)
            return fail("the slices differ in pixel spacing");
        const N3Vector origin{pix->originX(), pix->originY(), pix->originZ()};
        entries.push_back({pix, dot(origin, normal), k});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    // Equal positions: keep the slice that comes first in the list.
    std::vector<Entry> kept;
    // A group is measured from its lowest position, not from neighbour to neighbour: of 0, 0.00008
    // and 0.00016 the first two form a group and the third starts another. Whichever slice of a
    // group is kept, the next group lies strictly above it, so no interval inverted below is zero.
    for (size_t k = 0; k < entries.size();) {
        size_t end = k + 1;
        size_t best = k;
        while (end < entries.size() && entries[end].position - entries[k].position <= kSamePosition) {
            if (entries[end].index < entries[best].index) best = end;
            ++end;
        }
        kept.push_back(entries[best]);
        k = end;
    }

    columns_ = columns;
    rows_ = rows;
    spacingX_ = first->pixelSpacingX();
    spacingY_ = first->pixelSpacingY();
    invSpacingX_ = 1.0 / spacingX_;
    invSpacingY_ = 1.0 / spacingY_;
    row_ = row;
    column_ = column;
    normal_ = normal;
    for (const Entry& e : kept) {
        const N3Vector origin{e.pix->originX(), e.pix->originY(), e.pix->originZ()};
        // These five vectors run in parallel, one entry per kept slice in order of position.
        // pixels_ holds bare pointers into the slices' pixel data, so the slices must stay in
        // slices_ as long as the pointers are used.
        slices_.push_back(e.pix);
        pixels_.push_back(e.pix->fImage());
        positions_.push_back(e.position);
        originR_.push_back(dot(origin, row));
        originC_.push_back(dot(origin, column));
    }

    maxI_ = double(columns_ - 1);
    maxJ_ = double(rows_ - 1);
    // The last cell starts one voxel before the border so that its neighbours exist: with 512
    // columns lastCellI_ is 510, and a point at 511 uses that cell with weight 1. With a single
    // column the limit and stepI_ are both 0, so the neighbour read is the voxel itself. Rows work
    // alike.
    lastCellI_ = std::max(columns_ - 2, 0L);
    lastCellJ_ = std::max(rows_ - 2, 0L);
    stepI_ = columns_ > 1 ? 1 : 0;
    stepJ_ = rows_ > 1 ? size_t(columns_) : 0;
    // The comparison is exact because interpolate, sampleLine and samplePlaneRows then apply one
    // slice's cells to the others without a further check.
    uniformInPlane_ = true;
    for (size_t k = 1; k < originR_.size(); ++k)
        if (originR_[k] != originR_[0] || originC_[k] != originC_[0]) uniformInPlane_ = false;
    for (size_t k = 0; k + 1 < positions_.size(); ++k)
        invIntervals_.push_back(1.0 / (positions_[k + 1] - positions_[k]));

    firstPosition_ = positions_.front();
    if (positions_.size() > 1) {
        sliceStep_ = (positions_.back() - positions_.front()) / double(positions_.size() - 1);
        invSliceStep_ = 1.0 / sliceStep_;
        // Even spacing lets bracket compute the slice index instead of searching for it. Each
        // position is measured against its ideal place, not the previous slice, so small
        // deviations cannot add up unnoticed.
        evenSlices_ = true;
        for (size_t k = 0; k < positions_.size() && evenSlices_; ++k)
            evenSlices_ = std::abs(positions_[k] - (firstPosition_ + double(k) * sliceStep_)) <= 1e-6 * sliceStep_;
    } else {
        // If one slice is kept, the whole list fell into one group, so the kept slice is the first
        // of the list and its thickness applies. sliceStep_ stays 0, which smallestSpacing and
        // spacingAlong read as having no interval.
        const double thickness = first->sliceThickness();
        halfThickness_ = thickness > 0 ? thickness / 2 : std::min(spacingX_, spacingY_) / 2;
    }

    const size_t perSlice = size_t(columns_) * size_t(rows_);
    float lo = pixels_.front()[0], hi = lo;
    for (const float* p : pixels_) {
        for (size_t i = 0; i < perSlice; ++i) {
            lo = std::min(lo, p[i]);
            hi = std::max(hi, p[i]);
        }
    }
    minimum_ = lo;
    maximum_ = hi;
    outside_ = lo;
    return {};
}

void VolumeSampler::bounds(double out[6]) const {
    std::fill(out, out + 6, 0.0);
    if (isEmpty()) return;
    bool firstCorner = true;
    const double rSpan = double(columns_ - 1) * spacingX_, cSpan = double(rows_ - 1) * spacingY_;
    for (size_t k : {size_t(0), slices_.size() - 1}) {
        const DCMPix& pix = *slices_[k];
        const N3Vector origin{pix.originX(), pix.originY(), pix.originZ()};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                const N3Vector p = N3VectorAdd(origin, N3VectorAdd(N3VectorScalarMultiply(row_, a * rSpan),
                                                                   N3VectorScalarMultiply(column_, b * cSpan)));
                const double v[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; ++i) {
                    // The first corner sets all six limits. Compared with the zeros filled in
                    // above, a series between z 100 and 300 would get a lower limit of 0.
                    if (firstCorner || v[i] < out[2 * i]) out[2 * i] = v[i];
                    if (firstCorner || v[i] > out[2 * i + 1]) out[2 * i + 1] = v[i];
                }
                firstCorner = false;
            }
    }
}

double VolumeSampler::smallestSpacing() const {
    if (isEmpty()) return 1.0;
    double s = std::min(spacingX_, spacingY_);
    if (sliceStep_ > 0) s = std::min(s, sliceStep_);
    return s;
}

double VolumeSampler::spacingAlong(N3Vector direction) const {
    const N3Vector d = N3VectorNormalize(direction);
    if (isEmpty() || N3VectorLength(d) == 0) return isEmpty() ? 1.0 : std::min(spacingX_, spacingY_);
    const double normalSpacing = sliceStep_ > 0 ? sliceStep_ : std::min(spacingX_, spacingY_);
    // With pixels of 0.5 mm and slices 2 mm apart, a direction of 0.6 along the row and 0.8 along
    // the normal gives 0.6 / 0.5 + 0.8 / 2 = 1.6, hence a step of 0.625 mm.
    const double sum = std::abs(dot(d, row_)) / spacingX_ + std::abs(dot(d, column_)) / spacingY_ +
                       std::abs(dot(d, normal_)) / normalSpacing;
    return sum > 0 ? 1.0 / sum : std::min(spacingX_, spacingY_);
}

// Tries the pair in hint, then rejects w outside the slices, then computes or searches the pair.
// The hint is range-checked before use, so a stale one or -1 only costs the shortcut; it is left
// unchanged when w is outside. A NaN w fails the negated comparison and returns -1 before any
// conversion to an integer.
inline int VolumeSampler::bracket(double w, double* weight, int* hint) const {
    const int n = static_cast<int>(positions_.size());
    if (n > 1) {
        if (hint && *hint >= 0 && *hint < n - 1 && w >= positions_[*hint] && w <= positions_[*hint + 1]) {
            const int k = *hint;
            *weight = (w - positions_[k]) * invIntervals_[k];
            return k;
        }
        const double tolerance = kEdgeTolerance * sliceStep_;
        if (!(w >= positions_.front() - tolerance && w <= positions_.back() + tolerance)) return -1;
        int k;
        if (evenSlices_) {
            k = static_cast<int>(std::floor((w - firstPosition_) * invSliceStep_));
        } else {
            // The pair starts at the last position not greater than w.
            k = static_cast<int>(std::upper_bound(positions_.begin(), positions_.end(), w) - positions_.begin()) - 1;
        }
        // The last plane belongs to the pair before it: for positions 0, 2, 4, 6 and w = 6 the
        // floor gives 3, the clamp 2 and the weight 1. Slice k + 1 therefore exists whenever there
        // are several slices.
        k = std::clamp(k, 0, n - 2);
        if (hint) *hint = k;
        *weight = std::clamp((w - positions_[k]) * invIntervals_[k], 0.0, 1.0);
        return k;
    }
    if (n == 0) return -1;
    *weight = 0;
    return std::abs(w - positions_[0]) <= halfThickness_ * (1 + kEdgeTolerance) ? 0 : -1;
}

// Converts r and c to fractional voxel indices from this slice's own origin: with origin 10,
// spacing 0.5 and r = 13.6, fi is 7.2, so the cell starts at column 7 with weight 0.2. NaN fails
// the negated range test, so the integer casts only see values within the slice. On false, out is
// not written.
inline bool VolumeSampler::cell(int slice, double r, double c, Cell* out) const {
    const double fi = (r - originR_[slice]) * invSpacingX_;
    const double fj = (c - originC_[slice]) * invSpacingY_;
    if (!(fi >= -kEdgeTolerance && fi <= maxI_ + kEdgeTolerance && fj >= -kEdgeTolerance &&
          fj <= maxJ_ + kEdgeTolerance))
        return false;
    const double ci = std::clamp(fi, 0.0, maxI_), cj = std::clamp(fj, 0.0, maxJ_);
    const long i0 = std::min(static_cast<long>(ci), lastCellI_);
    const long j0 = std::min(static_cast<long>(cj), lastCellJ_);
    out->offset = size_t(j0) * size_t(columns_) + size_t(i0);
    out->a = static_cast<float>(ci - double(i0));
    out->b = static_cast<float>(cj - double(j0));
    return true;
}

inline float VolumeSampler::bilinear(const float* pixels, const Cell& cell) const {
    const float* q = pixels + cell.offset;
    // Blends along x in the two rows of the cell, then between the rows by b. Where a step is 0
    // the same voxel is read twice, so thin images need no special case.
    const float top = q[0] + cell.a * (q[stepI_] - q[0]);
    const float bottom = q[stepJ_] + cell.a * (q[stepJ_ + stepI_] - q[stepJ_]);
    return top + cell.b * (bottom - top);
}

inline float VolumeSampler::interpolate(int k, double f, double r, double c) const {
    Cell at;
    if (!cell(k, r, c, &at)) return outside_;
    const float v0 = bilinear(pixels_[k], at);
    // This return is required for a single slice, where k + 1 does not exist. It also means that a
    // point exactly on a slice plane only has to lie inside that slice; contains follows the same
    // rule.
    if (f == 0) return v0;
    // Slices shifted within their plane need a cell of their own, and a point beyond the edge of
    // either slice counts as outside.
    if (!uniformInPlane_ && !cell(k + 1, r, c, &at)) return outside_;
    const float v1 = bilinear(pixels_[k + 1], at);
    return v0 + static_cast<float>(f) * (v1 - v0);
}

float VolumeSampler::sampleProjected(double r, double c, double w, int* sliceHint) const {
    double f = 0;
    const int k = bracket(w, &f, sliceHint);
    return k < 0 ? outside_ : interpolate(k, f, r, c);
}

bool VolumeSampler::contains(N3Vector p) const {
    const Projection q = project(p);
    double f = 0;
    const int k = bracket(q.w, &f, nullptr);
    if (k < 0) return false;
    Cell at;
    if (!cell(k, q.r, q.c, &at)) return false;
    return f == 0 || cell(k + 1, q.r, q.c, &at);
}

float VolumeSampler::sample(N3Vector p) const {
    const Projection q = project(p);
    return sampleProjected(q.r, q.c, q.w);
}

// The run of samples k in [first, last] of a line within one slice plane (projected start q,
// projected step d) that lies inside the slices' voxel centres, with the line in voxel
// coordinates: fi = i0 + k di, fj = j0 + k dj. Returns false when the line is not finite; first >
// last when no sample is inside.
bool VolumeSampler::inPlaneRun(const Projection& q, const Projection& d, long count, InPlaneRun* run) const {
    run->i0 = (q.r - originR_[0]) * invSpacingX_, run->di = d.r * invSpacingX_;
    run->j0 = (q.c - originC_[0]) * invSpacingY_, run->dj = d.c * invSpacingY_;
    // One sum tests all four terms, since an infinity or a NaN in any of them leaves it
    // non-finite.
    if (!std::isfinite(run->i0 + run->di + run->j0 + run->dj)) return false;
    double lo = 0, hi = double(count - 1);
    auto limit = [&](double start, double delta, double max) {
        const double a = -kEdgeTolerance, b = max + kEdgeTolerance;
        if (delta == 0) {
            // The line runs parallel to this border pair, so either all samples pass or none does;
            // hi = -1 empties the run.
            if (!(start >= a && start <= b)) hi = -1;
            return;
        }
        // Solves for the sample numbers at which the line meets the two borders. For start -1,
        // delta 0.5 and max 9 they are 1.998 and 20.002, so samples 2 to 20 are inside. A negative
        // delta meets the borders in reverse order, hence the swap.
        double k1 = (a - start) / delta, k2 = (b - start) / delta;
        if (k1 > k2) std::swap(k1, k2);
        lo = std::max(lo, std::ceil(k1));
        hi = std::min(hi, std::floor(k2));
    };
    limit(run->i0, run->di, maxI_);
    limit(run->j0, run->dj, maxJ_);
    // The casts wait for the comparison because a tiny delta can make lo or hi huge; once hi >=
    // lo, both lie within 0 to count - 1. An empty run is stored as count to count - 1, so the
    // callers' fill before the run covers the whole line.
    run->first = hi >= lo ? static_cast<long>(lo) : count;
    run->last = hi >= lo ? static_cast<long>(hi) : count - 1;
    return true;
}

inline VolumeSampler::Cell VolumeSampler::runCell(const InPlaneRun& run, long k) const {
    const double t = double(k);
    // Rounding at the ends of the run may step a hair outside: the clamps keep the cell.
    const double ci = std::clamp(run.i0 + t * run.di, 0.0, maxI_), cj = std::clamp(run.j0 + t * run.dj, 0.0, maxJ_);
    const long ii = std::min(static_cast<long>(ci), lastCellI_);
    const long jj = std::min(static_cast<long>(cj), lastCellJ_);
    return Cell{size_t(jj) * size_t(columns_) + size_t(ii), static_cast<float>(ci - double(ii)),
                static_cast<float>(cj - double(jj))};
}

void VolumeSampler::sampleLine(N3Vector start, N3Vector step, long count, float* out) const {
    const Projection q = project(start), d = projectDirection(step);
    if (d.w == 0 && uniformInPlane_) {
        // A line within one slice plane (an image row of an axial volume): the bracketing slices
        // and their weight hold for the whole line.
        double f = 0;
        const int s = bracket(q.w, &f, nullptr);
        InPlaneRun run;
        // The order of the tests matters: an empty sampler gives s < 0, and inPlaneRun, which
        // reads the first slice's origin, is then not called.
        if (s < 0 || !inPlaneRun(q, d, count, &run)) {
            std::fill(out, out + count, outside_);
            return;
        }
        const float* p0 = pixels_[size_t(s)];
        const float* p1 = f > 0 ? pixels_[size_t(s) + 1] : nullptr;
        const float weight = static_cast<float>(f);
        std::fill(out, out + run.first, outside_);
        for (long k = run.first; k <= run.last; ++k) {
            const Cell at = runCell(run, k);
            const float v0 = bilinear(p0, at);
            out[k] = p1 ? v0 + weight * (bilinear(p1, at) - v0) : v0;
        }
        std::fill(out + std::max(run.first, run.last + 1), out + count, outside_);
        return;
    }
    int hint = -1;
    for (long k = 0; k < count; ++k) {
        // Each position is computed from the start rather than from the previous sample, so
        // rounding errors do not build up along the line.
        const double t = double(k);
        double f = 0;
        const int s = bracket(q.w + t * d.w, &f, &hint);
        out[k] = s < 0 ? outside_ : interpolate(s, f, q.r + t * d.r, q.c + t * d.c);
    }
}

void VolumeSampler::samplePlaneRows(N3Vector origin, N3Vector rowStep, N3Vector columnStep, long width, long first,
                                    long last, float* image) const {
    auto rowStart = [&](long j) {
        return N3Vector{origin.x + columnStep.x * double(j), origin.y + columnStep.y * double(j),
                        origin.z + columnStep.z * double(j)};
    };
    auto lineByLine = [&](long from) {
        // j is the row number in the whole image, and image points to its row 0 even when the band
        // starts later. Separate bands of one image can thus be filled independently.
        for (long j = from; j < last; ++j) sampleLine(rowStart(j), rowStep, width, image + j * width);
    };
    if (first >= last) return;
    if (isEmpty()) {
        lineByLine(first);
        return;
    }
    const Projection d = projectDirection(rowStep);
    const Projection q0 = project(rowStart(first));
    InPlaneRun run;
    // Rows within slice planes that all follow the same track across the slices (a vertical
    // section of an axial volume): the bilinear values of a slice along that track are the same
    // for every row that needs the slice, so each slice is interpolated once for the band and the
    // rows only blend two of them. Any other plane is sampled line by line.
    if (!(d.w == 0 && uniformInPlane_) || width <= 0 || !inPlaneRun(q0, d, width, &run)) {
        lineByLine(first);
        return;
    }
    const long inside = run.first <= run.last ? run.last - run.first + 1 : 0;
    // The buffers outlive the call to save allocations, and each thread has its own, so concurrent
    // calls do not share them.
    thread_local std::vector<Cell> cells;
    cells.resize(size_t(inside));
    for (long k = 0; k < inside; ++k) cells[size_t(k)] = runCell(run, run.first + k);
    // Two slices' values along the track, each with the slice it holds (-1: none).
    thread_local std::vector<float> values[2];
    // Reset on each call, since the buffers may still hold values from another track or another
    // sampler.
    int held[2] = {-1, -1};
    for (auto& v : values) v.resize(size_t(inside));
    const bool towardsHigherSlices = projectDirection(columnStep).w > 0;
    auto sliceValues = [&](int slice, int keep) -> const float* {
        for (int b = 0; b < 2; ++b)
            if (held[b] == slice) return values[b].data();
        // keep names the other slice of the current pair, whose values must survive. With 5 and 6
        // held, moving up to 6 and 7 writes 7 over 5, and moving down to 4 and 5 writes 4 over 6.
        const int b = held[0] == keep ? 1 : 0;
        const float* pixels = pixels_[size_t(slice)];
        float* v = values[b].data();
        for (long k = 0; k < inside; ++k) v[k] = bilinear(pixels, cells[size_t(k)]);
        held[b] = slice;
        // The rows go on to the slice beyond this one: ask for its values along the track now,
        // so that they arrive from memory while this slice's values are being used.
        const int ahead = slice + (towardsHigherSlices ? 1 : -1);
        // A prefetch changes no values, so a wrong guess of the direction only costs time. The two
        // rows of a cell are requested separately because they lie a full image row apart in
        // memory.
        if (ahead >= 0 && ahead < sliceCount()) {
            const float* next = pixels_[size_t(ahead)];
            for (long k = 0; k < inside; ++k) {
                __builtin_prefetch(next + cells[size_t(k)].offset);
                __builtin_prefetch(next + cells[size_t(k)].offset + stepJ_);
            }
        }
        return v;
    };
    for (long j = first; j < last; ++j) {
        const Projection q = project(rowStart(j));
        // Compared exactly, because the cells were built from q0 and hold only for rows with the
        // same in-plane start. The rows before j are already complete.
        if (q.r != q0.r || q.c != q0.c) {
            // The plane leaves the track (rounding of a slanted plane): the rest line by line.
            lineByLine(j);
            return;
        }
        float* out = image + j * width;
        double f = 0;
        const int s = bracket(q.w, &f, nullptr);
        if (s < 0) {
            std::fill(out, out + width, outside_);
            continue;
        }
        const float* v0 = sliceValues(s, s + 1);
        // When no sample is inside, run.first equals width and inside is 0, so nothing is written
        // here and the first fill below covers the row.
        float* line = out + run.first;
        if (f > 0) {
            const float* v1 = sliceValues(s + 1, s);
            const float weight = static_cast<float>(f);
            for (long k = 0; k < inside; ++k) line[k] = v0[k] + weight * (v1[k] - v0[k]);
        } else {
            std::copy(v0, v0 + inside, line);
        }
        std::fill(out, out + std::min(run.first, width), outside_);
        std::fill(out + std::max(run.first, run.last + 1), out + width, outside_);
    }
}

// Lets a caller project a set of points once and reuse it at other places. shift is a displacement
// in volume axes, as projectDirection returns. The hint pays off when successive points lie
// between the same slices.
void VolumeSampler::samplePoints(const Projection* points, long count, const Projection& shift, float* out) const {
    int hint = -1;
    for (long k = 0; k < count; ++k) {
        double f = 0;
        const int s = bracket(points[k].w + shift.w, &f, &hint);
        out[k] = s < 0 ? outside_ : interpolate(s, f, points[k].r + shift.r, points[k].c + shift.c);
    }
}
