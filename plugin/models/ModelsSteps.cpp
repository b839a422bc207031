// models::Steps: the model slots' steps of a workspace's start and end (MXSRWorkspaceSteps.h),
// registered when the library loads: the slots' opacities of a new workspace, the models restored
// (those kept hidden hidden again) and saved, the clipping and matching windows and actors released.
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MatchingWindow.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::models {

namespace {

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 1 (with the view's state): every slot opaque.
    WorkspaceSteps::add(Phase::Start, 11, QStringLiteral("model opacities"),
                        [](SRView*) { MXModelsProcessState::shared().modelOpacity.fill(1.0); });
    // Start 4: the imported models of the series.
    WorkspaceSteps::add(Phase::Start, 40, QStringLiteral("models restored"), [](SRView* view) { Files(view).restoreImportedActors(); });
    // After the default opacities (Start 9): the models kept hidden stay hidden.
    WorkspaceSteps::add(Phase::Start, 95, QStringLiteral("hidden models"), [](SRView* view) { Files(view).hideMarkedModels(); });

    // End 1: the models are saved.
    WorkspaceSteps::add(Phase::End, 10, QStringLiteral("models saved"), [](SRView* view) { Files(view).saveAll(); });
    // End 9: the clipping window.
    WorkspaceSteps::add(Phase::End, 90, QStringLiteral("clipping window"), [](SRView* view) { SRViewMXClipping(view).closeClipPlaneWindow(); });
    // End 10: the models once more.
    WorkspaceSteps::add(Phase::End, 100, QStringLiteral("models saved again"), [](SRView* view) { Files(view).saveAll(); });
    // End 12: models 0 to 3 (not asked by the user).
    WorkspaceSteps::add(Phase::End, 120, QStringLiteral("models deleted"), [](SRView* view) {
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) Import(view).deleteImportedActorAtIndex(slot, false);
    });
    // End 15: the clipping actors.
    WorkspaceSteps::add(Phase::End, 150, QStringLiteral("clipping actors"), [](SRView* view) { SRViewMXClipping(view).deleteClippingActors(); });
    // End 18 to 20: the matching landmarks, window and target.
    WorkspaceSteps::add(Phase::End, 180, QStringLiteral("matching landmarks"),
                        [](SRView* view) { SRViewMXMatching(view).removeAllICP3DPoints(); });
    WorkspaceSteps::add(Phase::End, 190, QStringLiteral("matching window"), [](SRView* view) { MatchingWindow(view).close(); });
    WorkspaceSteps::add(Phase::End, 200, QStringLiteral("matching target"), [](SRView* view) { SRViewMXMatching(view).deleteICPTarget(); });
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::models
