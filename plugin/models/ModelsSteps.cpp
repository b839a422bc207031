// models::Steps: the model slots' steps of a workspace's start and end (MXSRWorkspaceSteps.h),
// registered when the library loads: the slots' opacities of a new workspace, the models restored
// and saved, the clipping and matching windows and actors released.
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::models {

namespace {

// Runs `action` with the registered model services (nothing without them).
template <class Action>
view3d::WorkspaceSteps::Step withModels(Action action) {
    return [action](SRView* view) {
        if (MXModelServices* m = MXModelServices::shared()) action(m, view);
    };
}

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 1 (with the view's state): every slot opaque.
    WorkspaceSteps::add(Phase::Start, 11, QStringLiteral("model opacities"),
                        [](SRView*) { MXModelsProcessState::shared().modelOpacity.fill(1.0); });
    // Start 4: the imported models of the series.
    WorkspaceSteps::add(Phase::Start, 40, QStringLiteral("models restored"),
                        withModels([](MXModelServices* m, SRView* view) { m->restoreImportedActors(view); }));

    // End 1: the models are saved.
    WorkspaceSteps::add(Phase::End, 10, QStringLiteral("models saved"),
                        withModels([](MXModelServices* m, SRView* view) { m->saveImportedActors(view); }));
    // End 9: the clipping window.
    WorkspaceSteps::add(Phase::End, 90, QStringLiteral("clipping window"),
                        withModels([](MXModelServices* m, SRView* view) { m->closeClipPlaneWindow(view); }));
    // End 10: the models once more.
    WorkspaceSteps::add(Phase::End, 100, QStringLiteral("models saved again"),
                        withModels([](MXModelServices* m, SRView* view) { m->saveImportedActors(view); }));
    // End 12: models 0 to 3 (not asked by the user).
    WorkspaceSteps::add(Phase::End, 120, QStringLiteral("models deleted"), withModels([](MXModelServices* m, SRView* view) {
                            for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
                                m->deleteImportedActorAtIndex(view, slot, false);
                        }));
    // End 15: the clipping actors.
    WorkspaceSteps::add(Phase::End, 150, QStringLiteral("clipping actors"),
                        withModels([](MXModelServices* m, SRView* view) { m->deleteClippingActors(view); }));
    // End 18 to 20: the matching landmarks, window and target.
    WorkspaceSteps::add(Phase::End, 180, QStringLiteral("matching landmarks"),
                        withModels([](MXModelServices* m, SRView* view) { m->removeAllICP3DPoints(view); }));
    WorkspaceSteps::add(Phase::End, 190, QStringLiteral("matching window"),
                        withModels([](MXModelServices* m, SRView* view) { m->closeICPWindow(view); }));
    WorkspaceSteps::add(Phase::End, 200, QStringLiteral("matching target"),
                        withModels([](MXModelServices* m, SRView* view) { m->deleteICPTarget(view); }));
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::models
