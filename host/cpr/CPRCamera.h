#pragma once
// The camera of an MPR view: where its picture sits in the view and which way is up.
// - Window centre (x, y), in units of half the view's width and height, x to the right and y up:
//   the picture is drawn moved by (x * width / 2, -y * height / 2) view pixels, and the view's
//   conversions move with it. (0, 0) by default.
// - View-up vector (patient space) and roll angle (degrees): stored and read back as set. The
//   picture is drawn in its orientation's fixed frame, whose view-up reset() restores: (0, -1, 0)
//   for the axial view, (0, 0, 1) for the coronal and sagittal views.
// - Force update: setForceUpdate(true) asks the view to redraw; the flag stays set until that
//   drawing has happened.
//
// Main thread only.
#include "host/imaging/CPRGenerator.h"  // MprOrientation
#include "host/imaging/Point3D.h"

class CPRMPRDCMView;

class CPRCamera {
public:
    explicit CPRCamera(CPRMPRDCMView* view) : view_(view) {}

    double windowCenterX() const { return windowCenterX_; }
    double windowCenterY() const { return windowCenterY_; }
    void setWindowCenterX(double x);
    void setWindowCenterY(double y);
    void setWindowCenter(double x, double y);

    Point3D viewUp() const { return viewUp_; }
    void setViewUp(const Point3D& up) { viewUp_ = up; }
    double rollAngle() const { return rollAngle_; }
    void setRollAngle(double degrees) { rollAngle_ = degrees; }

    bool forceUpdate() const { return forceUpdate_; }
    void setForceUpdate(bool flag);
    // Called by the view once it has drawn.
    void didDraw() { forceUpdate_ = false; }

    // The orientation's view-up, roll 0 and window centre (0, 0).
    void reset();
    static Point3D defaultViewUp(MprOrientation orientation);

private:
    CPRMPRDCMView* view_;
    double windowCenterX_ = 0.0;
    double windowCenterY_ = 0.0;
    Point3D viewUp_{0.0f, -1.0f, 0.0f};
    double rollAngle_ = 0.0;
    bool forceUpdate_ = false;
};
