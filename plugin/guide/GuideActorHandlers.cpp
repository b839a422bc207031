// guide::ActorHandlers: the guide's part of the actor interaction mode of the 3D view
// (view3d::ActorHandlers, steps in MXSRActorHandlers.h): moving the model the guide rests on (or the
// wax-up locked to the working model) asks first whether the undercut-free model may go, and a
// release of that model drops the guide's surface volume.
#include <vtkActor.h>
#include <vtkProp.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/Input.h"

namespace mx::guide {

namespace {

using view3d::ActorEvent;
using view3d::ActorHandlers;

// A press on the guide's model: a model that may not change stops the press here; else the
// undercut-free model goes when the user agrees, or the actor mode ends.
bool pressed(SRView* view, vtkProp* prop) {
    MXModelServices* m = MXModelServices::shared();
    if (!m || !prop) return false;
    SRViewMXAdd add(view);
    vtkActor* study = m->importedActorAtIndex(view, MXImportedActorStudyModel);
    vtkActor* waxUp = m->importedActorAtIndex(view, MXImportedActorWaxUp);
    const int guideSlot = Queries::modelSlot(view);
    vtkActor* guideModel = guideSlot == MXImportedActorStudyModel ? study : waxUp;
    if (!guideModel || (prop != guideModel && !(prop == waxUp && m->isWaxUpLocked(view) && study))) return false;
    if (!m->allowsChangeForImportedActorAtIndex(view, guideSlot, false)) return true;
    if (Alerts::undercutsModelDeletion(view)) {
        UndercutsView(view).removeNoUndercutsActor();
    } else {
        view3d::Input(add.view()).keyAKeyUp();
    }
    return false;
}

bool released(SRView* view, vtkProp* prop) {
    MXModelServices* m = MXModelServices::shared();
    if (!m) return false;
    const int guideSlot = Queries::modelSlot(view);
    if (prop == m->importedActorAtIndex(view, guideSlot) && guideSlot >= MXImportedActorStudyModel && guideSlot <= MXImportedActorBite)
        SurfaceVolumeHost::discard(view);
    return false;
}

void registerHandlers() {
    ActorHandlers::add(ActorEvent::MouseDown, 20, QStringLiteral("guide model"), pressed);
    ActorHandlers::add(ActorEvent::Released, 40, QStringLiteral("guide model"), released);
}

const bool registered = (registerHandlers(), true);

}  // namespace

}  // namespace mx::guide
