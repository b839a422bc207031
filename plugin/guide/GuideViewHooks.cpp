// guide::ViewHooks: what the guide hands the 3D view besides its tools, modes and steps, registered
// when the library loads: the refused actor mode of each design that holds the actors still (its
// row of kGuideTypes) with its message, and the guide's questions that the models ask
// (view3d::SharedAlerts).
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

void registerActorModeRefusals() {
    for (const GuideTypeRow& row : kGuideTypes) {
        if (!row.actorsHeldStill) continue;
        view3d::Modes::ActorModeRefusal refusal;
        refusal.refuses = [](SRView*) {
            platform::log(QStringLiteral("mode == MXSRModeTSDrillGuide : Cannot setInteractorStyleTrackballActor"));
            return true;
        };
        refusal.alert = Alerts::actorModeDisabled;
        view3d::Modes::setActorModeRefusal(row.mode, std::move(refusal));
    }
}

void registerSharedAlerts() {
    view3d::SharedAlerts::setQuestion(QString::fromLatin1(Alerts::kDrillGuideDeletion), [](SRView*) { return Alerts::drillGuideDeletion(); });
    view3d::SharedAlerts::setQuestion(QString::fromLatin1(Alerts::kDrillGuideDeletionUndoable),
                                      [](SRView*) { return Alerts::drillGuideDeletionUndoable(); });
    view3d::SharedAlerts::setQuestion(QString::fromLatin1(Alerts::kUndercutsModelDeletion), Alerts::undercutsModelDeletion);
}

const bool registered = (registerActorModeRefusals(), registerSharedAlerts(), true);

}  // namespace

}  // namespace mx::guide
