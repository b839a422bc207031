#pragma once
// models::Modes: the model matching mode (3) of the 3D view and the models' part of every mode
// switch (the entry was SRViewMXAdd::enterICPMode; the models' steps were part of
// SRViewMXAdd::mx_setMode). Registered with view3d::Modes when the library loads: the same-mode
// check (the matching pair unchanged), switch steps 2 to 4, the entries of modes 0 and 3.
//
// Main thread only.

class SRView;

namespace mx::models {

class Modes {
public:
    // The matching target goes and the matching window closes when it is visible (was
    // SRViewMXAdd::_forceCloseWindowICP).
    static void forceCloseMatchingWindow(SRView* view);
    // The model slot the guide rests on, as the registered model services see it: the working
    // model's when there is one, else the wax-up's (was SRViewMXAdd::indexOfImportedActorForDrillGuide).
    static int guideModelSlot(SRView* view);
};

}  // namespace mx::models
