#pragma once
// The measurement state of one 3D view, kept in the view's MXSRViewPlanState: the three rulers, the
// smile line (its point tool and its band) and the articulator.
//
// Main thread only.
#include <array>
#include <iterator>
#include <memory>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "plugin/plan/MXRuler.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MX3DPointTool;
class MXArticulator;
class MXOrthoRulerWindowController;
class MXRulerWindowController;

// The actors a ruler is drawn with (made, added and removed by analysis::RulerDrawing).
struct MXRulerActorLists {
    MXActorArray measurePoint3DActorArray;       // point markers, one per point while shown
    MXActorArray measureAlignPoint3DActorArray;  // aligned contact points
    MXActorArray rulerLineActors;                // tubes between measured points
    MXActorArray rulerLineAlignActors;           // tubes between aligned contact points
};

struct MXAnalysisViewState : MXSRViewFeatureState {
    explicit MXAnalysisViewState(SRView* view);
    // Takes back the principal class's reference to the articulator when it was given one.
    ~MXAnalysisViewState() override;

    // The view's delete-all: the current ruler's measures and the smile line go, each as an undo
    // step. While the window closes only their actors go, without undo steps.
    void deleteAllActors() override;

    SRView* const view;
    std::unique_ptr<MX3DPointTool> smileLineTool;
    // The smile line's band: its solid and its wireframe actor (null while there is no band).
    vtkSmartPointer<vtkActor> stripeActor;
    vtkSmartPointer<vtkActor> stripeActorWire;
    // One ruler of each kind, at its kind's index (MXRuler::Kind).
    std::array<std::unique_ptr<MXRuler>, std::size(kRulerKinds)> rulers;
    int currentRulerIndex = 0;
    // The next opening of the ruler panel shows the plain ruler panel.
    bool forceOpenRuler = false;
    // The articulator of the window (none until it is loaded) and whether it was made the run's
    // articulator (SRViewMXArticulator::runArticulator).
    std::unique_ptr<MXArticulator> articulator;
    bool isRunArticulator = false;
    // The actors of each ruler, at its kind's index.
    std::array<MXRulerActorLists, std::size(kRulerKinds)> rulerActors;
    // The ruler window (made at its first opening, kept until the view goes) and the host tool
    // that was current when a ruler window opened.
    std::unique_ptr<MXRulerWindowController> rulerWindowController;
    // The orthodontic window, likewise.
    std::unique_ptr<MXOrthoRulerWindowController> orthoRulerWindowController;
    long previousToolMode = 0;
};

}  // namespace mx
