// SRViewMXModels: turning the models about their centre of mass, with the models locked to them.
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

namespace mx {

void SRViewMXModels::rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree) {
    rotateImportedActorAtIndex(index, 0.0, yInDegree, zInDegree);
}

void SRViewMXModels::rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree) {
    SRViewMXAdd add(view_);
    // 1, 2. The guide and a high-quality undercut-free model may have to go first.
    if (!allowsChangeForImportedActorAtIndex(index)) return;
    const int guideSlot = indexOfImportedActorForDrillGuide();
    if (index == guideSlot) {
        if (!view3d::SharedAlerts::ask(QStringLiteral("undercutsModelDeletion"), view_)) return;  // the guide's question
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->removeNoUndercutsActor(view_);
    }
    // 3. A model to turn.
    if (!importedActorAtIndex(index)) {
        models::Alerts::noImportedObject(index);
        return;
    }
    view3d::SectionCuts(add.view()).deleteOutlineForModelAtIndex(index);
    // The models turn at rest: the antagonist's mesh never takes the articulator's opening, and the
    // open jaw is shown again afterwards.
    QList<int> followers;
    withJawAtRest([&] { followers = turnWithFollowers(index, xInDegree, yInDegree, zInDegree); });
    // The followers' outlines are those of the models as the view shows them.
    for (int slot : followers) view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(slot);
    // The turned models are stored at once, together: a kill leaves all of them as they were or
    // all turned.
    QList<int> moved{index};
    moved += followers;
    storeMovedModels(moved);
    // 9. The guide rests on the model that turned; a flip about y leaves the jaw to be asked.
    if (index == guideSlot) {
        if (MXGuideServices* guides = MXGuideServices::shared()) guides->deleteDrillGuideActors(view_);
        if (yInDegree != 0.0) setIsMaxillaryUndefined(true);
    }
    // 10.
    view3d::SectionCuts(add.view()).deleteOutlineForModelAtIndex(index);
    view3d::SectionCuts(add.view()).loadOutlineForModelAtIndex(index);
    unselectImportedActorAtIndex(index);
    view_->setNeedsDisplay(true);
}

QList<int> SRViewMXModels::turnWithFollowers(int index, double xInDegree, double yInDegree, double zInDegree) {
    // 5, 6. One transform about the centre of mass of the turned model, for it and its followers.
    double c[3];
    SRViewMXPolydata::centerOfMass(c, worldMeshAtIndex(index));
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->PostMultiply();
    transform->Translate(-c[0], -c[1], -c[2]);
    transform->RotateX(xInDegree);
    transform->RotateY(yInDegree);
    transform->RotateZ(zInDegree);
    transform->Translate(c[0], c[1], c[2]);
    // The locks are read before anything moves.
    const bool waxUpLocked = isWaxUpLocked();
    const bool antagonistLocked = isAntagonistLocked();
    applyTransform(transform, index);
    // 8. The followers: models locked to the working model move with it, and the working model
    //    moves with a locked wax-up or antagonist. An unlocked wax-up carries nothing along: the
    //    antagonist follows the working model, not the wax-up.
    QList<int> followers;
    auto follow = [&](int slot) {
        applyTransform(transform, slot);
        followers.append(slot);
    };
    const bool studyFollows = hasStudyModelActor() && ((index == MXImportedActorWaxUp && waxUpLocked) ||
                                                       (index == MXImportedActorAntagonist && antagonistLocked));
    const bool groupMoves = index == MXImportedActorStudyModel || studyFollows;
    if (studyFollows) follow(MXImportedActorStudyModel);
    if (groupMoves && hasWaxUpModelActor() && waxUpLocked && index != MXImportedActorWaxUp) follow(MXImportedActorWaxUp);
    if (groupMoves && hasAntagonistModelActor() && antagonistLocked && index != MXImportedActorAntagonist)
        follow(MXImportedActorAntagonist);
    return followers;
}

void SRViewMXModels::applyTransform(vtkTransform* transform, int index) {
    withJawAtRest([&] {
        vtkSmartPointer<vtkPolyData> world = worldMeshAtIndex(index);
        if (!world) return;
        auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        filter->SetInputData(world);
        filter->SetTransform(transform);
        filter->Update();
        vtkSmartPointer<vtkPolyData> moved = filter->GetOutput();
        setPolyData(moved, index);
    });
}

bool SRViewMXModels::isBoundaryUpForPolyData(vtkPolyData* polyData, bool* error) {
    return MXMeshUtilities::isBoundaryUp(polyData, error);
}

}  // namespace mx
