#pragma once
// What the other subsystems call of the measurement tools: the articulator's jaw movements around
// the antagonist (implemented in plugin/analysis, which registers its implementation when the
// plug-in library loads).
//
// Every member has a body that does nothing, so that a partial implementation, such as a test
// double, overrides only what it needs.
//
// Main thread only.
class SRView;
class vtkActor;

namespace mx {

class MXAnalysisServices {
public:
    virtual ~MXAnalysisServices() = default;

    // The registered implementation (null when the analysis subsystem is not part of the library).
    static MXAnalysisServices* shared();
    static void setShared(MXAnalysisServices* services);

    // ---- Articulator ----
    // Puts the antagonist into its closed jaw position (opening, protrusion and laterotrusion
    // kept aside and set to 0), and the kept movement back.
    virtual void resetOpeningForArchive(SRView* view) { (void)view; }
    virtual void restoreOpeningForArchive(SRView* view) { (void)view; }
    // Puts `actor` (the antagonist) where the articulator's jaw movement takes it: its position the
    // articulator's translation, its orientation the articulator's orientation; then a redraw.
    virtual void applyJawMovementsToActor(SRView* view, vtkActor* actor) { (void)view; (void)actor; }
    // Whether the jaw is closed: no articulator, or its movements all 0 (as between the two calls
    // above). The antagonist's pose while it is open is shown only.
    virtual bool isJawAtRest(SRView* view) const {
        (void)view;
        return true;
    }
};

}  // namespace mx
