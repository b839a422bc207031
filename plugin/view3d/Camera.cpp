/*
 * Places the view's VTK camera in preset directions, turns it on request and does small sums on
 * bounding boxes. Both placements go through one helper, which lets VTK centre the visible objects
 * and then restores the former distance. A Camera keeps only the view pointer; the count that
 * blocks yaws lives in the view's plan state, so it holds for each Camera made on that view.
 */
#include "plugin/view3d/Camera.h"

#include <algorithm>
#include <cmath>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::view3d {

Camera::Camera(SRView* view) : view_(view) {}

namespace {

// Places the camera on `focal` looking from `position`, with `viewUp`, then onto every visible
// object at the camera's former distance; redraws.
void placeCameraKeepingDistance(SRView* view, const double focal[3], const double position[3], const double viewUp[3]) {
    vtkRenderer* renderer = view->aRenderer();
    vtkCamera* camera = view->aCamera();
    if (!renderer || !camera) return;
    // Read before anything moves, because ResetCamera below changes both the focal point and the
    // distance.
    const double distance = camera->GetDistance();
    camera->SetFocalPoint(focal[0], focal[1], focal[2]);
    camera->SetPosition(position[0], position[1], position[2]);
    camera->ComputeViewPlaneNormal();
    camera->SetViewUp(viewUp[0], viewUp[1], viewUp[2]);
    camera->OrthogonalizeViewUp();
    renderer->ResetCamera();
    double f[3], normal[3];
    camera->GetFocalPoint(f);
    camera->GetViewPlaneNormal(normal);
    // Backs off from the new focal point along the view normal: focal (10,0,0), normal (0,-1,0)
    // and distance 500 give (10,-500,0).
    camera->SetPosition(f[0] + distance * normal[0], f[1] + distance * normal[1], f[2] + distance * normal[2]);
    renderer->ResetCameraClippingRange();
    view->setNeedsDisplay(true);
}

}  // namespace

void Camera::coViewCenteredOnTwoObjects() {
    const double h = MXImportedObjectStartPoint[0] / 2.0;
    // The position is one unit from the focal point because only its direction matters; the helper
    // sets the distance.
    const double focal[3] = {h, 0.0, 0.0}, position[3] = {h, -1.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
    placeCameraKeepingDistance(view_, focal, position, up);
}

void Camera::mx_axViewOpposite() {
    const double focal[3] = {0.0, 0.0, 0.0}, position[3] = {0.0, 0.0, 1.0}, up[3] = {0.0, 1.0, 0.0};
    placeCameraKeepingDistance(view_, focal, position, up);
}

// A counter instead of a flag lets guards nest: with two alive, the end of one leaves 1 and yaws
// stay blocked.
Camera::SuppressHostYaw::SuppressHostYaw(SRView* view) : view_(view) { ++MXSRViewPlanState::forView(view_).suppressHostYaw; }

Camera::SuppressHostYaw::~SuppressHostYaw() { --MXSRViewPlanState::forView(view_).suppressHostYaw; }

void Camera::yaw(float angle) {
    if (MXSRViewPlanState::forView(view_).suppressHostYaw > 0) return;
    vtkCamera* camera = view_->aCamera();
    vtkRenderer* renderer = view_->aRenderer();
    if (!camera || !renderer) return;
    camera->Yaw(angle);
    renderer->ResetCameraClippingRange();
    view_->setNeedsDisplay(true);
}

double Camera::magnitudeOfVector(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Camera::patientCenter(double center[3]) const {
    // Zeroed first, so the caller gets the origin when there is no outline.
    center[0] = center[1] = center[2] = 0.0;
    vtkActor* outline = view_->outlineRect();
    if (!outline) return;
    double b[6];
    outline->GetBounds(b);
    for (int i = 0; i < 3; ++i) center[i] = (b[2 * i] + b[2 * i + 1]) / 2.0;
}

void Camera::extraBounds(double margin, double bounds[6]) {
    for (int i = 0; i < 3; ++i) {
        bounds[2 * i] -= margin;
        bounds[2 * i + 1] += margin;
    }
}

// Only ever widens, so the caller must start from a valid box; starting from zeros would keep the
// origin inside.
void Camera::addPolydata(vtkPolyData* mesh, double bounds[6]) {
    if (!mesh) return;
    double b[6];
    mesh->GetBounds(b);
    for (int i = 0; i < 3; ++i) {
        bounds[2 * i] = std::min(bounds[2 * i], b[2 * i]);
        bounds[2 * i + 1] = std::max(bounds[2 * i + 1], b[2 * i + 1]);
    }
}

}  // namespace mx::view3d
