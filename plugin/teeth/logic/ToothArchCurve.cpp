#include "plugin/teeth/logic/ToothArchCurve.h"

#include "host/cpr/CPRCurvedPath.h"
#include "plugin/plan/MX3DTeeth.h"

namespace mx::teeth {

// Placeholders: the curve is not built yet.
ArchCurve::ArchCurve(CPRCurvedPath* path) : path_(path) {}
void ArchCurve::mx_buildUserTeethCurvedPathWithPositionArray(const QVariantList& points, MX3DTeeth& teeth) {
    (void)points;
    (void)teeth;
}
void ArchCurve::mx_build15NodesToothCurvedPathWithMxTeeth(MX3DTeeth& teeth) { (void)teeth; }
void ArchCurve::buildRaw15NodesToothCurvedPath(bool maxillary, MX3DTeeth& teeth) {
    (void)maxillary;
    (void)teeth;
}
bool ArchCurve::checkToothPathMostFrontNodeIsValid() const { return false; }
int ArchCurve::indexOfMostFrontNode() const { return 0; }
N3Vector ArchCurve::mx_mostFrontNode() const { return N3VectorMake(0, 0, 0); }
void ArchCurve::checkToothPathNodeReverse() {}
void ArchCurve::normalizeZToothPathMaxillary(bool maxillary) { (void)maxillary; }
double ArchCurve::mx_meanZSkipIndex(int index) const {
    (void)index;
    return 0;
}
void ArchCurve::extandToothCurvedPath() {}
void ArchCurve::applyShapeSeetingsWithMxTeeth(const MX3DTeeth& teeth) { (void)teeth; }
void ArchCurve::applySpeeSeetingsWithMxTeeth(const MX3DTeeth& teeth) { (void)teeth; }
void ArchCurve::rotateCurvedPathWithAngleX(double angleX, double angleY) {
    (void)angleX;
    (void)angleY;
}
void ArchCurve::mx_computeXOffsetsForMXTeeth(MX3DTeeth& teeth) const { (void)teeth; }

}  // namespace mx::teeth
