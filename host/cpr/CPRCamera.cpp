/*
 * Keeps an MPR view's window centre, view-up and roll, asking the view to redraw when the centre
 * is set or a redraw is forced.
 */
#include "host/cpr/CPRCamera.h"

#include <cmath>

#include "host/cpr/CPRMPRDCMView.h"

void CPRCamera::setWindowCenterX(double x) { setWindowCenter(x, windowCenterY_); }
void CPRCamera::setWindowCenterY(double y) { setWindowCenter(windowCenterX_, y); }

void CPRCamera::setWindowCenter(double x, double y) {
    // NaN or infinity becomes 0, so the picture's offset stays finite.
    windowCenterX_ = std::isfinite(x) ? x : 0.0;
    windowCenterY_ = std::isfinite(y) ? y : 0.0;
    if (view_) view_->update();
}

void CPRCamera::setForceUpdate(bool flag) {
    forceUpdate_ = flag;
    // Clearing the flag requests no redraw.
    if (flag && view_) view_->update();
}

Point3D CPRCamera::defaultViewUp(MprOrientation orientation) {
    // The screen's up in the patient frame of each MPR image (see CPRGenerator::mprImage).
    return orientation == MprOrientation::Axial ? Point3D(0.0f, -1.0f, 0.0f) : Point3D(0.0f, 0.0f, 1.0f);
}

void CPRCamera::reset() {
    viewUp_ = defaultViewUp(view_ ? view_->orientation() : MprOrientation::Axial);
    rollAngle_ = 0.0;
    setWindowCenter(0.0, 0.0);
}
