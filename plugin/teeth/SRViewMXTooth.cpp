#include "plugin/teeth/SRViewMXTooth.h"

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

SRViewMXTooth::SRViewMXTooth(SRView* view) : view_(view) { Q_ASSERT(view); }

std::optional<QVariantMap> SRViewMXTooth::getAllToothPropsDictionary() const { return std::nullopt; }

std::shared_ptr<MX3DTeeth> SRViewMXTooth::get3DTeeth() const { return MXSRViewPlanState::forView(view_).teeth; }

void SRViewMXTooth::set3DTeeth(std::shared_ptr<MX3DTeeth> teeth) { MXSRViewPlanState::forView(view_).teeth = std::move(teeth); }

void SRViewMXTooth::restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props) {
    if (!props || props->isEmpty()) return;
    logNotAvailableYet("restoreAllToothWithPropsDictionary");
}

void SRViewMXTooth::openAddToothWindowController() { logNotAvailableYet("openAddToothWindowController"); }

}  // namespace mx
