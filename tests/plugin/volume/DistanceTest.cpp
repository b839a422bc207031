// The mesh distance filter: distances against a brute-force search over every triangle, with
// several worker counts; signs; the normal test; the second output; the accessors' clamps; empty
// inputs; and use inside a VTK pipeline.
#include <gtest/gtest.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/volume/FilterFixtures.h"
#include "plugin/volume/MXVolumeParallel.h"
#include "plugin/volume/vtkMXDistancePolyDataFilter.h"

namespace mx::test {
namespace {

// Runs the distance filter on small generated meshes and checks the "Distance" arrays it leaves on
// its outputs. Port 0 takes the mesh to be measured and port 1 the reference it is measured to;
// values exist only after Update() and are mostly read through pointDistances. Spheres come from
// the shared sphereMesh fixture, tilted flat patches from square(), and error reports are caught
// by ErrorCollector. The worker count is set by a free function and outlives any one filter, so
// the fixture puts it back to 0 after each test.
class DistanceTest : public ::testing::Test {
protected:
    // GoogleTest runs this even when a failed ASSERT leaves the test body early, so a count such
    // as 16 cannot leak into the next test.
    void TearDown() override { setVolumeThreadCount(0); }
};

// Null when the mesh has no such array, which the empty-input test relies on. The array still
// belongs to the mesh, so the pointer is good only while that output lives and is not recomputed.
vtkDataArray* pointDistances(vtkPolyData* mesh) { return mesh->GetPointData()->GetArray("Distance"); }

TEST_F(DistanceTest, MatchesBruteForceWithAnyNumberOfWorkers) {
    // A small sphere partly inside a larger one.
    vtkSmartPointer<vtkPolyData> mesh = sphereMesh({1.0, 0.5, 0.0}, 1.5, 24);
    vtkSmartPointer<vtkPolyData> reference = sphereMesh({0.0, 0.0, 0.0}, 2.0, 30);
    // Worked out once, before the loop, so that every worker count is held to the same numbers.
    std::vector<double> expected(size_t(mesh->GetNumberOfPoints()));
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        expected[size_t(i)] = bruteForceDistance(reference, p);
    }
    for (const int workers : {1, 2, 7, 16}) {
        // Has to come before Update(), which is where the filter does its work.
        setVolumeThreadCount(workers);
        vtkNew<vtkMXDistancePolyDataFilter> filter;
        filter->SetInputData(0, mesh);
        filter->SetInputData(1, reference);
        filter->Update();
        vtkPolyData* out = filter->GetOutput();
        vtkDataArray* d = pointDistances(out);
        // Stops the test here on null, since the lines below dereference the array.
        ASSERT_TRUE(d) << workers;
        // The distances must also be the active point scalars, not just a named array.
        EXPECT_EQ(out->GetPointData()->GetScalars(), d);
        ASSERT_EQ(d->GetNumberOfTuples(), mesh->GetNumberOfPoints());
        int inside = 0;
        for (vtkIdType i = 0; i < d->GetNumberOfTuples(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            const double value = d->GetComponent(i, 0);
            // Output point i must still be mesh point i. The tolerance is finer than a float can
            // hold at these sizes (about 1e-7 near 1), so the distances have to be kept as
            // doubles. Only the magnitude is compared; the sign is checked separately below.
            ASSERT_NEAR(std::fabs(value), expected[size_t(i)], 1e-9) << workers << " point " << i;
            // Inside the reference sphere the signed distance is negative.
            const bool in = std::hypot(p[0], p[1], p[2]) < 1.9;
            // The cut-off is 1.9 rather than the radius 2.0 because the flat facets dip slightly
            // inside the true sphere. Points between the two get no sign check.
            if (in) {
                ++inside;
                EXPECT_LT(value, 0.0);
            }
        }
        // Without this the sign check could pass by never being reached.
        EXPECT_GT(inside, 10);
        // Cell centres are measured too, and the second output holds the reference's distances.
        vtkDataArray* cells = out->GetCellData()->GetArray("Distance");
        ASSERT_TRUE(cells);
        EXPECT_EQ(cells->GetNumberOfTuples(), mesh->GetNumberOfCells());
        vtkPolyData* second = filter->GetSecondDistanceOutput();
        ASSERT_TRUE(second);
        ASSERT_TRUE(pointDistances(second));
        EXPECT_EQ(pointDistances(second)->GetNumberOfTuples(), reference->GetNumberOfPoints());
        // Here the roles are swapped: points of the reference are measured to the mesh. Points 0,
        // 37, 74 and so on are compared, as each brute-force call is a full search.
        for (vtkIdType i = 0; i < reference->GetNumberOfPoints(); i += 37) {
            double p[3];
            reference->GetPoint(i, p);
            EXPECT_NEAR(std::fabs(pointDistances(second)->GetComponent(i, 0)), bruteForceDistance(mesh, p), 1e-9);
        }
    }
}

TEST_F(DistanceTest, SignRules) {
    vtkSmartPointer<vtkPolyData> mesh = sphereMesh({0, 0, 0}, 0.5, 12);      // wholly inside
    vtkSmartPointer<vtkPolyData> reference = sphereMesh({0, 0, 0}, 2.0, 20);
    struct Case {
        int signedDistance, negate;
        // Factor that turns the expected distance positive, so one comparison serves all four
        // cases.
        double sign;
        bool absolute;
    };
    // With the surfaces 2.0 - 0.5 = 1.5 apart, the signed case gives about -1.5 and negation makes
    // it +1.5. With signing off the result is +1.5 whether or not negation is set.
    for (const Case c : {Case{1, 0, -1, false}, Case{1, 1, 1, false}, Case{0, 0, 1, true}, Case{0, 1, 1, true}}) {
        vtkNew<vtkMXDistancePolyDataFilter> filter;
        filter->SetInputData(0, mesh);
        filter->SetInputData(1, reference);
        filter->SetSignedDistance(c.signedDistance);
        filter->SetNegateDistance(c.negate);
        filter->ComputeSecondDistanceOff();
        filter->Update();
        // With the second distance off, the accessor returns null rather than an empty mesh.
        EXPECT_EQ(filter->GetSecondDistanceOutput(), nullptr);
        vtkDataArray* d = pointDistances(filter->GetOutput());
        // The bound is 1.4 and not 1.5 to leave room for the facets of the coarse spheres.
        for (vtkIdType i = 0; i < d->GetNumberOfTuples(); ++i) EXPECT_GT(d->GetComponent(i, 0) * c.sign, 1.4);
    }
}

// A square of two triangles, 2 x 2 mm around the origin, turned about y so that its normal is
// (sqrt(1 - nz^2), 0, nz): nz 1 lies flat facing +z, nz -1 flat facing -z.
vtkSmartPointer<vtkPolyData> square(double nz) {
    // The max keeps rounding from handing sqrt a negative number, which would give NaN
    // coordinates.
    const double s = std::sqrt(std::max(0.0, 1.0 - nz * nz));
    const double t[3] = {nz, 0, -s};  // in the square, perpendicular to y; t x y is the normal
    vtkNew<vtkPoints> pts;
    // Here a runs along t and b along y, going round the square. For nz 1 the corners are (-1,-1),
    // (1,-1), (1,1), (-1,1); for nz -1 x is mirrored, which reverses the winding seen from +z and
    // so flips the normal.
    for (const auto& [a, b] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
        pts->InsertNextPoint(a * t[0], b, a * t[2]);
    vtkNew<vtkCellArray> polys;
    // Both triangles wind the same way. Reversing one would give the shared corners 0 and 2
    // opposing normals and upset the threshold cases.
    const vtkIdType first[3] = {0, 1, 2}, second[3] = {0, 2, 3};
    polys->InsertNextCell(3, first);
    polys->InsertNextCell(3, second);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(pts);
    mesh->SetPolys(polys);
    return mesh;
}

TEST_F(DistanceTest, NormalTestReplacesFacingPointsByTheFixedValue) {
    vtkSmartPointer<vtkPolyData> reference = sphereMesh({0, 0, 5}, 1.0, 16);
    struct Case {
        double nz;  // the z component of the square's normals
        // The sign of referenceZ picks the comparison: above 0 a point is measured when its normal
        // z is at most zMax, otherwise when it is at least zMax.
        double referenceZ, zMax;
        bool measured;
    };
    const Case cases[] = {
        {1.0, 1.0, -0.2, false},     // maxilla: nz 1 > -0.2 fails
        {-1.0, 1.0, -0.2, true},     // nz -1 <= -0.2 measured
        {1.0, -1.0, 0.2, true},      // mandible: nz 1 >= 0.2 measured
        {-1.0, -1.0, 0.2, false},    // nz -1 < 0.2 fails
        {-1.0, 0.0, 0.2, false},     // a reference of 0 takes the mandible side
        // Just either side of the threshold.
        {-0.19, 1.0, -0.2, false},   // maxilla: -0.19 > -0.2 fails
        {-0.21, 1.0, -0.2, true},    // -0.21 <= -0.2 measured
        {0.21, -1.0, 0.2, true},     // mandible: 0.21 >= 0.2 measured
        {0.19, -1.0, 0.2, false},    // 0.19 < 0.2 fails
        {0.05, -1.0, 0.0, true},     // a threshold of 0: a square barely facing up is measured
        {-0.05, -1.0, 0.0, false},   // and one barely facing down is not
    };
    for (const Case& c : cases) {
        vtkNew<vtkMXDistancePolyDataFilter> filter;
        SCOPED_TRACE("normal z " + std::to_string(c.nz) + ", reference " + std::to_string(c.referenceZ) +
                     ", threshold " + std::to_string(c.zMax));
        // The square is a temporary; the filter's input holds a reference that keeps it alive
        // through Update().
        filter->SetInputData(0, square(c.nz));
        filter->SetInputData(1, reference);
        filter->ComputeCellCenterDistanceOff();
        filter->CheckPointNormalsOn();
        filter->SetReferenceNormalZ(c.referenceZ);
        filter->SetNormalZMax(c.zMax);
        // Chosen below any real distance here. A flat corner is sqrt(1 + 1 + 25) - 1, about 4.2,
        // from the sphere, and the nearest measured corner, at nz 0.05, about 3.1. So 2.0 can only
        // be the fixed value.
        filter->SetMaxDistanceValue(2.0);
        filter->SetSignedDistance(0);
        filter->Update();
        vtkDataArray* d = pointDistances(filter->GetOutput());
        ASSERT_TRUE(d);
        // Turning cell centres off must leave no cell array at all.
        EXPECT_EQ(filter->GetOutput()->GetCellData()->GetArray("Distance"), nullptr);
        for (vtkIdType i = 0; i < 4; ++i) {
            if (c.measured) {
                EXPECT_GT(d->GetComponent(i, 0), 2.5);  // every corner is more than 3 mm from the sphere
            } else {
                EXPECT_EQ(d->GetComponent(i, 0), 2.0);
            }
        }
    }

    // The fixed value is stored as it is, even with absolute distances.
    vtkNew<vtkMXDistancePolyDataFilter> filter;
    filter->SetInputData(0, square(1.0));
    filter->SetInputData(1, reference);
    filter->CheckPointNormalsOn();
    filter->SetReferenceNormalZ(1.0);
    filter->SetNormalZMax(-0.2);
    // Normal z 1 is above -0.2, so the corners take this value. Were the magnitude taken after the
    // replacement, it would come out as 2.
    filter->SetMaxDistanceValue(-2.0);
    filter->SignedDistanceOff();
    filter->Update();
    EXPECT_EQ(pointDistances(filter->GetOutput())->GetComponent(0, 0), -2.0);
}

TEST_F(DistanceTest, MeshWithoutPolygonsIsMeasuredWholly) {
    // Lines carry no normals: every point is measured even with the normal test on.
    vtkNew<vtkPoints> pts;
    pts->InsertNextPoint(0, 0, 0);
    pts->InsertNextPoint(0, 0, 1);
    vtkNew<vtkCellArray> lines;
    const vtkIdType ids[2] = {0, 1};
    lines->InsertNextCell(2, ids);
    vtkNew<vtkPolyData> mesh;
    mesh->SetPoints(pts);
    mesh->SetLines(lines);
    vtkNew<vtkMXDistancePolyDataFilter> filter;
    filter->SetInputData(0, mesh);
    filter->SetInputData(1, sphereMesh({0, 0, 5}, 1.0, 16));
    // The second pass would measure to this mesh, which has no triangles to measure to.
    filter->ComputeSecondDistanceOff();
    filter->CheckPointNormalsOn();
    filter->SetReferenceNormalZ(1.0);
    // The strictest setting: only a normal pointing straight down would pass. If the points were
    // tested at all, 99 would show up below.
    filter->SetNormalZMax(-1.0);
    filter->SetMaxDistanceValue(99.0);
    filter->Update();
    vtkDataArray* d = pointDistances(filter->GetOutput());
    ASSERT_TRUE(d);
    // The sphere's lowest point is at z 4, so the two points are 4 and 3 away; the tolerance
    // covers the facets.
    EXPECT_NEAR(std::fabs(d->GetComponent(0, 0)), 4.0, 0.05);
    EXPECT_NEAR(std::fabs(d->GetComponent(1, 0)), 3.0, 0.05);
}

// Collects the VTK error reports of one object (and keeps them off the console).
struct ErrorCollector {
    std::vector<std::string> messages;
    // The object keeps a bare pointer to this collector, so the collector must not be moved or
    // destroyed while the object can still report errors. The callback itself is reference counted
    // and survives the end of this method.
    void watch(vtkObject* object) {
        vtkNew<vtkCallbackCommand> callback;
        callback->SetClientData(this);
        // VTK takes a plain function pointer, so the lambda captures nothing and gets the
        // collector back through the client data. For an ErrorEvent the call data is the message
        // text.
        callback->SetCallback([](vtkObject*, unsigned long, void* self, void* text) {
            static_cast<ErrorCollector*>(self)->messages.emplace_back(static_cast<const char*>(text));
        });
        object->AddObserver(vtkCommand::ErrorEvent, callback);
    }
    // Matches a fragment because VTK wraps the text with the source position, class name and
    // object address.
    bool contains(const std::string& fragment) const {
        for (const auto& m : messages)
            if (m.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DistanceTest, EmptyInputsAreReportedAndLeaveNoDistances) {
    vtkNew<vtkPoints> pts;
    pts->InsertNextPoint(0, 0, 0);
    pts->InsertNextPoint(1, 0, 0);
    vtkNew<vtkCellArray> lines;
    const vtkIdType ids[2] = {0, 1};
    lines->InsertNextCell(2, ids);
    vtkNew<vtkPolyData> onlyLines;
    onlyLines->SetPoints(pts);
    onlyLines->SetLines(lines);

    vtkNew<vtkMXDistancePolyDataFilter> filter;
    ErrorCollector errors;
    // Must be in place before the first Update(), or that run's report would be missed.
    errors.watch(filter);
    filter->SetInputData(0, sphereMesh({0, 0, 0}, 1.0, 8));
    // This input has points and cells but no polygons, and as a reference that counts as empty.
    filter->SetInputData(1, onlyLines);
    filter->ComputeSecondDistanceOff();
    filter->Update();
    EXPECT_TRUE(errors.contains("No points/cells to difference from"));
    EXPECT_EQ(pointDistances(filter->GetOutput()), nullptr);
    // The mesh itself still reaches the output; only the distances are absent.
    EXPECT_GT(filter->GetOutput()->GetNumberOfPoints(), 0);

    vtkNew<vtkPolyData> empty;
    filter->SetInputData(0, empty);
    filter->SetInputData(1, sphereMesh({0, 0, 0}, 1.0, 8));
    filter->Update();
    // Messages pile up over both runs, so the two checks rely on the texts being different.
    EXPECT_TRUE(errors.contains("No points/cells to operate on"));
    EXPECT_EQ(pointDistances(filter->GetOutput()), nullptr);
}

TEST_F(DistanceTest, AccessorsClampAndStartFromTheirDefaults) {
    vtkNew<vtkMXDistancePolyDataFilter> filter;
    EXPECT_EQ(filter->GetSignedDistance(), 1);
    EXPECT_EQ(filter->GetNegateDistance(), 0);
    EXPECT_EQ(filter->GetComputeSecondDistance(), 1);
    EXPECT_EQ(filter->GetComputeCellCenterDistance(), 1);
    EXPECT_EQ(filter->GetCheckPointNormals(), 0);
    EXPECT_EQ(filter->GetReferenceNormalZ(), 0.0);
    EXPECT_EQ(filter->GetNormalZMax(), 0.0);
    EXPECT_EQ(filter->GetMaxDistanceValue(), 0.0);
    EXPECT_EQ(filter->GetNumberOfInputPorts(), 2);
    EXPECT_EQ(filter->GetNumberOfOutputPorts(), 2);

    // Both normal settings are held to -1 to 1, the range of a unit normal's component: 1.5
    // becomes 1, and -3 below becomes -1.
    filter->SetNormalZMax(1.5);
    EXPECT_EQ(filter->GetNormalZMax(), 1.0);
    filter->SetMaxDistanceValue(1e300);
    EXPECT_EQ(filter->GetMaxDistanceValue(), 1e299);
    filter->SetReferenceNormalZ(-3);
    EXPECT_EQ(filter->GetReferenceNormalZ(), -1.0);
    EXPECT_EQ(filter->GetNormalZMaxMinValue(), -1.0);
    EXPECT_EQ(filter->GetMaxDistanceValueMaxValue(), 1e299);

    // A setter marks the object modified only when the value changes.
    const vtkMTimeType t = filter->GetMTime();
    // Both values are already in place, 1.0 from the clamp above and 1 from the default, so the
    // time stamp must stay put. Otherwise a pipeline would recompute for nothing.
    filter->SetNormalZMax(1.0);
    filter->SetSignedDistance(1);
    EXPECT_EQ(filter->GetMTime(), t);
    filter->SetSignedDistance(0);
    EXPECT_GT(filter->GetMTime(), t);

    std::ostringstream os;
    filter->Print(os);
    EXPECT_NE(os.str().find("ComputeDirection: 0"), std::string::npos);
    // Shows the 0 set just above, not the default 1.
    EXPECT_NE(os.str().find("SignedDistance: 0"), std::string::npos);
    EXPECT_STREQ(filter->GetClassName(), "vtkMXDistancePolyDataFilter");
}

TEST_F(DistanceTest, RunsInsideAPipeline) {
    vtkNew<vtkSphereSource> a, b;
    a->SetRadius(1.0);
    b->SetRadius(3.0);
    vtkNew<vtkMXDistancePolyDataFilter> filter;
    // Connections rather than data objects, so Update() on the filter also brings the two sources
    // up to date.
    filter->SetInputConnection(0, a->GetOutputPort());
    filter->SetInputConnection(1, b->GetOutputPort());
    filter->Update();
    vtkDataArray* d = pointDistances(filter->GetOutput());
    ASSERT_TRUE(d);
    double range[2];
    d->GetRange(range);
    // The small sphere lies inside the big one, so the values are negative and the range's low end
    // is the farthest point, about 3 - 1 = 2 away. The sources keep their coarse default
    // resolution, whose facets bring the surfaces closer; hence the wide tolerance and the -1.9 at
    // the other end.
    EXPECT_NEAR(range[0], -2.0, 0.1);
    EXPECT_NEAR(range[1], -1.9, 0.1);
    // A change upstream re-executes the filter.
    b->SetRadius(4.0);
    filter->Update();
    pointDistances(filter->GetOutput())->GetRange(range);
    // The gap is now 4 - 1 = 3. The array is fetched again because the rerun may have replaced the
    // old one.
    EXPECT_NEAR(range[0], -3.0, 0.1);
}

}  // namespace
}  // namespace mx::test
