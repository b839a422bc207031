// models::Meshes: the slots' actors and meshes.
#include "plugin/models/ModelsMeshes.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/models/ModelsJawMovement.h"

namespace mx::models {

Meshes::Meshes(SRView* view) : view_(view) { Q_ASSERT(view); }

void Meshes::setSlot(int index, vtkSmartPointer<vtkActor> actor, vtkSmartPointer<vtkPolyData> mesh, Pose pose) {
    if (index < 0 || index >= MXImportedActorSlotCount) return;
    MXModelsViewState& s = SRViewMXModels(view_).state();
    MXModelRecord& record = s.slotRecords[size_t(index)];
    record.mesh = actor ? std::move(mesh) : nullptr;
    if (actor && pose == Pose::IdentityAboutCentre) {
        SRViewMXPolydata::setPolyData(record.mesh, actor);
    } else if (actor) {
        if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
            mapper->SetInputData(record.mesh);
            mapper->Update();
        }
    }
    s.slotActors[size_t(index)] = std::move(actor);
}

void Meshes::replaceMesh(int index, vtkActor* actor, vtkSmartPointer<vtkPolyData> mesh) {
    MXModelRecord& record = SRViewMXModels(view_).state().slotRecords[size_t(index)];
    record.mesh = std::move(mesh);
    SRViewMXPolydata::setPolyData(record.mesh, actor);
}

void Meshes::setPolyData(vtkPolyData* polyData, int index) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor) return;
    if (!MXModelFiles::hasFiniteCoordinates(polyData)) {
        platform::logError(QStringLiteral("model %1 kept : the new mesh has a coordinate that is not a finite number").arg(index));
        return;
    }
    replaceMesh(index, actor, polyData);
}

void Meshes::consolidateModels() {
    JawMovement(view_).withJawAtRest([this] {
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
            vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(slot);
            const MXModelRecord& record = SRViewMXModels(view_).state().slotRecords[size_t(slot)];
            if (!actor || !record.mesh) continue;
            auto world = vtkSmartPointer<vtkPolyData>::New();
            world->DeepCopy(SRViewMXPolydata::mxp_polydataFromPolyData(record.mesh, actor));
            replaceMesh(slot, actor, world);
        }
    });
}

}  // namespace mx::models
