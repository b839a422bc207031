#include "plugin/analysis/SRViewMXArticulator.h"

#include <memory>

#include "plugin/plan/MXArticulator.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXLog.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

// The measurement tools' services for the other subsystems, registered when the library loads.
class AnalysisServices final : public MXAnalysisServices {
public:
    void loadRuler(SRView* view) override { SRViewMXRuler(view).loadRuler(); }
    void closeAndReleaseRuler(SRView* view) override { SRViewMXRuler(view).closeAndReleaseRuler(); }
    void loadMXSmileLine(SRView* view) override { stateOf(view); }
    void loadMXArticulator(SRView* view) override { SRViewMXArticulator(view).loadMXArticulator(); }
    void openRulerController(SRView* view) override { SRViewMXRuler(view).openRulerController(); }
    void openOrthoRulerController(SRView* view) override { SRViewMXRuler(view).openOrthoRulerController(); }
    void startMXSmileLine(SRView* view) override {
        (void)view;
        logNotAvailableYet("startMXSmileLine");
    }
    void deleteLastMeasure(SRView* view) override { SRViewMXRuler(view).deleteLastMeasure(); }
    void deleteSmileLine(SRView* view) override {
        (void)view;
        logNotAvailableYet("deleteSmileLine");
    }
    void deleteAllOcclusalPoints(SRView* view) override {
        (void)view;
        logNotAvailableYet("deleteAllOcclusalPoints");
    }
};

AnalysisServices analysisServices;
const bool analysisServicesRegistered = (MXAnalysisServices::setShared(&analysisServices), true);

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
