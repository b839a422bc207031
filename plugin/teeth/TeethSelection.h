#pragma once
// teeth::Selection: the selected 3D tooth and the teeth's colours: a tooth just added or the
// selection after unselectAllTeeth pale, the selection after selectAllTeeth yellow, every other
// tooth white (kToothPaleColor, kToothSelectedColor, kToothOtherColor). Selecting a tooth shows the
// tooth window on that tooth's shape.
//
// Main thread only. Made on the spot on the view: teeth::Selection(view).
class SRView;
class vtkActor;
class vtkProp;

namespace mx::teeth {

class Selection {
public:
    explicit Selection(SRView* view);

    vtkActor* getSelectedToothActor() const;
    // Selects a tooth (a prop that is no tooth changes nothing), with a "Tooth Change" snapshot
    // while the arch record has no curve (so that a following drag can be undone).
    void selectToothActor(vtkProp* prop);
    void selectToothActor(vtkProp* prop, bool registerUndo);
    void selectLastToothActor();
    // The selected tooth yellow, every other white.
    void selectAllTeeth();
    // The selected tooth pale, every other white.
    void unselectAllTeeth();

private:
    SRView* view_;
};

}  // namespace mx::teeth
