/*
 * Keeps the nerve points marked on transverse sections and draws them on the middle transverse
 * view, the panoramic view and in 3D. The run's records hold a 2D and a 3D map for each side and
 * one radius map for both sides, with the section key as the common key. Regions are rebuilt from
 * these maps for drawing, so the maps are the state to change. New points go through addPoint,
 * whether given directly, from the panoramic view or by a drag through dragTo and movePoint.
 * Between marked sections drawSide interpolates the canal.
 */
#include "plugin/cpr/NerveMarks.h"

#include <QMainWindow>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXView3DServices.h"

namespace mx::cpr {

namespace {

const RGBColor kNerveOrange{65535, 39321, 0};

// Turns a section value back into map key text. Rounding to hundredths first lets a float that is
// slightly off still find its entry: 0.2599 becomes 0.26 before the key is made.
QString keyOfValue(float value) { return MXPluginHub::ftspKeyWithFtsp(std::round(value * 100.0f) / 100.0f); }

bool nervePointIsUsable(const CPRTransverseView* view, const MyPoint& point) {
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    if (!pix) {
        platform::logError(QStringLiteral("nerve point refused: no transverse image"));
        return false;
    }
    const double x = point.x(), y = point.y();
    // NaN makes each range comparison false, so it needs the separate finite test. The far edges
    // are included: in an image 200 pixels wide x = 200 is accepted and 200.5 is refused.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x > double(pix->pwidth()) || y > double(pix->pheight())) {
        platform::logError(QStringLiteral("nerve point refused: (%1, %2) lies outside the transverse image").arg(x).arg(y));
        return false;
    }
    return true;
}

}  // namespace

void NerveMarks::alertSingleNervePoint() {
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Invalid Nerve Point"), QStringLiteral("You can draw only one nerve per transverse view."));
}

void NerveMarks::alertCrossNerves() {
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Invalid Nerve Point"), QStringLiteral("You can't cross the nerves."));
}

void NerveMarks::completeRadii() {
    // The two sides share one radius map, so the keys of both go into a single call.
    NerveCanals::completeRadii(records().nervePointDicLeft.keys() + records().nervePointDicRight.keys(), records().nerveRadiusDic);
}

// ---- Adding, moving and removing points -------------------------------------------------------

void NerveMarks::addPoint(bool left, const MyPoint& point) {
    // All refusals come before the first write, so a refused point leaves the maps as they were.
    // The point is in pixels of the transverse image.
    CPRTransverseView* view = records().transverseView.data();
    if (!nervePointIsUsable(view, point)) return;
    if (crossesOtherCanal(!left)) {
        alertCrossNerves();
        return;
    }
    CPRTransverseViewMD md(view);
    // The test looks at the opposite side: a left point is stopped by what the view holds of the
    // right nerve, and the reverse. A point of the same side is no obstacle and is replaced below.
    if (left ? (md.containsRightNervePoint() || md.containsNerveR()) : (md.containsLeftNervePoint() || md.containsNerveL())) {
        alertSingleNervePoint();
        return;
    }
    QMap<QString, platform::Point2D>& side = left ? records().nervePointDicLeft : records().nervePointDicRight;
    QMap<QString, float>& radii = records().nerveRadiusDic;
    const QString key = currentSectionKey();
    if (side.contains(key)) {
        side.remove(key);
        radii.remove(key);
    }
    // Stored as an offset from the image centre, not in pixels; pointFromRelative turns it back
    // for drawing.
    side.insert(key, relativeCoordinate(point.point()));
    // Must precede the drawing, which reads the radius from this map. A replaced point starts
    // again at the default radius, which is why movePoint saves and restores the old one.
    radii.insert(key, MXNerveRadius);
    drawCurrentSection();
    showOnPanoramic();
    QMap<QString, MX3DPointPtr>& side3D = left ? records().nerve3DPointsDicLeft : records().nerve3DPointsDicRight;
    // Takes the original pixel point, not the stored offset, and has to fill the 3D map before the
    // renderer is given it.
    add3DPoint(point, side3D);
    MXView3DServices::of(hub_).render3DNerveFromDictionnary(side3D);
}

// Translates a click on the panoramic image into a section and a height in that section. The
// horizontal place picks the section, the vertical place gives the height, and the point is put on
// the middle column of the transverse image.
void NerveMarks::addPointFromPanoramic(bool left, const MyPoint& point) {
    CPRController* controller = hub_.cprController();
    CPRStraightenedView* panoramic = RunRecords::panoramicView(hub_);
    CPRTransverseView* transverse = records().transverseView.data();
    const DCMPix* panoramicPix = panoramic ? panoramic->curDCM() : nullptr;
    if (!controller || !panoramicPix || panoramicPix->pwidth() <= 0 || !transverse) return;
    const float width = float(panoramicPix->pwidth());
    // The section must move before addPoint runs, since addPoint files the point under the current
    // section. A click at x = 250 in an image 1000 pixels wide gives position 0.25.
    if (CPRCurvedPath* curve = panoramic->curvedPath()) curve->setTransverseSectionPosition(float(point.x()) / width);
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->update();
    // The section and its image follow the new position.
    panoramicPix = panoramic->curDCM();
    const DCMPix* transversePix = transverse->curDCM();
    if (!panoramicPix || !transversePix || !(transverse->pixelSpacingY() > 0.0)) return;
    const float hc = float(panoramicPix->pheight());
    const float wt = float(transversePix->pwidth()), ht = float(transversePix->pheight());
    // Distance from the horizontal middle line in physical units, which carries over between
    // images of different scale. With height 400, y = 250 and spacing 0.2 it is 50 * 0.2 = 10; at
    // a transverse spacing of 0.1 and height 300 the target row is 10 / 0.1 + 150 = 250.
    const float m = float((float(point.y()) - hc / 2.0f) * panoramicPix->pixelSpacingY());
    const MyPointPtr target = MyPoint::point(QPointF(wt / 2.0f, float(m / transverse->pixelSpacingY() + ht / 2.0f)));
    if (left)
        addPoint(true, *target);
    else
        addPoint(false, *target);
}

// Judges by the section keys alone; where the points lie inside their sections plays no part. The
// argument is true for a point meant for the right canal, hence the !left in addPoint.
bool NerveMarks::crossesOtherCanal(bool right) const {
    return NerveCanals::crossesOtherCanal(records().nervePointDicLeft.keys(), records().nervePointDicRight.keys(), currentSection(), right);
}

// Moves by removing the current section's point and adding it again. The map passed must be the
// one in the records, not a copy, because its address tells left from right.
void NerveMarks::movePoint(QMap<QString, platform::Point2D>& side, const MyPoint& point) {
    const QString key = currentSectionKey();
    if (!pointRegion(side, key)) return;
    // Checked before the removal, so a drag that leaves the image keeps the old point instead of
    // losing it.
    if (!nervePointIsUsable(records().transverseView.data(), point)) return;
    const bool left = &side == &records().nervePointDicLeft;
    QMap<QString, float>& radii = records().nerveRadiusDic;
    const bool hadRadius = radii.contains(key);
    const float radius = radii.value(key, 0.0f);
    removePoint();
    if (left)
        addPoint(true, point);
    else
        addPoint(false, point);
    // addPoint has just written the default radius; this puts back the one the user had set.
    if (hadRadius) radii.insert(key, radius);
    drawSide(side);
    showOnPanoramic();
    QMap<QString, MX3DPointPtr>& points3D = left ? records().nerve3DPointsDicLeft : records().nerve3DPointsDicRight;
    add3DPoint(point, points3D);
    MXView3DServices::of(hub_).render3DNerveFromDictionnary(points3D);
}

// Looks on the left side first and then on the right. The 2D and 3D entries go together, so the 3D
// nerve does not keep a point that the section has lost.
void NerveMarks::removePoint() {
    const QString key = currentSectionKey();
    QMap<QString, platform::Point2D>* side = nullptr;
    QMap<QString, MX3DPointPtr>* side3D = nullptr;
    if (records().nervePointDicLeft.contains(key)) {
        side = &records().nervePointDicLeft;
        side3D = &records().nerve3DPointsDicLeft;
    } else if (records().nervePointDicRight.contains(key)) {
        side = &records().nervePointDicRight;
        side3D = &records().nerve3DPointsDicRight;
    } else {
        platform::logError(QStringLiteral("No nerve point to remove!"));
        return;
    }
    side->remove(key);
    side3D->remove(key);
    MXImplantServices::shared()->loadROIfromDIC(hub_);
    showOnPanoramic();
    MXView3DServices::of(hub_).render3DNerves();
}

void NerveMarks::deleteCanal(bool left) {
    QMap<QString, platform::Point2D>& side = left ? records().nervePointDicLeft : records().nervePointDicRight;
    QMap<QString, MX3DPointPtr>& side3D = left ? records().nerve3DPointsDicLeft : records().nerve3DPointsDicRight;
    // Has to run while the side still holds its keys, as they are the only record of which radii
    // belong to this canal. The other side's radii stay in the shared map.
    for (const QString& key : side.keys()) records().nerveRadiusDic.remove(key);
    side.clear();
    // The side is already empty here, so the reload cannot bring its points back.
    MXImplantServices::shared()->loadROIfromDIC(hub_);
    MXImplantServices::shared()->cprViewRoiRefresh(hub_);
    side3D.clear();
    // Passing the emptied map is how the renderer learns that the side has no points left.
    MXView3DServices::of(hub_).render3DNerveFromDictionnary(side3D);
}

// ---- The middle transverse view ---------------------------------------------------------------

void NerveMarks::drawCurrentSection() {
    // Old nerve regions are cleared first; drawSide only appends, so repeated draws would
    // otherwise pile up.
    removeFromTransverseView();
    drawSide(records().nervePointDicLeft);
    drawSide(records().nervePointDicRight);
}

void NerveMarks::removeFromTransverseView() {
    CPRTransverseView* view = records().transverseView.data();
    if (!view) return;
    ROIList& regions = view->curRoiList();
    // Runs from the end because erase shifts the later regions down; going forwards would skip the
    // one after each erased region.
    for (size_t i = regions.size(); i-- > 0;) {
        const ROIPtr& region = regions[i];
        if (!region) continue;
        // Points and circles are known by a comment containing \"Nerve\", the letter labels by
        // their name. Any other region named L or R on this view is removed as well.
        if (region->comments().contains(QLatin1String("Nerve")) || region->name() == QLatin1String("L") ||
            region->name() == QLatin1String("R"))
            regions.erase(regions.begin() + long(i));
    }
}

// Appends one side's circle and letter for the current section, and the marked point if the
// section has one. The dictionary must be the records' own map: its address decides the side, so a
// copy of the left map would be labelled R.
void NerveMarks::drawSide(const QMap<QString, platform::Point2D>& dictionary) {
    CPRTransverseView* view = records().transverseView.data();
    const std::shared_ptr<DCMPix> pix = view ? view->sharedCurDCM() : nullptr;
    if (!pix) return;
    const bool left = &dictionary == &records().nervePointDicLeft;
    const QMap<QString, float>& radii = records().nerveRadiusDic;
    const float s = currentSection();
    const QString k = currentSectionKey();
    float radius = MXNerveRadius;
    std::optional<QPointF> centre;
    // Two points are needed to interpolate. A lone point is therefore drawn on its own section
    // only, and other sections leave centre empty.
    if (dictionary.size() > 1 && !dictionary.contains(k)) {
        // The circle lies between the nearest points before and after the section; a section
        // before the first or after the last point shows none.
        if (const std::optional<NerveCanals::Neighbours> around = NerveCanals::neighbours(dictionary.keys(), s)) {
            const float lo = around->below, hi = around->above;
            const QString loKey = keyOfValue(lo), hiKey = keyOfValue(hi);
            const ROIPtr loRegion = pointRegion(dictionary, loKey);
            const ROIPtr hiRegion = pointRegion(dictionary, hiKey);
            const QPointF a = loRegion ? loRegion->rect().origin : QPointF();
            const QPointF b = hiRegion ? hiRegion->rect().origin : QPointF();
            // Linear share of the way from lo to hi; it relies on the two being different. For lo
            // = 0.20, hi = 0.40 and s = 0.25, t is 0.25, so x values of 100 and 140 give 110.
            const float t = (s - lo) / (hi - lo);
            centre = QPointF(float(a.x() + double(t) * (b.x() - a.x())), float(a.y() + double(t) * (b.y() - a.y())));
            const float rLo = NerveCanals::boundedRadius(radii.value(loKey, MXNerveRadius));
            const float rHi = NerveCanals::boundedRadius(radii.value(hiKey, MXNerveRadius));
            radius = NerveCanals::interpolatedRadius(*around, s, rLo, rHi);
        }
    } else if (dictionary.contains(k)) {
        const ROIPtr own = pointRegion(dictionary, k);
        if (own) {
            own->setPix(pix);
            view->curRoiList().push_back(own);
            // regionWithPoint puts the point itself in the rectangle's origin, so origin is read
            // as the centre here and in the interpolation above.
            centre = own->rect().origin;
            // A point without a stored radius keeps the default set at the top.
            if (radii.contains(k)) radius = NerveCanals::boundedRadius(radii.value(k));
        }
    }
    if (!centre) return;
    const QPointF c = *centre;
    // The position given here is a placeholder replaced below. The radius argument matters for the
    // line thickness that regionWithPoint chooses.
    if (ROIPtr circle = regionWithPoint(QPointF(0, 0), MXNerveRadius)) {
        const double spacing = view->pixelSpacing();
        // Converts the radius to pixels: 1.5 at a spacing of 0.3 gives 5. Without a usable spacing
        // the circle is 1 pixel in size instead of dividing by zero.
        const float q = spacing > 0.0 ? float(radius / spacing) : 1.0f;
        circle->setROIRect(RegionRect{c, QSizeF(q, q)});
        // removeFromTransverseView finds the circle again by this text, so it must keep containing
        // \"Nerve\".
        circle->setComments(left ? QStringLiteral("NerveL") : QStringLiteral("NerveR"));
        view->curRoiList().push_back(circle);
        circle->setROIMode(ROIModeRest);
    }
    const double sy = view->pixelSpacingY();
    auto label = std::make_shared<ROI>(long(ROITypeText), float(pix->pixelSpacingX()), float(pix->pixelSpacingY()),
                                       QPointF(pix->originX(), pix->originY()));
    label->setPix(pix);
    label->setCurView(view);
    // Shifts the letter off the centre by a fixed physical distance, so the gap looks alike at any
    // image scale. At a spacing of 0.25 it is 8 pixels in x and 6 in y; the vertical spacing
    // serves for both.
    const QPointF at = sy > 0.0 ? QPointF(c.x() + double(float(2.0 / sy)), c.y() + double(float(1.5 / sy))) : c;
    label->setROIRect(RegionRect{at, QSizeF(0, 0)});
    label->setName(left ? QStringLiteral("L") : QStringLiteral("R"));
    label->setDisplayTextualData(false);
    label->setSelectable(false);
    if (view->pixelSpacing() > 0.0) label->setThickness(float(0.2 / view->pixelSpacing()));
    label->setColor(kNerveOrange);
    label->setROIMode(ROIModeRest);
    view->curRoiList().push_back(label);
}

// ---- The panoramic view -----------------------------------------------------------------------

void NerveMarks::showOnPanoramic() {
    CPRStraightenedView* panoramic = RunRecords::panoramicView(hub_);
    if (!panoramic) return;
    ROIList& regions = panoramic->curRoiList();
    // Line and marks both carry exactly this comment, so one pass clears the previous drawing and
    // leaves other regions alone.
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i] && regions[i]->comments() == QLatin1String("NerveCurve")) regions.erase(regions.begin() + long(i));
    showSideOnPanoramic(records().nervePointDicLeft);
    showSideOnPanoramic(records().nervePointDicRight);
    panoramic->update();
}

// Draws a line through the side's points and a mark on each. One point gives a mark without a
// line, and an empty side draws nothing.
void NerveMarks::showSideOnPanoramic(const QMap<QString, platform::Point2D>& dictionary) {
    CPRStraightenedView* panoramic = RunRecords::panoramicView(hub_);
    if (!panoramic || dictionary.isEmpty()) return;
    const std::shared_ptr<DCMPix> pix = panoramic->sharedCurDCM();
    if (!pix) platform::log(QStringLiteral("cprPix is nil"));
    const double width = pix ? double(pix->pwidth()) : 0.0;
    const float spacingX = pix ? float(pix->pixelSpacingX()) : 1.0f, spacingY = pix ? float(pix->pixelSpacingY()) : 1.0f;
    const QPointF origin = pix ? originCorrectedAccordingToOrientation(*pix) : QPointF();
    auto positionOfKey = [&](const QString& key) {
        const ROIPtr region = pointRegion(dictionary, key);
        const QPointF t = region ? region->rect().origin : QPointF();
        // The key doubles as the place along the curve, from 0 to 1 of the image width: key 0.25
        // in an image 1000 pixels wide gives x = 250.
        const float x = float(width * double(key.toFloat()));
        const float y = MXImplantServices::shared()->yCprViewFromYTransverseView(hub_, float(t.y()), region);
        return QPointF(x, y);
    };
    // The line joins its points in the order of this list, whereas the map by itself would give
    // the keys in text order.
    const QStringList keys = NerveCanals::sortedKeys(dictionary.keys());
    if (dictionary.size() > 1) {
        const bool two = dictionary.size() == 2;
        // Two points make a length region and three or more an open polygon. The opacity below
        // follows the same choice, 0.7 against 0.2.
        auto line = std::make_shared<ROI>(long(two ? ROITypeLength : ROITypeOpenPolygon), spacingX, spacingY, origin);
        MyPointList points;
        for (const QString& key : keys) points.push_back(MyPoint::point(positionOfKey(key)));
        line->setPoints(points);
        line->setColor(kNerveOrange);
        line->setThickness(8.0f);
        line->setDisplayTextualData(false);
        line->setSelectable(false);
        line->setLocked(false);
        line->setComments(QStringLiteral("NerveCurve"));
        line->setOpacity(two ? 0.7f : 0.2f);
        line->setPix(pix);
        line->setCurView(panoramic);
        panoramic->curRoiList().push_back(line);
    }
    for (const QString& key : keys) {
        auto mark = std::make_shared<ROI>(long(ROITypePoint2D), spacingX, spacingY, origin);
        mark->setROIRect(RegionRect{positionOfKey(key), QSizeF(0, 0)});
        mark->setColor(kNerveOrange);
        mark->setDisplayTextualData(false);
        mark->setSelectable(false);
        mark->setComments(QStringLiteral("NerveCurve"));
        mark->setOpacity(0.7f);
        mark->setPix(pix);
        mark->setCurView(panoramic);
        panoramic->curRoiList().push_back(mark);
    }
}

// ---- 3D points ----------------------------------------------------------------------------------

void NerveMarks::add3DPoint(const MyPoint& point, QMap<QString, MX3DPointPtr>& side3D) {
    CPRTransverseView* view = records().transverseView.data();
    if (!view) return;
    double dicom[3] = {0, 0, 0};
    // Turns the pixel point on the current section into patient coordinates, so the view must
    // already show the section the point belongs to.
    CPRTransverseViewMD(view).pointWithPoint(point, currentSection(), 0.0f, 0.0f, 0.0f, dicom, true);
    // Uses the same key as the 2D entry, which lets removePoint drop both; an earlier 3D point of
    // this section is replaced.
    side3D.insert(currentSectionKey(), MX3DPoint::pointWithX(dicom[0], dicom[1], dicom[2]));
}

// ---- Point regions --------------------------------------------------------------------------------

platform::Point2D NerveMarks::relativeCoordinate(QPointF p) const {
    CPRTransverseView* view = records().transverseView.data();
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    if (!pix) return platform::Point2D{0.0, 0.0};
    return platform::Point2D{(p.x() - double(pix->pwidth()) / 2.0) * pix->pixelSpacingX(),
                             (p.y() - double(pix->pheight()) / 2.0) * pix->pixelSpacingY()};
}

// The inverse of relativeCoordinate: an offset of 20 gives back 100 + 20 / 0.5 = 140. Without an
// image or a positive spacing the result is (0, 0), since the division has no meaning then.
QPointF NerveMarks::pointFromRelative(platform::Point2D relative) const {
    CPRTransverseView* view = records().transverseView.data();
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    if (!pix || !(pix->pixelSpacingX() > 0) || !(pix->pixelSpacingY() > 0)) return QPointF();
    return QPointF(double(pix->pwidth()) / 2.0 + relative.x / pix->pixelSpacingX(),
                   double(pix->pheight()) / 2.0 + relative.y / pix->pixelSpacingY());
}

// Makes a region that is not yet in any list; the caller adds it if it is to be shown. Returns
// null when there is no transverse image.
ROIPtr NerveMarks::regionWithPoint(QPointF p, float radius) const {
    CPRTransverseView* view = records().transverseView.data();
    const std::shared_ptr<DCMPix> pix = view ? view->sharedCurDCM() : nullptr;
    if (!pix) return nullptr;
    auto region = std::make_shared<ROI>(9, float(pix->pixelSpacingX()), float(pix->pixelSpacingY()),
                                        QPointF(pix->originX(), pix->originY()));
    const double spacing = view->pixelSpacing();
    // Radius 0 stands for a plain point: size 1 and the thick stroke of 8. A positive radius is
    // converted to pixels and drawn with a stroke of 3.
    const float half = radius == 0.0f || !(spacing > 0) ? 1.0f : float(radius / spacing);
    region->setROIRect(RegionRect{QPointF(float(p.x()), float(p.y())), QSizeF(half, half)});
    region->setPix(pix);
    region->setCurView(view);
    region->setColor(kNerveOrange);
    region->setOpacity(0.7f);
    region->setThickness(radius > 0.0f ? 3.0f : 8.0f);
    region->setDisplayTextualData(false);
    region->setSelectable(false);
    return region;
}

// Builds a new region on each call, so changing the result does not change the stored point. The
// side is again told by the map's address. Null means no entry or no image.
ROIPtr NerveMarks::pointRegion(const QMap<QString, platform::Point2D>& side, const QString& key) const {
    const auto it = side.constFind(key);
    if (it == side.constEnd()) return nullptr;
    ROIPtr region = regionWithPoint(pointFromRelative(it.value()), 0.0f);
    if (region) region->setComments(&side == &records().nervePointDicLeft ? QStringLiteral("NervePointL") : QStringLiteral("NervePointR"));
    return region;
}

ROIPtr NerveMarks::pointRegionForKey(const QString& key) const {
    // If both sides had an entry for the key, the left one would be returned.
    if (ROIPtr left = pointRegion(records().nervePointDicLeft, key)) return left;
    return pointRegion(records().nervePointDicRight, key);
}

// ---- Drags ------------------------------------------------------------------------------------------

void NerveMarks::transverseDragged(QPointF location) {
    CPRController* controller = hub_.cprController();
    CPRTransverseView* transverse = records().transverseView.data();
    if (!transverse || !RunRecords::panoramicView(hub_) || MXGlobals::needEditCurvedPath) return;
    // Set before the focus test, so the flag is raised even when the drag goes no further because
    // another widget has the focus.
    if (controller && controller->middleTransverseView && controller->middleTransverseView->currentTool() == 1)
        MXGlobals::transverseViewIsDragging = true;
    QMainWindow* window = controller ? controller->window() : nullptr;
    // Also ends here when there is no controller, as window is null then.
    if (!window || window->focusWidget() != transverse) return;
    dragTo(location);
}

void NerveMarks::dragTo(QPointF location) {
    CPRTransverseView* transverse = records().transverseView.data();
    if (!transverse) return;
    const CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(hub_.cprController());
    const bool radiusIsDragged = extensions && extensions->tools().nerveRadiusIsDragged();
    if (!MXGlobals::nervePointIsDragged && !radiusIsDragged) return;
    // The nerve point of the current section, from the side that holds one.
    const QString key = currentSectionKey();
    // When neither side has a point here, the right map is chosen, pointRegion finds nothing in it
    // and the drag ends.
    const bool left = records().nervePointDicLeft.contains(key);
    QMap<QString, platform::Point2D>& side = left ? records().nervePointDicLeft : records().nervePointDicRight;
    const ROIPtr point = pointRegion(side, key);
    if (!point) return;
    // Moving the point takes precedence if both kinds of drag are flagged.
    if (MXGlobals::nervePointIsDragged) {
        // The location is limited by the view's frame before it is converted to image coordinates;
        // the radius drag below uses it unlimited.
        const QPointF inView = NerveCanals::clampedDragLocation(transverse->convertPoint(location, nullptr), QSizeF(transverse->frame().size()));
        movePoint(side, MyPoint(transverse->ConvertFromNSView2GL(inView)));
        transverse->setNeedsDisplay(true);
        MXImplantServices::shared()->cprViewRoiRefresh(hub_);
        return;
    }
    const QPointF p = transverse->ConvertFromNSView2GL(transverse->convertPoint(location, nullptr));
    // The radius comes from the stored centre and the pointer, both in image pixels, with the
    // horizontal spacing as the scale.
    const float radius = NerveCanals::radiusForDrag(point->rect().origin, p, transverse->pixelSpacingX());
    records().nerveRadiusDic.remove(key);
    records().nerveRadiusDic.insert(key, radius);
    // Reloads the regions after the new radius is stored, so the circle is redrawn from the map.
    MXImplantServices::shared()->loadROIfromDIC(hub_);
    transverse->setNeedsDisplay(true);
    MXView3DServices::of(hub_).render3DNerveFromDictionnary(left ? records().nerve3DPointsDicLeft : records().nerve3DPointsDicRight);
}

float NerveMarks::currentSection() const { return MXImplantServices::shared()->currentSection(hub_); }

// The key under which this section's point, 3D point and radius are filed; adding, moving and
// removing depend on getting the same text for the same section.
QString NerveMarks::currentSectionKey() const { return MXImplantServices::shared()->currentSectionKey(hub_); }

}  // namespace mx::cpr
