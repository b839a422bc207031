// Entries of the principal class whose work belongs to parts of the plug-in that are not built yet:
// the nerve canals, moving the arch curve and its editing warning, the JPEG export. The key and
// mouse handling, the toolbar and the panoramic slider call them already; each logs that it is not
// available yet and changes nothing. The curve's relative height is read as it will stay. The
// menu's maximise items are updated here as well (queued).
#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXLog.h"
#include "plugin/hub/MaxillonPluginFilter.h"

#include <cmath>

namespace mx {

void MaxillonPluginFilter::configureMaximizeViewMenuItems() {
    platform::Dispatch::mainAsync([] {
        if (MaxillonPluginFilter* filter = selfForBlock) filter->_configureMaximizeViewMenuItems();
    });
}

float MaxillonPluginFilter::MPRView1DCMHeightInMM() const {
    const CPRMPRDCMView* view = cprController_ ? cprController_->mprView1 : nullptr;
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    return pix ? float(double(pix->pheight()) * pix->pixelSpacingY()) : 0.0f;
}

float MaxillonPluginFilter::relativeZPositionOfCurvedPathInMprView2() {
    CPRCurvedPath* curve = cprController_ ? cprController_->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() == 0) return 0.0f;
    const float height = MPRView1DCMHeightInMM();
    const DCMPix* pix = cprController_->mprView1 ? cprController_->mprView1->curDCM() : nullptr;
    if (!pix || !(height > 0.0f)) return 0.0f;
    float corner[3] = {0, 0, 0};
    pix->convertPixX(0.0f, 0.0f, corner, true);
    if (std::isinf(corner[2]) && corner[2] > 0) return 0.0f;
    const float middle = float(corner[2] - height / 2.0f);
    const float node = float(curve->nodes().front().z);
    return float((node - middle) / (height / 2.0f));
}

}  // namespace mx
