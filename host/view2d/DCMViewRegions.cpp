/*
 * Holds the geometry and the life cycle of regions: outlines, hit tests, handles, creation,
 * dragging, selection and removal. startRegion puts a new region in the current list at once and
 * records it in drag_, dragRegion reshapes it, and finishDrag keeps or drops it. Polygons outlast
 * a single drag: polygon_ holds them between clicks until finishPolygon or cancelPolygon. Regions
 * store image coordinates, but hits are measured in view pixels, so the tolerance feels the same
 * at any zoom.
 */
#include "host/view2d/DCMView.h"

#include <QFontMetricsF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/plugins/HostNotifications.h"
#include "host/view2d/ROIWindow.h"
#include "host/records/Viewer2D.h"
#include "platform/NotificationCenter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHitDistance = 5.0;  // view pixels
// One segment covers 5 degrees.
constexpr int kOvalSegments = 72;

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    // t is the projection of p onto the segment, clamped to its ends; a segment of zero length
    // uses a. For a (0,0), b (10,0) and p (13,4), t drops from 1.3 to 1 and the distance to (10,0)
    // is 5.
    double t = len2 > 0.0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

double distanceToPolyline(const QPointF& p, const QPolygonF& line, bool closed) {
    // Infinity fails every comparison with the hit distance, so an empty outline cannot be hit.
    if (line.isEmpty()) return std::numeric_limits<double>::infinity();
    if (line.size() == 1) return std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i + 1 < line.size(); ++i) best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    if (closed && line.size() > 2) best = std::min(best, distanceToSegment(p, line.back(), line.front()));
    return best;
}

// Unit axes of an oval in image coordinates (see ROI::ovalAngle).
void ovalAxes(const ROI& roi, QPointF& u1, QPointF& u2) {
    // An angle of 0 gives the image axes, and 90 gives (0,1) and (-1,0).
    const double a = roi.ovalAngle() * kPi / 180.0;
    u1 = QPointF(std::cos(a), std::sin(a));
    u2 = QPointF(-std::sin(a), std::cos(a));
}

// Region types fall into two groups, those placed by a rectangle and those placed by a point list.
// A type in neither group gets no outline and no handles.
bool usesRect(long type) { return type == ROITypeOval || type == ROITypeText || type == ROITypePoint2D; }
bool usesPoints(long type) {
    return type == ROITypeLength || type == ROITypeOpenPolygon || type == ROITypeClosedPolygon;
}

}  // namespace

QPolygonF DCMView::regionOutline(const ROI& roi) const {
    QPolygonF outline;
    if (roi.type() == ROITypeOval) {
        // For an oval the rectangle is not a bounding box: origin is the centre and size holds the
        // two semi-axes.
        const RegionRect r = roi.rect();
        QPointF u1, u2;
        ovalAxes(roi, u1, u2);
        for (int i = 0; i < kOvalSegments; ++i) {
            const double t = 2.0 * kPi * i / kOvalSegments;
            outline << ConvertFromGL2NSView(r.origin + r.size.width() * std::cos(t) * u1 +
                                            r.size.height() * std::sin(t) * u2);
        }
    } else if (usesPoints(roi.type())) {
        // Text and 2D point regions end up with an empty outline; callers work from their
        // rectangle instead.
        for (const MyPointPtr& p : roi.points()) outline << ConvertFromGL2NSView(p->point());
    }
    return outline;
}

ROIPtr DCMView::clickInROI(const QPointF& imagePoint) const {
    const QPointF v = ConvertFromGL2NSView(imagePoint);
    const ROIList& list = const_cast<DCMView*>(this)->curRoiList();
    // Backwards through the drawing order, so the topmost of several overlapping regions wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const ROIPtr& roi = *it;
        if (!roi || !roi->selectable()) continue;
        bool hit = false;
        switch (roi->type()) {
            case ROITypeOval: {
                const QPolygonF outline = regionOutline(*roi);
                // The inside counts as well as the rim, so a press within an oval or a closed
                // polygon picks it up. Open lines are hit near the line only.
                hit = outline.containsPoint(v, Qt::OddEvenFill) || distanceToPolyline(v, outline, true) <= kHitDistance;
                break;
            }
            case ROITypeText: {
                const QRectF box = textRegionRect(*roi);
                const QPointF at = box.topLeft() + QPointF(0.0, QFontMetricsF(font()).ascent());
                hit = box.adjusted(-3, -3, 3, 3).contains(v) || std::hypot(v.x() - at.x(), v.y() - at.y()) <= kHitDistance;
                break;
            }
            case ROITypePoint2D: {
                const QPointF at = ConvertFromGL2NSView(roi->rect().origin);
                // 5 + 1 = 6 pixels, the radius of the ring drawn around a selected point.
                hit = std::hypot(v.x() - at.x(), v.y() - at.y()) <= kHitDistance + 1.0;
                break;
            }
            default: {
                const QPolygonF line = regionOutline(*roi);
                const bool closed = roi->type() == ROITypeClosedPolygon;
                hit = (closed && line.size() > 2 && line.containsPoint(v, Qt::OddEvenFill)) ||
                      distanceToPolyline(v, line, closed) <= kHitDistance;
                break;
            }
        }
        if (hit) return roi;
    }
    return nullptr;
}

std::vector<QPointF> DCMView::handlesOf(const ROI& roi) const {
    std::vector<QPointF> handles;
    if (usesPoints(roi.type())) {
        for (const MyPointPtr& p : roi.points()) handles.push_back(p->point());
    } else if (roi.type() == ROITypeOval) {
        const RegionRect r = roi.rect();
        QPointF u1, u2;
        ovalAxes(roi, u1, u2);
        // dragRegion depends on this order: 0 and 1 lie on the width axis, 2 and 3 on the height
        // axis. For point lists the handle number is the index of the point.
        handles = {r.origin + r.size.width() * u1, r.origin - r.size.width() * u1, r.origin + r.size.height() * u2,
                   r.origin - r.size.height() * u2};
    }
    return handles;
}

int DCMView::handleAt(const QPointF& viewPoint, ROIPtr& roi) const {
    const ROIList& list = const_cast<DCMView*>(this)->curRoiList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const ROIPtr& r = *it;
        // Handles respond only on regions that are selected, selectable and unlocked. If none is
        // close enough the result is -1 and roi is left untouched.
        if (!r || !r->selectable() || r->locked()) continue;
        if (r->ROImode() != ROIModeSelected && r->ROImode() != ROIModeSelectedForEditing) continue;
        const std::vector<QPointF> handles = handlesOf(*r);
        for (size_t i = 0; i < handles.size(); ++i) {
            const QPointF h = ConvertFromGL2NSView(handles[i]);
            if (std::hypot(h.x() - viewPoint.x(), h.y() - viewPoint.y()) <= kHitDistance) {
                roi = r;
                return int(i);
            }
        }
    }
    return -1;
}

// Needs a current image, which mouseDownHandler checks before calling. The tool number is used
// directly as the region type, so the two sets of constants must agree.
void DCMView::startRegion(int tool, const QPointF& imagePoint) {
    DCMPix* pix = curDCM();
    auto roi = std::make_shared<ROI>(long(tool), pix->pixelSpacingX(), pix->pixelSpacingY(),
                                     originCorrectedAccordingToOrientation(*pix));
    roi->setPix(sharedCurDCM());
    roi->setCurView(this);
    roi->setROIMode(ROIModeSelectedForEditing);
    drag_.roi = roi;
    drag_.creating = true;
    switch (tool) {
        case DCMToolLength:
            // Both ends start at the same spot and the drag moves the second. A click without a
            // drag leaves them equal, and finishDrag then drops the region.
            roi->setPoints({MyPoint::point(imagePoint), MyPoint::point(imagePoint)});
            drag_.kind = Drag::MoveHandle;
            drag_.handle = 1;
            break;
        case DCMToolOval:
            roi->setROIRect({imagePoint, QSizeF(0.0, 0.0)});
            drag_.kind = Drag::NewRegion;
            break;
        case DCMToolText:
            roi->setName(QStringLiteral("Text"));
            roi->setROIRect({imagePoint, QSizeF(0.0, 0.0)});
            // A text or 2D point is complete at the press, so dragging simply moves it into place.
            drag_.kind = Drag::MoveRegion;
            break;
        case DCMToolPoint2D:
            roi->setROIRect({imagePoint, QSizeF(0.0, 0.0)});
            drag_.kind = Drag::MoveRegion;
            break;
        default:  // polygons: each click adds a point
            roi->setPoints({MyPoint::point(imagePoint)});
            drag_.kind = Drag::MoveHandle;
            drag_.handle = 0;
            // Remembering the region here makes later presses add points, and keeps finishDrag
            // from ending it on the first release.
            polygon_ = roi;
            break;
    }
    curRoiList().push_back(roi);
}

void DCMView::dragRegion(const QPointF& viewPoint) {
    // This copy keeps the region alive even if an observer of the change notification clears
    // drag_.
    const ROIPtr roi = drag_.roi;
    if (!roi || roi->locked()) return;
    const QPointF p = ConvertFromNSView2GL(viewPoint);
    switch (drag_.kind) {
        case Drag::NewRegion: {  // an oval being drawn: semi-axes follow the pointer
            const QPointF c = roi->rect().origin;
            // The centre stays at the press: from (50,50) to a pointer at (70,40) the semi-axes
            // are 20 and 10.
            roi->setROIRect({c, QSizeF(std::fabs(p.x() - c.x()), std::fabs(p.y() - c.y()))});
            break;
        }
        case Drag::MoveHandle: {
            if (usesPoints(roi->type())) {
                MyPointList& pts = roi->points();
                // The list may have become shorter since the press, so the index is checked at
                // each move.
                if (drag_.handle < 0 || drag_.handle >= int(pts.size())) return;
                pts[size_t(drag_.handle)]->setPoint(p);
                postChanged(roi);
            } else if (roi->type() == ROITypeOval) {
                RegionRect r = roi->rect();
                QPointF u1, u2;
                ovalAxes(*roi, u1, u2);
                const QPointF d = p - r.origin;
                // The pointer offset is projected onto the axis being dragged, so a turned oval
                // resizes along its own direction. The absolute value keeps the size positive when
                // the pointer crosses the centre, and both ends move because the centre is fixed.
                if (drag_.handle < 2)
                    r.size.setWidth(std::fabs(QPointF::dotProduct(d, u1)));
                else
                    r.size.setHeight(std::fabs(QPointF::dotProduct(d, u2)));
                roi->setROIRect(r);
            }
            break;
        }
        case Drag::MoveRegion: {
            // Both positions are converted to image coordinates before subtracting, so the region
            // keeps up with the pointer at any zoom.
            const QPointF delta = p - ConvertFromNSView2GL(drag_.lastView);
            if (delta.isNull()) return;
            for (const MyPointPtr& point : roi->points()) point->move(delta.x(), delta.y());
            if (usesRect(roi->type())) {
                RegionRect r = roi->rect();
                r.origin += delta;
                roi->setROIRect(r);
            } else {
                postChanged(roi);
            }
            break;
        }
        default: return;
    }
    drag_.changed = true;
    // A new region already has this mode from startRegion, and keepNewRegion lowers it to plain
    // selection at the end.
    if (!drag_.creating) roi->setROIMode(ROIModeSelectedForEditing);
    update();
}

void DCMView::finishDrag() {
    const DragState done = drag_;
    // Cleared before any notification goes out, so observers find no drag in progress. An open
    // polygon stops at the next line, since its release only ends the placing of one point.
    drag_ = DragState{};
    if (!done.creating || !done.roi || done.roi == polygon_) return;
    const ROIPtr roi = done.roi;
    bool empty = false;
    if (roi->type() == ROITypeLength) {
        const MyPointList& pts = roi->points();
        empty = pts.size() < 2 || pts[0]->point() == pts[1]->point();
    } else if (roi->type() == ROITypeOval) {
        // Written as a negated comparison so that NaN counts as empty too. An oval dragged exactly
        // sideways has no height and is dropped.
        empty = !(roi->rect().size.width() > 0.0) || !(roi->rect().size.height() > 0.0);
    }
    keepNewRegion(roi, !empty);
}

void DCMView::keepNewRegion(const ROIPtr& roi, bool keep) {
    // A region just drawn is selected and announced; one too small to mean anything is dropped.
    if (keep) roi->setROIMode(ROIModeSelected);
    else removeFromCurrentList(roi);
    update();
    if (keep) postSelected(roi);
}

void DCMView::finishPolygon() {
    if (!polygon_) return;
    const ROIPtr roi = polygon_;
    // With the state cleared first, a second call returns at once and the release after a double
    // click has nothing left to finish.
    polygon_.reset();
    drag_ = DragState{};
    MyPointList& pts = roi->points();
    // Merges neighbouring points at the same position, such as those left by repeated clicks: A,
    // A, B, C becomes A, B, C, while A, B, A stays. The count below is taken after this.
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const MyPointPtr& a, const MyPointPtr& b) { return a->point() == b->point(); }),
              pts.end());
    const size_t needed = roi->type() == ROITypeClosedPolygon ? 3 : 2;
    keepNewRegion(roi, pts.size() >= needed);
}

void DCMView::cancelPolygon() {
    if (!polygon_) return;
    const ROIPtr roi = polygon_;
    polygon_.reset();
    drag_ = DragState{};
    removeFromCurrentList(roi);
    update();
}

void DCMView::removeFromCurrentList(const ROIPtr& roi) {
    ROIList& list = curRoiList();
    const auto it = std::find(list.begin(), list.end(), roi);
    if (it != list.end()) {
        list.erase(it);
        return;
    }
    // The wheel and the arrow keys can ask for another image while a polygon is open, so the
    // region may not be in the current list. The other lists are then searched.
    if (!roiLists_) return;
    for (ROIList& other : *roiLists_) {
        const auto found = std::find(other.begin(), other.end(), roi);
        if (found != other.end()) {
            other.erase(found);
            return;
        }
    }
}

void DCMView::selectOnly(const ROIPtr& roi) {
    for (const ROIPtr& other : curRoiList())
        if (other && other != roi) other->setROIMode(ROIModeRest);
    // A region already selected for editing keeps that mode instead of falling back to plain
    // selection.
    if (roi->ROImode() != ROIModeSelectedForEditing) roi->setROIMode(ROIModeSelected);
}

void DCMView::deleteSelectedROIs() {
    ROIList& list = curRoiList();
    ROIList removed;
    for (auto it = list.begin(); it != list.end();) {
        const ROIPtr& roi = *it;
        if (roi && !roi->locked() &&
            (roi->ROImode() == ROIModeSelected || roi->ROImode() == ROIModeSelectedForEditing)) {
            // Copied before the erase, which invalidates the reference roi.
            removed.push_back(roi);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (removed.empty()) return;
    update();
    // Posted after the list is final, so observers see it without the deleted regions. The removed
    // list still owns them, which keeps each posted pointer valid during its notification.
    for (const ROIPtr& roi : removed)
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIRemovedFromArrayNotification),
                                                           static_cast<const void*>(roi.get()));
}

void DCMView::openInfoWindow(const ROIPtr& roi) { ROIWindow::showForROI(roi, viewerController()); }

void DCMView::postSelected(const ROIPtr& roi) {
    // The sender is the address of the region itself, so the caller must hold the region while
    // observers run.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification),
                                                       static_cast<const void*>(roi.get()));
}

void DCMView::postChanged(const ROIPtr& roi) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIChangeNotification),
                                                       static_cast<const void*>(roi.get()));
}
