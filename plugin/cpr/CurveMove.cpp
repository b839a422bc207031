#include "plugin/cpr/CurveMove.h"

#include <cmath>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"

namespace mx::cpr {

void CurveMove::moveRelative(float relativeHeight) {
    const float height = mprImageHeightMm();
    moveBy(float(float(relativeHeight * height) / 2.0f));
}

float CurveMove::panoramicWidthMm() const {
    const CPRStraightenedView* panoramic = hub_.panoramicView();
    const DCMPix* pix = panoramic ? panoramic->curDCM() : nullptr;
    return pix ? float(double(pix->pwidth()) * pix->pixelSpacingX()) : 0.0f;
}

void CurveMove::moveBy(float dz) {
    CPRController* controller = hub_.cprController();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() < 2 || !std::isfinite(dz) || std::abs(dz) < 0.01f) return;
    MXGlobals::curvedPathIsDragging = true;
    hub_.setCurvedPathIsMovingOnZAxis(true);
    moveNodes(curve, dz);

    CPRTransverseView* middle = controller->middleTransverseView;
    if (middle) {
        middle->setCurvedPath(*controller->curvedPath());
        controller->CPRViewWillEditCurvedPath(middle);
        controller->CPRViewDidEditCurvedPath(middle);
    }
    if (CPRStraightenedView* panoramic = hub_.panoramicView()) panoramic->curRoiList().clear();

    // Region points move on their images by dz in pixels of the section images (every section has
    // the middle transverse view's spacing; a record's own image may be gone).
    CPRTransverseView* transverse = hub_.transverseView();
    const DCMPix* sectionPix = transverse ? transverse->curDCM() : nullptr;
    const double spacingY = sectionPix ? sectionPix->pixelSpacingY() : 0.0;
    if (spacingY > 0.0) {
        const double dy = double(dz) / spacingY;
        auto shift = [dy](const ROIPtr& region) {
            if (!region) return;
            for (const MyPointPtr& point : region->points())
                if (point) point->setPoint(QPointF(point->x(), point->y() + dy));
        };
        TransverseViewDataDic& records = hub_.transverseViewDataDic();
        for (auto it = records.begin(); it != records.end(); ++it) {
            const TransverseViewDataPtr& record = it.value();
            if (!record) continue;
            if (record->roiList())
                for (const ROIPtr& region : *record->roiList())
                    if (region != record->parentROI()) shift(region);
            const ROIPtr& axis = record->parentROI();
            if (!axis) continue;
            shift(axis);
            const auto relative = hub_._relativePointsForRoi(axis);
            if (!relative) {
                platform::logError(QStringLiteral("Error : tvd.parentROI relativePoints is nil"));
                continue;
            }
            record->parentROIRelativePoints().clear();
            record->parentROIRelativePoints().push_back(relative->first);
            record->parentROIRelativePoints().push_back(relative->second);
        }
    }
    moveNervePoints(dz);
    hub_.setCurvedPathIsMovingOnZAxis(false);
    hub_.cprViewRoiRefresh();
}

void CurveMove::moveNodes(CPRCurvedPath* curve, float dz) {
    if (!curve) return;
    if (extensions_) extensions_->removeHookNodeMove();
    const std::vector<N3Vector> nodes = curve->nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        N3Vector node = nodes[i];
        node.z += double(dz);
        curve->moveNodeAtIndex(int(i), node);
    }
    if (extensions_) extensions_->hookNodeMove();
}

void CurveMove::moveNervePoints(float dz) {
    CPRTransverseView* transverse = hub_.transverseView();
    const DCMPix* pix = transverse ? transverse->curDCM() : nullptr;
    if (!pix || !(pix->pixelSpacingY() > 0.0)) return;
    const NerveMarks marks(hub_);
    for (QMap<QString, platform::Point2D>* dictionary : {&hub_.nervePointDicLeft(), &hub_.nervePointDicRight()}) {
        for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
            const QPointF p = marks.pointFromRelative(it.value());
            it.value() = marks.relativeCoordinate(QPointF(p.x(), p.y() + double(dz) / pix->pixelSpacingY()));
        }
    }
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

}  // namespace mx::cpr
