#pragma once
// The process-wide state of the planning runs, shared by the hub and the subsystems (one copy per
// process). Main thread only.
#include <QMap>
#include <QString>

#include <memory>

#include "host/records/ROI.h"
#include "plugin/plan/CPRViewData.h"

class CPRCurvedPath;

namespace mx {

struct MXGlobals {
    // Creates the global property dictionary when it does not exist yet; called once at load.
    static void initGlobals();
    // 2D viewer (boxed reference) -> that run's panoramic mark dictionary.
    static QMap<const void*, QMap<QString, CPRViewDataPtr>*>* MPRPropertyDic_cprViewDataDic;
    // A planning run is active.
    static bool isPluginON;
    // The panoramic view's frame nudge and region refresh are due at the next draw.
    static bool needCPRViewRrefresh;
    // The user agreed to edit the curve (the reset question); cleared when a region is selected.
    static bool needEditCurvedPath;
    // The arch curve or the transverse view is being dragged with the mouse.
    static bool curvedPathIsDragging;
    static bool transverseViewIsDragging;
    // The nerve point of the current section is being dragged with the mouse.
    static bool nervePointIsDragged;
    // A copy of the arch curve as it was when the regions were last loaded.
    static std::shared_ptr<CPRCurvedPath> previousCPRCurvedPath;
    // The CPR controller's clipping-range thickness before the run changed it.
    static float previousClippingRangeThickness;
};

}  // namespace mx
