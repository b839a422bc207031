#pragma once
// What the other subsystems call of the measurement tools: rulers, smile line and articulator
// (implemented in plugin/analysis, which registers its implementation when the plug-in library
// loads).
//
// Every member has a body that does nothing, so that a partial implementation, such as a test
// double, overrides only what it needs.
//
// Main thread only.
class SRView;
class vtkActor;

namespace mx {

class MX3DPointTool;

class MXAnalysisServices {
public:
    virtual ~MXAnalysisServices() = default;

    // The registered implementation (null when the analysis subsystem is not part of the library).
    static MXAnalysisServices* shared();
    static void setShared(MXAnalysisServices* services);

    // ---- The 3D window's life ----
    virtual void loadRuler(SRView* view) { (void)view; }
    virtual void closeAndReleaseRuler(SRView* view) { (void)view; }
    virtual void loadMXSmileLine(SRView* view) { (void)view; }
    virtual void closeAndReleaseMXSmileLine(SRView* view) { (void)view; }
    virtual void loadMXArticulator(SRView* view) { (void)view; }

    // ---- Tools ----
    virtual void openRulerController(SRView* view) { (void)view; }
    virtual void openOrthoRulerController(SRView* view) { (void)view; }
    virtual void startMXSmileLine(SRView* view) { (void)view; }
    virtual void deleteLastMeasure(SRView* view) { (void)view; }
    virtual void deleteSmileLine(SRView* view) { (void)view; }
    virtual void deleteAllOcclusalPoints(SRView* view) { (void)view; }
    // Redraws the smile line when `tool` is its point tool.
    virtual void shouldRestoreSmileLineFromObject(SRView* view, MX3DPointTool* tool) { (void)view; (void)tool; }

    // ---- Articulator ----
    // Puts the antagonist into its closed jaw position (opening, protrusion and laterotrusion
    // kept aside and set to 0), and the kept movement back.
    virtual void resetOpeningForArchive(SRView* view) { (void)view; }
    virtual void restoreOpeningForArchive(SRView* view) { (void)view; }
    // Puts `actor` (the antagonist) where the articulator's jaw movement takes it: its position the
    // articulator's translation, its orientation the articulator's orientation; then a redraw.
    virtual void applyJawMovementsToActor(SRView* view, vtkActor* actor) { (void)view; (void)actor; }
};

}  // namespace mx
