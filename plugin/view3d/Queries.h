#pragma once
// view3d::Queries: what the 3D view shows (they were SRViewMXAdd's queries): the bone and tooth
// surfaces and their clipped forms, the implants, the nerves, the undercut-free model and the model
// that matching moves. The display panel's rows, the presets and the features' checks ask them. Made
// on the spot on the view, Queries(view).mx_isIso0(); it holds no state of its own.
//
// Main thread only.

class SRView;
class vtkActor;

namespace mx::view3d {

class Queries {
public:
    explicit Queries(SRView* view);

    // The clipped forms and the surfaces themselves (also while the window closes).
    bool mx_isClippedIso0() const;
    bool mx_isClippedIso1() const;
    bool mx_isIso0() const;
    bool mx_isIso1() const;
    // False while the window closes.
    bool mx_isImplants() const;
    bool mx_isNerves() const;
    bool mx_isUndercutsModel() const;
    // The model that matching moves (the slot view3d::ModelSlots names), null when absent.
    vtkActor* importedActorForICP() const;

private:
    SRView* view_;
};

}  // namespace mx::view3d
