#pragma once
// The model slots' state of one 3D view, kept in the view's MXSRViewPlanState: the locks, the jaw of
// the working model, the matching pair and the time of the last autosave.
//
// Main thread only, except where SRViewMXModels says otherwise.
#include <optional>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

struct MXModelsViewState : MXSRViewFeatureState {
    explicit MXModelsViewState(SRView*) {}

    // A new workspace starts with matching pair 0, no autosave date and the antagonist unlocked.
    void workspaceWillStart() override {
        icpMode = 0;
        lastAutoSaveTime.reset();
        antagonistLocked = false;
    }

    bool studyModelLocked = false;
    bool waxUpLocked = false;
    bool antagonistLocked = false;
    // Jaw of the working model (true: maxilla) and whether the user has not said yet.
    bool isMaxillary = false;
    bool isMaxillaryUndefined = false;
    // True while the jaw question is shown (a second question is not stacked on it).
    bool isAskingJaw = false;
    // Matching pair (0 working model on the CT surface, 1 wax-up on working model, 2 occlusion
    // registration on working model, 3 antagonist on occlusion registration), and the pair it
    // replaced (4: no fresh change).
    long icpMode = 0;
    long lastIcpMode = 4;
    // The time (platform::Dispatch::now) of the last autosave, none before the first request.
    std::optional<double> lastAutoSaveTime;
    // The target mesh of matching pair 0 (the second iso-surface in world coordinates).
    vtkSmartPointer<vtkPolyData> icpIsoTarget;
};

}  // namespace mx
