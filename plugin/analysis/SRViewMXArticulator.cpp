#include "plugin/analysis/SRViewMXArticulator.h"

#include <memory>

#include "plugin/plan/MXArticulator.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

SRViewMXArticulator::SRViewMXArticulator(SRView* view) : view_(view) { Q_ASSERT(view); }

MXArticulator* SRViewMXArticulator::getArticulator() const { return MXSRViewPlanState::forView(view_).articulator.get(); }

void SRViewMXArticulator::loadMXArticulator() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.articulator) s.articulator = std::make_unique<MXArticulator>();
    if (MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin()) {
        filter->setArticulator(s.articulator.get());
        s.articulatorGivenToPlugin = true;
    }
}

void SRViewMXArticulator::startMXArticulator() { logNotAvailableYet("startMXArticulator"); }

}  // namespace mx
