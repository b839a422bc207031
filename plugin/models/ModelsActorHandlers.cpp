// models::ActorHandlers: the model slots' part of the actor interaction mode of the 3D view
// (view3d::ActorHandlers, steps in MXSRActorHandlers.h): slots 0 to 3 selected while the mode lasts,
// a press on a model (the lock message, its
// outline cache dropped, the locked followers of the working model hidden while it is dragged), the
// clipping plane's preview while it is dragged and at its release, and the release of a moved model
// (its record takes the pose it was dragged to, its locked followers follow, the models are
// consolidated with the jaw at rest, the outlines rebuilt), whichever button dragged it.
#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkProp.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx::models {

namespace {

using view3d::ActorEvent;
using view3d::ActorHandlers;

MXModelsViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXModelsViewState>(); }

// The model slot (0 to 3) holding `prop`, or -1.
int slotOf(SRView* view, vtkProp* prop) {
    SRViewMXModels models(view);
    int slot = -1;
    for (int candidate = MXImportedActorStudyModel; candidate <= MXImportedActorBite; ++candidate)
        if (prop == models.importedActorAtIndex(candidate)) slot = candidate;
    return slot;
}

// The working model starts a drag: its locked followers hide until the release.
void studyModelWillDrag(SRView* view) {
    MXModelsViewState& s = stateOf(view);
    Locks locks(view);
    if (s.studyModelIsDragging || (!locks.isWaxUpLocked() && !locks.isAntagonistLocked())) return;
    SRViewMXAdd add(view);
    s.studyModelIsDragging = true;
    s.model1OpacityBeforeDrag = add.getOpacityForImportedActorAtIndex(MXImportedActorWaxUp);
    s.model2OpacityBeforeDrag = add.getOpacityForImportedActorAtIndex(MXImportedActorAntagonist);
    if (locks.isWaxUpLocked()) add.setOpacity(0.0, MXImportedActorWaxUp);
    if (locks.isAntagonistLocked()) add.setOpacity(0.0, MXImportedActorAntagonist);
}

// The drag ended: the followers get their opacities back.
void studyModelDidDrag(SRView* view) {
    MXModelsViewState& s = stateOf(view);
    if (!s.studyModelIsDragging) return;
    s.studyModelIsDragging = false;
    SRViewMXAdd add(view);
    add.setOpacity(s.model1OpacityBeforeDrag, MXImportedActorWaxUp);
    add.setOpacity(s.model2OpacityBeforeDrag, MXImportedActorAntagonist);
}

// The unlocked working model moved: its locked followers take its placement. The slots that
// followed.
QList<int> followersFollow(SRView* view, vtkProp* prop) {
    SRViewMXModels models(view);
    Locks locks(view);
    vtkActor* study = models.importedActorAtIndex(MXImportedActorStudyModel);
    if (!prop || prop != study || locks.isStudyModelLocked()) return {};
    QList<int> followers;
    for (int follower : {int(MXImportedActorWaxUp), int(MXImportedActorAntagonist)}) {
        const bool locked = follower == MXImportedActorWaxUp ? locks.isWaxUpLocked() : locks.isAntagonistLocked();
        if (!locked || !models.importedActorAtIndex(follower)) continue;
        Meshes(view).follow(follower, MXImportedActorStudyModel);
        followers.append(follower);
    }
    return followers;
}

// A press: a model's outline cache goes, the working model starts its drag, the antagonist's pose
// (its jaw movement) is kept for the release.
bool pressed(SRView* view, vtkProp* prop) {
    Locks(view).checkAndAlertIsLockedImportedActor(prop);
    const int slot = prop ? slotOf(view, prop) : -1;
    stateOf(view).antagonistPoseAtPress = nullptr;
    if (slot < 0) return false;
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(slot);
    if (slot == MXImportedActorStudyModel) studyModelWillDrag(view);
    if (slot == MXImportedActorAntagonist) {
        auto pose = vtkSmartPointer<vtkMatrix4x4>::New();
        pose->DeepCopy(SRViewMXModels(view).importedActorAtIndex(slot)->GetMatrix());
        stateOf(view).antagonistPoseAtPress = pose;
    }
    return false;
}

bool clippingPlanePreview(SRView* view, vtkProp* prop) {
    SRViewMXClipping clipping(view);
    if (prop == clipping.clippingPlaneActor()) clipping.mx_clipIsoSurfaceForPreview(true);
    return false;
}

bool clippingPlaneReleased(SRView* view, vtkProp* prop) {
    SRViewMXClipping clipping(view);
    if (prop != clipping.clippingPlaneActor()) return false;
    clipping.mx_clipIsoSurfaceForPreview(true);
    return true;
}

bool modelMoved(SRView* view, vtkProp* prop) {
    const int slot = slotOf(view, prop);
    if (slot < 0) return false;
    models::JawMovement placement(view);
    MXModelsViewState& s = stateOf(view);
    // The antagonist's pose is its jaw movement: what the drag added goes into its mesh at rest.
    // Any other model's record takes the pose it was dragged to.
    if (slot == MXImportedActorAntagonist && s.antagonistPoseAtPress)
        placement.antagonistDidDrag(s.antagonistPoseAtPress);
    else
        Meshes(view).takeMovedPose(slot);
    s.antagonistPoseAtPress = nullptr;
    // A locked antagonist follows the working model at rest, and the placements are baked at rest;
    // the view shows the open jaw again afterwards.
    QList<int> followers;
    placement.withJawAtRest([&] {
        followers = followersFollow(view, prop);
        Meshes(view).consolidateModels();
    });
    // The followers' outlines are those of the models as the view shows them.
    for (int follower : followers) view3d::SectionCuts(view).loadOutlineForModelAtIndex(follower);
    studyModelDidDrag(view);
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*h);
    return false;
}

bool modelOutline(SRView* view, vtkProp* prop) {
    const int slot = slotOf(view, prop);
    if (slot >= 0) view3d::SectionCuts(view).loadOutlineForModelAtIndex(slot);
    return false;
}

bool modeEntered(SRView* view, vtkProp*) {
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorAntagonist; ++slot) Selection(view).selectImportedActorAtIndex(slot);
    return false;
}

bool modeLeft(SRView* view, vtkProp*) {
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorAntagonist; ++slot) Selection(view).unselectImportedActorAtIndex(slot);
    return false;
}

void registerHandlers() {
    ActorHandlers::add(ActorEvent::ModeEntered, 10, QStringLiteral("models"), modeEntered);
    ActorHandlers::add(ActorEvent::ModeLeft, 10, QStringLiteral("models"), modeLeft);
    ActorHandlers::add(ActorEvent::MouseDown, 10, QStringLiteral("models"), pressed);
    ActorHandlers::add(ActorEvent::Dragged, 10, QStringLiteral("clipping plane"), clippingPlanePreview);
    ActorHandlers::add(ActorEvent::Released, 10, QStringLiteral("clipping plane"), clippingPlaneReleased);
    ActorHandlers::add(ActorEvent::Released, 30, QStringLiteral("model moved"), modelMoved);
    ActorHandlers::add(ActorEvent::Released, 50, QStringLiteral("model outline"), modelOutline);
}

const bool registered = (registerHandlers(), true);

}  // namespace

}  // namespace mx::models
