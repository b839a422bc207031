#pragma once
// One 3D ruler of the 3D view: its list of measure points and its orthodontic range.
//
// - point3DPositionArray: the live list of measure points, platform::Point3D values (x, y, z in
//   patient millimetres) inside a QVariantList, so that it archives and copies as it is.
// - orthodonticRange: how far an orthodontic ruler reaches along the arch, 0 to 3, set from the
//   number of points when a stored point list is restored (SRViewMXRuler): 12 points give 3, 16
//   give 2, 20 give 1, 24 and any other count give 0 (orthodonticRangeForNumberOfPoints).
//
// The view keeps three rulers (SRViewMXRuler::getRuler0 .. getRuler2). Main thread only.
#include <QVariantList>

namespace mx {

class MXRuler {
public:
    MXRuler() = default;

    QVariantList& point3DPositionArray() { return points_; }
    const QVariantList& point3DPositionArray() const { return points_; }

    int orthodonticRange() const { return orthodonticRange_; }
    void setOrthodonticRange(int range) { orthodonticRange_ = range; }

    // The range that a stored list of `count` points restores.
    static int orthodonticRangeForNumberOfPoints(qsizetype count);

private:
    QVariantList points_;
    int orthodonticRange_ = 0;
};

}  // namespace mx
