// teeth::ActorHandlers: the 3D teeth's part of the actor interaction mode of the 3D view
// (view3d::ActorHandlers, steps in MXSRActorHandlers.h): every tooth selected while the mode lasts,
// a press selects the tooth, a drag moves an
// extraction preview with it, the release of a tooth stores its placement, and the extraction
// previews follow the working model when it was moved.
#include <vtkActor.h>
#include <vtkProp.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::teeth {

namespace {

using view3d::ActorEvent;
using view3d::ActorHandlers;

// Whether `prop` is the model of slot 0 to 3.
bool isModel(SRView* view, vtkProp* prop) {
    MXModelServices* m = MXModelServices::shared();
    for (int slot = MXImportedActorStudyModel; m && slot <= MXImportedActorBite; ++slot)
        if (prop == m->importedActorAtIndex(view, slot)) return true;
    return false;
}

bool pressed(SRView* view, vtkProp* prop) {
    Selection(view).selectToothActor(prop);
    return false;
}

bool dragged(SRView* view, vtkProp* prop) {
    Extraction(view).extractorToothWillMoveForActor(prop);
    return false;
}

// Anything but a model is a tooth: its placement is stored (the later steps are the models').
bool toothReleased(SRView* view, vtkProp* prop) {
    if (isModel(view, prop)) return false;
    CustomPositions(view).updateExtraPropsForToothActor(vtkActor::SafeDownCast(prop));
    Extraction(view).extractorToothDidMoveForActor(prop);
    return true;
}

// The working model moved: the extraction previews follow it.
bool workingModelReleased(SRView* view, vtkProp* prop) {
    MXModelServices* m = MXModelServices::shared();
    vtkProp* picked = MXSRViewPlanState::forView(view).pickedActor;
    if (!m || !isModel(view, prop)) return false;
    if (picked && picked == m->importedActorAtIndex(view, MXImportedActorStudyModel))
        Extraction(view).loadExtractPreviews();
    return false;
}

void registerHandlers() {
    ActorHandlers::add(ActorEvent::ModeEntered, 30, QStringLiteral("teeth"), [](SRView* view, vtkProp*) {
        Selection(view).selectAllTeeth();
        return false;
    });
    ActorHandlers::add(ActorEvent::ModeLeft, 30, QStringLiteral("teeth"), [](SRView* view, vtkProp*) {
        Selection(view).unselectAllTeeth();
        return false;
    });
    ActorHandlers::add(ActorEvent::MouseDown, 30, QStringLiteral("teeth"), pressed);
    ActorHandlers::add(ActorEvent::Dragged, 20, QStringLiteral("extraction preview"), dragged);
    ActorHandlers::add(ActorEvent::Released, 20, QStringLiteral("tooth"), toothReleased);
    ActorHandlers::add(ActorEvent::Released, 60, QStringLiteral("extraction previews"), workingModelReleased);
}

const bool registered = (registerHandlers(), true);

}  // namespace

}  // namespace mx::teeth
