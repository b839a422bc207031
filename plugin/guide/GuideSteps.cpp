// guide::Steps: the guide's steps of a workspace's start and end (MXSRWorkspaceSteps.h), registered
// when the library loads: the surface volume's flags cleared, the radiographic markers, the guide's
// surface volume computed ahead, and at the end the guide's builds stopped and its window, records,
// markers and meshes released.
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::guide {

namespace {

bool hasModel(MXModelServices* m, SRView* view, int slot) { return m->importedActorAtIndex(view, slot) != nullptr; }

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 1 (the state of a new workspace): the surface volume's flags and its pending preview
    // request cleared (a volume kept from the last workspace stays until something deletes it).
    WorkspaceSteps::add(Phase::Start, 12, QStringLiteral("surface volume flags"), [](SRView* view) {
        if (MXGuideViewState* state = MXSRViewPlanState::forView(view).existingFeature<MXGuideViewState>())
            if (state->surfaceVolume) state->surfaceVolume->reset();
    });
    // Start 5c: the radiographic markers.
    WorkspaceSteps::add(Phase::Start, 53, QStringLiteral("radiographic markers"),
                        [](SRView* view) { SRViewMXGlassBall(view).loadMXGlassBall(); });
    // Start 14: the guide's surface volume, when a model exists and the jaw is known.
    WorkspaceSteps::add(Phase::Start, 140, QStringLiteral("surface volume"), [](SRView* view) {
        MXModelServices* m = MXModelServices::shared();
        if (m && (hasModel(m, view, MXImportedActorStudyModel) || hasModel(m, view, MXImportedActorWaxUp)) &&
            SurfaceVolumeHost::readyType(view) == 0 && !m->isMaxillaryUndefined(view)) {
            platform::log(QStringLiteral("Pre Compute Surface VolumeData"));
            SurfaceVolumeHost::compute(view);
        }
    });

    // End 3: running builds stop at their next check.
    WorkspaceSteps::add(Phase::End, 30, QStringLiteral("guide builds stopped"),
                        [](SRView* view) { Build(view).cancel(); });
    // End 5: the guide window.
    WorkspaceSteps::add(Phase::End, 50, QStringLiteral("guide window"),
                        [](SRView* view) { SettingsWindow(view).close(); });
    // End 14: the guide.
    WorkspaceSteps::add(Phase::End, 140, QStringLiteral("guide released"),
                        [](SRView* view) { SRViewMXDrillGuide(view).releaseDrillGuide(); });
    // End 17d: the markers.
    WorkspaceSteps::add(Phase::End, 174, QStringLiteral("radiographic markers"),
                        [](SRView* view) { SRViewMXGlassBall(view).closeAndReleaseMXGlassBall(); });
    // End 21, 22: the built guide mesh and the surface volume. The built mesh is handed to the
    // main thread and shown (or dropped) at once: dropping the build drops a build under way.
    WorkspaceSteps::add(Phase::End, 210, QStringLiteral("guide mesh"),
                        [](SRView* view) { Build(view).reset(); });
    // The guide's actors stop observing the guide's announcements with the surface volume's step,
    // the last of the guide's.
    WorkspaceSteps::add(Phase::End, 220, QStringLiteral("surface volume"), [](SRView* view) {
        SurfaceVolumeHost::discard(view);
        if (MXGuideViewState* state = MXSRViewPlanState::forView(view).existingFeature<MXGuideViewState>()) state->stopObserving();
    });
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::guide
