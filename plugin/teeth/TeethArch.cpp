// The arch of teeth along the tooth-arch curve: the rebuild from the teeth-path points and the
// layout of the teeth on the 15-node curve.
#include "plugin/core/MXLog.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/logic/ToothArchCurve.h"

namespace mx {

void SRViewMXTooth::buildTeethCurvedPathWithPoints(const QVariantList& points, bool registerUndo) {
    (void)points;
    (void)registerUndo;
    logNotAvailableYet("buildTeethCurvedPathWithPoints");
}

void SRViewMXTooth::addTeeth(int numberOfTeeth, bool maxillary) {
    (void)numberOfTeeth;
    (void)maxillary;
    logNotAvailableYet("addTeeth");
}

}  // namespace mx
