// models::Placement: turning the models about their centre of mass, with the models locked to them.
#include "plugin/models/ModelsPlacement.h"

#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "host/surface/SRView.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsFiles.h"

namespace mx::models {

Placement::Placement(SRView* view) : view_(view) { Q_ASSERT(view); }

void Placement::rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree) {
    rotateImportedActorAtIndex(index, 0.0, yInDegree, zInDegree);
}

void Placement::rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree) {
    SRViewMXAdd add(view_);
    // 1, 2. The guide and a high-quality undercut-free model may have to go first.
    if (!Import(view_).allowsChangeForImportedActorAtIndex(index)) return;
    const int guideSlot = SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    if (index == guideSlot) {
        if (!view3d::SharedAlerts::ask(QStringLiteral("undercutsModelDeletion"), view_)) return;  // the guide's question
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->removeNoUndercutsActor(view_);
    }
    // 3. A model to turn.
    if (!SRViewMXModels(view_).importedActorAtIndex(index)) {
        models::Alerts::noImportedObject(index);
        return;
    }
    view3d::SectionCuts(add.view()).deleteOutlineForModelAtIndex(index);
    // The models turn at rest: the antagonist's mesh never takes the articulator's opening, and the
    // open jaw is shown again afterwards.
    QList<int> followers;
    JawMovement(view_).withJawAtRest([&] { followers = turnWithFollowers(index, xInDegree, yInDegree, zInDegree); });
    // The followers' outlines are those of the models as the view shows them.
    for (int slot : followers) view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(slot);
    // The turned models are stored at once, together: a kill leaves all of them as they were or
    // all turned.
    QList<int> moved{index};
    moved += followers;
    Files(view_).storeMovedModels(moved);
    // 9. The guide rests on the model that turned; a flip about y leaves the jaw to be asked.
    if (index == guideSlot) {
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->deleteDrillGuideActors(view_);
        if (yInDegree != 0.0) Jaw(view_).setIsMaxillaryUndefined(true);
    }
    // 10.
    view3d::SectionCuts(add.view()).deleteOutlineForModelAtIndex(index);
    view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(index);
    Selection(view_).unselectImportedActorAtIndex(index);
    view_->setNeedsDisplay(true);
}

QList<int> Placement::turnWithFollowers(int index, double xInDegree, double yInDegree, double zInDegree) {
    // 5, 6. One transform about the centre of mass of the turned model, for it and its followers.
    double c[3];
    SRViewMXPolydata::centerOfMass(c, SRViewMXModels(view_).worldMeshAtIndex(index));
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->PostMultiply();
    transform->Translate(-c[0], -c[1], -c[2]);
    transform->RotateX(xInDegree);
    transform->RotateY(yInDegree);
    transform->RotateZ(zInDegree);
    transform->Translate(c[0], c[1], c[2]);
    // The locks are read before anything moves.
    const bool waxUpLocked = Locks(view_).isWaxUpLocked();
    const bool antagonistLocked = Locks(view_).isAntagonistLocked();
    applyTransform(transform, index);
    // 8. The followers: models locked to the working model move with it, and the working model
    //    moves with a locked wax-up or antagonist. An unlocked wax-up carries nothing along: the
    //    antagonist follows the working model, not the wax-up.
    QList<int> followers;
    auto follow = [&](int slot) {
        applyTransform(transform, slot);
        followers.append(slot);
    };
    const bool studyFollows = SRViewMXModels(view_).hasStudyModelActor() &&
                              ((index == MXImportedActorWaxUp && waxUpLocked) || (index == MXImportedActorAntagonist && antagonistLocked));
    const bool groupMoves = index == MXImportedActorStudyModel || studyFollows;
    if (studyFollows) follow(MXImportedActorStudyModel);
    if (groupMoves && SRViewMXModels(view_).hasWaxUpModelActor() && waxUpLocked && index != MXImportedActorWaxUp)
        follow(MXImportedActorWaxUp);
    if (groupMoves && SRViewMXModels(view_).hasAntagonistModelActor() && antagonistLocked && index != MXImportedActorAntagonist)
        follow(MXImportedActorAntagonist);
    return followers;
}

void Placement::applyTransform(vtkTransform* transform, int index) {
    JawMovement(view_).withJawAtRest([&] {
        vtkSmartPointer<vtkPolyData> world = SRViewMXModels(view_).worldMeshAtIndex(index);
        if (!world) return;
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputData(world);
        filter->SetTransform(transform);
        filter->Update();
        vtkSmartPointer<vtkPolyData> moved = filter->GetOutput();
        Meshes(view_).setPolyData(moved, index);
    });
}

}  // namespace mx::models
