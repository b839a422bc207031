#pragma once
// analysis::RulerWindows: the two ruler windows of a 3D view (kept in its MXAnalysisViewState): the
// ruler window of ruler 0 (tool 100) and the orthodontic window of rulers 1 and 2 (tool 107), each
// made at its first opening and kept until the view goes. Made on the spot on the view:
// analysis::RulerWindows(view).
//
// Main thread only.
class SRView;

namespace mx {

class MXOrthoRulerWindowController;
class MXRulerWindowController;

namespace analysis {

class RulerWindows {
public:
    explicit RulerWindows(SRView* view);

    // The next opening of the ruler panel shows the plain ruler panel, even while the orthodontic
    // panel shows an orthodontic ruler.
    void forceOpenRuler();
    bool isForceOpenRuler() const;
    // Tool 100: ruler 0 current and active, the ruler window shown at level 25 (unless the
    // orthodontic window is in use and no forced opening was asked for).
    void openRulerController();
    // Tool 107: ruler 1 current and active (announced: the window refreshes itself), the
    // orthodontic window shown at level 25, the rulers drawn.
    void openOrthoRulerController();
    bool isOrthoRulerWindowVisible() const;
    // The windows closed: the current ruler (or rulers 1 and 2) inactive, the previous tool back.
    void rulerDidClose();
    void orthoRulerDidClose();
    MXRulerWindowController* rulerWindowController() const;
    MXOrthoRulerWindowController* orthoRulerWindowController() const;
    // The view's close: the windows go (their close does not reach the view again), the rulers'
    // actors are removed, ruler 0 is current.
    void closeAndReleaseRuler();

private:
    SRView* view_;
};

}  // namespace analysis
}  // namespace mx
