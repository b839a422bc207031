#include "host/view2d/DCMView.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/view2d/ROIWindow.h"
#include "host/view2d/Viewer2D.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHitDistance = 5.0;  // view pixels
constexpr int kOvalSegments = 72;

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0.0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

double distanceToPolyline(const QPointF& p, const QPolygonF& line, bool closed) {
    if (line.isEmpty()) return std::numeric_limits<double>::infinity();
    if (line.size() == 1) return std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i + 1 < line.size(); ++i) best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    if (closed && line.size() > 2) best = std::min(best, distanceToSegment(p, line.back(), line.front()));
    return best;
}

// Unit axes of an oval in image coordinates (see ROI::ovalAngle).
void ovalAxes(const ROI& roi, QPointF& u1, QPointF& u2) {
    const double a = roi.ovalAngle() * kPi / 180.0;
    u1 = QPointF(std::cos(a), std::sin(a));
    u2 = QPointF(-std::sin(a), std::cos(a));
}

bool usesRect(long type) { return type == ROITypeOval || type == ROITypeText || type == ROITypePoint2D; }
bool usesPoints(long type) {
    return type == ROITypeLength || type == ROITypeOpenPolygon || type == ROITypeClosedPolygon;
}

QColor regionColor(const ROI& roi) {
    const RGBColor c = roi.rgbcolor();
    QColor color(c.red / 257, c.green / 257, c.blue / 257);
    color.setAlphaF(std::clamp(double(roi.opacity()), 0.0, 1.0));
    return color;
}

void drawLabel(QPainter& painter, const QPointF& at, const QString& text, const QColor& color) {
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(painter.font());
    QPointF line = at;
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        painter.setPen(QColor(0, 0, 0, 200));
        painter.drawText(line + QPointF(1, 1), part);
        painter.setPen(color);
        painter.drawText(line, part);
        line.ry() += metrics.height();
    }
}

QString lengthText(const ROI& roi) {
    const MyPointList& pts = roi.points();
    if (pts.size() < 2) return QString();
    const double cm = roi.LengthFrom(pts[0]->point(), pts[1]->point(), false);
    if (!std::isfinite(cm)) return QString();
    if (cm >= 1.0) return QString::asprintf("%.2f cm", cm);
    return QString::asprintf("%.2f mm", cm * 10.0);
}

}  // namespace

DCMView::DCMView(QWidget* parent) : QWidget(parent) {
    pixList_ = std::make_shared<DCMPixList>();
    roiLists_ = std::make_shared<std::vector<ROIList>>();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 64);
}

DCMView::~DCMView() {
    // Regions outlive the view in their lists: they must not keep pointing at it.
    if (roiLists_)
        for (ROIList& list : *roiLists_)
            for (const ROIPtr& roi : list)
                if (roi && roi->curView() == this) roi->setCurView(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Images and regions

void DCMView::setPixels(std::shared_ptr<DCMPixList> pixList, std::shared_ptr<std::vector<ROIList>> roiLists) {
    if (polygon_) finishPolygon();
    drag_ = DragState{};
    pixList_ = pixList ? std::move(pixList) : std::make_shared<DCMPixList>();
    roiLists_ = roiLists ? std::move(roiLists) : std::make_shared<std::vector<ROIList>>();
    const long n = long(pixList_->size());
    if (long(roiLists_->size()) < n) roiLists_->resize(size_t(n));
    const long before = curImage_;
    if (n == 0)
        curImage_ = -1;
    else if (curImage_ < 0 || curImage_ >= n)
        curImage_ = 0;
    if (ww_ <= 0.0f) setFullDynamicWLWW();
    if (fitted_) scaleToFit();
    update();
    if (before != curImage_) emit indexChanged(curImage_);
}

long DCMView::numberOfImages() const { return pixList_ ? long(pixList_->size()) : 0; }

void DCMView::setIndex(long index) {
    const long n = numberOfImages();
    if (n == 0) return;
    index = std::clamp(index, 0L, n - 1);
    if (index == curImage_) return;
    if (polygon_) finishPolygon();
    drag_.roi.reset();
    curImage_ = index;
    update();
    emit indexChanged(curImage_);
}

DCMPix* DCMView::curDCM() const {
    if (!pixList_ || curImage_ < 0 || curImage_ >= long(pixList_->size())) return nullptr;
    return (*pixList_)[size_t(curImage_)].get();
}

ROIList& DCMView::curRoiList() {
    if (roiLists_ && curImage_ >= 0 && curImage_ < long(roiLists_->size())) return (*roiLists_)[size_t(curImage_)];
    return noImageRois_;
}

double DCMView::pixelSpacingX() const {
    const DCMPix* pix = curDCM();
    return pix ? pix->pixelSpacingX() : 0.0;
}

double DCMView::pixelSpacingY() const {
    const DCMPix* pix = curDCM();
    return pix ? pix->pixelSpacingY() : 0.0;
}

ROIList DCMView::selectedROIs() const {
    ROIList selected;
    for (const ROIPtr& roi : const_cast<DCMView*>(this)->curRoiList())
        if (roi && (roi->ROImode() == ROIModeSelected || roi->ROImode() == ROIModeSelectedForEditing))
            selected.push_back(roi);
    return selected;
}

ROIPtr DCMView::clickInROI(const QPointF& imagePoint) const {
    const QPointF v = ConvertFromGL2NSView(imagePoint);
    const ROIList& list = const_cast<DCMView*>(this)->curRoiList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const ROIPtr& roi = *it;
        if (!roi || !roi->selectable()) continue;
        bool hit = false;
        switch (roi->type()) {
            case ROITypeOval: {
                const RegionRect r = roi->rect();
                QPointF u1, u2;
                ovalAxes(*roi, u1, u2);
                QPolygonF outline;
                for (int i = 0; i < kOvalSegments; ++i) {
                    const double t = 2.0 * kPi * i / kOvalSegments;
                    outline << ConvertFromGL2NSView(r.origin + r.size.width() * std::cos(t) * u1 +
                                                    r.size.height() * std::sin(t) * u2);
                }
                hit = outline.containsPoint(v, Qt::OddEvenFill) || distanceToPolyline(v, outline, true) <= kHitDistance;
                break;
            }
            case ROITypeText: {
                const QPointF at = ConvertFromGL2NSView(roi->rect().origin);
                const QRectF box = QFontMetricsF(font()).boundingRect(roi->name()).translated(at).adjusted(-3, -3, 3, 3);
                hit = box.contains(v) || std::hypot(v.x() - at.x(), v.y() - at.y()) <= kHitDistance;
                break;
            }
            case ROITypePoint2D: {
                const QPointF at = ConvertFromGL2NSView(roi->rect().origin);
                hit = std::hypot(v.x() - at.x(), v.y() - at.y()) <= kHitDistance + 1.0;
                break;
            }
            default: {
                QPolygonF line;
                for (const MyPointPtr& p : roi->points()) line << ConvertFromGL2NSView(p->point());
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

void DCMView::deselectAllROIs() {
    for (const ROIPtr& roi : curRoiList())
        if (roi) roi->setROIMode(ROIModeRest);
    update();
}

// ---------------------------------------------------------------------------------------------
// Display

void DCMView::setWLWW(float wl, float ww) {
    if (!std::isfinite(wl) || !std::isfinite(ww)) return;
    wl_ = wl;
    ww_ = std::max(ww, 1.0f);
    update();
    emit windowLevelChanged(wl_, ww_);
}

void DCMView::setFullDynamicWLWW() {
    const DCMPix* pix = curDCM();
    const float* values = pix ? pix->fImage() : nullptr;
    if (!values) return;
    const size_t n = size_t(pix->pwidth()) * size_t(pix->pheight());
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) continue;
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    if (lo > hi) return;
    setWLWW((lo + hi) / 2.0f, hi - lo);
}

void DCMView::setScaleValue(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) return;
    scale_ = std::clamp(scale, 0.01f, 100.0f);
    fitted_ = false;
    update();
}

void DCMView::scaleToFit() {
    const DCMPix* pix = curDCM();
    float scale = 1.0f;
    if (pix && pix->pwidth() > 0 && pix->pheight() > 0 && width() > 0 && height() > 0)
        scale = float(std::min(double(width()) / double(pix->pwidth()),
                               double(height()) / (double(pix->pheight()) * imageRatio())));
    setScaleValue(scale);
    setOriginX(0.0f, 0.0f);
    fitted_ = true;
}

void DCMView::setOrigin(const QPointF& origin) { setOriginX(float(origin.x()), float(origin.y())); }

void DCMView::setOriginX(float x, float y) {
    platform::hookPoint<"DCMView", "setOriginX:Y:", void(float, float)>(this, &DCMView::setOriginHandler, x, y);
}

void DCMView::setOriginHandler(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    origin_ = QPointF(x, y);
    fitted_ = false;
    update();
}

void DCMView::setNeedsDisplay(bool flag) {
    if (flag) update();
}

void DCMView::display() { repaint(); }

double DCMView::imageRatio() const {
    const DCMPix* pix = curDCM();
    if (!pix || !(pix->pixelSpacingX() > 0.0) || !(pix->pixelSpacingY() > 0.0)) return 1.0;
    return pix->pixelSpacingY() / pix->pixelSpacingX();
}

QTransform DCMView::imageToView() const {
    const DCMPix* pix = curDCM();
    const double w = pix ? double(pix->pwidth()) : 0.0;
    const double h = pix ? double(pix->pheight()) : 0.0;
    const double sx = scale_;
    const double sy = scale_ * imageRatio();
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    return QTransform(sx, 0.0, 0.0, sy, cx + sx * (origin_.x() - w / 2.0), cy + sy * (origin_.y() - h / 2.0));
}

// ---------------------------------------------------------------------------------------------
// Tools

void DCMView::setCurrentTool(int tool) {
    if (polygon_) finishPolygon();
    currentTool_ = tool;
    emit toolChanged(tool);
}

int DCMView::getTool(const platform::Event& event) const {
    (void)event;
    return currentTool_;
}

bool DCMView::roiTool(int tool) const {
    switch (tool) {
        case DCMToolLength:
        case DCMToolOval:
        case DCMToolOpenPolygon:
        case DCMToolClosedPolygon:
        case DCMToolText:
        case DCMToolPoint2D:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions

QPointF DCMView::convertPoint(const QPointF& point, const QWidget* fromView) const {
    const QWidget* source = fromView ? fromView : window();
    if (source == this) return point;
    const QPoint offset = mapFromGlobal(source->mapToGlobal(QPoint(0, 0)));
    return point + QPointF(offset);
}

QPointF DCMView::ConvertFromNSView2GL(const QPointF& viewPoint) const {
    bool invertible = false;
    const QTransform inverse = imageToView().inverted(&invertible);
    if (!invertible) return viewPoint;
    return inverse.map(viewPoint) - QPointF(0.5, 0.5);
}

QPointF DCMView::ConvertFromGL2NSView(const QPointF& imagePoint) const {
    return imageToView().map(imagePoint + QPointF(0.5, 0.5));
}

bool DCMView::ConvertFromNSView2DICOM(const QPointF& viewPoint, double dicom[3]) const {
    const DCMPix* pix = curDCM();
    if (!pix) return false;
    const QPointF p = ConvertFromNSView2GL(viewPoint);
    double origin[3] = {pix->originX(), pix->originY(), pix->originZ()};
    double o[9];
    pix->orientationDouble(o);
    for (int i = 0; i < 3; ++i)
        dicom[i] = origin[i] + p.x() * pix->pixelSpacingX() * o[i] + p.y() * pix->pixelSpacingY() * o[3 + i];
    return true;
}

QPointF DCMView::ConvertFromDICOM2NSView(const double dicom[3]) const {
    const DCMPix* pix = curDCM();
    if (!pix || !(pix->pixelSpacingX() > 0.0) || !(pix->pixelSpacingY() > 0.0)) return QPointF();
    double o[9];
    pix->orientationDouble(o);
    const double d[3] = {dicom[0] - pix->originX(), dicom[1] - pix->originY(), dicom[2] - pix->originZ()};
    const double i = (d[0] * o[0] + d[1] * o[1] + d[2] * o[2]) / pix->pixelSpacingX();
    const double j = (d[0] * o[3] + d[1] * o[4] + d[2] * o[5]) / pix->pixelSpacingY();
    return ConvertFromGL2NSView(QPointF(i, j));
}

N3AffineTransform DCMView::viewToPixTransform() const {
    const QTransform t = imageToView();
    N3AffineTransform m = N3AffineTransformIdentity();
    if (t.m11() == 0.0 || t.m22() == 0.0) return m;
    m.m11 = 1.0 / t.m11();
    m.m22 = 1.0 / t.m22();
    m.m41 = -t.dx() / t.m11() - 0.5;
    m.m42 = -t.dy() / t.m22() - 0.5;
    return m;
}

N3AffineTransform DCMView::pixToDicomTransform() const {
    N3AffineTransform m = N3AffineTransformIdentity();
    const DCMPix* pix = curDCM();
    if (!pix) return m;
    double o[9];
    pix->orientationDouble(o);
    const double sx = pix->pixelSpacingX();
    const double sy = pix->pixelSpacingY();
    m.m11 = o[0] * sx, m.m12 = o[1] * sx, m.m13 = o[2] * sx;
    m.m21 = o[3] * sy, m.m22 = o[4] * sy, m.m23 = o[5] * sy;
    m.m31 = o[6], m.m32 = o[7], m.m33 = o[8];
    m.m41 = pix->originX(), m.m42 = pix->originY(), m.m43 = pix->originZ();
    return m;
}

double DCMView::angleBetweenVector(N3Vector a, N3Vector b) {
    const double la = N3VectorLength(a);
    const double lb = N3VectorLength(b);
    if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
    const double c = std::clamp(N3VectorDotProduct(a, b) / (la * lb), -1.0, 1.0);
    return std::acos(c);
}

// ---------------------------------------------------------------------------------------------
// Events

QObject* DCMView::eventViewer() const {
    if (eventViewer_) return eventViewer_.data();
    return window();
}

Viewer2D* DCMView::viewerController() const { return qobject_cast<Viewer2D*>(eventViewer_.data()); }

bool DCMView::offerToPlugins(const platform::Event& event) {
    return PluginManager::shared().dispatchEvent(event, eventViewer());
}

QPointF DCMView::eventViewPoint(const platform::Event& event) const {
    return convertPoint(event.locationInWindow(), nullptr);
}

void DCMView::mouseDown(const platform::Event& event) {
    platform::hookPoint<"DCMView", "mouseDown:", EventSignature>(this, &DCMView::mouseDownHandler,
                                                                 std::optional<platform::Event>(event));
}

void DCMView::mouseDragged(const platform::Event& event) {
    platform::hookPoint<"DCMView", "mouseDragged:", EventSignature>(this, &DCMView::mouseDraggedHandler,
                                                                    std::optional<platform::Event>(event));
}

void DCMView::mouseUp(const platform::Event& event) { mouseUpHandler(event); }

void DCMView::scrollWheel(const platform::Event& event) {
    platform::hookPoint<"DCMView", "scrollWheel:", EventSignature>(this, &DCMView::scrollWheelHandler,
                                                                   std::optional<platform::Event>(event));
}

void DCMView::keyDown(const platform::Event& event) { keyDownHandler(event); }

void DCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const QPointF v = eventViewPoint(*event);
    const QPointF p = ConvertFromNSView2GL(v);
    const int tool = getTool(*event);
    currentMouseEventTool_ = tool;
    drag_ = DragState{};
    drag_.startView = drag_.lastView = v;

    if (polygon_) {
        if (event->clickCount() >= 2) {
            finishPolygon();
            return;
        }
        polygon_->points().push_back(MyPoint::point(p));
        drag_.kind = Drag::MoveHandle;
        drag_.roi = polygon_;
        drag_.handle = int(polygon_->points().size()) - 1;
        drag_.creating = true;
        postChanged(polygon_);
        update();
        return;
    }
    DCMPix* pix = curDCM();
    if (!pix) return;

    if (roiTool(tool)) {
        ROIPtr handleRoi;
        const int handle = handleAt(v, handleRoi);
        if (handle >= 0 && event->clickCount() < 2) {
            drag_.kind = Drag::MoveHandle;
            drag_.roi = handleRoi;
            drag_.handle = handle;
            return;
        }
        if (ROIPtr hit = clickInROI(p)) {
            if (event->clickCount() >= 2) {
                openInfoWindow(hit);
                return;
            }
            selectOnly(hit);
            drag_.kind = Drag::MoveRegion;
            drag_.roi = hit;
            update();
            postSelected(hit);
            return;
        }
        deselectAllROIs();
        startRegion(tool, p);
        update();
        return;
    }

    drag_.startWL = wl_;
    drag_.startWW = ww_;
    drag_.startScale = scale_;
    drag_.startOrigin = origin_;
    drag_.startIndex = curImage_;
    switch (tool) {
        case DCMToolWindowLevel: drag_.kind = Drag::WindowLevel; break;
        case DCMToolMove: drag_.kind = Drag::Pan; break;
        case DCMToolZoom: drag_.kind = Drag::Zoom; break;
        case DCMToolScroll: drag_.kind = Drag::Scroll; break;
        default: break;
    }
}

void DCMView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const QPointF v = eventViewPoint(*event);
    const QPointF d = v - drag_.startView;
    switch (drag_.kind) {
        case Drag::None: return;
        case Drag::WindowLevel: {
            const float step = std::max(drag_.startWW, 1.0f) / 200.0f;
            setWLWW(drag_.startWL + float(d.y()) * step, drag_.startWW + float(d.x()) * step);
            break;
        }
        case Drag::Pan:
            setOriginX(float(drag_.startOrigin.x() + d.x() / scale_),
                       float(drag_.startOrigin.y() + d.y() / (scale_ * imageRatio())));
            break;
        case Drag::Zoom:
            setScaleValue(drag_.startScale * float(std::exp(-d.y() / 100.0)));
            break;
        case Drag::Scroll:
            setIndex(drag_.startIndex + long(std::lround(d.y() / 4.0)));
            break;
        case Drag::NewRegion:
        case Drag::MoveRegion:
        case Drag::MoveHandle:
            dragRegion(v);
            break;
    }
    drag_.lastView = v;
}

void DCMView::mouseUpHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    finishDrag();
}

void DCMView::scrollWheelHandler(const std::optional<platform::Event>& event) {
    if (!event) return;
    const double delta = event->deltaY() != 0.0 ? event->deltaY() : event->deltaX();
    if (delta == 0.0) return;
    const long steps = std::max(1L, long(std::lround(std::fabs(delta))));
    setIndex(curImage_ + (delta > 0.0 ? -steps : steps));
}

void DCMView::keyDownHandler(const platform::Event& event) {
    namespace K = platform::KeyCode;
    switch (event.keyCode()) {
        case K::Delete:
        case K::ForwardDelete:
            if (polygon_)
                cancelPolygon();
            else
                deleteSelectedROIs();
            break;
        case K::Return:
        case K::KeypadEnter: finishPolygon(); break;
        case K::Escape: cancelPolygon(); break;
        case K::UpArrow:
        case K::PageUp: setIndex(curImage_ - 1); break;
        case K::DownArrow:
        case K::PageDown: setIndex(curImage_ + 1); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Region editing

std::vector<QPointF> DCMView::handlesOf(const ROI& roi) const {
    std::vector<QPointF> handles;
    if (usesPoints(roi.type())) {
        for (const MyPointPtr& p : roi.points()) handles.push_back(p->point());
    } else if (roi.type() == ROITypeOval) {
        const RegionRect r = roi.rect();
        QPointF u1, u2;
        ovalAxes(roi, u1, u2);
        handles = {r.origin + r.size.width() * u1, r.origin - r.size.width() * u1, r.origin + r.size.height() * u2,
                   r.origin - r.size.height() * u2};
    }
    return handles;
}

int DCMView::handleAt(const QPointF& viewPoint, ROIPtr& roi) const {
    const ROIList& list = const_cast<DCMView*>(this)->curRoiList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const ROIPtr& r = *it;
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

void DCMView::startRegion(int tool, const QPointF& imagePoint) {
    DCMPix* pix = curDCM();
    auto roi = std::make_shared<ROI>(long(tool), pix->pixelSpacingX(), pix->pixelSpacingY(),
                                     originCorrectedAccordingToOrientation(*pix));
    roi->setPix(pix);
    roi->setCurView(this);
    roi->setROIMode(ROIModeSelectedForEditing);
    drag_.roi = roi;
    drag_.creating = true;
    switch (tool) {
        case DCMToolLength:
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
            polygon_ = roi;
            break;
    }
    curRoiList().push_back(roi);
}

void DCMView::dragRegion(const QPointF& viewPoint) {
    const ROIPtr roi = drag_.roi;
    if (!roi || roi->locked()) return;
    const QPointF p = ConvertFromNSView2GL(viewPoint);
    switch (drag_.kind) {
        case Drag::NewRegion: {  // an oval being drawn: semi-axes follow the pointer
            const QPointF c = roi->rect().origin;
            roi->setROIRect({c, QSizeF(std::fabs(p.x() - c.x()), std::fabs(p.y() - c.y()))});
            break;
        }
        case Drag::MoveHandle: {
            if (usesPoints(roi->type())) {
                MyPointList& pts = roi->points();
                if (drag_.handle < 0 || drag_.handle >= int(pts.size())) return;
                pts[size_t(drag_.handle)]->setPoint(p);
                postChanged(roi);
            } else if (roi->type() == ROITypeOval) {
                RegionRect r = roi->rect();
                QPointF u1, u2;
                ovalAxes(*roi, u1, u2);
                const QPointF d = p - r.origin;
                if (drag_.handle < 2)
                    r.size.setWidth(std::fabs(QPointF::dotProduct(d, u1)));
                else
                    r.size.setHeight(std::fabs(QPointF::dotProduct(d, u2)));
                roi->setROIRect(r);
            }
            break;
        }
        case Drag::MoveRegion: {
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
    if (!drag_.creating) roi->setROIMode(ROIModeSelectedForEditing);
    update();
}

void DCMView::finishDrag() {
    const DragState done = drag_;
    drag_ = DragState{};
    if (!done.creating || !done.roi || done.roi == polygon_) return;
    const ROIPtr roi = done.roi;
    bool empty = false;
    if (roi->type() == ROITypeLength) {
        const MyPointList& pts = roi->points();
        empty = pts.size() < 2 || pts[0]->point() == pts[1]->point();
    } else if (roi->type() == ROITypeOval) {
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
    polygon_.reset();
    drag_ = DragState{};
    MyPointList& pts = roi->points();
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
    if (roi->ROImode() != ROIModeSelectedForEditing) roi->setROIMode(ROIModeSelected);
}

void DCMView::deleteSelectedROIs() {
    ROIList& list = curRoiList();
    ROIList removed;
    for (auto it = list.begin(); it != list.end();) {
        const ROIPtr& roi = *it;
        if (roi && !roi->locked() &&
            (roi->ROImode() == ROIModeSelected || roi->ROImode() == ROIModeSelectedForEditing)) {
            removed.push_back(roi);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (removed.empty()) return;
    update();
    for (const ROIPtr& roi : removed)
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIRemovedFromArrayNotification),
                                                           static_cast<const void*>(roi.get()));
}

void DCMView::openInfoWindow(const ROIPtr& roi) { ROIWindow::showForROI(roi, viewerController()); }

void DCMView::postSelected(const ROIPtr& roi) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification),
                                                       static_cast<const void*>(roi.get()));
}

void DCMView::postChanged(const ROIPtr& roi) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIChangeNotification),
                                                       static_cast<const void*>(roi.get()));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void DCMView::paintEvent(QPaintEvent* event) {
    platform::hookPoint<"DCMView", "drawRect:", void(QRectF)>(this, &DCMView::drawRect, QRectF(event->rect()));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixDrawObjectsNotification),
                                                       static_cast<const void*>(static_cast<DCMView*>(this)));
}

void DCMView::drawRect(const QRectF& rect) {
    QPainter painter(this);
    painter.fillRect(rect, Qt::black);
    drawImage(painter);
    drawROIs(painter);
}

void DCMView::drawImage(QPainter& painter) {
    const DCMPix* pix = curDCM();
    const float* values = pix ? pix->fImage() : nullptr;
    if (!values) return;
    const int w = int(pix->pwidth());
    const int h = int(pix->pheight());
    QImage image(w, h, QImage::Format_Grayscale8);
    if (image.isNull()) return;
    const float low = wl_ - ww_ / 2.0f;
    const float factor = 255.0f / std::max(ww_, 1.0f);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        const float* row = values + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const float g = (row[x] - low) * factor;
            line[x] = std::isfinite(g) ? uchar(std::clamp(g + 0.5f, 0.0f, 255.0f)) : 0;
        }
    }
    painter.save();
    painter.setTransform(imageToView());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 4.0f);
    painter.drawImage(QPointF(0.0, 0.0), image);
    painter.restore();
}

void DCMView::drawROIs(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ROIPtr& roi : curRoiList())
        if (roi) drawROI(painter, *roi);
    painter.restore();
}

void DCMView::drawROI(QPainter& painter, const ROI& roi) const {
    const QColor color = regionColor(roi);
    const bool selected = roi.ROImode() == ROIModeSelected || roi.ROImode() == ROIModeSelectedForEditing;
    QPen pen(color, std::max(1.0, double(roi.thickness())));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QString name = roi.displayTextualData() ? roi.name() : QString();
    QPointF labelAt;
    QString label = name;

    switch (roi.type()) {
        case ROITypeOval: {
            const RegionRect r = roi.rect();
            QPointF u1, u2;
            ovalAxes(roi, u1, u2);
            QPolygonF outline;
            for (int i = 0; i < kOvalSegments; ++i) {
                const double t = 2.0 * kPi * i / kOvalSegments;
                outline << ConvertFromGL2NSView(r.origin + r.size.width() * std::cos(t) * u1 +
                                                r.size.height() * std::sin(t) * u2);
            }
            painter.drawPolygon(outline);
            labelAt = outline.boundingRect().topRight() + QPointF(4, 0);
            break;
        }
        case ROITypeText: {
            const QPointF at = ConvertFromGL2NSView(roi.rect().origin);
            drawLabel(painter, at, roi.name(), color);
            if (selected) {
                painter.setPen(QPen(color, 1.0, Qt::DashLine));
                painter.drawRect(QFontMetricsF(painter.font()).boundingRect(roi.name()).translated(at).adjusted(-3, -3, 3, 3));
            }
            return;
        }
        case ROITypePoint2D: {
            const QPointF at = ConvertFromGL2NSView(roi.rect().origin);
            painter.setBrush(color);
            painter.drawEllipse(at, 3.0, 3.0);
            painter.setBrush(Qt::NoBrush);
            if (selected) {
                painter.setPen(QPen(Qt::white, 1.0));
                painter.drawEllipse(at, 6.0, 6.0);
            }
            labelAt = at + QPointF(8, -8);
            break;
        }
        default: {
            QPolygonF line;
            for (const MyPointPtr& p : roi.points()) line << ConvertFromGL2NSView(p->point());
            if (line.isEmpty()) return;
            if (roi.type() == ROITypeClosedPolygon && line.size() > 2)
                painter.drawPolygon(line);
            else if (line.size() == 1)
                painter.drawPoint(line[0]);
            else
                painter.drawPolyline(line);
            labelAt = line.back() + QPointF(8, -8);
            if (roi.type() == ROITypeLength && roi.displayTextualData()) {
                const QString length = lengthText(roi);
                label = name.isEmpty() ? length : name + QLatin1Char('\n') + length;
            }
            break;
        }
    }
    drawLabel(painter, labelAt, label, color);
    if (selected) {
        painter.setPen(QPen(color, 1.0));
        painter.setBrush(Qt::white);
        for (const QPointF& h : handlesOf(roi)) {
            const QPointF v = ConvertFromGL2NSView(h);
            painter.drawRect(QRectF(v.x() - 3.0, v.y() - 3.0, 6.0, 6.0));
        }
        painter.setBrush(Qt::NoBrush);
    }
}

// ---------------------------------------------------------------------------------------------
// Qt events: offered to the plug-ins first

void DCMView::handleQtMouse(QMouseEvent* event) {
    const platform::Event e = platform::Event::fromQMouseEvent(*event, window());
    event->accept();
    platform::CurrentEventScope scope(e);
    QPointer<DCMView> self(this);
    if (offerToPlugins(e) || !self) return;
    switch (e.type()) {
        case platform::EventType::LeftMouseDown: mouseDown(e); break;
        case platform::EventType::LeftMouseDragged: mouseDragged(e); break;
        case platform::EventType::LeftMouseUp: mouseUp(e); break;
        default: break;
    }
}

void DCMView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    handleQtMouse(event);
}

void DCMView::mouseDoubleClickEvent(QMouseEvent* event) { handleQtMouse(event); }
void DCMView::mouseMoveEvent(QMouseEvent* event) { handleQtMouse(event); }
void DCMView::mouseReleaseEvent(QMouseEvent* event) { handleQtMouse(event); }

void DCMView::wheelEvent(QWheelEvent* event) {
    const platform::Event e = platform::Event::fromQWheelEvent(*event, window());
    event->accept();
    platform::CurrentEventScope scope(e);
    QPointer<DCMView> self(this);
    if (offerToPlugins(e) || !self) return;
    scrollWheel(e);
}

void DCMView::keyPressEvent(QKeyEvent* event) {
    const platform::Event e = platform::Event::fromQKeyEvent(*event, window());
    event->accept();
    platform::CurrentEventScope scope(e);
    QPointer<DCMView> self(this);
    if (offerToPlugins(e) || !self) return;
    keyDown(e);
}

void DCMView::keyReleaseEvent(QKeyEvent* event) {
    const platform::Event e = platform::Event::fromQKeyEvent(*event, window());
    event->accept();
    platform::CurrentEventScope scope(e);
    offerToPlugins(e);
}

void DCMView::enterEvent(QEvent* event) {
    const QPointF at = window()->mapFromGlobal(QCursor::pos());
    const platform::Event e = platform::Event::mouseEvent(
        platform::EventType::MouseEntered, at, platform::Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
        0, 0.0, window(), 0.0f);
    platform::CurrentEventScope scope(e);
    offerToPlugins(e);
    QWidget::enterEvent(event);
}

void DCMView::leaveEvent(QEvent* event) {
    const QPointF at = window()->mapFromGlobal(QCursor::pos());
    const platform::Event e = platform::Event::mouseEvent(
        platform::EventType::MouseExited, at, platform::Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
        0, 0.0, window(), 0.0f);
    platform::CurrentEventScope scope(e);
    offerToPlugins(e);
    QWidget::leaveEvent(event);
}

void DCMView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) scaleToFit();
}
