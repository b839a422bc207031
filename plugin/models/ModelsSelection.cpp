// models::Selection: the selection and model colours of the slots.
#include "plugin/models/ModelsSelection.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::models {

Selection::Selection(SRView* view) : view_(view) { Q_ASSERT(view); }

void Selection::selectImportedActorAtIndex(int index) {
    vtkActor* actor = SRViewMXModels(view_).importedActorAtIndex(index);
    // An empty slot or a model that is not draggable keeps its present colour, and no redraw is
    // requested.
    if (!actor || !actor->GetDragable()) return;
    double rgb[3];
    MXModelSlots::selectionColor(rgb, index);
    actor->GetProperty()->SetColor(rgb);
    view_->setNeedsDisplay(true);
}

void Selection::unselectImportedActorAtIndex(int index) {
    if (!SRViewMXModels(view_).importedActorAtIndex(index)) return;
    // The queued block holds a guarded view pointer and the slot number, not the actor or this
    // short-lived object: before it runs the view may go, or the slot may be emptied or refilled,
    // so both are checked again inside.
    QPointer<SRView> view(view_);
    platform::Dispatch::mainAsync([view, index] {
        if (!view) return;
        vtkActor* actor = SRViewMXModels(view).importedActorAtIndex(index);
        if (!actor) return;
        double rgb[3];
        MXModelSlots::rgbColor(rgb, index);
        actor->GetProperty()->SetColor(rgb);
        view->setNeedsDisplay(true);
    });
}

// While the tool mode is valid for actors nothing changes. Otherwise both colour resets are only
// queued here, so keyAKeyUp runs before they show.
void Selection::currentActorDidChange() {
    SRViewMXAdd add(view_);
    if (view3d::Input(add.view()).currentToolModeIsActorValid()) return;
    unselectImportedActorAtIndex(MXImportedActorStudyModel);
    unselectImportedActorAtIndex(MXImportedActorWaxUp);
    view3d::Input(add.view()).keyAKeyUp();
}
}  // namespace mx::models
