/*
 * Holds the rules that turn picked points into the tooth-arch curve. A new point goes into the
 * point tool, the user curve is dropped, and the shared check rebuilds the arch or ends the
 * picking by the number of points held. Restored points take their own way in, through the
 * callback that MXTeethViewState sets on the tool. The points live in that tool, so separate
 * SRViewMXToothPath objects on one view see the same path.
 */
#include "plugin/teeth/SRViewMXToothPath.h"

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/view3d/MX3DPointTool.h"

namespace mx {

namespace {

// The arch is built from this many points on.
constexpr int kPointsToBuild = 3;
// At most this many points are picked.
constexpr int kMaximumPoints = 7;

}  // namespace

SRViewMXToothPath::SRViewMXToothPath(SRView* view) : view_(view) { Q_ASSERT(view); }

MX3DPointTool* SRViewMXToothPath::teethPathPointTool() const { return MXSRViewPlanState::forView(view_).feature<MXTeethViewState>().teethPathTool.get(); }

// The optional always holds a value here: without points it is an empty list.
std::optional<QVariantList> SRViewMXToothPath::getTeethPathPoint3DPositionArray() const {
    return teethPathPointTool()->point3DPositionArray();
}

void SRViewMXToothPath::restoreTeethPath3DPositionArrayWithArray(const QVariantList& points) {
    teethPathPointTool()->restorePoint3DPositionArrayWithArray(points);
}

void SRViewMXToothPath::startMXTeethPointTool() {
    teethPathPointTool()->start();
    teeth::ToolModes(view_).startAddingArchPoints();
}

// The point is added before the check so that the count includes it, and the curve is dropped
// before the rebuild so that it is made from the new points. The limit is not tested here;
// allowAddTeethPathPoints answers that.
void SRViewMXToothPath::addTeethPathPoint(const double point[3]) {
    // The tool registers its own "3D Point Change" step: no arch snapshot for a new point.
    teethPathPointTool()->add3DPoint(point);
    deleteUserCurvedPath();
    checkTeethPathNumberOfNodesRegisterUndo(false);
}

void SRViewMXToothPath::deleteTeethPathPoints() { teethPathPointTool()->deleteAllPoints(); }

int SRViewMXToothPath::archUserNumberOfPoints() const { return static_cast<int>(teethPathPointTool()->point3DPositionArray().size()); }

bool SRViewMXToothPath::allowAddTeethPathPoints() const { return archUserNumberOfPoints() < kMaximumPoints; }

void SRViewMXToothPath::updateTeethPathRegisterUndo(bool registerUndo) { checkTeethPathNumberOfNodesRegisterUndo(registerUndo); }

// With 2 points nothing happens, with 3 to 6 the arch is rebuilt, and with 7 it is rebuilt first
// and then the picking ends, so the last point still shapes the arch.
void SRViewMXToothPath::checkTeethPathNumberOfNodesRegisterUndo(bool registerUndo) {
    const int count = archUserNumberOfPoints();
    if (count == 0) return;
    if (count >= kPointsToBuild) teeth::Arch(view_).buildTeethCurvedPathWithPoints(teethPathPointTool()->point3DPositionArray(), registerUndo);
    if (count >= kMaximumPoints) teeth::ToolModes(view_).stopAddingArchPoints();
}

void SRViewMXToothPath::deleteUserCurvedPath() {
    teeth::RecordEditor(SRViewMXTooth(view_).get3DTeeth(), {}).dropUserCurve();
}

// Starting needs the same reset as ending, since the tool is kept between workspaces.
void SRViewMXToothPath::loadMXTeethPointTool() { closeAndReleaseMXTeethPointTool(); }

void SRViewMXToothPath::closeAndReleaseMXTeethPointTool() {
    MX3DPointTool* tool = teethPathPointTool();
    tool->deleteAll3DPointsActors();
    tool->point3DPositionArray().clear();
    tool->end();
}

void SRViewMXToothPath::shouldRestoreTeethPathFromObject(MX3DPointTool* tool) {
    if (!tool || tool != teethPathPointTool()) return;
    // With 2 restored points it stops before the curve is dropped, so the arch record stays as it
    // was.
    if (archUserNumberOfPoints() < kPointsToBuild) return;
    // The arch follows the restored points, not a curve made from the points before the restore.
    deleteUserCurvedPath();
    teeth::Arch(view_).buildTeethCurvedPathWithPoints(tool->point3DPositionArray(), false);
}

}  // namespace mx
