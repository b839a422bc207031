// SRControllerMXAdd: the method hooks on the 3D view that route its keys, mouse, yaw, tool changes,
// surface rebuilds and 3D point clicks through the plug-in. A rebuilt bone surface gets its cell
// locator prepared for the picks on it.
#include <QMainWindow>
#include <QPointer>

#include <optional>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Hooks.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/PlanActors.h"

namespace mx {

using platform::HookToken;
using platform::Hooks;
using Event = std::optional<platform::Event>;

namespace {

// The view of the open workspace's controller (the blocks reach it through the controller).
SRView* blockView() {
    SRController* controller = SRControllerMXAdd::srControllerForBlock();
    return controller ? controller->view() : nullptr;
}

void keep(std::vector<HookToken>& tokens, const HookToken& token, const char* missing) {
    if (token)
        tokens.push_back(token);
    else
        platform::log(QString::fromLatin1(missing));
}

// The bone surface takes the bone-supported guide's nodes: its cell locator is built on a worker
// as soon as the surface is there, as a shown model's is, so that the first node pick does not
// build it (a pick before the worker is done builds its own).
void prepareBoneSurface(SRView* view) {
    vtkActor* bone = view->iso(0);
    auto* mapper = bone ? vtkPolyDataMapper::SafeDownCast(bone->GetMapper()) : nullptr;
    if (mapper) view3d::Picking::prepareLocator(vtkPolyData::SafeDownCast(mapper->GetInput()));
}

}  // namespace

void SRControllerMXAdd::aspectHook() {
    SRView* view = controller_->view();
    if (!view) return;
    std::vector<HookToken>& aspects = MXSRViewPlanState::forView(view).aspects;
    // The host's "square view" command only redraws the window.
    keep(aspects, Hooks::instead<void(QObject*)>(view, "SRView", "squareView:", [](SRView*, QObject*&) {
             if (SRView* v = blockView())
                 if (QWidget* window = v->window()) window->update();
         }),
         "SRC aspect2 is nil");
    // The pointer entering the view makes its window key; the transverse plane goes afterwards.
    keep(aspects, Hooks::after<SRView::EventSignature>(view, "SRView", "mouseEntered:", [](SRView*, const Event&) {
             if (SRView* v = blockView())
                 if (QWidget* window = v->window()) window->activateWindow();
             platform::Dispatch::mainAsync([] {
                 if (SRView* v = blockView()) view3d::PlanActors(v).removeTspPlaneActor();
             });
         }),
         "SRC aspect3 is nil");
    // With the Option key held the host's tool query runs without the event.
    keep(aspects, Hooks::before<SRView::GetToolSignature>(view, "SRView", "getTool:", [](SRView*, Event& event) {
             if (event && (event->modifierFlags() & platform::ModifierFlag::Option)) event.reset();
         }),
         "SRC aspect4 is nil");
    keep(aspects, Hooks::after<void(short)>(view, "SRView", "setCurrentTool:", [](SRView* self, const short&) {
             if (MXModelServices* m = view3d::models()) m->currentActorDidChange(self);
         }),
         "SRC aspect5 is nil");
    // Every host yaw goes through the plug-in's.
    keep(aspects, Hooks::instead<void(float)>(view, "SRView", "yaw:", [](SRView* self, float& angle) { view3d::Camera(self).yaw(angle); }),
         "SRC aspect7 is nil");
    keep(aspects, Hooks::after<SRView::ChangeActorSignature>(view, "SRView", "changeActor:::::::::::",
                                                              [](SRView* self, const long& index, const bool&, const float&, const bool&,
                                                                 const int&, const float&, const float&, const float&, const float&,
                                                                 const float&, const float&) {
                                                                  const bool bone = index == 0;
                                                                  QPointer<SRView> changed(self);
                                                                  platform::Dispatch::mainAsync([bone, changed] {
                                                                      if (SRView* v = blockView())
                                                                          if (MXModelServices* m = view3d::models()) m->mx_didApplySettings(v);
                                                                      if (bone && changed) prepareBoneSurface(changed);
                                                                  });
                                                              }),
         "SRC aspect8 is nil");
    keep(aspects, Hooks::after<void(long)>(view, "SRView", "deleteActor:", [](SRView*, const long&) {
             platform::Dispatch::mainAsync([] {
                 if (SRView* v = blockView())
                     if (MXModelServices* m = view3d::models()) m->mx_didApplySettings(v);
             });
         }),
         "SRC aspect9 is nil");
    // A 3D point click goes to the picking of the plug-in's 3D tools.
    keep(aspects, Hooks::instead<void(double, double)>(view, "SRView", "throw3DPointOnSurface::", [](SRView*, double& x, double& y) {
             const double px = x, py = y;
             platform::Dispatch::mainAsync([px, py] {
                 if (SRView* v = blockView()) view3d::Picking(v).throw3DPointOnSurface(px, py);
             });
         }),
         "SRC aspect10 is nil");
    aspectHookMouseEvents();
}

void SRControllerMXAdd::aspectHookMouseEvents() {
    SRView* view = controller_->view();
    if (!view) return;
    std::vector<HookToken>& tokens = MXSRViewPlanState::forView(view).aspectsMouseEvent;
    if (!tokens.empty()) return;
    keep(tokens, Hooks::instead<SRView::EventSignature>(view, "SRView", "keyDown:", [](SRView* self, Event& event) { view3d::Input(self).keyDown(event); }),
         "SRC aspect14 is nil");
    keep(tokens, Hooks::instead<SRView::EventSignature>(view, "SRView", "keyUp:", [](SRView* self, Event& event) { view3d::Input(self).keyUp(event); }),
         "SRC aspect15 is nil");
    keep(tokens, Hooks::after<SRView::EventSignature>(view, "SRView", "mouseDown:", [](SRView* self, const Event& event) { view3d::Input(self).mouseDown(event); }),
         "SRC aspect16 is nil");
    keep(tokens, Hooks::after<SRView::EventSignature>(view, "SRView", "mouseUp:", [](SRView* self, const Event& event) { view3d::Input(self).mouseUp(event); }),
         "SRC aspect17 is nil");
}

void SRControllerMXAdd::removeAspectHookMouseEvents() {
    SRView* view = controller_->view();
    if (!view) return;
    for (HookToken& token : MXSRViewPlanState::forView(view).aspectsMouseEvent) token.remove();
}

}  // namespace mx
