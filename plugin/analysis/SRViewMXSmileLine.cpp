#include "plugin/analysis/SRViewMXSmileLine.h"

#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/analysis/MXAnalysisViewState.h"

namespace mx {

SRViewMXSmileLine::SRViewMXSmileLine(SRView* view) : view_(view) { Q_ASSERT(view); }

MX3DPointTool* SRViewMXSmileLine::smileLinePointTool() const { return MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().smileLineTool.get(); }

std::optional<QVariantList> SRViewMXSmileLine::getSmileLinePoint3DPositionArray() const {
    return smileLinePointTool()->point3DPositionArray();
}

void SRViewMXSmileLine::restoreSmileline3DPositionArrayWithArray(const QVariantList& points) {
    smileLinePointTool()->restorePoint3DPositionArrayWithArray(points);
}

}  // namespace mx
