// SRViewMXAdd: the workspace of the 3D window (start, end, view modes) and the entries the features
// call on the view.
#include "plugin/view3d/SRViewMXAdd.h"

#include <QPointer>

#include <vtkCamera.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/view3d/ModelOpacity.h"
#include "plugin/view3d/OpacityPresetEditor.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx {

using namespace view3d;

SRViewMXAdd::SRViewMXAdd(SRView* view) : view_(view) { Q_ASSERT(view); }

MXSRViewPlanState& SRViewMXAdd::state() const { return MXSRViewPlanState::forView(view_); }

SRView* SRViewMXAdd::selfForBlock() { return MXSRViewProcessState::shared().selfForBlock.data(); }

// ---- Workspace start and end ------------------------------------------------------------------------
//
// The steps are numbered (MXSRWorkspaceSteps.h): the 3D view's own below, the features' in their
// own folders (models 4, 11 and the end's 1, 9, 10, 12, 15, 18-20; the features' set-ups 51-56,
// their previews 70 and the surface volume 140; ...).

namespace {

// The "Saving..." window of a workspace that ends (shown at end step 4, closed at step 24).
std::unique_ptr<WaitRendering>& savingWindow() {
    static std::unique_ptr<WaitRendering> window;
    return window;
}

void registerStartSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // 1. The state of a new workspace (every feature resets its flags: surface volume, undercuts,
    //    guide build, clipping, matching pair, autosave date, antagonist lock).
    WorkspaceSteps::add(Phase::Start, 10, QStringLiteral("state"), [](SRView* view) {
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        s.forEachFeature([](MXSRViewFeatureState& feature) { feature.workspaceWillStart(); });
        s.windowIsClosing = false;
        MXSRViewProcessState::shared().selfForBlock = view;
        s.actors = std::make_unique<MXSRViewActors>();
        s.mode = MXSRModeNone;
        s.isTrackballInteractorStyleActor = false;
        for (auto& cache : s.modelOutlineCaches) cache = std::make_shared<MXModelOutlineCache>();
    });
    // 2. The mode toolbar item off.
    WorkspaceSteps::add(Phase::Start, 20, QStringLiteral("mode toolbar item"), [](SRView* view) {
        if (SRController* controller = view->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarItemStateOff();
    });
    // 3. The default opacities.
    WorkspaceSteps::add(Phase::Start, 30, QStringLiteral("default opacities"),
                        [](SRView* view) { view3d::OpacityPresets(view).setOpacityPresetDefault(); });
    // 6. The 3D side of the saved plan.
    WorkspaceSteps::add(Phase::Start, 60, QStringLiteral("saved plan"), [](SRView*) {
        if (MXRunServices* run = MXRun::runningServices()) run->unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    });
    // 8, 9. No preset chosen, then the default opacities again.
    WorkspaceSteps::add(Phase::Start, 80, QStringLiteral("no preset"),
                        [](SRView* view) { view3d::OpacityPresetEditor(view).setPreset(view3d::OpacityPreset::None); });
    WorkspaceSteps::add(Phase::Start, 90, QStringLiteral("default opacities again"),
                        [](SRView* view) { view3d::OpacityPresets(view).setOpacityPresetDefault(); });
    // 10. The arch curve at its stored opacity.
    WorkspaceSteps::add(Phase::Start, 100, QStringLiteral("arch curve"), [](SRView* view) {
        view3d::PlanOpacity opacity(view);
        view3d::PlanActors(view).renderCurvedPathActors();
        opacity.setCurvedPathActorsOpacity(opacity.getCurvedPathActorsOpacity());
    });
    // 11. The plug-in menu.
    WorkspaceSteps::add(Phase::Start, 110, QStringLiteral("menu"), [](SRView*) {
        if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
    });
    // 13. Announced.
    WorkspaceSteps::add(Phase::Start, 130, QStringLiteral("announced"), [](SRView* view) {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidOpenNotification),
                                                           static_cast<const void*>(view));
    });
    // 15. Host 3D points left from earlier work on the series.
    WorkspaceSteps::add(Phase::Start, 150, QStringLiteral("old 3D points"), [](SRView* view) { view3d::Input(view).checkOld3DPoints(); });
    // 17. The transverse outlines of the models, 3 s later.
    WorkspaceSteps::add(Phase::Start, 170, QStringLiteral("model outlines"), [](SRView* v) {
        QPointer<SRView> view(v);
        platform::Dispatch::after(3.0, [view] {
            if (!view) return;
            for (int slot = 0; slot < 4; ++slot) view3d::SectionCuts(view).loadOutlineForModelAtIndex(slot);
        });
    });
}

void registerEndSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // The hub keeps the 3D side of the plan before anything of it is released.
    WorkspaceSteps::add(Phase::End, 0, QStringLiteral("plan kept"), [](SRView*) {
        if (MXRunServices* run = MXRun::runningServices()) run->srViewWillClose();
    });
    // 2. Closing: queries answer false (running builds stop at their next check: step 3).
    WorkspaceSteps::add(Phase::End, 20, QStringLiteral("closing"), [](SRView* view) { MXSRViewPlanState::forView(view).windowIsClosing = true; });
    // 4. "Saving..." while the workspace ends.
    WorkspaceSteps::add(Phase::End, 40, QStringLiteral("saving window"), [](SRView* view) {
        savingWindow() = std::make_unique<WaitRendering>(LK(QStringLiteral("WAIT_SAVING"), QStringLiteral("Saving...")));
        savingWindow()->showWindow(view->window());
    });
    // 7, 8. The display panel.
    WorkspaceSteps::add(Phase::End, 70, QStringLiteral("display panel"), [](SRView* view) {
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        if (s.displayWindowController) {
            s.displayWindowController->setShouldRelease(true);
            platform::log(QStringLiteral("Ask displayWindowController release"));
            s.displayWindowController->close();
            s.displayWindowController.reset();
        }
    });
    // 11. Every planning actor.
    WorkspaceSteps::add(Phase::End, 110, QStringLiteral("actors"), [](SRView* view) { view3d::PlanActors(view).mx_deleteAllActors(); });
    // 13. No open view; the view's camera style again.
    WorkspaceSteps::add(Phase::End, 130, QStringLiteral("camera style"), [](SRView* view) {
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        if (MXSRViewProcessState::shared().selfForBlock == view) MXSRViewProcessState::shared().selfForBlock = nullptr;
        if (s.isTrackballInteractorStyleActor) {
            if (vtkRenderWindowInteractor* interactor = view->getInteractor())
                if (s.hostInteractorStyle) interactor->SetInteractorStyle(s.hostInteractorStyle);
        }
        s.isTrackballInteractorStyleActor = false;
        s.aKeyDidDown = false;
    });
    // 23. The registry, the selected implant (the features' exports: 231...).
    WorkspaceSteps::add(Phase::End, 230, QStringLiteral("registry"), [](SRView* view) {
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        s.actors.reset();
        s.selectedImplantKey.clear();
        // The outline caches go with the view (a running build finishes on its own copy).
        for (auto& cache : s.modelOutlineCaches) {
            if (cache) cache->cancel();
            cache.reset();
        }
    });
    // 24 to 26.
    WorkspaceSteps::add(Phase::End, 240, QStringLiteral("saving window closed"), [](SRView*) {
        if (savingWindow()) savingWindow()->close();
        savingWindow().reset();
    });
    WorkspaceSteps::add(Phase::End, 250, QStringLiteral("menu"), [](SRView*) {
        if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
    });
    WorkspaceSteps::add(Phase::End, 260, QStringLiteral("announced"), [](SRView* view) {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXSRViewDidCloseNotification),
                                                           static_cast<const void*>(view));
    });
}

const bool workspaceStepsRegistered = (registerStartSteps(), registerEndSteps(), true);

}  // namespace

void SRViewMXAdd::mx_configure() { view3d::WorkspaceSteps::run(view3d::Phase::Start, view_); }

void SRViewMXAdd::mx_windowWillClose() { view3d::WorkspaceSteps::run(view3d::Phase::End, view_); }

// ---- Modes ----------------------------------------------------------------------------------------
//
// A switch runs numbered steps (MXSRModes.h): the 3D view's own below (5, 10), the features' in
// their own folders (the models' 2 to 4, the guide's 6 to 9 and 11), then the mode's entry (12).

namespace {

void registerSwitchSteps() {
    using view3d::Modes;
    using view3d::StepAnswer;
    // 5. The camera's view-up square to its direction again.
    Modes::addSwitchStep(5, QStringLiteral("camera"), [](SRView* view, long, long) {
        if (vtkCamera* camera = view->aCamera()) camera->OrthogonalizeViewUp();
        return StepAnswer::Continue;
    });
    // 10. The new mode.
    Modes::addSwitchStep(10, QStringLiteral("mode"), [](SRView* view, long, long to) {
        MXSRViewPlanState::forView(view).mode = to;
        return StepAnswer::Continue;
    });
}

const bool switchStepsRegistered = (registerSwitchSteps(), true);

}  // namespace

void SRViewMXAdd::mx_setMode(long m) {
    const long from = state().mode;
    // 1. The same mode while nothing of it changed (the features' check: the matching pair).
    if (m == from && view3d::Modes::sameModeUnchanged(view_)) {
        platform::log(QStringLiteral("Set same MXSRMode"));
        return;
    }
    // 2 to 11.
    if (!view3d::Modes::runSwitchSteps(view_, from, m)) return;
    // 12. The mode's own steps.
    view3d::Modes::enter(view_, m);
}

long SRViewMXAdd::mx_getMode() const { return state().mode; }

// ---- What the features call on the view ------------------------------------------------------------

double SRViewMXAdd::getOpacityForImportedActorAtIndex(int slot) const {
    return view3d::ModelOpacity(view_).getOpacityForImportedActorAtIndex(slot);
}

void SRViewMXAdd::setOpacity(double opacity, int slot) { view3d::ModelOpacity(view_).setOpacity(opacity, slot); }

void SRViewMXAdd::shouldUpdateDisplayWindowController() { view3d::DisplayPanel(view_).reload(); }

void SRViewMXAdd::alertWithLocalizedTitle(const QString& title, const QString& message) {
    view3d::Alerts::alertWithLocalizedTitle(title, message);
}

}  // namespace mx
