// SRViewMXAdd: the view's surgical guide.
#include "host/surface/SRView.h"
#include "platform/NotificationCenter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

std::shared_ptr<MXDrillGuide> SRViewMXAdd::getDrillGuide() const { return state().drillGuide; }

void SRViewMXAdd::setDrillGuide(std::shared_ptr<MXDrillGuide> guide) {
    // Tested before the move, because std::move leaves the parameter null and a later test would
    // read false even for a real guide. Passing null just clears the stored guide.
    const bool draw = guide != nullptr;
    state().drillGuide = std::move(guide);
    if (draw) logNotAvailableYet("setDrillGuide (guide drawing)");
}

bool SRViewMXAdd::isRenderedDrillGuide() const {
    const auto& guide = state().drillGuide;
    // The pointer test comes first, so a view without a guide answers false instead of
    // dereferencing null.
    return guide && guide->renderMode == 0;
}

void SRViewMXAdd::generateDrillGuideForPreview(bool flag) {
    (void)flag;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXDrillGuideDidChangeNotification));
    logNotAvailableYet("generateDrillGuideForPreview");
}

void SRViewMXAdd::calibrationDrillGuide() { logNotAvailableYet("calibrationDrillGuide"); }

}  // namespace mx
