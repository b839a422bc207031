#pragma once
// models::Booleans: the model booleans (the boolean window's run and its result in slot 6) and the
// wax-up minus the working model (they were part of SRViewMXModels). Made on the spot on the view,
// models::Booleans(view).loadMXBoolean().
//
// The edits of the boolean's choice (MXBooleanOperation), of the slots it uses and the window's run
// and cancel are the named edits below: the boolean window forwards its controls to them and shows
// what they did. Each edit, and each end of a computation, announces MXBooleanDidChangeNotification for the view
// (platform::Announcements: batched, delivered from the main queue); the boolean window observes
// it and refreshes itself.
//
// Main thread only, except waxUpStudyModelDifference (the calling thread).
#include <cstdint>

#include <vtkSmartPointer.h>

class SRView;
class vtkPolyData;

namespace mx {

class MXBooleanWindowController;

namespace view3d {
class CancelWindow;
}

// The name of the boolean's announcements (object: the 3D view).
inline constexpr char MXBooleanDidChangeNotification[] = "MXBooleanDidChangeNotification";

namespace models {

class Booleans {
public:
    explicit Booleans(SRView* view);

    // The menu's "Boolean...": shows the boolean window (made at the first call); when it was not
    // shown, saves the opacities, shows only the boolean objects and hides the outline box.
    void loadMXBoolean();

    // ---- The edits of the boolean's choice ----
    // The two objects (B's on the right side) by model slot: 0..2 a model of the view, 4 (5) the
    // extra object of its side, imported at once when its slot is empty. The models taking part
    // are shown, the others hidden.
    enum class Side { A, B };
    void chooseObject(Side side, int slot);
    // The operation (MXBooleanOperation::Type).
    void chooseOperation(int64_t type);
    // An STL file imported into (deleted from) the extra slot of `side` (4 for A, 5 for B).
    void addOtherObject(Side side);
    void deleteOtherObject(Side side);
    // The result (slot 6) deleted.
    void deleteResult();
    // Slot `slot` shown when hidden, hidden when shown.
    void toggleSlotVisibility(int slot);
    // Tells the boolean window to read the choice and the slots again.
    void announceChange();
    // The user closed the boolean window: the boolean objects hidden, the saved opacities back,
    // the outline box shown.
    void booleanWindowDidClose();
    // Computes the boolean the window chose on a worker behind a wait window; the result goes
    // into slot 6. Nothing when a chosen slot is empty. The wait window's Cancel (as the boolean
    // window's) stops the computation at its next poll (MXModelBoolean); slot 6 then stays as it
    // was.
    void generateBoolean();
    // The window's Run: refused (logged) while a boolean is being computed; a chosen object whose
    // slot is empty starts nothing and is told (models::Alerts::booleanObjectMissing); else the
    // boolean is generated (generateBoolean). The window's state is announced at once (the end of
    // a boolean announces again).
    void run();
    // The window's Cancel: a boolean being computed is asked to stop (see generateBoolean); the
    // window's state is announced (the window shows the choice and the slots again).
    void cancel();
    // The wait window's Cancel of the computation under way (the boolean, else the wax-up
    // difference): it stops at its next poll and its window reads "Cancelling..." until its worker
    // has ended. False when none runs.
    static bool cancelRunning();
    // The wait window of the computation under way (the boolean's, else the difference's); null
    // when none runs.
    static view3d::CancelWindow* waitWindow();
    // Closes the boolean window (mode switches) without restoring the opacities.
    void closeBooleanWindow();
    // The boolean window, null before the first loadMXBoolean.
    MXBooleanWindowController* booleanWindowController() const;
    // The wax-up minus the working model, computed on a worker behind a wait window and offered
    // for export as "WaxUpSubtractStudyModel"; "Model Not Found" without either model. Refused
    // while one is being computed. The wait window's Cancel stops it: nothing is offered.
    void differenceWaxUpModelStudyModel();
    // Its computation on the calling thread: null without either model or without a grid.
    vtkSmartPointer<vtkPolyData> waxUpStudyModelDifference();

private:
    SRView* view_;
};

}  // namespace models
}  // namespace mx
