/*
 * Sets up the pick tool of a 3D view's articulator state, takes its drawings off the view and cuts
 * the window loose when the state ends.
 */
#include "plugin/analysis/MXArticulatorViewState.h"

#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/view3d/MX3DPointTool.h"

namespace mx {

MXArticulatorViewState::MXArticulatorViewState(SRView* v) : view(v), pointTool(std::make_unique<MX3DPointTool>(v)) {
    // The occlusal picks: pink spheres of 0.4 mm.
    pointTool->setRadius(0.4);
    pointTool->setColorRed(252.0 / 255.0, 107.0 / 255.0, 209.0 / 255.0);
}

MXArticulatorViewState::~MXArticulatorViewState() {
    // The members are destroyed after this body, so the window has dropped its pointers before it
    // goes.
    if (window) window->detach();
}

void MXArticulatorViewState::deleteAllActors() {
    if (vtkRenderer* renderer = view ? view->aRenderer() : nullptr)
        for (const MXActorPtr& actor : actors) renderer->RemoveActor(actor);
    actors.clear();
    pointTool->deleteAll3DPointsActors();
}

}  // namespace mx
