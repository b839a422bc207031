/*
 * Finds the panoramic view and the middle transverse view's curve through the run's records,
 * giving null when a link is missing.
 */
#include "plugin/cpr/RunRecords.h"

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRStraightenedView.h"

namespace mx::cpr {

CPRStraightenedView* RunRecords::panoramicView(MXPluginHub& hub) {
    const RunRecords& records = of(hub);
    CPRController* controller = hub.cprController();
    // A QPointer turns null when its view is destroyed, so a deleted pane also falls back to the
    // controller.
    CPRView* view = records.cprView ? records.cprView.data() : (controller ? controller->cprView : nullptr);
    return view ? view->reformationView() : nullptr;
}

CPRCurvedPath* RunRecords::transverseViewCurvedPath(MXPluginHub& hub) {
    const RunRecords& records = of(hub);
    return records.transverseView ? records.transverseView->curvedPath() : nullptr;
}

}  // namespace mx::cpr
