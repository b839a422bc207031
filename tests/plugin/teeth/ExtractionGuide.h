#pragma once
// A surgical guide on the working model, for the extraction's tests of both tooth-extraction test
// files: four nodes in a row over the slab they use as working model, and the guide's node count.
#include <memory>

#include "host/surface/SRView.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/plan/MXDrillGuide.h"

namespace extractionguidefx {

// A tooth-supported guide of four nodes at x = -30, -15, 15, 30 mm, 5 mm over the origin (the
// working model carries it); its previews are still to be computed.
inline std::shared_ptr<mx::MXDrillGuide> putFourNodeGuide(SRView* view) {
    std::shared_ptr<mx::MXDrillGuide> guide = mx::SRViewMXDrillGuide(view).createDrillGuide();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    for (const double x : {-30.0, -15.0, 15.0, 30.0}) {
        const double p[3] = {x, 0.0, 5.0};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
    return guide;
}

// The nodes of the view's guide; 0 without a guide.
inline int guideNodes(SRView* view) {
    const std::shared_ptr<mx::MXDrillGuide> guide = mx::SRViewMXDrillGuide(view).getDrillGuide();
    return guide ? int(guide->point3DPositionArray.size()) : 0;
}

}  // namespace extractionguidefx
