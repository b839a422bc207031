// models::JawMovement: the antagonist with the jaw at rest and the articulator's movement.
#include "plugin/models/ModelsJawMovement.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>

#include "host/surface/SRView.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/models/ModelsMeshes.h"

namespace mx::models {

JawMovement::JawMovement(SRView* view) : view_(view) { Q_ASSERT(view); }

void JawMovement::applyJawMovements() {
    vtkActor* antagonist = SRViewMXModels(view_).importedActorAtIndex(MXImportedActorAntagonist);
    if (!antagonist) return;
    if (MXAnalysisServices* analysis = MXAnalysisServices::shared()) analysis->applyJawMovementsToActor(view_, antagonist);
    // The jaw closed (at rest) is the antagonist's pose; an opened jaw is only shown.
    Meshes(view_).takeMovedPose(MXImportedActorAntagonist);
}
void JawMovement::withJawAtRest(const std::function<void()>& work) {
    MXAnalysisServices* analysis = MXAnalysisServices::shared();
    if (!analysis || !SRViewMXModels(view_).hasAntagonistModelActor()) {
        work();
        return;
    }
    const QPointer<SRView> view(view_);
    // Only the outermost call closes and opens the jaw: an inner restore would open it while the
    // outer work still reads it at rest.
    const bool outermost = SRViewMXModels(view_).state().jawAtRestDepth++ == 0;
    if (outermost) analysis->resetOpeningForArchive(view_);
    work();
    if (!view) return;
    if (--SRViewMXModels(view_).state().jawAtRestDepth == 0 && outermost) analysis->restoreOpeningForArchive(view_);
}

void JawMovement::antagonistDidDrag(vtkMatrix4x4* poseAtPress) {
    vtkActor* antagonist = SRViewMXModels(view_).importedActorAtIndex(MXImportedActorAntagonist);
    vtkPolyData* mesh = SRViewMXModels(view_).state().slotRecords[size_t(MXImportedActorAntagonist)].mesh;
    if (!antagonist || !mesh || !poseAtPress) return;
    // The drag seen from the jaw at rest: the pose at the press (the jaw movement) taken off the
    // pose at the release.
    auto jawTakenOff = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Invert(poseAtPress, jawTakenOff);
    auto atRest = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Multiply4x4(jawTakenOff, antagonist->GetMatrix(), atRest);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(atRest);
    Meshes(view_).setPolyData(MXMeshUtilities::transformed(mesh, transform), MXImportedActorAntagonist);
}
}  // namespace mx::models
