// The cell locator of a model built on a worker when the model is shown: a pick once it is ready
// is answered by it, and a model that changes or goes while the worker builds is answered from its
// present state (or not at all), never from the copy the worker started from.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include "platform/Log.h"
#include "plugin/view3d/Picking.h"
#include "tests/support/TestSupport.h"

namespace {

using mx::view3d::Picking;

// A flat square of 40 x 40 mm in the plane z = `height`, in triangles.
vtkSmartPointer<vtkPolyData> flatMesh(double height = 0.0) {
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(-20, -20, height);
    plane->SetPoint1(20, -20, height);
    plane->SetPoint2(-20, 20, height);
    plane->SetResolution(30, 30);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(plane->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    return mesh;
}

void lift(vtkPolyData* mesh, double dz) {
    vtkPoints* points = mesh->GetPoints();
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
        double p[3];
        points->GetPoint(i, p);
        points->SetPoint(i, p[0], p[1], p[2] + dz);
    }
    points->Modified();
}

// Lets every stage of a preparation run to its end (worker, main queue, worker).
void settle() {
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
}

// Points on the plane z = 0 (inside and at the edge), beside it within reach (squared distance
// below 2) and out of reach.
struct Probe {
    double p[3];
    bool onFlat;
};
const std::vector<Probe> kProbes{{{2, 3, 0}, true},    {{-20, 20, 0}, true},  {{5, 5, 1.4}, true},
                                 {{5, 5, 1.42}, false}, {{21.4, 0, 0}, true}, {{22, 0, 0}, false},
                                 {{2, 3, 10}, false}};

TEST(PickingLocator, APreparedMeshIsReadyAndAnsweredAsOneNeverPrepared) {
    auto prepared = flatMesh();
    EXPECT_FALSE(Picking::hasReadyLocator(prepared));
    Picking::prepareLocator(prepared);
    ASSERT_TRUE(mxtest::clock().runWhileWorking([&] { return Picking::hasReadyLocator(prepared); }));
    // Asked again for the same state: the locator is kept.
    Picking::prepareLocator(prepared);
    EXPECT_TRUE(Picking::hasReadyLocator(prepared));
    auto plain = flatMesh();
    for (const Probe& probe : kProbes) {
        EXPECT_EQ(Picking::mx_pointOnPolyData(probe.p, prepared), probe.onFlat) << probe.p[0] << " " << probe.p[2];
        EXPECT_EQ(Picking::mx_pointOnPolyData(probe.p, plain), probe.onFlat) << probe.p[0] << " " << probe.p[2];
    }
    EXPECT_TRUE(Picking::hasReadyLocator(prepared));

    // A mesh without cells is not prepared.
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    Picking::prepareLocator(empty);
    settle();
    EXPECT_FALSE(Picking::hasReadyLocator(empty));
    EXPECT_FALSE(Picking::mx_pointOnPolyData(kProbes[0].p, empty));
}

TEST(PickingLocator, AMeshChangedWhileItsLocatorIsBuiltIsAnsweredFromItsNewState) {
    const double atZero[3] = {2, 3, 0}, atTen[3] = {2, 3, 10};
    // Changed before the worker copied it, and changed after the locator was ready.
    for (bool changeFirst : {true, false}) {
        auto mesh = flatMesh();
        Picking::prepareLocator(mesh);
        if (changeFirst) {
            lift(mesh, 10.0);
            settle();
        } else {
            ASSERT_TRUE(mxtest::clock().runWhileWorking([&] { return Picking::hasReadyLocator(mesh); }));
            lift(mesh, 10.0);
        }
        EXPECT_FALSE(Picking::hasReadyLocator(mesh)) << changeFirst;
        EXPECT_FALSE(Picking::mx_pointOnPolyData(atZero, mesh)) << changeFirst;
        EXPECT_TRUE(Picking::mx_pointOnPolyData(atTen, mesh)) << changeFirst;
        // The new state prepared anew is ready and answers from it.
        lift(mesh, -10.0);
        Picking::prepareLocator(mesh);
        ASSERT_TRUE(mxtest::clock().runWhileWorking([&] { return Picking::hasReadyLocator(mesh); }));
        EXPECT_TRUE(Picking::mx_pointOnPolyData(atZero, mesh)) << changeFirst;
        EXPECT_FALSE(Picking::mx_pointOnPolyData(atTen, mesh)) << changeFirst;
    }
}

TEST(PickingLocator, APickBeforeTheWorkerIsDoneAndAMeshThatGoesAreAnsweredFromTheMeshItself) {
    const double atZero[3] = {2, 3, 0}, atTen[3] = {2, 3, 10};
    // A pick that comes at once answers from the mesh, whatever the worker has done by then, and
    // the worker's locator that comes later does not replace its answer for a changed mesh.
    auto early = flatMesh();
    Picking::prepareLocator(early);
    EXPECT_TRUE(Picking::mx_pointOnPolyData(atZero, early));
    EXPECT_TRUE(Picking::hasReadyLocator(early));
    settle();
    EXPECT_TRUE(Picking::mx_pointOnPolyData(atZero, early));

    // Meshes freed while their locators are built (before and after the worker copied them); the
    // meshes made next (perhaps where the freed ones were) are answered as themselves.
    for (int stage = 0; stage < 2; ++stage) {
        auto going = flatMesh();
        Picking::prepareLocator(going);
        if (stage == 1) {
            ASSERT_TRUE(mxtest::clock().runWhileWorking([&] { return Picking::hasReadyLocator(going); }));
        }
        going = nullptr;
        settle();
        auto next = flatMesh(10.0);
        EXPECT_FALSE(Picking::hasReadyLocator(next)) << stage;
        EXPECT_FALSE(Picking::mx_pointOnPolyData(atZero, next)) << stage;
        EXPECT_TRUE(Picking::mx_pointOnPolyData(atTen, next)) << stage;
    }
}

}  // namespace

// A worker's part of a preparation that runs out of memory (the copy's room, then the locator
// itself) ends where it is built, told once in the log and never as a worker's uncaught exception;
// the mesh is not ready, and picks on it are answered from the mesh itself.
TEST(PickingLocator, APreparationThatRunsOutOfMemoryEndsWhereItIsBuiltAndPicksStillAnswer) {
    const double atZero[3] = {2, 3, 0}, away[3] = {2, 3, 10};
    struct Reset {
        ~Reset() { Picking::preparationStep() = nullptr; }
    } reset;
    for (int failing = 0; failing < 2; ++failing) {
        SCOPED_TRACE(failing == 0 ? "the copy's room" : "the locator");
        int step = 0;
        Picking::preparationStep() = [&step, failing] {
            if (step++ == failing) throw std::bad_alloc();
        };
        platform::LogCapture log;
        auto mesh = flatMesh();
        Picking::prepareLocator(mesh);
        settle();
        EXPECT_EQ(step, failing + 1);
        EXPECT_FALSE(Picking::hasReadyLocator(mesh));
        EXPECT_TRUE(log.contains("3D view : the point locator was not prepared: not enough memory"));
        EXPECT_FALSE(log.contains("Uncaught exception"));
        EXPECT_EQ(log.errorCount(), 1u);
        EXPECT_TRUE(Picking::mx_pointOnPolyData(atZero, mesh));
        EXPECT_FALSE(Picking::mx_pointOnPolyData(away, mesh));
    }
}

