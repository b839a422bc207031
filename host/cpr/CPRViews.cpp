/*
 * Draws and handles the image views of the curved-reformation window. In an MPR view, a press with
 * the curve tool is converted from view to patient coordinates and edits the curve held by the
 * controller, with a will-edit call before the change and a did-edit call after it. The panoramic
 * and transverse views keep their own copy of the curve and lay their marks over the picture the
 * base class has drawn. Panning and mirroring are done by overriding imageToView, so marks placed
 * through the view's conversions move with the picture.
 */
#include "host/cpr/CPRViews.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "platform/Hooks.h"

// ---------------------------------------------------------------------------------------------
// CPRObservableFrame

CPRObservableFrame::CPRObservableFrame() {
    declareGetter(QStringLiteral("frame"), [](const platform::Observable& o) {
        return QVariant(static_cast<const CPRObservableFrame&>(o).frame_);
    });
}

void CPRObservableFrame::frameMayHaveChanged(const QRect& frame) {
    // One setGeometry can bring both a move and a resize event; when the second carries the
    // rectangle already stored, observers are not told again.
    if (frame == frame_) return;
    setObserved(QStringLiteral("frame"), frame_, frame);
}

namespace {

// `base` with the picture mirrored about the image centre (drawn frame: x -> w - x, y -> h - y).
QTransform mirrored(const QTransform& base, const DCMPix* pix, bool x, bool y) {
    if (!pix || (!x && !y)) return base;
    const double w = double(pix->pwidth()), h = double(pix->pheight());
    // For a width of 512, image x = 10 goes to -10 + 512 = 502. An axis that is not mirrored keeps
    // factor 1 and offset 0.
    const QTransform flip(x ? -1.0 : 1.0, 0.0, 0.0, y ? -1.0 : 1.0, x ? w : 0.0, y ? h : 0.0);
    // QTransform products apply the left factor first, so the mirror works in image pixels.
    // Swapped, it would use the image size as an offset in view pixels.
    return flip * base;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPRCamera

void CPRCamera::setWindowCenterX(double x) { setWindowCenter(x, windowCenterY_); }
void CPRCamera::setWindowCenterY(double y) { setWindowCenter(windowCenterX_, y); }

void CPRCamera::setWindowCenter(double x, double y) {
    // NaN or infinity becomes 0, because these values go into the translation made by
    // CPRMPRDCMView::imageToView.
    windowCenterX_ = std::isfinite(x) ? x : 0.0;
    windowCenterY_ = std::isfinite(y) ? y : 0.0;
    if (view_) view_->update();
}

void CPRCamera::setForceUpdate(bool flag) {
    forceUpdate_ = flag;
    if (flag && view_) view_->update();
}

// In DICOM patient axes y grows towards the back and z towards the head, so up is the front of the
// body in an axial image and the head in the others.
Point3D CPRCamera::defaultViewUp(MprOrientation orientation) {
    // The screen's up in the patient frame of each MPR image (see CPRGenerator::mprImage).
    return orientation == MprOrientation::Axial ? Point3D(0.0f, -1.0f, 0.0f) : Point3D(0.0f, 0.0f, 1.0f);
}

void CPRCamera::reset() {
    viewUp_ = defaultViewUp(view_ ? view_->orientation() : MprOrientation::Axial);
    rollAngle_ = 0.0;
    setWindowCenter(0.0, 0.0);
}

// ---------------------------------------------------------------------------------------------
// CPRVRView

int CPRVRView::currentTool() const { return view_->currentTool(); }

void CPRVRView::setCurrentTool(int tool) { view_->setCurrentTool(tool); }

void CPRVRView::setWindowCenter(const QPointF& backingPoint) {
    windowCenter_ = backingPoint;
    const double ratio = view_->devicePixelRatioF();
    const QPointF v = backingPoint / (ratio > 0.0 ? ratio : 1.0);
    const QPointF centre(view_->width() / 2.0, view_->height() / 2.0);
    // View pixels per image pixel along x and y (rows drawn in the image's true proportions).
    const DCMPix* pix = view_->curDCM();
    const double sx = view_->scaleValue();
    // With spacings of 0.5 along x and 1.0 along y, a zoom of 2 gives sy = 2 * 1.0 / 0.5 = 4.
    // Without an image or valid spacings, pixels count as square.
    const double sy = pix && pix->pixelSpacingX() > 0.0 && pix->pixelSpacingY() > 0.0
                          ? sx * pix->pixelSpacingY() / pix->pixelSpacingX()
                          : sx;
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(v.x()) || !std::isfinite(v.y())) return;
    const QPointF delta = centre - v;
    // With a device ratio of 2, a view 400 wide and a point at backing x = 300, v.x is 150 and
    // delta.x is 50; at a zoom of 0.5 the origin moves by 100.
    view_->setOrigin(view_->origin() + QPointF(delta.x() / sx, delta.y() / sy));
}

void CPRVRView::resetImage(QObject* sender) {
    (void)sender;
    view_->setAngleMPR(0.0f);
    view_->camera()->reset();
    // This only refits the base view; the rotation and the camera's own offset have to be cleared
    // separately, as done just above.
    view_->restoreCamera();
    view_->update();
}

// ---------------------------------------------------------------------------------------------
// CPRMPRDCMView

CPRMPRDCMView::CPRMPRDCMView(QWidget* parent)
    : DCMView(parent), camera_(std::make_unique<CPRCamera>(this)), vrView_(std::make_unique<CPRVRView>(this)) {}
CPRMPRDCMView::~CPRMPRDCMView() = default;

void CPRMPRDCMView::setOrientation(MprOrientation orientation) {
    // Stored before the reset, because the camera asks the view for its orientation to choose the
    // up vector.
    orientation_ = orientation;
    camera_->reset();
}

QTransform CPRMPRDCMView::imageToView() const {
    const QTransform base = DCMView::imageToView();
    const double dx = camera_->windowCenterX() * width() / 2.0;
    // The centre is counted in half views: in a view 400 by 300, (0.5, 0.5) gives dx = 100 and dy
    // = -75. The sign of y is turned because widget y grows downward.
    const double dy = -camera_->windowCenterY() * height() / 2.0;
    if (dx == 0.0 && dy == 0.0) return base;
    // The shift comes after the base transform, hence in view pixels that do not depend on the
    // zoom.
    return base * QTransform::fromTranslate(dx, dy);
}

CPRCurvedPath* CPRMPRDCMView::curvedPath() const { return controller_ ? controller_->curvedPath() : nullptr; }

void CPRMPRDCMView::setCurvedPath(const CPRCurvedPath& path) {
    if (controller_) controller_->setCurvedPath(path);
}

void CPRMPRDCMView::deleteCurrentCurvedPath() {
    platform::hookPoint<"CPRMPRDCMView", "deleteCurrentCurvedPath", void()>(
        this, &CPRMPRDCMView::deleteCurrentCurvedPathImpl);
}

void CPRMPRDCMView::deleteCurrentCurvedPathImpl() {
    if (!controller_) return;
    // The curve is cleared between the will-edit and did-edit calls. Creation mode goes off too; a
    // later press with the curve tool on an empty curve turns it on again.
    controller_->CPRViewWillEditCurvedPath(this);
    controller_->curvedPath()->clearPath();
    controller_->setCurvedPathCreationMode(false);
    controller_->CPRViewDidEditCurvedPath(this);
}

N3AffineTransform CPRMPRDCMView::viewToDicomTransform() const {
    return N3AffineTransformConcat(viewToPixTransform(), pixToDicomTransform());
}

void CPRMPRDCMView::setDisplayCrossLines(bool display) {
    displayCrossLines_ = display;
    update();
}

void CPRMPRDCMView::restoreCamera() { scaleToFit(); }

void CPRMPRDCMView::updateViewMPR() { update(); }

void CPRMPRDCMView::mouseDownHandler(const std::optional<platform::Event>& event) {
    if (controller_) controller_->setSelectedView(this);
    if (!event || !controller_ || getTool(*event) != CPRCurvedPathTool || !curDCM()) {
        DCMView::mouseDownHandler(event);
        return;
    }
    setCurrentMouseEventTool(CPRCurvedPathTool);
    CPRCurvedPath* curve = controller_->curvedPath();
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    const N3AffineTransform m = viewToDicomTransform();
    // Cleared before the early returns, so a drag or release after this press goes to the base
    // class unless a token is grabbed below.
    draggedToken_ = -1;
    if (event->clickCount() >= 2) {
        // A double click ends the curve being drawn.
        if (controller_->curvedPathCreationMode()) {
            // The first press of the pair was already handled as a single click and may have added
            // its node, so the second closes the drawing and adds nothing.
            controller_->setCurvedPathCreationMode(false);
            controller_->CPRViewDidEditCurvedPath(this);
        }
        return;
    }
    // Existing tokens are tried first, so a press near one grabs it instead of adding a node, even
    // while the curve is being drawn.
    const int token = curve->controlTokenNearPoint(platform::Point2D(v), m, 6.0);
    if (token >= 0) {
        // The edit opened here stays open during the drag; mouseUpHandler closes it with the
        // did-edit call.
        controller_->CPRViewWillEditCurvedPath(this);
        draggedToken_ = token;
        return;
    }
    // An empty curve starts drawing by itself. Once a curve is finished, a press away from its
    // tokens stops at the next line and changes nothing.
    if (curve->nodeCount() == 0) controller_->setCurvedPathCreationMode(true);
    if (!controller_->curvedPathCreationMode()) return;
    controller_->CPRViewWillEditCurvedPath(this);
    curve->addNode(platform::Point2D(v), m);
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::mouseDraggedHandler(const std::optional<platform::Event>& event) {
    if (draggedToken_ < 0 || !event || !controller_) {
        DCMView::mouseDraggedHandler(event);
        return;
    }
    const QPointF v = convertPoint(event->locationInWindow(), nullptr);
    controller_->curvedPath()->moveControlToken(draggedToken_, platform::Point2D(v), viewToDicomTransform());
    controller_->CPRViewDidUpdateCurvedPath(this);
}

void CPRMPRDCMView::mouseUpHandler(const std::optional<platform::Event>& event) {
    // Unlike the drag, the release needs no event: a grabbed token is let go even when none is
    // given, so the will-edit call from the press gets its counterpart.
    if (draggedToken_ < 0 || !controller_) {
        DCMView::mouseUpHandler(event);
        return;
    }
    draggedToken_ = -1;
    controller_->CPRViewDidEditCurvedPath(this);
}

void CPRMPRDCMView::keyDownHandler(const platform::Event& event) {
    const bool deleteKey = event.keyCode() == platform::KeyCode::Delete || event.keyCode() == platform::KeyCode::ForwardDelete;
    // Keys not used up here, such as Return outside creation mode or Delete on an empty curve,
    // reach the base class.
    if (controller_ && currentTool() == CPRCurvedPathTool) {
        if (deleteKey && controller_->curvedPath()->nodeCount() > 0) {
            deleteCurrentCurvedPath();
            return;
        }
        if (event.keyCode() == platform::KeyCode::Return && controller_->curvedPathCreationMode()) {
            controller_->setCurvedPathCreationMode(false);
            controller_->CPRViewDidEditCurvedPath(this);
            return;
        }
    }
    DCMView::keyDownHandler(event);
}

void CPRMPRDCMView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    camera_->didDraw();
    if (!controller_ || !curDCM()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const CPRCurvedPath* curve = controller_->curvedPath();
    const auto toView = [this](N3Vector p) {
        const double d[3] = {p.x, p.y, p.z};
        return ConvertFromDICOM2NSView(d);
    };
    if (displayCrossLines_ && curve->nodeCount() >= 2 && orientation_ == MprOrientation::Axial) {
        // The trace of the middle section across the curve.
        const SectionFrame f = CPRGenerator::sectionFrame(curve->bezierPath(), curve->transverseSectionPosition());
        const double half = controller_->transverseSectionSize() / 2.0;
        painter.setPen(QPen(QColor(255, 200, 0), 1.0));
        painter.drawLine(toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, half))),
                         toView(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, -half))));
    }
    if (orientation_ != MprOrientation::Axial || curve->nodeCount() == 0) return;
    const N3BezierPath& path = curve->bezierPath();
    if (curve->nodeCount() >= 2) {
        QPainterPath line;
        // 200 steps give 201 points, from position 0 to 1 in strides of 0.005, so both ends of the
        // curve are reached.
        const int steps = 200;
        for (int i = 0; i <= steps; ++i) {
            const QPointF p = toView(path.vectorAtRelativePosition(double(i) / steps));
            if (i == 0)
                line.moveTo(p);
            else
                line.lineTo(p);
        }
        painter.setPen(QPen(QColor(0, 220, 255), 1.5));
        painter.drawPath(line);
    }
    painter.setPen(QPen(QColor(0, 220, 255), 1.0));
    // Set only after the curve is drawn, since drawPath would fill the open line with this brush.
    painter.setBrush(QColor(255, 255, 255));
    for (const N3Vector& node : curve->nodes()) {
        const QPointF p = toView(node);
        painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
}

// ---------------------------------------------------------------------------------------------
// CPRStraightenedView

CPRStraightenedView::CPRStraightenedView(QWidget* parent)
    : DCMView(parent), curvedPath_(std::make_unique<CPRCurvedPath>()) {}
// Defined here because the header only forward-declares CPRCurvedPath, and unique_ptr needs the
// complete type to delete it.
CPRStraightenedView::~CPRStraightenedView() = default;

void CPRStraightenedView::setCurvedPath(const CPRCurvedPath& path) { *curvedPath_ = path; }

void CPRStraightenedView::waitUntilPixUpdate() {
    if (controller_) controller_->updatePanoramicImage();
}

void CPRStraightenedView::setXFlipped(bool flag) {
    xFlipped_ = flag;
    update();
}

void CPRStraightenedView::setYFlipped(bool flag) {
    yFlipped_ = flag;
    update();
}

void CPRStraightenedView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    DCMPix* pix = curDCM();
    if (!pix || curvedPath_->nodeCount() < 2 || !controller_) return;
    // Marks of the three sections: x = W * s.
    QPainter painter(this);
    const double length = curvedPath_->bezierPath().length();
    const double s = curvedPath_->transverseSectionPosition();
    // Turns the spacing into a fraction of the curve: 5 mm on a 100 mm curve gives 0.05, so with s
    // = 0.4 and an image 800 wide the marks lie at x = 280, 320 and 360. A curve of no length puts
    // all three at s.
    const double ds = length > 0 ? curvedPath_->transverseSectionSpacing() / length : 0.0;
    const double w = double(pix->pwidth());
    const double positions[3] = {s - ds, s, s + ds};
    for (int i = 0; i < 3; ++i) {
        const QPointF top = ConvertFromGL2NSView(QPointF(w * positions[i], 0.0));
        painter.setPen(QPen(i == 1 ? QColor(255, 200, 0) : QColor(255, 200, 0, 120), i == 1 ? 1.5 : 1.0));
        painter.drawLine(QPointF(top.x(), 0), QPointF(top.x(), height()));
    }
}

QTransform CPRStraightenedView::imageToView() const {
    return mirrored(DCMView::imageToView(), curDCM(), xFlipped_, yFlipped_);
}

void CPRStraightenedView::moveEvent(QMoveEvent* event) {
    DCMView::moveEvent(event);
    frameMayHaveChanged(geometry());
}

void CPRStraightenedView::resizeEvent(QResizeEvent* event) {
    DCMView::resizeEvent(event);
    frameMayHaveChanged(geometry());
}

// ---------------------------------------------------------------------------------------------
// CPRView

CPRView::CPRView(QWidget* parent) : QWidget(parent), reformationView_(new CPRStraightenedView(this)) {}
CPRView::~CPRView() = default;

void CPRView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    frameMayHaveChanged(geometry());
}

void CPRView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A child's geometry is given in its parent's coordinates, so rect(), which starts at (0, 0),
    // is used; geometry() would shift the view by the pane's own position.
    reformationView_->setGeometry(rect());
    frameMayHaveChanged(geometry());
}

// ---------------------------------------------------------------------------------------------
// CPRTransverseView

CPRTransverseView::CPRTransverseView(int sectionType, QWidget* parent)
    : DCMView(parent), sectionType_(sectionType), curvedPath_(std::make_unique<CPRCurvedPath>()) {}
CPRTransverseView::~CPRTransverseView() = default;

void CPRTransverseView::setCurvedPath(const CPRCurvedPath& path) { *curvedPath_ = path; }

void CPRTransverseView::setSectionImage(std::shared_ptr<DCMPix> pix, double s) {
    sectionPosition_ = s;
    auto list = std::make_shared<DCMPixList>();
    if (pix) list->push_back(std::move(pix));
    auto rois = dcmRoiList();
    if (!rois) rois = std::make_shared<std::vector<ROIList>>();
    // The lists are grown but not cut, so a call without an image does not drop the regions here.
    if (rois->size() < list->size()) rois->resize(list->size());
    // Read before setPixels installs the new image. Later images skip the full dynamic call, so it
    // does not replace a window level chosen meanwhile.
    const bool first = !curDCM();
    setPixels(list, rois);
    if (first && curDCM()) setFullDynamicWLWW();
    setOriginX(0.0f, float(origin().y()));
    update();
}

void CPRTransverseView::setScaleValueCentered(float scale) {
    previousScale = scaleValue();
    setScaleValue(scale);
}

QTransform CPRTransverseView::imageToView() const {
    return mirrored(DCMView::imageToView(), curDCM(), false, yFlipped_);
}

void CPRTransverseView::drawRect(const QRectF& rect) {
    DCMView::drawRect(rect);
    DCMPix* pix = curDCM();
    if (!pix) return;
    // A small cross at the curve point (the image centre).
    QPainter painter(this);
    // The centre is its own mirror point (h - h / 2 = h / 2), so a flip leaves the cross in place.
    // Its arms are 6 view pixels long at any zoom.
    const QPointF c = ConvertFromGL2NSView(QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0));
    painter.setPen(QPen(sectionType_ == Middle ? QColor(255, 200, 0) : QColor(255, 200, 0, 140), 1.0));
    painter.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
    painter.drawLine(c + QPointF(0, -6), c + QPointF(0, 6));
}

// ---------------------------------------------------------------------------------------------
// CPRClusterView

CPRClusterView::CPRClusterView(QWidget* parent) : QWidget(parent) {}
CPRClusterView::~CPRClusterView() = default;

void CPRClusterView::setTransverseViews(CPRTransverseView* top, CPRTransverseView* middle, CPRTransverseView* bottom) {
    top_ = top;
    middle_ = middle;
    bottom_ = bottom;
    for (CPRTransverseView* v : {top, middle, bottom})
        if (v) {
            v->setParent(this);
            // Qt hides a widget when its parent changes, so each view has to be shown again.
            v->show();
        }
    setFrame(geometry());
}

void CPRClusterView::setFrame(const QRect& frame) {
    // setGeometry can call resizeEvent before it returns; the flag keeps that event from starting
    // a second, nested layout.
    inSetFrame_ = true;
    setGeometry(frame);
    inSetFrame_ = false;
    const int w = width(), h = height();
    const int third = w / 3;
    if (top_) top_->setGeometry(0, 0, third, h);
    if (middle_) middle_->setGeometry(third, 0, third, h);
    // The last view takes what the integer division leaves over: a width of 1000 gives 333, 333
    // and 334, with no gap at the right edge.
    if (bottom_) bottom_->setGeometry(2 * third, 0, w - 2 * third, h);
}

QWidget* CPRClusterView::mainView() const { return middle_; }

void CPRClusterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize from outside, such as by a parent's layout, lands here; passing the present
    // geometry leaves the widget as it is and only places the three views.
    if (!inSetFrame_) setFrame(geometry());
}

void CPRClusterView::paintEvent(QPaintEvent* event) { drawRect(QRectF(event->rect())); }

void CPRClusterView::drawRect(const QRectF& rect) {
    QPainter painter(this);
    painter.fillRect(rect, QColor(30, 30, 30));
}
