/*
 * Shifts the arch curve along z by a distance in millimetres and takes the plan along with it.
 * moveRelative turns a relative height into millimetres and ends in moveBy, which shifts the nodes
 * first, then has the views take over the moved curve, shifts the section regions and nerve
 * points, and refreshes last. The measuring methods read image sizes and the first node and change
 * nothing. Hub and extensions are held without ownership, so both must outlive the object.
 */
#include "plugin/cpr/CurveMove.h"

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/cpr/logic/CurveShift.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXImplantServices.h"

namespace mx::cpr {

// The unit is half the image height: with an image 100 mm high, 0.5 gives 25 mm. Without an image
// the height is 0, so moveBy receives 0 and does nothing.
void CurveMove::moveRelative(float relativeHeight) {
    const float height = mprImageHeightMm();
    moveBy(float(float(relativeHeight * height) / 2.0f));
}

float CurveMove::panoramicWidthMm() const {
    const CPRStraightenedView* panoramic = cpr::RunRecords::panoramicView(hub_);
    const DCMPix* pix = panoramic ? panoramic->curDCM() : nullptr;
    return pix ? float(double(pix->pwidth()) * pix->pixelSpacingX()) : 0.0f;
}

void CurveMove::moveBy(float dz) {
    CPRController* controller = hub_.cprController();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    // Tested before the dragging flag and the hooks are touched, so a refused move leaves no
    // trace. NaN needs its own test because it would pass the comparison with 0.01.
    if (!curve || curve->nodeCount() < 2 || !std::isfinite(dz) || std::abs(dz) < 0.01f) return;
    MXGlobals::curvedPathIsDragging = true;
    if (extensions_) extensions_->hooks().setCurvedPathIsMovingOnZAxis(true);
    moveNodes(curve, dz);

    CPRTransverseView* middle = controller->middleTransverseView;
    if (middle) {
        middle->setCurvedPath(*controller->curvedPath());
        controller->CPRViewWillEditCurvedPath(middle);
        controller->CPRViewDidEditCurvedPath(middle);
    }
    if (CPRStraightenedView* panoramic = cpr::RunRecords::panoramicView(hub_)) panoramic->curRoiList().clear();

    // Region points move on their images by dz in pixels of the section images (every section has
    // the middle transverse view's spacing; a record's own image may be gone).
    CPRTransverseView* transverse = cpr::RunRecords::of(hub_).transverseView.data();
    const DCMPix* sectionPix = transverse ? transverse->curDCM() : nullptr;
    const double spacingY = sectionPix ? sectionPix->pixelSpacingY() : 0.0;
    // Millimetres become pixel rows: 2 mm at 0.25 mm per pixel is 8 rows. Asking for a positive
    // spacing also rules out a division by zero.
    if (spacingY > 0.0) MXImplantServices::shared()->shiftSectionsDown(hub_, double(dz) / spacingY);
    moveNervePoints(dz);
    if (extensions_) extensions_->hooks().setCurvedPathIsMovingOnZAxis(false);
    MXImplantServices::shared()->cprViewRoiRefresh(hub_);
}

void CurveMove::moveNodes(CPRCurvedPath* curve, float dz) {
    if (!curve) return;
    // Removal and re-installation must stay paired around the shift; a return between them would
    // leave the hook off.
    if (extensions_) extensions_->hooks().removeHookNodeMove();
    CurveShift::moveNodes(*curve, dz);
    if (extensions_) extensions_->hooks().hookNodeMove();
}

void CurveMove::moveNervePoints(float dz) {
    CPRTransverseView* transverse = cpr::RunRecords::of(hub_).transverseView.data();
    const DCMPix* pix = transverse ? transverse->curDCM() : nullptr;
    if (!pix) return;
    const SectionImageSize image{pix->pwidth(), pix->pheight(), pix->pixelSpacingX(), pix->pixelSpacingY()};
    CurveShift::moveNervePoints(cpr::RunRecords::of(hub_).nervePointDicLeft, image, dz);
    CurveShift::moveNervePoints(cpr::RunRecords::of(hub_).nervePointDicRight, image, dz);
}

// The curve's place in the MPR images' height, read from the first node.
float CurveMove::mprImageHeightMm() const {
    CPRController* controller = hub_.cprController();
    const CPRMPRDCMView* view = controller ? controller->mprView1 : nullptr;
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    return pix ? float(double(pix->pheight()) * pix->pixelSpacingY()) : 0.0f;
}

float CurveMove::relativeHeight() const {
    CPRController* controller = hub_.cprController();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() == 0) return 0.0f;
    const float height = mprImageHeightMm();
    const DCMPix* pix = controller->mprView1 ? controller->mprView1->curDCM() : nullptr;
    if (!pix) return 0.0f;
    float corner[3] = {0, 0, 0};
    // The z of the image's first pixel is the reference against which the first node's z is
    // measured.
    pix->convertPixX(0.0f, 0.0f, corner, true);
    return CurveShift::relativeHeight(corner[2], height, float(curve->nodes().front().z));
}

}  // namespace mx::cpr
