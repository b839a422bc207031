#pragma once
// models::Booleans: the model booleans (the boolean window's run and its result in slot 6) and the
// wax-up minus the working model (they were part of SRViewMXModels). Made on the spot on the view,
// models::Booleans(view).loadMXBoolean().
//
// Main thread only, except waxUpStudyModelDifference (the calling thread).
#include <vtkSmartPointer.h>

class SRView;
class vtkPolyData;

namespace mx {

class MXBooleanWindowController;

namespace models {

class Booleans {
public:
    explicit Booleans(SRView* view);

    // The menu's "Boolean...": shows the boolean window (made at the first call) and refreshes it;
    // when it was not shown, saves the opacities, shows only the boolean objects and hides the
    // outline box.
    void loadMXBoolean();
    // The user closed the boolean window: the boolean objects hidden, the saved opacities back,
    // the outline box shown.
    void booleanWindowDidClose();
    // Computes the boolean the window chose on a worker behind a wait window; the result goes
    // into slot 6. Nothing when a chosen slot is empty.
    void generateBoolean();
    // Closes the boolean window (mode switches) without restoring the opacities.
    void closeBooleanWindow();
    // The boolean window, null before the first loadMXBoolean.
    MXBooleanWindowController* booleanWindowController() const;
    // The wax-up minus the working model, computed on a worker behind a wait window and offered
    // for export as "WaxUpSubtractStudyModel"; "Model Not Found" without either model. Refused
    // while one is being computed.
    void differenceWaxUpModelStudyModel();
    // Its computation on the calling thread: null without either model or without a grid.
    vtkSmartPointer<vtkPolyData> waxUpStudyModelDifference();

private:
    SRView* view_;
};

}  // namespace models
}  // namespace mx
