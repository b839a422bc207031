#pragma once
// teeth::Deletion: 3D teeth taken out of the view: the selected tooth, one tooth, or every tooth
// (single and arch) with its extraction mark; the arch record's tooth numbers follow.
//
// Main thread only. Made on the spot on the view: teeth::Deletion(view).
class SRView;
class vtkActor;

namespace mx::teeth {

class Deletion {
public:
    explicit Deletion(SRView* view);

    // Deletes the selected tooth ("Tooth Change" snapshot), selects the last, add mode off.
    void deleteCurrentToothActor();
    // Removes one tooth from the renderer and every list; afterwards no tooth is selected.
    void deleteToothActor(vtkActor* actor);
    // Deletes every tooth (single and arch) with its extraction mark; with `registerUndo` a
    // "Tooth Change" snapshot first.
    void deleteAllToothActorsAndRegisterUndo(bool registerUndo);

private:
    SRView* view_;
};

}  // namespace mx::teeth
