/*
 * Holds the picked points of a ruler, measures distances between them and keeps an arch curve in
 * step with the points and settings. Insertions and the setters here end in updateCurve, which
 * clamps the measure range, drops the old curve and passes the selected contacts to one aligner
 * shared by all rulers. Code that edits the point list through its reference, or writes the public
 * fields, gets no such update and has to call updateCurve itself.
 */
#include "plugin/plan/MXRuler.h"

#include <algorithm>
#include <cmath>

#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/core/MXLog.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

// The function-local static is built on first use, so an aligner can be installed even during
// static initialisation. It starts out empty, which hasArchAligner reports as false.
MXRuler::ArchAligner& installedArchAligner() {
    static MXRuler::ArchAligner aligner;
    return aligner;
}

}  // namespace

MXRuler::MXRuler(const void* srView) : srView_(srView) {}

void MXRuler::setArchAligner(ArchAligner aligner) { installedArchAligner() = std::move(aligner); }

bool MXRuler::hasArchAligner() { return bool(installedArchAligner()); }

// Two points per tooth and 24 for a full range: 16 points are 8 teeth, 4 short of 12, hence 2 left
// out at each end.
int MXRuler::orthodonticRangeForNumberOfPoints(qsizetype count) {
    switch (count) {
    case 12:
        return 3;
    case 16:
        return 2;
    case 20:
        return 1;
    default:  // 24 and any other count
        return 0;
    }
}

// The origin returned for a bad index or entry looks like a real point, so callers that need the
// difference must check first.
N3Vector MXRuler::pointAtIndex(qsizetype i) const {
    if (i < 0 || i >= points_.size()) return {};
    const QVariant& value = points_.at(i);
    if (value.userType() != qMetaTypeId<platform::Point3D>()) return {};
    const auto p = value.value<platform::Point3D>();
    return {p.x, p.y, p.z};
}

// A missing view is only logged; the reset still goes ahead. No arch update runs here, so
// endMeasure stays 12 until the next update clamps it to the points present.
void MXRuler::reset() {
    if (!srView_) platform::logError("ERROR : _srView is nil");
    curve_.reset();
    points_.clear();
    indexOfReferenceTooth = -1;
    orthoRange_ = 0;
    aligning_ = 1.0;
    leveling_ = 1.0;
    stripping_ = strippingRight_ = expansionX_ = expansionY_ = 0.0;
    positionOfMidline_ = 0.5;
    indexOfSelectedMeasure = -1;
    indexOfMidlineAlignPoint = 0;
    startMeasure = 0;
    endMeasure = 12;
    showMeasures = true;
    resetBolton();
}

void MXRuler::resetBolton() {
    for (double* v : {&bolton3, &bolton6, &bolton3R, &bolton3L, &bolton6R, &bolton6L, &boltonRatio12, &boltonRatio13,
                      &boltonRatio22, &boltonRatio23, &bolton3Discrepancy, &bolton6Discrepancy, &bolton3RDiscrepancy,
                      &bolton3LDiscrepancy, &bolton6RDiscrepancy, &bolton6LDiscrepancy, &boltonRatio12Discrepancy,
                      &boltonRatio13Discrepancy, &boltonRatio22Discrepancy, &boltonRatio23Discrepancy})
        *v = 0.0;
    boltonPatientWidths.clear();
    boltonStandardWidths.clear();
    boltonNormalizedWidths.clear();
}

int32_t MXRuler::measureCount() const {
    const qsizetype n = points_.size();
    if (n < 2) return 0;
    // Five points give 4 continuous measures but 2 paired ones, the fifth point waiting for its
    // partner.
    return int32_t(mode == Continuous ? n - 1 : n / 2);
}

double MXRuler::lengthFromPointAtIndex(int32_t a, int32_t b) const {
    const qsizetype n = points_.size();
    // Checked here because pointAtIndex would answer the origin for a bad index and yield a
    // plausible but false length. measureAtIndex relies on this for its own range.
    if (n < 2 || a < 0 || b < 0 || a >= n || b >= n) return 0.0;
    return MXGeometry::lengthFromN3Vector(pointAtIndex(a), pointAtIndex(b));
}

double MXRuler::measureAtIndex(int32_t i) const {
    return mode == Continuous ? lengthFromPointAtIndex(i, i + 1) : lengthFromPointAtIndex(2 * i, 2 * i + 1);
}

double MXRuler::totalLength() const {
    double total = 0.0;
    for (int32_t i = 0, m = measureCount(); i < m; ++i) total += measureAtIndex(i);
    return total;
}

double MXRuler::sumDistanceBetweenPointsFromIndex(uint64_t a, uint64_t b) const {
    const qsizetype n = points_.size();
    // The empty case must come first: n - 1 would be -1 and turn into a huge unsigned bound.
    if (n == 0 || a >= b || b > uint64_t(n - 1)) return 0.0;
    double sum = 0.0;
    // Steps over pairs whatever the mode: a = 0, b = 5 adds the distances 0-1, 2-3 and 4-5,
    // leaving out the gaps between pairs.
    for (uint64_t i = a; i < b; i += 2) sum += lengthFromPointAtIndex(int32_t(i), int32_t(i + 1));
    return sum;
}

void MXRuler::insertMeasurePointAtPosition(double x, double y, double z) {
    if (!planvalues::isCoordinate(x) || !planvalues::isCoordinate(y) || !planvalues::isCoordinate(z)) return;
    points_.append(platform::boxed(platform::Point3D(x, y, z)));
    // Raised before the clamp in updateCurve. With 12 paired points and endMeasure 5, a 13th point
    // gives 6, clamped back to 5; the 14th completes a seventh measure and 6 stays.
    endMeasure += 1;
    updateCurve();
}

void MXRuler::setAligning(double value) {
    if (!std::isfinite(value)) return;
    aligning_ = value;
    updateCurve();
}
void MXRuler::setLeveling(double value) {
    if (!std::isfinite(value)) return;
    leveling_ = value;
    updateCurve();
}
void MXRuler::setStripping(double value) {
    if (!std::isfinite(value)) return;
    stripping_ = value;
    updateCurve();
}
void MXRuler::setStrippingRight(double value) {
    if (!std::isfinite(value)) return;
    strippingRight_ = value;
    updateCurve();
}
void MXRuler::setExpansionX(double value) {
    if (!std::isfinite(value)) return;
    expansionX_ = value;
    updateCurve();
}
void MXRuler::setExpansionY(double value) {
    if (!std::isfinite(value)) return;
    expansionY_ = value;
    updateCurve();
}
void MXRuler::setPositionOfMidline(double value) {
    // The comparison also turns away NaN, so no separate finite check is needed.
    if (!planvalues::inRange(value, 0.0, 1.0)) return;
    positionOfMidline_ = value;
    updateCurve();
}

// The start is settled first because the end depends on it. With 6 measures, 0 and 12 become 0 and
// 5; with none, they become 0 and -1, which archPointRange treats as empty.
void MXRuler::updateOrthoLimitMeasure() {
    const int64_t m = measureCount();
    startMeasure = std::max<int64_t>(0, std::min(startMeasure, m - 1));
    endMeasure = std::min(m - 1, std::max(endMeasure, startMeasure + 1));
}

std::optional<std::pair<qsizetype, qsizetype>> MXRuler::archPointRange() const {
    // A continuous ruler has no teeth: its measures share their points, so 2·endMeasure + 1 would
    // reach past the last point.
    if (mode == Continuous || endMeasure < startMeasure) return std::nullopt;
    const qsizetype first = qsizetype(2 * startMeasure);
    // The cap matters when the public range fields were changed without a clamp. For 12 points and
    // measures 0 to 5 the result is 0 to 11, both ends included.
    const qsizetype last = std::min<qsizetype>(qsizetype(2 * endMeasure + 1), points_.size() - 1);
    if (first < 0 || first >= last) return std::nullopt;
    return std::make_pair(first, last);
}

void MXRuler::updateCurve() {
    updateOrthoLimitMeasure();
    // Dropped before the early returns, so a ruler that no longer qualifies for an arch doesn't
    // keep showing the previous curve.
    curve_.reset();
    if (points_.size() < 4) return;
    const auto range = archPointRange();
    if (!range) return;
    std::vector<N3Vector> contacts;
    for (qsizetype i = range->first; i <= range->second; ++i) contacts.push_back(pointAtIndex(i));
    alignArchAlongContacts(contacts);
}

void MXRuler::alignArchAlongContacts(const std::vector<N3Vector>& contacts) {
    const ArchAligner& aligner = installedArchAligner();
    if (!aligner) return;
    ArchAlignment arch = aligner(*this, contacts);
    // An empty answer leaves the aligned points, midline index and discrepancy from the last
    // successful alignment in place, while the curve is already gone.
    if (arch.curveNodes.empty()) return;
    curve_ = std::move(arch.curveNodes);
    alignCurvePoint3DPositionArray.clear();
    for (const N3Vector& p : arch.alignedPoints)
        alignCurvePoint3DPositionArray.append(platform::boxed(platform::Point3D(p.x, p.y, p.z)));
    indexOfMidlineAlignPoint = arch.indexOfMidlineAlignPoint;
    lengthDiscrepancy = arch.lengthDiscrepancy;
}

// Widths of 60 over a straight span of 54 give 60 + 6 / 3 = 62.
double MXRuler::archTargetLength(double summedWidths, double straightSpan) {
    // W + W · ((W − D) / W) / 3 without the division by W, which is 0 before any tooth is measured.
    return summedWidths + (summedWidths - straightSpan) / 3.0;
}

double MXRuler::expansionOffset(double expansion, double extent) {
    // (2e + X) / X − 1 is 2e / X; a flat arch (X = 0) cannot be scaled.
    if (extent == 0.0 || !std::isfinite(extent)) return 0.0;
    // An expansion of 3 on an extent of 60 gives 0.1, a growth of 6 in total, or 3 on each side.
    return 2.0 * expansion / extent;
}

std::optional<QVariantList> MXRuler::curvePoints() const {
    if (!curve_) return std::nullopt;
    QVariantList list;
    for (const N3Vector& node : *curve_) list.append(platform::boxed(platform::Point3D(node.x, node.y, node.z)));
    return list;
}

}  // namespace mx
