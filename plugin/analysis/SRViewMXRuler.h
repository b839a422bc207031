#pragma once
// The rulers of the 3D view, as the rest of the plug-in and the demo reach them. Made on the spot on
// the view: SRViewMXRuler(view). The work is done by the roles beside it: analysis::RulerSet (the
// three rulers and the current one), analysis::RulerWindows (the ruler and orthodontic windows),
// analysis::RulerEditing (points added, deleted, levelled and put back, with their undo steps) and
// analysis::RulerDrawing (the rulers' actors); the rulers' rules are in plugin/analysis/logic.
//
// Main thread only.
class SRView;

namespace mx {

class MXOrthoRulerWindowController;
class MXRuler;
class MXRulerWindowController;

class SRViewMXRuler {
public:
    explicit SRViewMXRuler(SRView* view);

    // Ruler 0 (the general ruler), 1 (mandibular) and 2 (maxillary); never null while the view
    // exists.
    MXRuler* getRuler0();
    MXRuler* getRuler1();
    MXRuler* getRuler2();
    // The current ruler (ruler 0 until another is chosen) and its index.
    MXRuler* getRuler();
    int currentRulerIndex() const;
    // The windows (made at their first opening, kept until the view goes).
    MXRulerWindowController* rulerWindowController() const;
    MXOrthoRulerWindowController* orthoRulerWindowController() const;
    // A point added to the current ruler (undoable), then the redraw.
    void addMeasure3DPoint(const double point[3]);
    // Draws the rulers again (the edit before it announced them, analysis::RulerEditor).
    void displayMeasure();

private:
    SRView* view_;
};

}  // namespace mx
