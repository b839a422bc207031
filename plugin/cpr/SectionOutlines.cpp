/*
 * Turns contours given in mm in the section plane into closed polygon regions in the region list
 * of the middle transverse view. Implant and model contours both end in showContours, which first
 * removes the regions that carry the same comment; that comment is what ties a region to its
 * source. Implant contours come from the caller, keyed by section, while model cuts are fetched
 * from the 3D view slot by slot. SectionPlane goes the other way, from image corners to patient
 * points at the curve's section position.
 */
#include "plugin/cpr/SectionOutlines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"

namespace mx::cpr {

namespace {

// Region type of a closed polygon.
constexpr long kClosedPolygon = ROITypeClosedPolygon;
constexpr float kOutlineThickness = 3.0f;

// The colour of a model slot's outline (0..1).
void modelColour(int slot, double rgb[3]) {
    // The slot indexes the table unchecked, so callers must keep it within 0..3.
    static constexpr double colours[4][3] = {{1.0, 0.7, 0.7}, {0.7, 0.85, 1.0}, {0.8, 0.7, 0.7}, {1.0, 1.0, 1.0}};
    for (int i = 0; i < 3; ++i) rgb[i] = colours[slot][i];
}

RGBColor rgbOf(const double rgb[3]) {
    auto component = [](double value) { return uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0)); };
    return RGBColor{component(rgb[0]), component(rgb[1]), component(rgb[2])};
}

void removeRegionsWithComment(ROIList& regions, const QString& comment) {
    // Runs from the end because an erase shifts the later entries down; the indices still to be
    // visited stay valid.
    for (int i = int(regions.size()) - 1; i >= 0; --i)
        if (regions[size_t(i)] && regions[size_t(i)]->comments() == comment) regions.erase(regions.begin() + i);
}

}  // namespace

// The slot number ends the comment, so the outlines of one model can be replaced without touching
// those of another.
QString SectionOutlines::modelComment(int slot) { return QString::fromLatin1(MXROICommentModelTitle) + QString::number(slot); }

CPRTransverseView* SectionOutlines::middleTransverse() const {
    CPRTransverseView* bound = cpr::RunRecords::of(hub_).transverseView.data();
    CPRController* controller = hub_.cprController();
    return bound ? bound : (controller ? controller->middleTransverseView : nullptr);
}

void SectionOutlines::removeRegions(const QString& comment) {
    if (CPRTransverseView* transverse = middleTransverse()) removeRegionsWithComment(transverse->curRoiList(), comment);
}

void SectionOutlines::deleteImplantOutline() {
    CPRTransverseView* transverse = middleTransverse();
    if (!transverse) return;
    removeRegionsWithComment(transverse->curRoiList(), QString::fromLatin1(MXROICommentImplantContourTitle));
    transverse->update();
}

void SectionOutlines::showImplantContours(const QMap<QString, QList<QList<QPointF>>>& contours) {
    const QString comment = QString::fromLatin1(MXROICommentImplantContourTitle);
    removeRegions(comment);
    for (auto it = contours.cbegin(); it != contours.cend(); ++it) {
        CPRTransverseView* transverse = middleTransverse();
        if (!transverse) return;
        // Regions of earlier implants stay: they are put aside while this one's are drawn.
        ROIList kept;
        ROIList& regions = transverse->curRoiList();
        // Empty on the first pass, as the old regions were removed above. With implants A and B,
        // the second pass collects A's regions here.
        for (const ROIPtr& region : regions)
            if (region && region->comments() == comment) kept.push_back(region);
        // All implants share one comment, so this call also drops the regions just put aside. The
        // empty opacity function is never called for implants.
        showContours(&it.value(), comment, it.key(), {});
        ROIList& after = transverse->curRoiList();
        // The list is fetched again after the call, and the kept regions go back in front of
        // everything else in it.
        after.insert(after.begin(), kept.begin(), kept.end());
    }
}

void SectionOutlines::showContours(const QList<QList<QPointF>>* points, const QString& commentTitle, const QString& implantKey,
                                   const std::function<float(int slot)>& modelOpacity) {
    CPRTransverseView* transverse = middleTransverse();
    if (!transverse) return;
    ROIList& regions = transverse->curRoiList();
    // Removal comes before the checks on contours and image, so a section without a cut loses its
    // old outline instead of showing a stale one.
    removeRegionsWithComment(regions, commentTitle);
    if (!points || points->isEmpty()) {
        transverse->update();
        return;
    }
    DCMPix* image = transverse->curDCM();
    if (!image) {
        transverse->update();
        return;
    }
    const float halfWidth = float(image->pwidth()) / 2.0f, halfHeight = float(image->pheight()) / 2.0f;
    const double psX = transverse->pixelSpacingX(), psY = transverse->pixelSpacingY();
    double z0 = 0.0;
    CPRController* controller = hub_.cprController();
    // The height of the curve's start is the zero of the vertical axis: a contour point at v = z0
    // lands at mid-height of the image. Without a curve, z0 stays 0.
    if (controller && controller->curvedPath() && !controller->curvedPath()->bezierPath().isEmpty())
        z0 = controller->curvedPath()->bezierPath().vectorAtStart().z;
    const bool implant = commentTitle == QLatin1String(MXROICommentImplantContourTitle);
    TransverseViewDataPtr record;
    if (implant) {
        record = MXImplantServices::shared()->sectionRecords(hub_).value(implantKey);
        // A missing record, or one without an implant, does not stop the drawing: the regions are
        // still added below, but fully transparent.
        if (!record || !record->containsImplant()) {
            record.reset();
            platform::logError(QStringLiteral(" _displayTransverseViewROIOutlineForPoints tvd is nil"));
        }
    }
    int slot = 0;
    double colour[3] = {1.0, 1.0, 1.0};
    if (!implant) {
        // Finds the slot back from the comment, since only the comment is passed in. A title that
        // matches no slot keeps slot 0 and white.
        for (int k = 0; k < 4; ++k)
            if (modelComment(k) == commentTitle) {
                slot = k;
                modelColour(k, colour);
            }
    }
    for (const QList<QPointF>& contour : *points) {
        MyPointList imagePoints;
        for (const QPointF& p : contour) {
            // Image x and y run against u and v, hence the subtractions. With a 200 x 200 image,
            // 0.5 mm pixels and z0 = 5, the point (10, 15) gives x = 100 - 20 = 80 and y = 100 -
            // 20 = 80.
            const double x = double(halfWidth) - p.x() / psX, y = double(halfHeight) - (p.y() - z0) / psY;
            imagePoints.push_back(std::make_shared<MyPoint>(QPointF(double(float(x)), double(float(y)))));
        }
        if (imagePoints.empty()) {
            platform::log(QStringLiteral("intersection tvPoints.count == 0"));
            // Only this contour is skipped; the others are still drawn.
            continue;
        }
        auto region = std::make_shared<ROI>(kClosedPolygon, psX, psY, QPointF(image->originX(), image->originY()));
        region->setPix(transverse->sharedCurDCM());
        region->setCurView(transverse);
        region->setSelectable(false);
        region->setDisplayTextualData(false);
        region->setPoints(std::move(imagePoints));
        region->setIsSpline(false);
        region->setComments(commentTitle);
        if (implant) {
            if (record) {
                region->setColor(record->implantROIColor(), false);
                region->setOpacity(record->implantROIOpacity(), false);
                region->setName(record->implantROIName());
            } else {
                region->setColor(RGBColor{0, 0, 0}, false);
                region->setOpacity(0.0f, false);
            }
            region->setThickness(kOutlineThickness, false);
        } else {
            region->setColor(rgbOf(colour), false);
            // Without an opacity function the model outline is opaque.
            region->setOpacity(modelOpacity ? modelOpacity(slot) : 1.0f, false);
            region->setThickness(kOutlineThickness, false);
        }
        regions.push_back(region);
    }
    transverse->update();
}

// The cut of a model slot at the curve's section position, from the 3D view's cache or computed now.
void SectionOutlines::showModelOutline(int slot, bool cached) {
    MXPluginHub& hub = hub_;
    CPRCurvedPath* curve = hub.curvedPath();
    if (!hub.getSRView() || !curve || slot < 0 || slot > 3) return;
    MXView3DServices& view3D = MXView3DServices::of(hub);
    const float tsp = curve->transverseSectionPosition();
    const std::optional<QList<QList<QPointF>>> points = cached ? view3D.cachedModelOutlineAtTsp(tsp, slot) : view3D.modelOutlineAtTsp(tsp, slot);
    // No cut means a null pointer, which makes showContours clear the slot's regions. The lambda
    // may hold view3D by reference because it is used only during this call.
    showContours(points ? &*points : nullptr, modelComment(slot), QString(), [&view3D](int s) { return view3D.importedModelOpacity(s); });
}

void SectionOutlines::showMatchedModelOutlines() {
    MXPluginHub& hub = hub_;
    MXView3DServices& view3D = MXView3DServices::of(hub);
    if (!hub.getSRView() || !view3D.isInMatchingMode()) return;
    for (int slot : view3D.matchedModelSlots()) showModelOutline(slot, false);
}

bool SectionPlane::corners(MXPluginHub& hub, double origin[3], double p1[3], double p2[3], float* tsp) {
    CPRCurvedPath* curve = hub.curvedPath();
    CPRTransverseView* view = SectionOutlines(hub).middleTransverse();
    DCMPix* image = view ? view->curDCM() : nullptr;
    if (!curve || !image) return false;
    const float position = curve->transverseSectionPosition();
    const CPRTransverseViewMD md(view);
    // The three points span the plane: p1 - origin runs along the image's width, p2 - origin along
    // its height. The far corners use the full width and height, not the last pixel's index: a 200
    // x 100 image converts (0,0), (200,0) and (0,100).
    md.convertPoint(MyPoint(QPointF(0.0, 0.0)), position, origin);
    md.convertPoint(MyPoint(QPointF(double(image->pwidth()), 0.0)), position, p1);
    md.convertPoint(MyPoint(QPointF(0.0, double(image->pheight()))), position, p2);
    // The position is optional; callers that need only the plane pass null.
    if (tsp) *tsp = position;
    return true;
}

}  // namespace mx::cpr
