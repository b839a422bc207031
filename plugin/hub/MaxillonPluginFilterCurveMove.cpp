// Moving the arch curve up and down in patient space with the whole plan: the curve's nodes, the
// regions and implant axes of every section record and the nerve points follow; the warning before
// a curve edit clears the plan, and the restore of the curve when the user declines it.
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGlobals.h"

namespace mx {

using hub::LK;

void MaxillonPluginFilter::moveCurvedPathRelative(float relativeHeight) {
    const float height = MPRView1DCMHeightInMM();
    moveCurvedPath(float(float(relativeHeight * height) / 2.0f));
}

float MaxillonPluginFilter::_cprViewCurDCMWidthInMm() const {
    const CPRStraightenedView* panoramic = panoramicReformationView();
    const DCMPix* pix = panoramic ? panoramic->curDCM() : nullptr;
    return pix ? float(double(pix->pwidth()) * pix->pixelSpacingX()) : 0.0f;
}

void MaxillonPluginFilter::moveCurvedPath(float dz) {
    CPRController* controller = cprController_.data();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() < 2 || !std::isfinite(dz) || std::abs(dz) < 0.01f) return;
    MXGlobals::curvedPathIsDragging = true;
    curvedPathIsMovingOnZAxis_ = true;
    _moveCurvedPath(curve, dz);

    CPRTransverseView* middle = controller->middleTransverseView;
    if (middle) {
        middle->setCurvedPath(*controller->curvedPath());
        controller->CPRViewWillEditCurvedPath(middle);
        controller->CPRViewDidEditCurvedPath(middle);
    }
    if (CPRStraightenedView* panoramic = panoramicReformationView()) panoramic->curRoiList().clear();

    // Region points move on their images by dz in pixels of the section images (every section has
    // the middle transverse view's spacing; a record's own image may be gone).
    const DCMPix* sectionPix = transverseView_ ? transverseView_->curDCM() : nullptr;
    const double spacingY = sectionPix ? sectionPix->pixelSpacingY() : 0.0;
    if (spacingY > 0.0) {
        const double dy = double(dz) / spacingY;
        auto shift = [dy](const ROIPtr& region) {
            if (!region) return;
            for (const MyPointPtr& point : region->points())
                if (point) point->setPoint(QPointF(point->x(), point->y() + dy));
        };
        for (auto it = transverseViewDataDic_.begin(); it != transverseViewDataDic_.end(); ++it) {
            const TransverseViewDataPtr& record = it.value();
            if (!record) continue;
            if (record->roiList())
                for (const ROIPtr& region : *record->roiList())
                    if (region != record->parentROI()) shift(region);
            const ROIPtr& axis = record->parentROI();
            if (!axis) continue;
            shift(axis);
            const auto relative = _relativePointsForRoi(axis);
            if (!relative) {
                platform::logError(QStringLiteral("Error : tvd.parentROI relativePoints is nil"));
                continue;
            }
            record->parentROIRelativePoints().clear();
            record->parentROIRelativePoints().push_back(relative->first);
            record->parentROIRelativePoints().push_back(relative->second);
        }
    }
    _moveNervePointWithZ(dz);
    curvedPathIsMovingOnZAxis_ = false;
    cprViewRoiRefresh();
}

void MaxillonPluginFilter::_moveCurvedPath(CPRCurvedPath* curve, float dz) {
    if (!curve) return;
    if (cprExtensions_) cprExtensions_->removeHookNodeMove();
    const std::vector<N3Vector> nodes = curve->nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        N3Vector node = nodes[i];
        node.z += double(dz);
        curve->moveNodeAtIndex(int(i), node);
    }
    if (cprExtensions_) cprExtensions_->hookNodeMove();
}

void MaxillonPluginFilter::_moveNervePointWithZ(float dz) {
    const DCMPix* pix = transverseView_ ? transverseView_->curDCM() : nullptr;
    if (!pix || !(pix->pixelSpacingY() > 0.0)) return;
    for (QMap<QString, platform::Point2D>* dictionary : {&nervePointDicLeft_, &nervePointDicRight_}) {
        for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
            const QPointF p = _pointFromRelativeCoordinates(it.value());
            it.value() = _tvRelativeCoordinateFromPoint(QPointF(p.x(), p.y() + double(dz) / pix->pixelSpacingY()));
        }
    }
}

void MaxillonPluginFilter::alertCurvedPathEditing() {
    platform::AlertSpec spec;
    spec.messageText = LK(QStringLiteral("CURVE_PATH_EDITING_TEXT"), QStringLiteral("Curved Path Editing"));
    spec.informativeText = LK(QStringLiteral("CURVE_PATH_EDITING_INFORMATIVE_TEXT"),
                              QStringLiteral("Curved Path Editing will delete all your ROIs. Continue ?"));
    spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")), LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
    const int response = platform::Alert::runModal(spec).response;
    if (response == platform::AlertFirstButton) {
        shouldRestoreCurvedPath_ = true;
    } else if (response == platform::AlertSecondButton) {
        MXGlobals::needEditCurvedPath = true;
        MXGlobals::previousCPRCurvedPath.reset();
        // resetData puts the burned drill and hole volumes back before their records go.
        resetData();
    }
}

void MaxillonPluginFilter::_restorePreviousCurvedPath() {
    CPRController* controller = cprController_.data();
    CPRStraightenedView* panoramic = panoramicReformationView();
    const std::shared_ptr<CPRCurvedPath> kept = MXGlobals::previousCPRCurvedPath;
    if (!controller || !panoramic || !kept) {
        platform::log(QStringLiteral("no previous curve to restore"));
        return;
    }
    panoramic->setCurvedPath(*kept);
    if (cprExtensions_) cprExtensions_->centerViews();
    if (CPRCurvedPath* curve = panoramic->curvedPath()) curve->setTransverseSectionPosition(float(double(ftsp_) + 0.005));
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->update();
    panoramic->repaint();
    loadROIfromDIC();
    cprViewRoiRefresh();
}

// The curve's place in the MPR images' height, read from the first node.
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
    // Downwards from the centre, as the image's rows count: the slider's action moves the curve by
    // minus its change, so a curve moved up by r (relative) has a place smaller by r.
    return float((middle - node) / (height / 2.0f));
}

}  // namespace mx
