#pragma once
// teeth::CustomPositions: the custom positions of dragged arch teeth, kept in the tooth arch record
// by tooth number (how far the tooth stands from the pose the layout built).
//
// Main thread only. Made on the spot on the view: teeth::CustomPositions(view).
#include <QString>

#include <optional>

class SRView;
class vtkActor;

namespace mx::teeth {

class CustomPositions {
public:
    explicit CustomPositions(SRView* view);

    // The tooth number of an arch tooth (the first key of the record whose arch tooth it is).
    std::optional<QString> realToothNumberForToothActor(vtkActor* actor) const;
    // The actor is an arch tooth with a custom position.
    bool isExtraPropsForToothActor(vtkActor* actor) const;
    // Stores how far a dragged arch tooth stands from its built pose as its custom position; a
    // tooth that stands on its built pose (no difference above 0.001) loses its custom position.
    // Nothing for a tooth that is not in the arch.
    void updateExtraPropsForToothActor(vtkActor* actor);
    // The arch tooth's built pose and custom position are forgotten (nothing for other actors).
    void removeCustomPositionForToothActor(vtkActor* actor);

private:
    SRView* view_;
};

}  // namespace mx::teeth
