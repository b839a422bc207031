// SRViewMXAdd: the entries the other folders call until they call the roles.
#include "plugin/view3d/SRViewMXAdd.h"

#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx {

// Hands each call on SRViewMXAdd to a small role object built around the same view_ for that one
// call, and returns what it answers. The role objects are temporaries that end with the statement,
// so nothing kept inside one reaches the next call; what has to last must sit in the view or in
// the plan state. The message entries go to Alerts without an object and without the view, and
// getActors reads the plan state directly. Arguments pass through unchecked and no entry adds a
// condition of its own, so ranges and refusals are the callee's business.
bool SRViewMXAdd::mx_isClippedIso0() const { return view3d::Queries(view_).mx_isClippedIso0(); }
bool SRViewMXAdd::mx_isClippedIso1() const { return view3d::Queries(view_).mx_isClippedIso1(); }
bool SRViewMXAdd::mx_isIso0() const { return view3d::Queries(view_).mx_isIso0(); }
bool SRViewMXAdd::mx_isIso1() const { return view3d::Queries(view_).mx_isIso1(); }
bool SRViewMXAdd::mx_isImplants() const { return view3d::Queries(view_).mx_isImplants(); }
bool SRViewMXAdd::mx_isUndercutsModel() const { return view3d::Queries(view_).mx_isUndercutsModel(); }
// The raw pointer is passed on without taking a reference, so a caller that keeps it past the
// current step must hold its own.
vtkActor* SRViewMXAdd::importedActorForICP() const { return view3d::Queries(view_).importedActorForICP(); }
void SRViewMXAdd::renderAllImplants() { view3d::PlanActors(view_).renderAllImplants(); }
void SRViewMXAdd::deleteAllImplantActors() { view3d::PlanActors(view_).deleteAllImplantActors(); }
void SRViewMXAdd::mx_deleteAllActors() { view3d::PlanActors(view_).mx_deleteAllActors(); }
void SRViewMXAdd::setCurvedPathActorsOpacity(double opacity) { view3d::PlanOpacity(view_).setCurvedPathActorsOpacity(opacity); }
double SRViewMXAdd::getCurvedPathActorsOpacity() const { return view3d::PlanOpacity(view_).getCurvedPathActorsOpacity(); }
void SRViewMXAdd::setImplantActorsOpacity(double opacity) { view3d::PlanOpacity(view_).setImplantActorsOpacity(opacity); }
void SRViewMXAdd::setImplantTubeActorsOpacity(double opacity) { view3d::PlanOpacity(view_).setImplantTubeActorsOpacity(opacity); }
double SRViewMXAdd::getIso0SurfaceOpacity() const { return view3d::SurfaceOpacity(view_).getIso0SurfaceOpacity(); }
double SRViewMXAdd::getIso1SurfaceOpacity() const { return view3d::SurfaceOpacity(view_).getIso1SurfaceOpacity(); }
double SRViewMXAdd::getClippedIso0SurfaceOpacity() const { return view3d::SurfaceOpacity(view_).getClippedIso0SurfaceOpacity(); }
double SRViewMXAdd::getClippedIso1SurfaceOpacity() const { return view3d::SurfaceOpacity(view_).getClippedIso1SurfaceOpacity(); }
// The setters without a digit belong to surface 0: the preset groups pair this one with
// getIso0SurfaceOpacity, and setISO1SurfaceOpacity with getIso1SurfaceOpacity.
void SRViewMXAdd::setISOSurfaceOpacity(double opacity) { view3d::SurfaceOpacity(view_).setISOSurfaceOpacity(opacity); }
void SRViewMXAdd::setISO1SurfaceOpacity(double opacity) { view3d::SurfaceOpacity(view_).setISO1SurfaceOpacity(opacity); }
void SRViewMXAdd::setClippedISOSurfaceOpacity(double opacity) { view3d::SurfaceOpacity(view_).setClippedISOSurfaceOpacity(opacity); }
void SRViewMXAdd::setClippedISO1SurfaceOpacity(double opacity) { view3d::SurfaceOpacity(view_).setClippedISO1SurfaceOpacity(opacity); }
void SRViewMXAdd::mx_showOutlineRect() { view3d::SurfaceOpacity(view_).mx_showOutlineRect(); }
void SRViewMXAdd::mx_hideOutlineRect() { view3d::SurfaceOpacity(view_).mx_hideOutlineRect(); }
void SRViewMXAdd::setOpacityPresetDefault() { view3d::OpacityPresets(view_).setOpacityPresetDefault(); }
void SRViewMXAdd::setOpacityPresetClippingPlane() { view3d::OpacityPresets(view_).setOpacityPresetClippingPlane(); }
void SRViewMXAdd::setOpacityPresetBoolean() { view3d::OpacityPresets(view_).setOpacityPresetBoolean(); }
// Call this before the change that loadPreviousActorsOpacity is to take back. Neither call carries
// a handle to the copy, only the view.
void SRViewMXAdd::saveCurrentActorsOpacity() { view3d::OpacityPresets(view_).saveCurrentActorsOpacity(); }
void SRViewMXAdd::loadPreviousActorsOpacity() { view3d::OpacityPresets(view_).loadPreviousActorsOpacity(); }
void SRViewMXAdd::setOpacityPresetForICPMode(long icpMode) { view3d::OpacityPresets(view_).setOpacityPresetForICPMode(icpMode); }
void SRViewMXAdd::showOpacityPanel() { view3d::DisplayPanel(view_).show(); }
MXSRDisplayWindowController* SRViewMXAdd::displayWindowController() const { return view3d::DisplayPanel(view_).controller(); }
// The view isn't handed over, so the question box doesn't learn which 3D view asked.
bool SRViewMXAdd::askQuestion(const QString& title, const QString& message, const QString& first, const QString& second, int yesResponse) { return view3d::Alerts::askQuestion(title, message, first, second, yesResponse); }
void SRViewMXAdd::alertNeedOnePoint() { view3d::Alerts::alertNeedOnePoint(); }
void SRViewMXAdd::alertActorModeDisabledICP() { view3d::Alerts::alertActorModeDisabledICP(); }
void SRViewMXAdd::alertNoIso0() { view3d::Alerts::alertNoIso0(); }
void SRViewMXAdd::alertNoIso1() { view3d::Alerts::alertNoIso1(); }
void SRViewMXAdd::alertNoIso() { view3d::Alerts::alertNoIso(); }
void SRViewMXAdd::postUserNotification(const QString& text) { view3d::Alerts::postUserNotification(text); }
// Lends the pointer out of the state's smart pointer. Ownership stays with the state, the result
// is null while no actors are set, and it mustn't be kept beyond the state's own hold on them.
MXSRViewActors* SRViewMXAdd::getActors() const { return state().actors.get(); }

}  // namespace mx
