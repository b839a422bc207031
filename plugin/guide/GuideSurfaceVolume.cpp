#include "plugin/guide/GuideSurfaceVolume.h"

#include "plugin/core/MXLog.h"
#include "plugin/guide/MXGuideViewState.h"

namespace mx::guide {

std::shared_ptr<SurfaceVolume> SurfaceVolumeHost::of(SRView* view) {
    MXGuideViewState& state = MXSRViewPlanState::forView(view).feature<MXGuideViewState>();
    if (!state.surfaceVolume) {
        SurfaceVolume::Hooks hooks;
        hooks.source = [view] { return sourceFor(view); };
        hooks.context = [] { return MXVolumeContext(); };
        state.surfaceVolume = SurfaceVolume::create(SurfaceVolume::dispatchExecutor(), std::move(hooks));
    }
    return state.surfaceVolume;
}

SurfaceSource SurfaceVolumeHost::sourceFor(SRView*) {
    logNotAvailableYet("SurfaceVolumeHost::sourceFor");
    return {};
}

void SurfaceVolumeHost::refreshArchWithDelay(SRView*, bool) { logNotAvailableYet("refreshArchWithDelay"); }

void SurfaceVolumeHost::endRefreshWithOpacity(SRView*, double) { logNotAvailableYet("_endRefreshWithOpacity"); }

}  // namespace mx::guide
