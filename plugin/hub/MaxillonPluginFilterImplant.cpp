// The hub's entry points of the implant planning on the transverse and panoramic views: the axis
// of the current section's implant (stored relative to the section centre), its moves, tilts and
// flip, the questions asked before an edit, and the conversion of heights between the views.
//
// The implant drawings themselves (outline, label, panoramic mark, 3D actors) come with the
// implant planning; these entries keep the section records right so that what they draw later is
// the planned implant.
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/view2d/MyPoint.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/MXImplantState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

}  // namespace

std::optional<std::pair<platform::Point2D, platform::Point2D>> MaxillonPluginFilter::_relativePointsForRoi(const ROIPtr& roi) const {
    DCMPix* image = transverseView_ ? transverseView_->curDCM() : nullptr;
    if (!roi || roi->points().size() < 2 || !image) {
        logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    auto relative = [&](const MyPointPtr& p) {
        return platform::Point2D{(p->x() - double(image->pwidth()) / 2.0) * image->pixelSpacingX(),
                                 (p->y() - double(image->pheight()) / 2.0) * image->pixelSpacingY()};
    };
    const platform::Point2D a = relative(roi->points()[0]);
    const platform::Point2D b = relative(roi->points()[1]);
    const bool notNumbers = std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y);
    if (notNumbers || (a.x == 0 && a.y == 0 && b.x == 0 && b.y == 0)) {
        logError(QStringLiteral("_relativePointsForRoi return nil !"));
        return std::nullopt;
    }
    return std::make_pair(a, b);
}

void MaxillonPluginFilter::_saveImplantParentROI(const ROIPtr& roi) {
    if (!roi) return;
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (!record) {
        record = std::make_shared<TransverseViewData>(nullptr, transverseSectionPosition_);
        transverseViewDataDic_.insert(ftspKey_, record);
    }
    const auto points = _relativePointsForRoi(roi);
    if (!points) return;
    record->setParentROI(roi);
    record->parentROIRelativePoints() = {points->first, points->second};
    transverseViewData_ = record;
}

bool MaxillonPluginFilter::roiEditingWarning() {
    if (ROIVolumeIsComputing_) return true;
    if (_alertWithLocalizedTitle(QStringLiteral("Drill Volume"), QStringLiteral("Implant editing will delete Drill Volume. Continue ?"),
                                 QStringLiteral("No"), QStringLiteral("Yes")) != platform::AlertSecondButton)
        return false;
    // The burned volumes of the current section go back to the CT values.
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (record && record->ROIVolume() && viewerController) {
        revertROIVolume(*record);
        record->setROIVolume(nullptr);
    }
    return true;
}

bool MaxillonPluginFilter::checkDrillGuideRenderingAllowsEditing() {
    SRView* view = getSRView();
    if (!view || !SRViewMXDrillGuide(view).isRenderedDrillGuide()) return true;
    return _alertWithLocalizedTitle(QStringLiteral("Built Drill Guide found"),
                                    QStringLiteral("Implant editing will delete the current generated Drill Guide. Drill Guide rendering will "
                                                   "be set to preview mode. Drill Guide Nodes won't be deleted. Continue ?"),
                                    QStringLiteral("No"), QStringLiteral("Yes")) == platform::AlertSecondButton;
}

void MaxillonPluginFilter::alertDeleteAllROI() {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Reset"));
    spec.informativeText = LK(
        QStringLiteral("ALL_ROI_DELETE_MESSAGE"), QStringLiteral("This will delete all your ROI (Implant, Length, Nerve, etc.). Continue ?"));
    spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")),
                               LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
    if (platform::Alert::runModal(spec).response == platform::AlertSecondButton) resetData();
}

void MaxillonPluginFilter::moveTransverseViewRoi(double dx, double dy) {
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (!record || !record->parentROI() || record->parentROI()->points().size() < 2) return;
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    for (int i = 0; i < 2; ++i) record->parentROI()->points()[size_t(i)]->move(dx, dy);
    _saveImplantParentROI(record->parentROI());
    loadROIfromDIC();
}

void MaxillonPluginFilter::moveXTransverseViewRoiWithDistance(float distance) { moveTransverseViewRoi(distance, 0.0); }

void MaxillonPluginFilter::moveYTransverseViewRoiWithDistance(float distance) { moveTransverseViewRoi(0.0, distance); }

bool MaxillonPluginFilter::moveXCPRViewRoisWithDistance(float step) {
    if (!checkDrillGuideRenderingAllowsEditing()) return false;
    if (MXImplant::autoWidth()) MXImplant::setCurrentImplantDrillWidth(0.0f);
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (!record) return false;
    const float target = std::clamp(ftsp_ + step, 0.0f, 1.0f);
    const QString targetKey = ftspKeyWithFtsp(target);
    // A neighbouring implant at the new position stops the move (a move that stays on its own key,
    // at an end of the arch, goes on in place).
    if (TransverseViewDataPtr other = transverseViewDataDic_.value(targetKey); other && other != record && other->containsImplant())
        return false;
    transverseViewDataDic_.remove(ftspKey_);
    record->setTransverseSectionPosition(target);
    transverseViewDataDic_.insert(targetKey, record);
    if (CPRCurvedPath* curve = curvedPath()) curve->setTransverseSectionPosition(target);
    ftsp_ = target;
    ftspKey_ = targetKey;
    transverseViewData_ = record;
    loadROIfromDIC();
    if (SRView* view = getSRView()) SRViewMXDrillGuide(view).generateDrillGuideForPreview(true);
    return true;
}

void MaxillonPluginFilter::rotateImplant(float deltaBL, float deltaMD) {
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (!record || !record->containsImplant() || !record->parentROI() || record->parentROI()->points().size() < 2 || !transverseView_)
        return;
    record->setImplantBLAngle(record->implantBLAngle() + deltaBL);
    record->setImplantMDAngle(record->implantMDAngle() + deltaMD);
    // The axis keeps its start point and length; its end follows the new angles.
    const MyPointPtr start = record->parentROI()->points()[0];
    const MyPointPtr end = CPRTransverseViewMD(transverseView_.data())
                               .pointWithPoint(*start, ftsp_, record->implantLength(), record->implantBLAngle(),
                                               record->implantMDAngle(), nullptr, false);
    if (!end) return;
    record->parentROI()->points()[1]->setPoint(end->point());
    _saveImplantParentROI(record->parentROI());
    loadROIfromDIC();
}

void MaxillonPluginFilter::rotateImplantWithDeltaBLAngle(float delta) { rotateImplant(delta, 0.0f); }

void MaxillonPluginFilter::rotateImplantWithDeltaMDAngle(float delta) { rotateImplant(0.0f, delta); }

void MaxillonPluginFilter::flip() {
    TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
    if (!record || !record->parentROI() || record->parentROI()->points().size() < 2) return;
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    std::swap(record->parentROI()->points()[0], record->parentROI()->points()[1]);
    _saveImplantParentROI(record->parentROI());
    loadROIfromDIC();
}

float MaxillonPluginFilter::yCprViewFromYTransverseView(float y, const ROIPtr& roi) const {
    CPRStraightenedView* panoramic = cprView_ ? cprView_->reformationView() : nullptr;
    DCMPix* panoramicImage = panoramic ? panoramic->curDCM() : nullptr;
    if (!panoramicImage) logError(QStringLiteral("cprView_.curDCM is nil"));
    const double hc = panoramicImage ? double(panoramicImage->pheight()) : 0.0;
    if (hc == 0.0) logError(QStringLiteral("pixCPRHeight == 0"));
    // The height of the region's own image (the middle transverse view's image without a region).
    const DCMPix* transverseImage = roi && roi->pix() ? roi->pix() : (transverseView_ ? transverseView_->curDCM() : nullptr);
    const double ht = transverseImage ? double(transverseImage->pheight()) : 0.0;
    if (ht == 0.0) logError(QStringLiteral("pixTVHeight == 0"));
    const double st = roi ? roi->pixelSpacingY() : (transverseView_ ? transverseView_->pixelSpacingY() : 0.0);
    if (st == 0.0) logError(QStringLiteral("[transverseView_ pixelSpacingY] == 0"));
    const double sc = panoramic ? panoramic->pixelSpacingY() : 0.0;
    if (sc == 0.0) logError(QStringLiteral("[cprView_ pixelSpacingY] == 0"));
    return float(hc / 2.0 + (double(y) - ht / 2.0) * st / sc);
}

void MaxillonPluginFilter::displayTransverseViewICPModelUniqueOutline() {
    // Model outlines on the transverse view come with the model matching; nothing to show before.
}

}  // namespace mx
