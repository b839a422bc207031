// SRViewMXAdd: the workspace of the 3D window, its queries and its planning actors.
#include "plugin/view3d/SRViewMXAdd.h"

#include <algorithm>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx {

SRViewMXAdd::SRViewMXAdd(SRView* view) : view_(view) { Q_ASSERT(view); }

MXSRViewPlanState& SRViewMXAdd::state() const { return MXSRViewPlanState::forView(view_); }

// ---- Workspace ---------------------------------------------------------------------------------

void SRViewMXAdd::mx_configure() {
    MXSRViewPlanState& s = state();
    s.windowIsClosing = false;
    s.mode = MXSRModeNone;
    s.forEachFeature([](MXSRViewFeatureState& feature) { feature.workspaceWillStart(); });
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidOpenNotification),
                                                       static_cast<const void*>(view_));
}

void SRViewMXAdd::mx_windowWillClose() {
    state().windowIsClosing = true;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidCloseNotification),
                                                       static_cast<const void*>(view_));
}

void SRViewMXAdd::mx_setMode(long mode) {
    if (mode < MXSRModeNone || mode > MXSRModeICP) {
        platform::logError(QStringLiteral("mx_setMode : unknown mode %1").arg(mode));
        return;
    }
    state().mode = mode;
    if (mode == MXSRModeToothSupportedDrillGuide || mode == MXSRModeBoneSupportedDrillGuide)
        logNotAvailableYet("drill guide design window");
    else if (mode == MXSRModeICP)
        logNotAvailableYet("matching window");
}

long SRViewMXAdd::mx_getMode() const { return state().mode; }

bool SRViewMXAdd::mx_isClippedIso0() const { return false; }

bool SRViewMXAdd::mx_isClippedIso1() const { return false; }

bool SRViewMXAdd::mx_isImplants() const { return false; }

bool SRViewMXAdd::mx_isDrillGuide() const {
    if (state().windowIsClosing) return false;
    MXGuideServices* guides = MXGuideServices::shared();
    const std::shared_ptr<MXDrillGuide> guide = guides ? guides->getDrillGuide(view_) : nullptr;
    return guide && guide->point3DPositionArray.size() > 1;
}

void SRViewMXAdd::showOpacityPanel() { logNotAvailableYet("showOpacityPanel"); }

void SRViewMXAdd::removeAll3DPoints() {
    for (int index = int(view_->point3DActorArray().size()) - 1; index >= 0; --index) view_->remove3DPointAtIndex(index);
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::mx_deleteAllActors() {
    platform::log("Delete all actors");
    state().forEachFeature([](MXSRViewFeatureState& feature) { feature.deleteAllActors(); });
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::deleteAllImplantActors() {}

void SRViewMXAdd::renderImplantActorsFrom3DPoint(const double p0[3], const double p1[3], double radius, float r, float v, float b,
                                                 const QString& key) {
    (void)p0, (void)p1, (void)radius, (void)r, (void)v, (void)b, (void)key;
    logNotAvailableYet("renderImplantActorsFrom3DPoint");
}

void SRViewMXAdd::deleteImplantActorsForKey(const QString& key) {
    (void)key;
    logNotAvailableYet("deleteImplantActorsForKey");
}

void SRViewMXAdd::mx_selectImplantForKey(const QString& key) {
    (void)key;
    logNotAvailableYet("mx_selectImplantForKey");
}

void SRViewMXAdd::renderLeftNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ) {
    (void)n;
    (void)sX;
    (void)sY;
    (void)sZ;
    logNotAvailableYet("renderLeftNerveActorWithNumberOfPoints");
}

void SRViewMXAdd::renderRightNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ) {
    (void)n;
    (void)sX;
    (void)sY;
    (void)sZ;
    logNotAvailableYet("renderRightNerveActorWithNumberOfPoints");
}

void SRViewMXAdd::deleteLeftNerveActor() {}

void SRViewMXAdd::deleteRightNerveActor() {}

void SRViewMXAdd::setTransparencyPreset(int preset) { state().transparencyPreset = preset; }

int SRViewMXAdd::transparencyPreset() const { return state().transparencyPreset; }

void SRViewMXAdd::mx_axViewOpposite() {
    vtkRenderer* renderer = view_->aRenderer();
    vtkCamera* camera = view_->aCamera();
    if (!renderer || !camera) return;
    const double distance = camera->GetDistance();
    camera->SetFocalPoint(0.0, 0.0, 0.0);
    camera->SetPosition(0.0, 0.0, 1.0);
    camera->ComputeViewPlaneNormal();
    camera->SetViewUp(0.0, 1.0, 0.0);
    camera->OrthogonalizeViewUp();
    renderer->ResetCamera();
    double focal[3], normal[3];
    camera->GetFocalPoint(focal);
    camera->GetViewPlaneNormal(normal);
    camera->SetPosition(focal[0] + distance * normal[0], focal[1] + distance * normal[1], focal[2] + distance * normal[2]);
    renderer->ResetCameraClippingRange();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::mx_setCurrentTool(int tool) {
    view_->setCurrentTool(short(tool));
    view_->setCursorForView(tool);
    view_->setCursorSet(true);
}

void SRViewMXAdd::point3DToolDidRestoreWithObject(MX3DPointTool* tool) { (void)tool; }

}  // namespace mx
