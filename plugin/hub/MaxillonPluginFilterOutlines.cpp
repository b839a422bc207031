// The hub's side of the transverse-plane outlines: the plane of the current section in the 3D view,
// and the cuts of the 3D implants and models drawn as closed polygon regions on the middle
// transverse view.
#include <QList>
#include <algorithm>
#include <cmath>
#include <QPointF>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/view2d/MyPoint.h"
#include "host/view2d/ROI.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// Region type of a closed polygon.
constexpr long kClosedPolygon = ROITypeClosedPolygon;
constexpr float kOutlineThickness = 3.0f;

// The colour of a model slot's outline (0..1).
void modelColour(int slot, double rgb[3]) {
    static constexpr double colours[4][3] = {{1.0, 0.7, 0.7}, {0.7, 0.85, 1.0}, {0.8, 0.7, 0.7}, {1.0, 1.0, 1.0}};
    for (int i = 0; i < 3; ++i) rgb[i] = colours[slot][i];
}

RGBColor rgbOf(const double rgb[3]) {
    auto component = [](double value) { return uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0)); };
    return RGBColor{component(rgb[0]), component(rgb[1]), component(rgb[2])};
}

QString modelComment(int slot) { return QString::fromLatin1(MXROICommentModelTitle) + QString::number(slot); }

// The middle transverse view: the bound one, else the CPR controller's (before its first draw).
CPRTransverseView* middleTransverse(CPRTransverseView* bound, CPRController* controller) {
    return bound ? bound : (controller ? controller->middleTransverseView : nullptr);
}

void removeRegionsWithComment(ROIList& regions, const QString& comment) {
    for (int i = int(regions.size()) - 1; i >= 0; --i)
        if (regions[size_t(i)] && regions[size_t(i)]->comments() == comment) regions.erase(regions.begin() + i);
}

}  // namespace

// ---- The plane of the current section ------------------------------------------------------------

void MaxillonPluginFilter::render3DTspPlane() {
    if (srController_) _render3DTspPlane();
}

void MaxillonPluginFilter::_render3DTspPlane() {
    CPRCurvedPath* curve = curvedPath();
    CPRTransverseView* view = middleTransverse(transverseView_.data(), cprController_.data());
    SRView* srView = getSRView();
    DCMPix* image = view ? view->curDCM() : nullptr;
    if (!curve || !image || !srView) return;
    const float tsp = curve->transverseSectionPosition();
    const CPRTransverseViewMD md(view);
    double origin[3], p1[3], p2[3];
    md.convertPoint(MyPoint(QPointF(0.0, 0.0)), tsp, origin);
    md.convertPoint(MyPoint(QPointF(double(image->pwidth()), 0.0)), tsp, p1);
    md.convertPoint(MyPoint(QPointF(0.0, double(image->pheight()))), tsp, p2);
    SRViewMXAdd(srView).renderTspPlaneActorWithOrigin(origin, p1, p2, tsp);
}

double MaxillonPluginFilter::angleBetweenTspPlaneAndYAxisAtTsp(float tsp) const {
    return SRViewMXAdd::angleBetweenTspPlaneAndYAxisAtTsp(curvedPath(), tsp);
}

// ---- Outlines on the transverse view -----------------------------------------------------------------

void MaxillonPluginFilter::_displayTransverseViewModelOutlines() {
    for (int slot = 0; slot < 4; ++slot) displayTransverseViewOutlineForModelAtIndex(slot);
}

void MaxillonPluginFilter::displayTransverseViewOutlineForModelAtIndex(int slot) {
    SRView* view = getSRView();
    CPRCurvedPath* curve = curvedPath();
    if (!srController_ || !view || !curve || slot < 0 || slot > 3) return;
    const std::optional<QList<QList<QPointF>>> points = SRViewMXAdd(view).cachedOutlinePointsAtTsp(curve->transverseSectionPosition(), slot);
    _displayTransverseViewROIOutlineForPoints(points ? &*points : nullptr, modelComment(slot));
}

void MaxillonPluginFilter::displayTransverseViewUniqueOutlineForModelAtIndex(int slot) {
    SRView* view = getSRView();
    CPRCurvedPath* curve = curvedPath();
    if (!srController_ || !view || !curve || slot < 0 || slot > 3) return;
    const std::optional<QList<QList<QPointF>>> points = SRViewMXAdd(view).outlinePointsAtTsp(curve->transverseSectionPosition(), slot);
    _displayTransverseViewROIOutlineForPoints(points ? &*points : nullptr, modelComment(slot));
}

void MaxillonPluginFilter::displayTransverseViewICPModelUniqueOutline() {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    SRViewMXAdd add(view);
    if (add.mx_getMode() != MXSRModeICP) return;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = add._importedActorForICP();
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) displayTransverseViewUniqueOutlineForModelAtIndex(slot);
}

void MaxillonPluginFilter::deleteTransverseViewICPModelOutline() {
    SRView* view = getSRView();
    CPRTransverseView* transverse = middleTransverse(transverseView_.data(), cprController_.data());
    if (!view || !transverse) return;
    MXModelServices* m = MXModelServices::shared();
    vtkActor* moved = SRViewMXAdd(view)._importedActorForICP();
    for (int slot = 0; slot <= 1; ++slot)
        if (m && moved && m->importedActorAtIndex(view, slot) == moved) removeRegionsWithComment(transverse->curRoiList(), modelComment(slot));
    transverse->update();
}

void MaxillonPluginFilter::_displayTransverseViewImplantOutline() {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    const QMap<QString, QList<QList<QPointF>>> contours = SRViewMXAdd(view).contoursForImplantsAtCurrentTsp();
    if (contours.isEmpty()) {
        _deleteTransverseViewImplantOutline();
        return;
    }
    // Each implant's contours in its own record's style; the first replaces the old regions.
    const QString comment = QString::fromLatin1(MXROICommentImplantContourTitle);
    if (CPRTransverseView* transverse = middleTransverse(transverseView_.data(), cprController_.data())) removeRegionsWithComment(transverse->curRoiList(), comment);
    for (auto it = contours.cbegin(); it != contours.cend(); ++it) {
        CPRTransverseView* transverse = middleTransverse(transverseView_.data(), cprController_.data());
        if (!transverse) return;
        // Regions of earlier implants stay: they are put aside while this one's are drawn.
        ROIList kept;
        ROIList& regions = transverse->curRoiList();
        for (const ROIPtr& region : regions)
            if (region && region->comments() == comment) kept.push_back(region);
        _displayTransverseViewROIOutlineForPoints(&it.value(), comment, it.key());
        ROIList& after = transverse->curRoiList();
        after.insert(after.begin(), kept.begin(), kept.end());
    }
}

void MaxillonPluginFilter::_deleteTransverseViewImplantOutline() {
    CPRTransverseView* transverse = middleTransverse(transverseView_.data(), cprController_.data());
    if (!transverse) return;
    removeRegionsWithComment(transverse->curRoiList(), QString::fromLatin1(MXROICommentImplantContourTitle));
    transverse->update();
}

void MaxillonPluginFilter::_displayTransverseViewROIOutlineForPoints(const QList<QList<QPointF>>* points, const QString& commentTitle,
                                                                     const QString& implantKey) {
    CPRTransverseView* transverse = middleTransverse(transverseView_.data(), cprController_.data());
    if (!transverse) return;
    ROIList& regions = transverse->curRoiList();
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
    if (cprController_ && cprController_->curvedPath() && !cprController_->curvedPath()->bezierPath().isEmpty())
        z0 = cprController_->curvedPath()->bezierPath().vectorAtStart().z;
    const bool implant = commentTitle == QLatin1String(MXROICommentImplantContourTitle);
    TransverseViewDataPtr record;
    if (implant) {
        record = transverseViewDataDic_.value(implantKey);
        if (!record || !record->containsImplant()) {
            record.reset();
            platform::logError(QStringLiteral(" _displayTransverseViewROIOutlineForPoints tvd is nil"));
        }
    }
    int slot = 0;
    double colour[3] = {1.0, 1.0, 1.0};
    if (!implant) {
        for (int k = 0; k < 4; ++k)
            if (modelComment(k) == commentTitle) {
                slot = k;
                modelColour(k, colour);
            }
    }
    for (const QList<QPointF>& contour : *points) {
        MyPointList imagePoints;
        for (const QPointF& p : contour) {
            const double x = double(halfWidth) - p.x() / psX, y = double(halfHeight) - (p.y() - z0) / psY;
            imagePoints.push_back(std::make_shared<MyPoint>(QPointF(double(float(x)), double(float(y)))));
        }
        if (imagePoints.empty()) {
            platform::log(QStringLiteral("intersection tvPoints.count == 0"));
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
            SRView* view = getSRView();
            region->setOpacity(srController_ && view ? float(SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot)) : 1.0f, false);
            region->setThickness(kOutlineThickness, false);
        }
        regions.push_back(region);
    }
    transverse->update();
}

}  // namespace mx
