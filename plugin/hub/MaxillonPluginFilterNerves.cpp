// The nerve canals: points per section and side on the middle transverse view, the canal circle
// (also between two points, interpolated), the canals on the panoramic view, and the 3D points
// handed to the 3D view as tubes.
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRController.h"
#include "host/view2d/ROI.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

constexpr float kMaximumNerveRadius = 7.5f;
const RGBColor kNerveOrange{65535, 39321, 0};

// The keys of a side in the order along the arch curve.
QStringList sortedKeys(const QStringList& keys) {
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return sorted;
}

QString keyOfValue(float value) { return MXPluginHub::ftspKeyWithFtsp(std::round(value * 100.0f) / 100.0f); }

}  // namespace

float MaxillonPluginFilter::boundedNerveRadius(float radius) {
    if (!std::isfinite(radius) || !(radius > 0.0f)) return MXNerveRadius;
    return std::min(radius, kMaximumNerveRadius);
}

void MaxillonPluginFilter::_loadNerveRadiusDic() {
    for (const QMap<QString, platform::Point2D>* side : {&nervePointDicLeft_, &nervePointDicRight_})
        for (auto it = side->cbegin(); it != side->cend(); ++it)
            if (!nerveRadiusDic_.contains(it.key())) nerveRadiusDic_.insert(it.key(), MXNerveRadius);
    for (auto it = nerveRadiusDic_.begin(); it != nerveRadiusDic_.end(); ++it) {
        const float bounded = boundedNerveRadius(it.value());
        if (bounded != it.value()) {
            platform::logError(QStringLiteral("nerve radius %1 of %2 out of bounds, %3 used").arg(it.value()).arg(it.key()).arg(bounded));
            it.value() = bounded;
        }
    }
}

// ---- Adding, moving and removing points -------------------------------------------------------

static bool nervePointIsUsable(const CPRTransverseView* view, const MyPoint& point) {
    const DCMPix* pix = view ? view->curDCM() : nullptr;
    if (!pix) {
        platform::logError(QStringLiteral("nerve point refused: no transverse image"));
        return false;
    }
    const double x = point.x(), y = point.y();
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x > double(pix->pwidth()) || y > double(pix->pheight())) {
        platform::logError(QStringLiteral("nerve point refused: (%1, %2) lies outside the transverse image").arg(x).arg(y));
        return false;
    }
    return true;
}

void MaxillonPluginFilter::addNervePointLeft(const MyPoint& point) {
    if (!nervePointIsUsable(transverseView_.data(), point)) return;
    if (_crossNerveForNervePointRight(false)) {
        _alertCrossNerves();
        return;
    }
    CPRTransverseViewMD md(transverseView_.data());
    if (md.containsRightNervePoint() || md.containsNerveR()) {
        _alertSingleNervePoint();
        return;
    }
    if (nervePointDicLeft_.contains(ftspKey_)) {
        nervePointDicLeft_.remove(ftspKey_);
        nerveRadiusDic_.remove(ftspKey_);
    }
    nervePointDicLeft_.insert(ftspKey_, _tvRelativeCoordinateFromPoint(point.point()));
    nerveRadiusDic_.insert(ftspKey_, MXNerveRadius);
    drawDynamicNervePoint();
    _displayNerveCurvesOnCprView();
    add3DPointFromPoint(point, nerve3DPointsDicLeft_);
    render3DNerveFromDictionnary(nerve3DPointsDicLeft_);
}

void MaxillonPluginFilter::addNervePointRight(const MyPoint& point) {
    if (!nervePointIsUsable(transverseView_.data(), point)) return;
    if (_crossNerveForNervePointRight(true)) {
        _alertCrossNerves();
        return;
    }
    CPRTransverseViewMD md(transverseView_.data());
    if (md.containsLeftNervePoint() || md.containsNerveL()) {
        _alertSingleNervePoint();
        return;
    }
    if (nervePointDicRight_.contains(ftspKey_)) {
        nervePointDicRight_.remove(ftspKey_);
        nerveRadiusDic_.remove(ftspKey_);
    }
    nervePointDicRight_.insert(ftspKey_, _tvRelativeCoordinateFromPoint(point.point()));
    nerveRadiusDic_.insert(ftspKey_, MXNerveRadius);
    drawDynamicNervePoint();
    _displayNerveCurvesOnCprView();
    add3DPointFromPoint(point, nerve3DPointsDicRight_);
    render3DNerveFromDictionnary(nerve3DPointsDicRight_);
}

void MaxillonPluginFilter::_addNervePointFromCPRViewLeft(bool left, const MyPoint& point) {
    CPRController* controller = cprController_.data();
    CPRStraightenedView* panoramic = panoramicReformationView();
    const DCMPix* panoramicPix = panoramic ? panoramic->curDCM() : nullptr;
    if (!controller || !panoramicPix || panoramicPix->pwidth() <= 0 || !transverseView_) return;
    const float width = float(panoramicPix->pwidth());
    if (CPRCurvedPath* curve = panoramic->curvedPath()) curve->setTransverseSectionPosition(float(point.x()) / width);
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->update();
    // The section and its image follow the new position.
    panoramicPix = panoramic->curDCM();
    const DCMPix* transversePix = transverseView_->curDCM();
    if (!panoramicPix || !transversePix || !(transverseView_->pixelSpacingY() > 0.0)) return;
    const float hc = float(panoramicPix->pheight());
    const float wt = float(transversePix->pwidth()), ht = float(transversePix->pheight());
    const float m = float((float(point.y()) - hc / 2.0f) * panoramicPix->pixelSpacingY());
    const MyPointPtr target = MyPoint::point(QPointF(wt / 2.0f, float(m / transverseView_->pixelSpacingY() + ht / 2.0f)));
    if (left)
        addNervePointLeft(*target);
    else
        addNervePointRight(*target);
}

bool MaxillonPluginFilter::_crossNerveForNervePointRight(bool right) {
    if (nervePointDicLeft_.isEmpty() || nervePointDicRight_.isEmpty()) return false;
    const QStringList left = sortedKeys(nervePointDicLeft_.keys());
    const QStringList rightKeys = sortedKeys(nervePointDicRight_.keys());
    const float lMin = left.first().toFloat(), lMax = left.last().toFloat();
    const float rMin = rightKeys.first().toFloat(), rMax = rightKeys.last().toFloat();
    const float s = ftsp_;
    if (right) return (lMin > rMax && s > lMax) || (rMin > lMax && s < lMin);
    return (rMin > lMax && s > rMax) || (lMin > rMax && s < rMin);
}

void MaxillonPluginFilter::_moveNervePointForDic(QMap<QString, platform::Point2D>& dictionary, const MyPoint& point) {
    if (!_nervePointROIFromDictionary(dictionary, ftspKey_)) return;
    if (!nervePointIsUsable(transverseView_.data(), point)) return;
    const bool left = &dictionary == &nervePointDicLeft_;
    const std::optional<float> radius =
        nerveRadiusDic_.contains(ftspKey_) ? std::optional<float>(nerveRadiusDic_.value(ftspKey_)) : std::nullopt;
    removeNervePoint();
    if (left)
        addNervePointLeft(point);
    else
        addNervePointRight(point);
    if (radius) nerveRadiusDic_.insert(ftspKey_, *radius);
    drawDynamicNervePointWithDic(dictionary);
    _displayNerveCurvesOnCprView();
    QMap<QString, MX3DPointPtr>& points3D = left ? nerve3DPointsDicLeft_ : nerve3DPointsDicRight_;
    add3DPointFromPoint(point, points3D);
    render3DNerveFromDictionnary(points3D);
}

void MaxillonPluginFilter::removeNervePoint() {
    QMap<QString, platform::Point2D>* side = nullptr;
    QMap<QString, MX3DPointPtr>* side3D = nullptr;
    if (nervePointDicLeft_.contains(ftspKey_)) {
        side = &nervePointDicLeft_;
        side3D = &nerve3DPointsDicLeft_;
    } else if (nervePointDicRight_.contains(ftspKey_)) {
        side = &nervePointDicRight_;
        side3D = &nerve3DPointsDicRight_;
    } else {
        platform::logError(QStringLiteral("No nerve point to remove!"));
        return;
    }
    side->remove(ftspKey_);
    side3D->remove(ftspKey_);
    loadROIfromDIC();
    _displayNerveCurvesOnCprView();
    render3DNerves();
}

void MaxillonPluginFilter::deleteNerveLeft() {
    for (const QString& key : nervePointDicLeft_.keys()) nerveRadiusDic_.remove(key);
    nervePointDicLeft_.clear();
    loadROIfromDIC();
    cprViewRoiRefresh();
    nerve3DPointsDicLeft_.clear();
    render3DNerveFromDictionnary(nerve3DPointsDicLeft_);
}

void MaxillonPluginFilter::deleteNerveRight() {
    for (const QString& key : nervePointDicRight_.keys()) nerveRadiusDic_.remove(key);
    nervePointDicRight_.clear();
    loadROIfromDIC();
    cprViewRoiRefresh();
    nerve3DPointsDicRight_.clear();
    render3DNerveFromDictionnary(nerve3DPointsDicRight_);
}

// ---- The middle transverse view ---------------------------------------------------------------

void MaxillonPluginFilter::drawDynamicNervePoint() {
    _removeNervePointROIFromTransverseView();
    drawDynamicNervePointWithDic(nervePointDicLeft_);
    drawDynamicNervePointWithDic(nervePointDicRight_);
}

void MaxillonPluginFilter::_removeNervePointROIFromTransverseView() {
    if (!transverseView_) return;
    ROIList& regions = transverseView_->curRoiList();
    for (size_t i = regions.size(); i-- > 0;) {
        const ROIPtr& region = regions[i];
        if (!region) continue;
        if (region->comments().contains(QLatin1String("Nerve")) || region->name() == QLatin1String("L") ||
            region->name() == QLatin1String("R"))
            regions.erase(regions.begin() + long(i));
    }
}

ROIPtr MaxillonPluginFilter::_drawNerveCircle(QPointF p) const { return _nervePointROIWithPoint(p, MXNerveRadius); }

void MaxillonPluginFilter::drawDynamicNervePointWithDic(const QMap<QString, platform::Point2D>& dictionary) {
    CPRTransverseView* view = transverseView_.data();
    const std::shared_ptr<DCMPix> pix = view ? view->sharedCurDCM() : nullptr;
    if (!pix) return;
    const bool left = &dictionary == &nervePointDicLeft_;
    const float s = ftsp_;
    const QString k = ftspKey_;
    float radius = MXNerveRadius;
    std::optional<QPointF> centre;
    if (dictionary.size() > 1 && !dictionary.contains(k)) {
        // The circle lies between the nearest points before and after the section; a section
        // before the first or after the last point shows none.
        std::optional<float> below, above;
        for (const QString& key : sortedKeys(dictionary.keys())) {
            const float value = key.toFloat();
            if (value < s) below = value;
            if (value > s && !above) above = value;
        }
        if (below && above) {
            const float lo = *below, hi = *above;
            const QString loKey = keyOfValue(lo), hiKey = keyOfValue(hi);
            const ROIPtr loRegion = _nervePointROIFromDictionary(dictionary, loKey);
            const ROIPtr hiRegion = _nervePointROIFromDictionary(dictionary, hiKey);
            const QPointF a = loRegion ? loRegion->rect().origin : QPointF();
            const QPointF b = hiRegion ? hiRegion->rect().origin : QPointF();
            const float t = (s - lo) / (hi - lo);
            centre = QPointF(float(a.x() + double(t) * (b.x() - a.x())), float(a.y() + double(t) * (b.y() - a.y())));
            const float rLo = boundedNerveRadius(nerveRadiusDic_.value(loKey, MXNerveRadius));
            const float rHi = boundedNerveRadius(nerveRadiusDic_.value(hiKey, MXNerveRadius));
            radius = rLo * (hi - s) / (hi - lo) + rHi * (s - lo) / (hi - lo);
        }
    } else if (dictionary.contains(k)) {
        const ROIPtr own = _nervePointROIFromDictionary(dictionary, k);
        if (own) {
            own->setPix(pix);
            view->curRoiList().push_back(own);
            centre = own->rect().origin;
            if (nerveRadiusDic_.contains(k)) radius = boundedNerveRadius(nerveRadiusDic_.value(k));
        }
    }
    if (!centre) return;
    const QPointF c = *centre;
    if (ROIPtr circle = _drawNerveCircle(QPointF(0, 0))) {
        const double spacing = view->pixelSpacing();
        const float q = spacing > 0.0 ? float(radius / spacing) : 1.0f;
        circle->setROIRect(RegionRect{c, QSizeF(q, q)});
        circle->setComments(left ? QStringLiteral("NerveL") : QStringLiteral("NerveR"));
        view->curRoiList().push_back(circle);
        circle->setROIMode(ROIModeRest);
    }
    const double sy = view->pixelSpacingY();
    auto label = std::make_shared<ROI>(long(ROITypeText), float(pix->pixelSpacingX()), float(pix->pixelSpacingY()),
                                       QPointF(pix->originX(), pix->originY()));
    label->setPix(pix);
    label->setCurView(view);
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

void MaxillonPluginFilter::_displayNerveCurvesOnCprView() {
    CPRStraightenedView* panoramic = panoramicReformationView();
    if (!panoramic) return;
    ROIList& regions = panoramic->curRoiList();
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i] && regions[i]->comments() == QLatin1String("NerveCurve")) regions.erase(regions.begin() + long(i));
    _displayCPRNerveCurveWithDictionary(nervePointDicLeft_);
    _displayCPRNerveCurveWithDictionary(nervePointDicRight_);
    panoramic->update();
}

void MaxillonPluginFilter::_displayCPRNerveCurveWithDictionary(const QMap<QString, platform::Point2D>& dictionary) {
    CPRStraightenedView* panoramic = panoramicReformationView();
    if (!panoramic || dictionary.isEmpty()) return;
    const std::shared_ptr<DCMPix> pix = panoramic->sharedCurDCM();
    if (!pix) platform::log(QStringLiteral("cprPix is nil"));
    const double width = pix ? double(pix->pwidth()) : 0.0;
    const float spacingX = pix ? float(pix->pixelSpacingX()) : 1.0f, spacingY = pix ? float(pix->pixelSpacingY()) : 1.0f;
    const QPointF origin = pix ? originCorrectedAccordingToOrientation(*pix) : QPointF();
    auto positionOfKey = [&](const QString& key) {
        const ROIPtr region = _nervePointROIFromDictionary(dictionary, key);
        const QPointF t = region ? region->rect().origin : QPointF();
        const float x = float(width * double(key.toFloat()));
        const float y = yCprViewFromYTransverseView(float(t.y()), region);
        return QPointF(x, y);
    };
    const QStringList keys = sortedKeys(dictionary.keys());
    if (dictionary.size() > 1) {
        const bool two = dictionary.size() == 2;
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

// ---- 3D points and tubes ----------------------------------------------------------------------

void MaxillonPluginFilter::add3DPointFromPoint(const MyPoint& point, QMap<QString, MX3DPointPtr>& dictionary) {
    if (!transverseView_) return;
    double dicom[3] = {0, 0, 0};
    CPRTransverseViewMD(transverseView_.data()).pointWithPoint(point, ftsp_, 0.0f, 0.0f, 0.0f, dicom, true);
    dictionary.insert(ftspKey_, MX3DPoint::pointWithX(dicom[0], dicom[1], dicom[2]));
}

void MaxillonPluginFilter::render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) {
    SRView* view = getSRView();
    if (!srController_ || !view) return;
    const bool right = &dictionary == &nerve3DPointsDicRight_;
    SRViewMXAdd actors(view);
    if (dictionary.size() > 1) {
        std::vector<double> xs, ys, zs;
        for (const QString& key : sortedKeys(dictionary.keys())) {
            const MX3DPointPtr& p = dictionary.value(key);
            if (!p) continue;
            xs.push_back(p->x());
            ys.push_back(p->y());
            zs.push_back(p->z());
        }
        if (right)
            actors.renderRightNerveActorWithNumberOfPoints(int(xs.size()), xs.data(), ys.data(), zs.data());
        else
            actors.renderLeftNerveActorWithNumberOfPoints(int(xs.size()), xs.data(), ys.data(), zs.data());
    } else if (right) {
        actors.deleteRightNerveActor();
    } else {
        actors.deleteLeftNerveActor();
    }
}

void MaxillonPluginFilter::render3DNerves() {
    if (MXGlobals::curvedPathIsDragging) return;
    render3DNerveFromDictionnary(nerve3DPointsDicLeft_);
    render3DNerveFromDictionnary(nerve3DPointsDicRight_);
}

}  // namespace mx
