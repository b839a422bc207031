#pragma once
// The clipping state of one 3D view, kept in the view's MXSRViewPlanState: the plane slab, the
// preview of the clipped surface being edited, the final clipped first and second iso-surfaces, the
// clipping window, the flags of the clip and the opacities saved when clipping began.
//
// Main thread only (the background clip works on copies and reports back on the main queue).
#include <functional>
#include <memory>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

struct MXClippingViewState : MXSRViewFeatureState {
    explicit MXClippingViewState(SRView*) {}

    // A new workspace: the flags as the 3D view opens with them (the actors and the window went
    // with the previous workspace's closing).
    void workspaceWillStart() override {
        clipIsoSurfaceBackgroundOperation = false;
        recallAfterClipIsoSurfaceOperationDidFinish = false;
        finalClipAfterClipIsoSurfaceOperationDidFinish = false;
        clipFirstIsoSurface = false;
        setIsoOpacityToZero = false;
        capClippedSurfaces = false;
        clipIsoSurfaceBelow = true;
        opacitiesSaved = false;
        ++clipGeneration;
    }

    // The plane slab (pickable and draggable while it shows), the preview, and the final clipped
    // surfaces.
    vtkSmartPointer<vtkActor> clippingPlaneActor;
    vtkSmartPointer<vtkActor> clippedIsoSurfaceActor;
    vtkSmartPointer<vtkActor> clippedIso0SurfaceActor;
    vtkSmartPointer<vtkActor> clippedIso1SurfaceActor;
    // The clipping window (made at the first interactive start, kept until the 3D window closes).
    std::unique_ptr<MXClipPlaneWindowController> clipPlaneWindowController;

    // Keep the part below the plane (true) or above it.
    bool clipIsoSurfaceBelow = true;
    // The preview shows the first (true) or the second iso-surface.
    bool clipFirstIsoSurface = false;
    // Close the cut with a cap.
    bool capClippedSurfaces = false;
    // The next finished clip applies the clipping opacity preset first.
    bool setIsoOpacityToZero = false;
    // A clip is being computed.
    bool clipIsoSurfaceBackgroundOperation = false;
    // Requests made while a clip was computed: a preview, and a final clip (which wins).
    bool recallAfterClipIsoSurfaceOperationDidFinish = false;
    bool finalClipAfterClipIsoSurfaceOperationDidFinish = false;
    // Counts cancels: a background result made under another count is dropped.
    unsigned clipGeneration = 0;
    // Called on the worker before each surface of a clip is clipped (0 the first, 1 the second);
    // tests make a clip fail there. Null: nothing is called.
    std::function<void(int surface)> workerStep;
    // The opacities saved when this clipping began, restored when it ends (a cancel or the final
    // clip); none while no clipping is under way.
    bool opacitiesSaved = false;
    MXSRViewProcessState::SavedOpacities savedOpacities;
};

}  // namespace mx
