// models::Meshes: the slots' actors and meshes.
#include "plugin/models/ModelsMeshes.h"

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkTransform.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/models/ModelsJawMovement.h"

namespace mx::models {

Meshes::Meshes(SRView* view) : view_(view) { Q_ASSERT(view); }

// The order matters: the mesh and mapper are set first, then the actor is stored, because
// recordPose reads the actor from the slot. The announcement comes last, when actor, mesh and pose
// agree.
void Meshes::setSlot(int index, vtkSmartPointer<vtkActor> actor, vtkSmartPointer<vtkPolyData> mesh, Pose pose) {
    if (index < 0 || index >= MXImportedActorSlotCount) return;
    MXModelsViewState& s = SRViewMXModels(view_).state();
    MXModelRecord& record = s.slotRecords[size_t(index)];
    // Without an actor a passed mesh is dropped, so an empty slot never keeps one.
    record.mesh = actor ? std::move(mesh) : nullptr;
    if (actor && pose == Pose::IdentityAboutCentre) {
        SRViewMXPolydata::setPolyData(record.mesh, actor);
    } else if (actor) {
        if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
            // Only the mapper's input changes here; the actor keeps the position and orientation
            // it came with.
            mapper->SetInputData(record.mesh);
            mapper->Update();
        }
    }
    s.slotActors[size_t(index)] = std::move(actor);
    // Passing true records the pose for the antagonist even while the articulator holds the jaw
    // open; otherwise a newly placed antagonist could be left without a pose of its own.
    recordPose(index, true);
    Announcements::announce(view_, ModelsChange::Slots);
}

// The index is not checked here, so callers must pass a slot they have just found an actor in. The
// mesh is shared, not copied, and nothing is announced.
void Meshes::replaceMesh(int index, vtkActor* actor, vtkSmartPointer<vtkPolyData> mesh) {
    MXModelRecord& record = SRViewMXModels(view_).state().slotRecords[size_t(index)];
    record.mesh = std::move(mesh);
    SRViewMXPolydata::setPolyData(record.mesh, actor);
    // The identity is the antagonist's closed pose too: the jaw movement goes on top of its mesh.
    recordPose(index, true);
}

void Meshes::recordPose(int index, bool closed) {
    if (index < 0 || index >= MXImportedActorSlotCount) return;
    MXModelsViewState& s = SRViewMXModels(view_).state();
    MXModelRecord& record = s.slotRecords[size_t(index)];
    vtkActor* actor = s.slotActors[size_t(index)];
    if (!actor) {
        record.pose = nullptr;
        return;
    }
    // With the jaw open the function leaves the antagonist's earlier pose in place. Without the
    // analysis services there is no jaw movement to keep out, and the pose is taken.
    if (!closed && index == MXImportedActorAntagonist) {
        MXAnalysisServices* analysis = MXAnalysisServices::shared();
        if (analysis && !analysis->isJawAtRest(view_)) return;
    }
    // The matrix as the actor composes it from its parts: the file is written with what is seen.
    auto pose = vtkSmartPointer<vtkMatrix4x4>::New();
    // A copy is needed because the actor reuses its own matrix object: a stored pointer would
    // follow every later move, including the jaw opening.
    pose->DeepCopy(actor->GetMatrix());
    record.pose = pose;
}

void Meshes::placeAt(int index, double x, double y, double z) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor) return;
    actor->SetPosition(x, y, z);
    recordPose(index);
}

void Meshes::turnTo(int index, double x, double y, double z) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor) return;
    actor->SetOrientation(x, y, z);
    recordPose(index);
}

void Meshes::follow(int index, int leader) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    vtkActor* leading = SRViewMXModels(view_).importedActorAtIndex(leader);
    if (!actor || !leading) return;
    SRViewMXPolydata::moveActor(actor, leading);
    recordPose(index);
}

void Meshes::takeMovedPose(int index) { recordPose(index); }

void Meshes::setPolyData(vtkPolyData* polyData, int index) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor) return;
    // Checked before anything is touched, so a refused mesh leaves the slot's old mesh and pose as
    // they were.
    if (!MXModelFiles::hasFiniteCoordinates(polyData)) {
        platform::logError(QStringLiteral("model %1 kept : the new mesh has a coordinate that is not a finite number").arg(index));
        return;
    }
    replaceMesh(index, actor, polyData);
}

// Moves each pose into the points, so the models look unmoved while their matrices become the
// identity. With a pose that shifts by 10 along x, the point (1, 2, 3) is stored as (11, 2, 3). A
// second run straight after changes nothing, as it bakes in an identity.
void Meshes::consolidateModels() {
    JawMovement(view_).withJawAtRest([this] {
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
            vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(slot);
            const MXModelRecord& record = SRViewMXModels(view_).state().slotRecords[size_t(slot)];
            if (!actor || !record.mesh || !record.pose) continue;
            auto transform = vtkSmartPointer<vtkTransform>::New();
            // The record's pose is used, not the actor's matrix, so what is baked in is the pose
            // the model file is written with.
            transform->SetMatrix(record.pose);
            auto world = vtkSmartPointer<vtkPolyData>::New();
            world->DeepCopy(MXMeshUtilities::transformed(record.mesh, transform));
            replaceMesh(slot, actor, world);
        }
    });
}

}  // namespace mx::models
