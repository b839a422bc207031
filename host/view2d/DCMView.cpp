/*
 * Holds the state of an image view and the geometry behind it: the lists of images and regions
 * shared with the caller, the current index, the window, the zoom and the origin. The placement on
 * screen comes from imageToView, and the view, image and patient conversions are built on it, so
 * they follow the zoom, origin and widget size of the moment. Setters store a value and schedule a
 * repaint. The flag fitted_ ties zoom and origin to the widget size until one of them is set
 * directly. A polygon still being drawn is finished before the lists, the index or the tool
 * change.
 */
#include "host/view2d/DCMView.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Hooks.h"

DCMView::DCMView(QWidget* parent) : QWidget(parent) {
    pixList_ = std::make_shared<DCMPixList>();
    roiLists_ = std::make_shared<std::vector<ROIList>>();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the background with this attribute, so painting has to cover the whole
    // widget.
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

// The polygon is finished first, while the old lists are still in place. Swapping lists under an
// unchanged index emits no indexChanged, so listeners cannot rely on that signal to notice new
// images.
void DCMView::setPixels(std::shared_ptr<DCMPixList> pixList, std::shared_ptr<std::vector<ROIList>> roiLists) {
    if (polygon_) finishPolygon();
    drag_ = DragState{};
    pixList_ = pixList ? std::move(pixList) : std::make_shared<DCMPixList>();
    roiLists_ = roiLists ? std::move(roiLists) : std::make_shared<std::vector<ROIList>>();
    const long n = long(pixList_->size());
    // This grows the caller's own vector, as it is shared; surplus lists are kept.
    if (long(roiLists_->size()) < n) roiLists_->resize(size_t(n));
    const long before = curImage_;
    if (n == 0)
        curImage_ = -1;
    else if (curImage_ < 0 || curImage_ >= n)
        curImage_ = 0;
    // The width is 0 only until a window is first set, since setWLWW keeps it at 1 or more. Later
    // lists therefore keep the window in use.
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
    // Only the region is let go here; the rest of the drag state survives the change of image,
    // whereas setPixels resets all of it.
    drag_.roi.reset();
    curImage_ = index;
    update();
    emit indexChanged(curImage_);
}

DCMPix* DCMView::curDCM() const {
    if (!pixList_ || curImage_ < 0 || curImage_ >= long(pixList_->size())) return nullptr;
    return (*pixList_)[size_t(curImage_)].get();
}

std::shared_ptr<DCMPix> DCMView::sharedCurDCM() const {
    if (!pixList_ || curImage_ < 0 || curImage_ >= long(pixList_->size())) return nullptr;
    return (*pixList_)[size_t(curImage_)];
}

// The reference points into the shared vector, so it must not be kept across setPixels, which may
// replace or resize that vector.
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

void DCMView::deselectAllROIs() {
    for (const ROIPtr& roi : curRoiList())
        if (roi) roi->setROIMode(ROIModeRest);
    update();
}

void DCMView::setWLWW(float wl, float ww) {
    if (!std::isfinite(wl) || !std::isfinite(ww)) return;
    wl_ = wl;
    ww_ = std::max(ww, 1.0f);
    update();
    emit windowLevelChanged(wl_, ww_);
}

// Pixels that are NaN or infinite are skipped. Values from -1000 to 3000 give level 1000 and width
// 4000; a constant image gives width 0, which setWLWW raises to 1.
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
    // The limits start crossed, so they are still crossed when no finite pixel was found, and the
    // window stays as it was.
    if (lo > hi) return;
    setWLWW((lo + hi) / 2.0f, hi - lo);
}

void DCMView::setScaleValue(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) return;
    scale_ = std::clamp(scale, 0.01f, 100.0f);
    fitted_ = false;
    update();
}

// The tighter side decides: a 512 x 512 image with square pixels in a 1024 x 768 view gets min(2,
// 1.5) = 1.5.
void DCMView::scaleToFit() {
    const DCMPix* pix = curDCM();
    float scale = 1.0f;
    if (pix && pix->pwidth() > 0 && pix->pheight() > 0 && width() > 0 && height() > 0)
        scale = float(std::min(double(width()) / double(pix->pwidth()),
                               double(height()) / (double(pix->pheight()) * imageRatio())));
    setScaleValue(scale);
    setOriginX(0.0f, 0.0f);
    // Must come last, because setScaleValue and setOriginHandler both clear the flag.
    fitted_ = true;
}

void DCMView::setOrigin(const QPointF& origin) { setOriginX(float(origin.x()), float(origin.y())); }

// setOrigin and scaleToFit also pass through here, so hooks see the reset to (0, 0) of each fit,
// including those made on resize.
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

// Row height relative to column width: spacings of 0.5 mm in x and 1 mm in y give 2. The negated
// tests also catch NaN, which falls back to square pixels.
double DCMView::imageRatio() const {
    const DCMPix* pix = curDCM();
    if (!pix || !(pix->pixelSpacingX() > 0.0) || !(pix->pixelSpacingY() > 0.0)) return 1.0;
    return pix->pixelSpacingY() / pix->pixelSpacingX();
}

// Maps p to centre + scale * (p + origin - size / 2). With 512 columns, a view 1024 wide, scale
// 1.5 and origin 0, dx is 512 - 384 = 128, so the image spans 128 to 896.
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

void DCMView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) scaleToFit();
}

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

// Goes through global coordinates, so the two widgets need not be parent and child.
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
    // The drawn frame puts the centre of pixel 0 at 0.5, while image coordinates call it 0; the
    // half pixel converts between them, and ConvertFromGL2NSView adds it back.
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
    // The dot products with the row and column directions drop the part along the normal, which
    // makes this a projection. They give true distances only for unit vectors at right angles; 10
    // mm along the row at 0.5 mm spacing is column 20.
    const double i = (d[0] * o[0] + d[1] * o[1] + d[2] * o[2]) / pix->pixelSpacingX();
    const double j = (d[0] * o[3] + d[1] * o[4] + d[2] * o[5]) / pix->pixelSpacingY();
    return ConvertFromGL2NSView(QPointF(i, j));
}

// Inverts imageToView by hand from its scales and offsets alone, so an override may mirror or
// shift the picture, but a rotation or shear would be lost here.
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
    // Each matrix row is the patient step for one unit of x, y or z, with the translation in the
    // fourth row. The normal is not multiplied by a spacing, which keeps z in millimetres.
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
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
    const double c = std::clamp(N3VectorDotProduct(a, b) / (la * lb), -1.0, 1.0);
    return std::acos(c);
}
