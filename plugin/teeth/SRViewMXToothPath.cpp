#include "plugin/teeth/SRViewMXToothPath.h"

#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/teeth/MXTeethViewState.h"

namespace mx {

SRViewMXToothPath::SRViewMXToothPath(SRView* view) : view_(view) { Q_ASSERT(view); }

MX3DPointTool* SRViewMXToothPath::teethPathPointTool() const { return MXSRViewPlanState::forView(view_).feature<MXTeethViewState>().teethPathTool.get(); }

std::optional<QVariantList> SRViewMXToothPath::getTeethPathPoint3DPositionArray() const {
    return teethPathPointTool()->point3DPositionArray();
}

void SRViewMXToothPath::restoreTeethPath3DPositionArrayWithArray(const QVariantList& points) {
    teethPathPointTool()->restorePoint3DPositionArrayWithArray(points);
}

}  // namespace mx
