// Cutting meshes with a plane: a sphere cut by a tilted plane keeps only points on its kept side and
// the same surface as VTK's clip filter; the cap closes the cut (no open edge is left), and the cap
// of a hollow sphere is a ring whose area is the annulus of the two sections.
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkClipPolyData.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkReverseSense.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>

#include <cmath>

#include "plugin/models/logic/MXPlaneClipper.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/TestMath.h"

using mx::MXPlaneClipper;
using mx::MXPlaneFunction;
using mxtest::boundaryEdgeCount;

namespace {

using mxtest::kPi;

vtkSmartPointer<vtkPolyData> sphere(double radius, int resolution, bool inward = false) {
    vtkNew<vtkSphereSource> source;
    source->SetRadius(radius);
    source->SetThetaResolution(resolution);
    source->SetPhiResolution(resolution);
    source->Update();
    vtkSmartPointer<vtkPolyData> mesh = source->GetOutput();
    if (inward) {
        vtkNew<vtkReverseSense> reverse;
        reverse->SetInputData(mesh);
        reverse->ReverseNormalsOn();
        reverse->Update();
        mesh = reverse->GetOutput();
    }
    return mesh;
}

// A shell between two concentric spheres (the inner one facing inwards).
vtkSmartPointer<vtkPolyData> hollowSphere(double outer, double inner, int resolution) {
    vtkNew<vtkAppendPolyData> append;
    append->AddInputData(sphere(outer, resolution));
    append->AddInputData(sphere(inner, resolution, true));
    append->Update();
    return append->GetOutput();
}

// An implicit plane through `origin` with normal `normal`, turned by `tiltX` degrees about x
// through its origin (the transform is the inverse of the turn, as the view's plane follows its
// actor).
vtkSmartPointer<vtkPlane> tiltedPlane(const double origin[3], double tiltX) {
    auto plane = vtkSmartPointer<vtkPlane>::New();
    plane->SetOrigin(origin[0], origin[1], origin[2]);
    plane->SetNormal(0.0, 0.0, 1.0);
    vtkNew<vtkTransform> turn;
    turn->Translate(origin);
    turn->RotateX(tiltX);
    turn->Translate(-origin[0], -origin[1], -origin[2]);
    turn->Inverse();
    plane->SetTransform(turn);
    return plane;
}

double area(vtkPolyData* mesh) {
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetSurfaceArea();
}

TEST(PlaneClipper, FunctionOfAPlaneIsWhatThePlaneEvaluates) {
    const double origin[3] = {1.0, -2.0, 3.0};
    vtkSmartPointer<vtkPlane> plane = tiltedPlane(origin, 25.0);
    const MXPlaneFunction f = MXPlaneClipper::functionOfPlane(plane);
    const double points[][3] = {{0, 0, 0}, {10, -4, 7}, {-3, 8, -9}, {1, -2, 3}};
    for (const auto& p : points) EXPECT_NEAR(f(p), plane->FunctionValue(p), 1e-12);
}

TEST(PlaneClipper, TiltedCutOfASphere) {
    vtkSmartPointer<vtkPolyData> ball = sphere(10.0, 48);
    const double origin[3] = {0.5, 1.0, 2.0};
    vtkSmartPointer<vtkPlane> plane = tiltedPlane(origin, 20.0);
    const MXPlaneFunction f = MXPlaneClipper::functionOfPlane(plane);
    for (bool below : {true, false}) {
        SCOPED_TRACE(below ? "below" : "above");
        vtkSmartPointer<vtkPolyData> clipped = MXPlaneClipper::clip(ball, f, below);
        ASSERT_GT(clipped->GetNumberOfPolys(), 0);
        // Every kept point lies on the kept side (or on the plane).
        for (vtkIdType i = 0; i < clipped->GetNumberOfPoints(); ++i) {
            const double value = f(clipped->GetPoint(i));
            if (below)
                EXPECT_LE(value, 1e-5) << i;
            else
                EXPECT_GE(value, -1e-5) << i;
        }
        // The same surface as VTK's clip filter.
        vtkNew<vtkClipPolyData> vtkClip;
        vtkClip->SetInputData(ball);
        vtkClip->SetClipFunction(plane);
        vtkClip->SetInsideOut(below);
        vtkClip->Update();
        EXPECT_NEAR(area(clipped), area(vtkClip->GetOutput()), 1e-6 * area(ball));
        // Cut, the sphere is open; capped, it is closed and its volume is that of the cut part.
        EXPECT_GT(boundaryEdgeCount(clipped), 0);
        vtkSmartPointer<vtkPolyData> capped = MXPlaneClipper::cappedClip(clipped, ball, f, below);
        EXPECT_EQ(boundaryEdgeCount(capped), 0);
        // The plane lies h = distance(centre, plane) from the centre; the part below it (towards
        // the centre's side when f(centre) < 0) holds the bigger part.
        const double centre[3] = {0.0, 0.0, 0.0};
        const double length = std::sqrt(f.a[0] * f.a[0] + f.a[1] * f.a[1] + f.a[2] * f.a[2]);
        const double h = std::abs(f(centre)) / length;
        const double smallCap = kPi * (10.0 - h) * (10.0 - h) * (2.0 * 10.0 + h) / 3.0;
        const double whole = 4.0 / 3.0 * kPi * 1000.0;
        const bool centreKept = below ? f(centre) < 0.0 : f(centre) > 0.0;
        vtkNew<vtkMassProperties> mass;
        mass->SetInputData(capped);
        mass->Update();
        EXPECT_NEAR(mass->GetVolume(), centreKept ? whole - smallCap : smallCap, 0.02 * whole);
    }
}

TEST(PlaneClipper, CapOfAHollowSphereIsARing) {
    vtkSmartPointer<vtkPolyData> shell = hollowSphere(10.0, 6.0, 96);
    const double origin[3] = {0.0, 0.0, 1.0};
    const MXPlaneFunction f = MXPlaneClipper::functionOfPlane(tiltedPlane(origin, 15.0));
    vtkSmartPointer<vtkPolyData> cap = MXPlaneClipper::capSurface(shell, f, true);
    ASSERT_GT(cap->GetNumberOfPolys(), 0);
    // The sections are circles of radius sqrt(R^2 - h^2) at the plane's distance h from the centre.
    const double centre[3] = {0.0, 0.0, 0.0};
    const double length = std::sqrt(f.a[0] * f.a[0] + f.a[1] * f.a[1] + f.a[2] * f.a[2]);
    const double h = std::abs(f(centre)) / length;
    const double annulus = kPi * ((100.0 - h * h) - (36.0 - h * h));
    EXPECT_NEAR(area(cap), annulus, 0.02 * annulus);
    // Clipped and capped, the shell is closed.
    vtkSmartPointer<vtkPolyData> capped = MXPlaneClipper::cappedClip(MXPlaneClipper::clip(shell, f, true), shell, f, true);
    EXPECT_EQ(boundaryEdgeCount(capped), 0);
}

TEST(PlaneClipper, NothingCutAndEverythingCut) {
    vtkSmartPointer<vtkPolyData> ball = sphere(5.0, 16);
    MXPlaneFunction above;  // z + d: the whole ball lies below z = 20
    above.d = -20.0;
    EXPECT_EQ(MXPlaneClipper::clip(ball, above, true)->GetNumberOfPolys(), ball->GetNumberOfPolys());
    EXPECT_EQ(MXPlaneClipper::clip(ball, above, false)->GetNumberOfPolys(), 0);
    EXPECT_EQ(MXPlaneClipper::capSurface(ball, above, true)->GetNumberOfPolys(), 0);
    EXPECT_EQ(MXPlaneClipper::clip(nullptr, above, true)->GetNumberOfPoints(), 0);
}

}  // namespace
