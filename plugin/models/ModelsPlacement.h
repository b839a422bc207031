#pragma once
// models::Placement: turning the models about their centre of mass, with the models locked to them
// (they were part of SRViewMXModels). Made on the spot on the view.
//
// Main thread only.
#include <QList>

class SRView;
class vtkTransform;

namespace mx::models {

class Placement {
public:
    explicit Placement(SRView* view);

    // Turns the slot's model about its centre of mass (x, then y, then z, degrees), and the models
    // locked to it; a flip about y makes the jaw undefined when it is the guide's model.
    void rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree);
    void rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree);
    // The slot's world mesh through `transform`, stored back with an identity pose (the antagonist's
    // with the jaw at rest, see models::JawMovement::withJawAtRest).
    void applyTransform(vtkTransform* transform, int index);

private:
    // Steps 5 to 8 of a turn: the slot's model and the models locked to it, about its centre of mass;
    // the slots that followed, in the order they moved.
    QList<int> turnWithFollowers(int index, double xInDegree, double yInDegree, double zInDegree);
    SRView* view_;
};

}  // namespace mx::models
