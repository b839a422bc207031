#pragma once
// teeth::Scale: the scale of the 3D teeth: every tooth at once, or one tooth (the scale given to
// new teeth is the view's, SRViewMXTooth::getToothScale).
//
// Main thread only. Made on the spot on the view: teeth::Scale(view).
#include <array>

class SRView;
class vtkActor;

namespace mx::teeth {

class Scale {
public:
    explicit Scale(SRView* view);

    // Every tooth takes `scale` ("Tooth Change" snapshot first); a negative axis keeps each tooth's
    // own factor there.
    void setScaleToAllTeeth(const std::array<double, 3>& scale);
    void setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo);

private:
    SRView* view_;
};

}  // namespace mx::teeth
