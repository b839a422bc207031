#pragma once
// view3d::Camera: SRViewMXAdd's camera placements, the host's yaw and the bounds arithmetic of the
// 3D view (they were SRViewMXAdd's helpers). Made on the spot on the view, Camera(view).yaw(5); it
// holds no state of its own (the yaw suppression counts in the view's MXSRViewPlanState).
//
// Units: millimetres in the view's patient space, angles in degrees. Main thread only.

class SRView;
class vtkPolyData;

namespace mx::view3d {

class Camera {
public:
    explicit Camera(SRView* view);

    // A front view (along +y, +z up) on (35, 0, 0), then onto every visible object at the camera's
    // former distance; redraws.
    void coViewCenteredOnTwoObjects();
    // Camera looking along -z (from above) with +y up, reset onto the visible objects at the
    // camera's former distance; redraws.
    void mx_axViewOpposite();
    // Turns the camera about its view-up by `angle` degrees and redraws, except while the view
    // suppresses the host's yaws (SuppressHostYaw).
    void yaw(float angle);
    // While one of these lives, host yaws of the view are not carried out (the window's set-up
    // wraps the host's own view changes in one).
    class SuppressHostYaw {
    public:
        explicit SuppressHostYaw(SRView* view);
        ~SuppressHostYaw();
        SuppressHostYaw(const SuppressHostYaw&) = delete;
        SuppressHostYaw& operator=(const SuppressHostYaw&) = delete;

    private:
        SRView* view_;
    };

    // The centre of the host's outline box (0 without one).
    void patientCenter(double center[3]) const;
    static double magnitudeOfVector(const double v[3]);
    // Widens `bounds` by `margin` on every side.
    static void extraBounds(double margin, double bounds[6]);
    // Grows `bounds` to hold the mesh's bounds (nothing for no mesh).
    static void addPolydata(vtkPolyData* mesh, double bounds[6]);

private:
    SRView* view_;
};

}  // namespace mx::view3d
