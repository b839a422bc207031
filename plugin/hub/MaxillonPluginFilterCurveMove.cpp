// Moving the arch curve up and down with the plan, and the question before a curve edit: forwards
// to cpr::CurveMove and cpr::CurveEditGuard.
#include "plugin/cpr/CurveEditGuard.h"
#include "plugin/cpr/CurveMove.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

void MaxillonPluginFilter::moveCurvedPathRelative(float relativeHeight) { cpr::CurveMove(*this, cprExtensions_.get()).moveRelative(relativeHeight); }
float MaxillonPluginFilter::_cprViewCurDCMWidthInMm() const {
    return cpr::CurveMove(const_cast<MaxillonPluginFilter&>(*this), cprExtensions_.get()).panoramicWidthMm();
}
void MaxillonPluginFilter::moveCurvedPath(float dz) { cpr::CurveMove(*this, cprExtensions_.get()).moveBy(dz); }
void MaxillonPluginFilter::_restorePreviousCurvedPath() { cpr::CurveEditGuard(*this, cprExtensions_.get()).restorePreviousCurve(); }
float MaxillonPluginFilter::MPRView1DCMHeightInMM() const {
    return cpr::CurveMove(const_cast<MaxillonPluginFilter&>(*this), cprExtensions_.get()).mprImageHeightMm();
}

}  // namespace mx
