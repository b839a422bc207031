#pragma once
// teeth::Crown: the temporary crown of the 3D view: its window (MXToothExport), the options record
// the window edits and the builds read, the crown actor ("MXTemporaryCrownActor") with its opacity,
// its generation (the build itself is teeth::WaxUpBuild's) and its export as STL.
//
// Main thread only. Made on the spot on the view: teeth::Crown(view).
class SRView;
class vtkPolyData;

namespace mx {

class MXToothExport;
class MXToothExportOperation;

// The temporary crown's key in the view's actor dictionary and its colour (0 to 1).
inline constexpr char kTemporaryCrownActorKey[] = "MXTemporaryCrownActor";
inline constexpr double kTemporaryCrownColor[3] = {0.9, 0.9, 1.0};

namespace teeth {

class Crown {
public:
    explicit Crown(SRView* view);

    // Opens the crown window: without a 3D tooth the alert "3D Teeth required"; else the options
    // record and the window are made when missing (the window at level 25), the crown shown at
    // opacity 1.0 and the window shown with its controls in line.
    void loadTemporaryCrownWC();
    // The options record of the temporary crown and wax-up build, null before the temporary crown
    // window first opened.
    MXToothExportOperation* mxte_getSettings() const;
    // ---- The options' edits, one a name (the crown window forwards its controls here) ----
    // Each sets its option through the record's setters (which keep the options consistent) and
    // then keeps the model to subtract one that exists (optionsFollowTheModels); nothing before the
    // options record exists.
    void setSubtractModel(bool on);
    void setSubtractStudyModel(bool on);
    void setSubtractScrewAccessHole(bool on);
    void setAddGum(bool on);
    void setAddConnectors(bool on);
    void setUseVtkBoolean(bool on);
    // With exactly one of the working model and the wax-up in the view, that one is the model to
    // subtract (MXToothExportOperation::subtractTheOnlyModel); nothing without the options record.
    void optionsFollowTheModels();
    // The options follow the models and, once the crown window is made, the crown's change is
    // announced (a CrownChanged of teeth::Announcements): the window shows them (the build's end, a
    // refused generation).
    void showOptions();
    // The crown window, null before its first opening.
    MXToothExport* toothExportWindow() const;
    // The view holds a temporary crown ("MXTemporaryCrownActor").
    bool mxte_isTemporaryCrownActor() const;
    // Generation: refused with "Invalid 3D Tooth Shape" while a tooth of either jaw is a wax-up
    // shell (the old crown stays); otherwise the old crown is removed and the build started.
    void mxte_generateCrown();
    // Offers the crown, with its actor's matrix applied, as ASCII STL through the save panel
    // ("TemporaryCrown.stl" proposed); nothing without a crown.
    void mxte_exportCrown();
    // Removes the crown from the renderer and the actor dictionary (nothing without one).
    void mxte_deleteTemporaryCrownActor();
    // Shows a build's result as the crown (opacity 1.0, light blue). A null or pointless mesh is
    // reported with the "Error" alert of the options' boolean mode and shows nothing.
    void addTemporaryCrownActorFromPolydata(vtkPolyData* polyData);
    // The crown's opacity (both set it and redraw; nothing without a crown); 0 without a crown.
    void mxte_setTemporaryCrownOpacity(double opacity);
    void mxte_setToothActorOpacity(double opacity);
    double mxte_getToothActorOpacity() const;
    // The crown window closes: the crown hidden (kept), the teeth of both jaws opaque again, the
    // options following the models.
    void mxte_didClose();
    // The 3D view closes: the crown window closed, the window and the options record released.
    void releaseToothExport();

private:
    // One option set through its record setter, then the options follow the models.
    void editOption(void (MXToothExportOperation::*setter)(bool), bool on);

    SRView* view_;
};

}  // namespace teeth
}  // namespace mx
