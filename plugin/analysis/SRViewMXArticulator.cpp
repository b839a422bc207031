#include "plugin/analysis/SRViewMXArticulator.h"

#include <memory>

#include "plugin/plan/MXArticulator.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/core/MXLog.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

}  // namespace

SRViewMXArticulator::SRViewMXArticulator(SRView* view) : view_(view) { Q_ASSERT(view); }

MXArticulator* SRViewMXArticulator::getArticulator() const { return stateOf(view_).articulator.get(); }

void SRViewMXArticulator::loadMXArticulator() {
    MXAnalysisViewState& s = stateOf(view_);
    if (!s.articulator) s.articulator = std::make_unique<MXArticulator>();
    if (MXPluginHub* hub = MXPluginHub::plugin()) {
        hub->setArticulator(s.articulator.get());
        s.articulatorGivenToPlugin = true;
    }
}

void SRViewMXArticulator::startMXArticulator() { logNotAvailableYet("startMXArticulator"); }

}  // namespace mx
