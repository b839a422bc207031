// models::Meshes: the slots' actors and meshes.
#include "plugin/models/ModelsMeshes.h"

#include <vtkActor.h>
#include <vtkPolyData.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/models/ModelsJawMovement.h"

namespace mx::models {

Meshes::Meshes(SRView* view) : view_(view) { Q_ASSERT(view); }

void Meshes::setSlot(int index, vtkSmartPointer<vtkActor> actor) {
    if (index < 0 || index >= MXImportedActorSlotCount) return;
    SRViewMXModels(view_).state().slotActors[size_t(index)] = std::move(actor);
}

void Meshes::setPolyData(vtkPolyData* polyData, int index) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    if (!actor) return;
    if (!MXModelFiles::hasFiniteCoordinates(polyData)) {
        platform::logError(QStringLiteral("model %1 kept : the new mesh has a coordinate that is not a finite number").arg(index));
        return;
    }
    SRViewMXPolydata::setPolyData(polyData, actor);
}

void Meshes::consolidateModels() {
    JawMovement(view_).withJawAtRest([this] {
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
            SRViewMXPolydata::consolidate(SRViewMXModels(view_).importedActorAtIndex(slot));
    });
}

}  // namespace mx::models
