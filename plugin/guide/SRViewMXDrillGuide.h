#pragma once
// The surgical guide of the 3D view. Made on the spot on the view: SRViewMXDrillGuide(view); the
// guide is kept in the view's MXGuideViewState. What it writes of the guide (the palatal support,
// the marks and the elements of a guide being attached) goes through the guide record's editor
// (guide::RecordEditor).
//
// Main thread only.
#include <memory>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

class SRView;

namespace mx {

class MXDrillGuide;
struct MXGuideSnapshot;

class SRViewMXDrillGuide {
public:
    explicit SRViewMXDrillGuide(SRView* view);

    // The view's guide, null when none.
    std::shared_ptr<MXDrillGuide> getDrillGuide() const;
    // Gives the view a new guide (type 0, no node) with the view's palatal support flag; answers it.
    std::shared_ptr<MXDrillGuide> createDrillGuide();
    // Drops the view's guide (the 3D window closes).
    void releaseDrillGuide();
    // Attaches a guide read from the plan or put back by an undo step; registers no undo. The guide
    // attached before loses its actors and is released (null: only that). The guide's curve is
    // rebuilt from its positions in their stored order, each node without an element gets one of
    // the guide's width and thickness (elements beyond the nodes are dropped), a green marker of
    // the host's default radius is drawn at each position, the selected node is shown and the
    // preview asked for ("Maxillon : DrillGuide unarchived"). A tooth-supported guide with neither
    // the working model nor the wax-up logs "Maxillon : *** Error in setDrillGuide : no model" and
    // gets no preview; its curve and markers are made all the same. The guide is marked as being
    // attached (isUnarchiving) only while this runs. The view's palatal flag is not touched. The
    // guide's change is announced (guide::GuideChanges, Record) for the view, preview or not.
    void setDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    // The guide as an undo step keeps it: a copy, with the built mesh while a built guide is shown
    // (MXGuideSnapshot); empty without a guide.
    MXGuideSnapshot snapshot() const;
    // An undo step's guide given back: the snapshot's guide attached as setDrillGuide attaches a
    // guide, except that a guide kept built shows its kept mesh again (with its sleeves' selection
    // outlines) instead of its preview: nothing is built anew. Nothing for an empty snapshot.
    void restore(const MXGuideSnapshot& snapshot);
    // The view's palatal-mucosa flag (new guides take it; the preview follows it); the setter also
    // sets it on the attached guide. Nothing is redrawn.
    void setPalatalMucosaSupported(bool supported);
    bool getPalatalMucosaSupported() const;
    // True without a built guide on screen; else asks "Built Drill Guide found" and answers true
    // for "Yes".
    bool allowsBuiltDrillGuideDeletion() const;
    // Whether the view shows a built guide: a guide whose render mode is 0.
    bool isRenderedDrillGuide() const;
    // The guide's preview (true: the arch, the sleeve rings and the guide information; guide::Preview)
    // or its build (false: guide::Build on a worker); a preview's request is announced
    // (guide::GuideChanges::PreviewAsked) unless an undefined guide is outside the guide modes.
    void generateDrillGuideForPreview(bool flag);
    // The calibration guide: asks the sleeve's inner diameter, builds in the background, saves the
    // STL and its report (guide::Calibration).
    void calibrationDrillGuide();

private:
    // setDrillGuide, with the mesh to show in place of the preview when the guide is built.
    void attach(std::shared_ptr<MXDrillGuide> guide, vtkSmartPointer<vtkPolyData> built);

    SRView* view_;
};

}  // namespace mx
