// models::ViewHooks: what the models hand the 3D view besides their modes, steps and actor handlers,
// registered when the library loads: the refused actor mode of the matching mode while landmarks
// are picked, with its message; the slot the matching pair moves (view3d::ModelSlots); and the
// messages of a missing model that the guide shows (view3d::SharedAlerts).
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRModelSlots.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::models {

namespace {

bool hasModel(SRView* view, int slot) { return SRViewMXModels(view).importedActorAtIndex(slot) != nullptr; }

// Matching moves the model of the pair: pair 0 the working model (the wax-up without one), 1 the
// wax-up, 2 the bite, 3 the antagonist.
int movedByMatching(SRView* view) {
    switch (SRViewMXModels(view).icpMode()) {
    case 0: return hasModel(view, MXImportedActorStudyModel) ? MXImportedActorStudyModel : MXImportedActorWaxUp;
    case 1: return MXImportedActorWaxUp;
    case 2: return MXImportedActorBite;
    case 3: return MXImportedActorAntagonist;
    default: return -1;
    }
}

void registerActorModeRefusal() {
    view3d::Modes::ActorModeRefusal refusal;
    refusal.refuses = [](SRView* view) {
        if (SRViewMXMatching(view).sourceLandmarkCount() <= 0) return false;
        platform::log(QStringLiteral("mode == MXSRModeICP && icpSource3DPointsArray.count > 0 : Cannot setInteractorStyleTrackballActor"));
        return true;
    };
    refusal.alert = [](SRView*) { view3d::Alerts::alertActorModeDisabledICP(); };
    view3d::Modes::setActorModeRefusal(MXSRModeICP, std::move(refusal));
}

void registerSharedAlerts() {
    view3d::SharedAlerts::setMessage(QString::fromLatin1(Alerts::kNoImportedObject), [](int) { Alerts::noImportedObject(); });
    view3d::SharedAlerts::setMessage(QString::fromLatin1(Alerts::kNoImportedObjectInSlot), [](int slot) { Alerts::noImportedObject(slot); });
}

const bool registered = (registerActorModeRefusal(), view3d::ModelSlots::setMovedByMatching(movedByMatching), registerSharedAlerts(), true);

}  // namespace

}  // namespace mx::models
