// The 3D view's answer to "are the models' section outlines complete": the builds that are missing
// start now (a model whose outlines were never built, e.g. before the delayed start of the builds),
// and the caller is called back once no build runs any more. Looked at every 0.1 s on the main
// thread; a closed view answers at once (its caller stops on its own).
#include <QPointer>

#include <utility>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/services/MXModelOutlines.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx::view3d {

namespace {

constexpr double kPollInterval = 0.1;

bool anyBuilding(SRView* view) {
    for (const std::shared_ptr<MXModelOutlineCache>& cache : MXSRViewPlanState::forView(view).modelOutlineCaches)
        if (cache && cache->isBuilding()) return true;
    return false;
}

void callWhenBuilt(QPointer<SRView> view, services::ModelOutlines::Ready ready) {
    if (!view || !anyBuilding(view)) {
        ready();
        return;
    }
    platform::Dispatch::after(kPollInterval, [view, ready = std::move(ready)]() mutable { callWhenBuilt(view, std::move(ready)); });
}

void provide(services::ModelOutlines::Ready ready) {
    SRView* view = MXSRViewProcessState::shared().selfForBlock.data();
    if (!view) {
        ready();
        return;
    }
    SRViewMXAdd add(view);
    for (int slot = 0; slot < 4; ++slot) view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(slot);
    callWhenBuilt(QPointer<SRView>(view), std::move(ready));
}

const bool registered = (services::ModelOutlines::setProvider(provide), true);

}  // namespace

}  // namespace mx::view3d
