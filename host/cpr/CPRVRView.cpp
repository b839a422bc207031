/*
 * Carries tool, pan and reset commands over to the MPR view it points to, and remembers the last
 * centre point given.
 */
#include "host/cpr/CPRVRView.h"

#include <cmath>

#include "host/cpr/CPRMPRDCMView.h"
#include "host/imaging/DCMPix.h"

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
    const double sy = pix && pix->pixelSpacingX() > 0.0 && pix->pixelSpacingY() > 0.0
                          ? sx * pix->pixelSpacingY() / pix->pixelSpacingX()
                          : sx;
    // The negated tests also catch NaN, so a bad scale or point leaves the origin alone, though
    // windowCenter_ already holds the point.
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(v.x()) || !std::isfinite(v.y())) return;
    const QPointF delta = centre - v;
    // The origin counts image pixels: 50 view pixels at a zoom of 0.5 shift it by 100.
    view_->setOrigin(view_->origin() + QPointF(delta.x() / sx, delta.y() / sy));
}

void CPRVRView::resetImage(QObject* sender) {
    (void)sender;
    view_->setAngleMPR(0.0f);
    view_->camera()->reset();
    view_->restoreCamera();
    view_->update();
}
