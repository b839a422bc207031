#pragma once
// models::JawMovement: the antagonist (slot 2) and the articulator's jaw movement (they were part of
// SRViewMXModels). The antagonist's mesh is its place with the jaw at rest; its pose is the
// articulator's jaw movement on top. Made on the spot on the view.
//
// Main thread only.
#include <functional>

class SRView;
class vtkMatrix4x4;

namespace mx::models {

class JawMovement {
public:
    explicit JawMovement(SRView* view);

    // The articulator's jaw movement (opening, protrusion, laterotrusion) applied to the antagonist
    // by the measurement tools (MXAnalysisServices::applyJawMovementsToActor); nothing without an
    // antagonist. With the jaw closed the antagonist's record takes the pose (its closed pose); an
    // opened jaw is shown by the actor only.
    void applyJawMovements();
    // Runs `work` with the jaw at rest (the movement set to 0 and taken off the antagonist,
    // MXAnalysisServices::resetOpeningForArchive) and puts the movement back afterwards
    // (restoreOpeningForArchive), so that whatever `work` bakes into the meshes or reads as the
    // antagonist's placement is its rest, and the view shows the open jaw again. Calls nest (only
    // the outermost one moves the jaw); without an antagonist `work` just runs.
    void withJawAtRest(const std::function<void()>& work);
    // The user dragged the antagonist from `poseAtPress` (its pose when the button went down: the
    // jaw movement) to its present pose: the drag, taken back into the jaw's rest
    // (poseAtPress⁻¹ · pose), goes into its mesh and its pose becomes the identity, so that the
    // jaw movement applied again shows it where it was dropped. Nothing without an antagonist.
    void antagonistDidDrag(vtkMatrix4x4* poseAtPress);

private:
    SRView* view_;
};

}  // namespace mx::models
