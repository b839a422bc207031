#pragma once
// The surgical guide of the 3D view. Made on the spot on the view: SRViewMXDrillGuide(view); the
// guide is kept in the view's MXGuideViewState.
//
// Drawing the guide (curve, node markers, preview) and the calibration guide do not exist yet:
// those entries log "Maxillon : <name> not available yet".
//
// Main thread only.
#include <memory>

class SRView;

namespace mx {

class MXDrillGuide;

class SRViewMXDrillGuide {
public:
    explicit SRViewMXDrillGuide(SRView* view);

    // The view's guide, null when none.
    std::shared_ptr<MXDrillGuide> getDrillGuide() const;
    // Replaces the view's guide (null removes it). Registers no undo. Drawing the guide (curve,
    // node markers, preview) is not available yet: logged when a guide is given.
    void setDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    // Whether the view shows a built guide: a guide whose render mode is 0.
    bool isRenderedDrillGuide() const;
    // The guide's preview (true: the arch, the sleeve rings and the guide information; guide::Preview)
    // or its build (false: not available yet, logged); posts MXDrillGuideDidChangeNotification (no
    // object) unless an undefined guide is outside the guide modes.
    void generateDrillGuideForPreview(bool flag);
    // Not available yet (logged).
    void calibrationDrillGuide();

private:
    SRView* view_;
};

}  // namespace mx
