#pragma once
// One 3D ruler of the 3D view: the ordered list of picked surface points, the measures derived from
// them and the settings of the orthodontic arch a ruler of paired points carries.
//
// - point3DPositionArray: the live list of measure points, platform::Point3D values (x, y, z in
//   patient millimetres) inside a QVariantList, so that it archives and copies as it is.
// - mode: 0 continuous (measure i runs from point i to point i + 1), 1 paired (measure i runs from
//   point 2i to point 2i + 1; an unpaired last point belongs to no measure).
// - orthoRange (also orthodonticRange): teeth left out at each end of an orthodontic arch, 0 to 3,
//   set from the number of points when a stored list is restored: 12 points give 3, 16 give 2,
//   20 give 1, 24 and any other count give 0 (orthodonticRangeForNumberOfPoints).
// - startMeasure / endMeasure: the measures (teeth) the arch update uses, clamped at the start of
//   every arch update so that the range holds two measures when there are two; endMeasure is −1
//   while there are none. Every insertion adds 1 to endMeasure first, so a range ending at the
//   last tooth follows newly added teeth.
//
// Only the points are stored with the plan; everything else lives while the 3D window is open.
// The view keeps three rulers, one of each kind (kRulerKinds below; SRViewMXRuler::getRuler0 ..
// getRuler2). Main thread only.
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "host/imaging/N3Geometry.h"

namespace mx {

class MXRuler {
public:
    enum Mode : int64_t { Continuous = 0, Paired = 1 };
    // The kinds of ruler, numbered by the index by which the view, its current ruler, the undo
    // snapshots and the plan address them (kRulerKinds).
    enum Kind : int { General = 0, Mandibular = 1, Maxillary = 2 };

    // What the arch alignment makes of the measured teeth: the arch curve's nodes, the aligned
    // contact points (one more than the measured teeth), the index of the midline point among them
    // and the arch-length discrepancy (negative: the teeth need more room than the arch offers).
    struct ArchAlignment {
        std::vector<N3Vector> curveNodes;
        std::vector<N3Vector> alignedPoints;
        int64_t indexOfMidlineAlignPoint = 0;
        double lengthDiscrepancy = 0.0;
    };
    // The arch alignment of a ruler from its measured teeth's contacts (two per tooth, in picking
    // order, at least four). The orthodontic analysis installs it when it registers; without one, or
    // when it answers no curve nodes, the arch update makes no curve and leaves the aligned points
    // and the discrepancy as they are.
    using ArchAligner = std::function<ArchAlignment(const MXRuler& ruler, const std::vector<N3Vector>& contacts)>;
    static void setArchAligner(ArchAligner aligner);
    static bool hasArchAligner();

    // `srView` is the view that made the ruler; only its presence is checked (reset logs without
    // one).
    explicit MXRuler(const void* srView = nullptr);

    QVariantList& point3DPositionArray() { return points_; }
    const QVariantList& point3DPositionArray() const { return points_; }
    qsizetype pointCount() const { return points_.size(); }
    // Point i (origin for an index out of range or an entry that is not a point).
    N3Vector pointAtIndex(qsizetype i) const;

    int orthodonticRange() const { return int(orthoRange_); }
    void setOrthodonticRange(int range) { orthoRange_ = range; }
    int64_t orthoRange() const { return orthoRange_; }
    void setOrthoRange(int64_t range) { orthoRange_ = range; }
    // The range that a stored list of `count` points restores.
    static int orthodonticRangeForNumberOfPoints(qsizetype count);

    // Back to the construction values, except mode, isActive, isCurveEnabled, lengthDiscrepancy
    // and the aligned contact points.
    void reset();
    // The ten ratios and ten discrepancies to 0, the three width lists empty.
    void resetBolton();

    // ---- Measures ----
    int32_t measureCount() const;
    // Measure i: in paired mode the distance of points 2i and 2i + 1, else of points i and i + 1.
    double measureAtIndex(int32_t i) const;
    // The distance of two points; 0 with fewer than two points or an index out of range.
    double lengthFromPointAtIndex(int32_t a, int32_t b) const;
    // The sum of every measure; 0 with fewer than two points.
    double totalLength() const;
    // The distances of points (i, i + 1) for i = a, a + 2, ... while i < b; 0 unless a < b, there
    // are points and a and b are at most the last index.
    double sumDistanceBetweenPointsFromIndex(uint64_t a, uint64_t b) const;

    // Appends the point, adds 1 to endMeasure and runs the arch update; a point that is no point
    // of the 3D view (planvalues::isCoordinate) changes nothing.
    void insertMeasurePointAtPosition(double x, double y, double z);

    // ---- Orthodontic settings (each stores the value and runs the arch update; a value that is
    // not finite, or a midline position outside 0..1, changes nothing) ----
    void setAligning(double value);
    void setLeveling(double value);
    void setStripping(double value);
    void setStrippingRight(double value);
    void setExpansionX(double value);
    void setExpansionY(double value);
    void setPositionOfMidline(double value);
    double aligning() const { return aligning_; }
    double leveling() const { return leveling_; }
    double stripping() const { return stripping_; }
    double strippingRight() const { return strippingRight_; }
    double expansionX() const { return expansionX_; }
    double expansionY() const { return expansionY_; }
    double positionOfMidline() const { return positionOfMidline_; }

    // The arch update: clamps the measure range, drops the curve, then (with at least four points
    // of a paired ruler) hands the measured teeth's contact points to the arch alignment, whose
    // result becomes the curve, the aligned contact points, the midline index and the discrepancy.
    // With fewer points the aligned points and the discrepancy keep their values.
    void updateCurve();
    // The measure range clamp (run at the start of every arch update).
    void updateOrthoLimitMeasure();
    // The point indices the arch update reads: 2·startMeasure to 2·endMeasure + 1 for a paired
    // ruler, limited to the existing points; none for a continuous ruler (which has no teeth) or
    // an empty range.
    std::optional<std::pair<qsizetype, qsizetype>> archPointRange() const;

    // The arch length the teeth need: the summed widths W plus a third of how much they exceed the
    // straight span D, W + (W − D) / 3 (finite also when W is 0).
    static double archTargetLength(double summedWidths, double straightSpan);
    // The relative scale that grows an extent by 2 × expansion: 2 × expansion / extent, and 0 for
    // an extent of 0 (nothing to scale).
    static double expansionOffset(double expansion, double extent);

    // The arch curve's nodes, none while there is no curve.
    std::optional<QVariantList> curvePoints() const;
    bool hasCurve() const { return curve_.has_value(); }
    void setCurve(std::optional<std::vector<N3Vector>> nodes) { curve_ = std::move(nodes); }

    // ---- Plain fields ----
    bool hasSRView() const { return srView_ != nullptr; }
    bool isActive = false;
    bool isCurveEnabled = false;
    bool showMeasures = true;
    int32_t indexOfSelectedMeasure = -1;
    int64_t mode = Paired;
    int64_t startMeasure = 0;
    int64_t endMeasure = 12;
    int64_t indexOfReferenceTooth = -1;
    int64_t indexOfMidlineAlignPoint = 0;
    double lengthDiscrepancy = 0.0;
    QVariantList alignCurvePoint3DPositionArray;

    // Bolton results (written on the mandibular ruler only).
    double bolton3 = 0, bolton6 = 0, bolton3R = 0, bolton3L = 0, bolton6R = 0, bolton6L = 0;
    double boltonRatio12 = 0, boltonRatio13 = 0, boltonRatio22 = 0, boltonRatio23 = 0;
    double bolton3Discrepancy = 0, bolton6Discrepancy = 0, bolton3RDiscrepancy = 0, bolton3LDiscrepancy = 0;
    double bolton6RDiscrepancy = 0, bolton6LDiscrepancy = 0;
    double boltonRatio12Discrepancy = 0, boltonRatio13Discrepancy = 0, boltonRatio22Discrepancy = 0,
           boltonRatio23Discrepancy = 0;
    std::vector<double> boltonPatientWidths, boltonStandardWidths, boltonNormalizedWidths;

private:
    // Builds the arch curve and the aligned contact points from the measured teeth's contacts
    // (two per tooth, in picking order).
    void alignArchAlongContacts(const std::vector<N3Vector>& contacts);

    const void* srView_ = nullptr;
    QVariantList points_;
    std::optional<std::vector<N3Vector>> curve_;
    int64_t orthoRange_ = 0;
    double aligning_ = 1.0;
    double leveling_ = 1.0;
    double stripping_ = 0.0;
    double strippingRight_ = 0.0;
    double expansionX_ = 0.0;
    double expansionY_ = 0.0;
    double positionOfMidline_ = 0.5;
};

// The window a ruler is measured in, which decides how it is drawn, made current and paired: the
// ruler window holds one ruler of free measures; the orthodontic window holds the rulers of paired
// contact points, drawn together with their arches and compared by the Bolton analysis.
enum class MXRulerWindow { Ruler, Orthodontic };

// The three rulers of a 3D view, in one table: the general ruler of the ruler window and the
// mandibular and maxillary rulers of the orthodontic window, each with the key under which the
// plan stores its points, the ruler as the user knows it (in the plan's alerts) and its window.
struct MXRulerKindRow {
    MXRuler::Kind kind;
    const char* planKey;
    const char* title;
    MXRulerWindow window;
};

inline constexpr MXRulerKindRow kRulerKinds[] = {
    {MXRuler::General, "MXAllMeasurementsKey", "the ruler", MXRulerWindow::Ruler},
    {MXRuler::Mandibular, "MXAllMeasurements1Key", "the mandibular orthodontic ruler", MXRulerWindow::Orthodontic},
    {MXRuler::Maxillary, "MXAllMeasurements2Key", "the maxillary orthodontic ruler", MXRulerWindow::Orthodontic},
};

// The kind of a ruler index: any index that is no kind's means the general ruler.
constexpr MXRuler::Kind rulerKindOfIndex(int index) {
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.kind == index) return row.kind;
    return MXRuler::General;
}

// The window of a ruler index (any index that is no kind's: the general ruler's).
constexpr MXRulerWindow rulerWindowOf(int index) {
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.kind == rulerKindOfIndex(index)) return row.window;
    return MXRulerWindow::Ruler;
}

// The first ruler of a window (the one its window opens on).
constexpr MXRuler::Kind firstRulerOf(MXRulerWindow window) {
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.window == window) return row.kind;
    return MXRuler::General;
}
static_assert(firstRulerOf(MXRulerWindow::Ruler) == MXRuler::General, "the ruler window opens on ruler 0");
static_assert(firstRulerOf(MXRulerWindow::Orthodontic) == MXRuler::Mandibular, "the orthodontic window opens on ruler 1");

}  // namespace mx
