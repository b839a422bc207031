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

// Placeholders: the teeth path builds no arch yet.
void SRViewMXToothPath::startMXTeethPointTool() { teethPathPointTool()->start(); }

void SRViewMXToothPath::addTeethPathPoint(const double point[3]) { teethPathPointTool()->add3DPoint(point); }

void SRViewMXToothPath::deleteTeethPathPoints() { teethPathPointTool()->deleteAllPoints(); }

int SRViewMXToothPath::archUserNumberOfPoints() const { return static_cast<int>(teethPathPointTool()->point3DPositionArray().size()); }

bool SRViewMXToothPath::allowAddTeethPathPoints() const { return archUserNumberOfPoints() < 7; }

void SRViewMXToothPath::updateTeethPathRegisterUndo(bool registerUndo) { (void)registerUndo; }

}  // namespace mx
