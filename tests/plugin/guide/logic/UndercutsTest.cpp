// Undercuts and the insertion axis: the busy and cancel state machine, the settings, the insertion
// grid's placement and turn, the tables of the undercut-free model, and the computation on a
// "mushroom" (a cap overhanging its stem) in both jaws and on both paths, cancelled at each stage.
#include <gtest/gtest.h>

#include <vtkNew.h>
#include <vtkAppendPolyData.h>
#include <vtkCleanPolyData.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>

#include <malloc.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "plugin/guide/logic/Undercuts.h"
#include "tests/support/plugin/MeshChecks.h"

namespace undercuts_test {

using mx::MXVolumeContext;
using mx::guide::UndercutRequest;
using mx::guide::Undercuts;
using Stage = mx::guide::Undercuts::Stage;
using Outcome = mx::guide::Undercuts::Outcome;

// ---- Busy and cancel state ---------------------------------------------------------------------

TEST(UndercutsState, TheRequestSetsBusyAndASecondRequestIsIgnored) {
    Undercuts u;
    EXPECT_FALSE(u.isBusy());
    // A granted request carries the run's id and its cancel flag, and finish() has to be given
    // that id to end the run. While one run is open, request() returns an empty optional, so
    // callers must check it before use.
    auto first = u.request();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(u.isBusy()) << "busy from the request on, before any worker ran";
    EXPECT_FALSE(u.request().has_value()) << "never two computations at once";
    EXPECT_TRUE(u.finish(first->id));
    EXPECT_FALSE(u.isBusy());
    auto second = u.request();
    ASSERT_TRUE(second.has_value());
    // The ids have to differ between runs, because finish() tells a stale run from the current one
    // by the id alone.
    EXPECT_NE(second->id, first->id);
}

// The return value of cancel() tells whether a run was there to stop. An idle cancel leaves
// cancelRequested() false, so it is not saved up for a later run.
TEST(UndercutsState, CancelActsOnlyOnARunningComputation) {
    Undercuts u;
    EXPECT_FALSE(u.cancel()) << "idle: nothing to cancel";
    EXPECT_FALSE(u.cancelRequested());
    auto run = u.request();
    ASSERT_TRUE(run.has_value());
    EXPECT_FALSE(run->cancel->load());
    EXPECT_TRUE(u.cancel());
    // The flag in the handle is the one a worker polls: cancel() on the owner shows through the
    // handle that request() returned earlier.
    EXPECT_TRUE(run->cancel->load());
    EXPECT_TRUE(u.cancelRequested());
    EXPECT_TRUE(u.finish(run->id));
    EXPECT_FALSE(u.cancelRequested());
}

// Each run has a flag of its own. With one flag for all runs, a cancel that comes between a
// worker's last poll and finish() would stop the following run as well, or would have to be
// cleared while the old worker might still read it.
TEST(UndercutsState, ALateCancelDoesNotReachTheNextComputation) {
    Undercuts u;
    auto first = u.request();
    ASSERT_TRUE(first.has_value());
    // The worker has passed its last poll; the cancel comes before the hand-over.
    EXPECT_TRUE(u.cancel());
    EXPECT_TRUE(u.finish(first->id));
    // A cancel after the hand-over does nothing.
    EXPECT_FALSE(u.cancel());
    auto second = u.request();
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->cancel->load()) << "the next run starts with a clear flag";
    EXPECT_FALSE(u.cancelRequested());
    EXPECT_TRUE(first->cancel->load()) << "the first run's flag is its own";
}

TEST(UndercutsState, AResetIgnoresTheRunStillGoing) {
    Undercuts u;
    auto old = u.request();
    ASSERT_TRUE(old.has_value());
    // After reset() two runs overlap: the old worker may still be going while a new request is
    // granted. The old one is therefore cancelled through its own flag and its id no longer
    // counts.
    u.reset();
    EXPECT_TRUE(old->cancel->load()) << "the old run is told to stop";
    EXPECT_FALSE(u.isBusy());
    auto fresh = u.request();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(u.finish(old->id)) << "the old run's end is ignored";
    EXPECT_TRUE(u.isBusy()) << "and does not clear the new run's busy flag";
    EXPECT_FALSE(fresh->cancel->load());
    // An id that belongs to no run is refused like a stale one, and the fresh run stays busy: the
    // next line can still finish it.
    EXPECT_FALSE(u.finish(0));
    EXPECT_TRUE(u.finish(fresh->id));
    EXPECT_FALSE(u.finish(fresh->id)) << "a run ends once";
}

TEST(UndercutsSettings, SetUpValuesAndWhatCancelsARun) {
    Undercuts u;
    u.setBooleanOperationOnUndercuts(false);
    u.setUndercutsPreviewModeHQ(true);
    // A null question means that nobody is asked: the new angle is taken at once and reported as
    // Changed.
    ASSERT_EQ(u.setSagittalInsertionAngle(5, nullptr), Undercuts::AngleChange::Changed);
    ASSERT_EQ(u.setCoronalInsertionAngle(-3, nullptr), Undercuts::AngleChange::Changed);
    // All four settings were moved off their defaults above, so each check after the reset can
    // only pass if reset() restored that value.
    u.reset();
    EXPECT_TRUE(u.booleanOperationOnUndercuts());
    EXPECT_FALSE(u.undercutsPreviewHQ());
    EXPECT_EQ(u.sagittalInsertionAngle(), 0.0);
    EXPECT_EQ(u.coronalInsertionAngle(), 0.0);

    struct Row {
        const char* what;
        std::function<void(Undercuts&)> act;
        bool cancels;
    };
    // Setting the removal cancels the run even when the value stays the same: it is on by default,
    // and "removal on" still cancels. The quality and the angles cancel only on a real change, and
    // an angle only once the question was answered with yes.
    const std::vector<Row> rows = {
        {"removal off", [](Undercuts& x) { x.setBooleanOperationOnUndercuts(false); }, true},
        {"removal on", [](Undercuts& x) { x.setBooleanOperationOnUndercuts(true); }, true},
        {"quality changed", [](Undercuts& x) { x.setUndercutsPreviewModeHQ(true); }, true},
        {"quality unchanged", [](Undercuts& x) { x.setUndercutsPreviewModeHQ(false); }, false},
        {"sagittal changed", [](Undercuts& x) { x.setSagittalInsertionAngle(4, [] { return true; }); }, true},
        {"sagittal unchanged", [](Undercuts& x) { x.setSagittalInsertionAngle(0, [] { return true; }); }, false},
        {"sagittal declined", [](Undercuts& x) { x.setSagittalInsertionAngle(4, [] { return false; }); }, false},
        {"coronal changed", [](Undercuts& x) { x.setCoronalInsertionAngle(-2, [] { return true; }); }, true},
        {"coronal declined", [](Undercuts& x) { x.setCoronalInsertionAngle(-2, [] { return false; }); }, false},
    };
    for (const Row& row : rows) {
        // Each row gets a new object, since the "unchanged" rows rely on the defaults: quality
        // false and both angles 0. A shared object would carry over the values of the rows before.
        Undercuts x;
        auto run = x.request();
        ASSERT_TRUE(run.has_value());
        row.act(x);
        EXPECT_EQ(run->cancel->load(), row.cancels) << row.what;
    }
}

// The order of the checks inside the setter matters: first the comparison with the current value,
// then the question, then the store. So 0 on a new object asks nothing, 7.5 with a no asks once
// and leaves 0, and 7.5 with a yes is stored.
TEST(UndercutsSettings, AnglesAskOnlyOnAChangeAndKeepTheValueWhenDeclined) {
    Undercuts u;
    int asked = 0;
    auto yes = [&asked] { ++asked; return true; };
    auto no = [&asked] { ++asked; return false; };
    EXPECT_EQ(u.setSagittalInsertionAngle(0, yes), Undercuts::AngleChange::Unchanged);
    EXPECT_EQ(asked, 0) << "the current value asks nothing";
    EXPECT_EQ(u.setSagittalInsertionAngle(7.5, no), Undercuts::AngleChange::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(u.sagittalInsertionAngle(), 0.0);
    EXPECT_EQ(u.setSagittalInsertionAngle(7.5, yes), Undercuts::AngleChange::Changed);
    EXPECT_EQ(u.sagittalInsertionAngle(), 7.5);
    EXPECT_EQ(u.setCoronalInsertionAngle(-4, yes), Undercuts::AngleChange::Changed);
    EXPECT_EQ(u.coronalInsertionAngle(), -4.0);
    EXPECT_EQ(u.sagittalInsertionAngle(), 7.5) << "the angles are stored apart";
    // infoOptions() reflects the settings as they stand now, with both angles under their own
    // names; mixing them up would show here because 7.5 and -4 differ in size and sign.
    const mx::guide::UndercutOptions info = u.infoOptions();
    EXPECT_TRUE(info.removal);
    EXPECT_EQ(info.sagittalAngle, 7.5);
    EXPECT_EQ(info.coronalAngle, -4.0);
    u.resetInsertionAngles();
    EXPECT_EQ(u.sagittalInsertionAngle(), 0.0);
    EXPECT_EQ(u.coronalInsertionAngle(), 0.0);
}

TEST(UndercutsSettings, ReverseScanOnlyForAMaxillaWithZeroAnglesInABuild) {
    struct Row {
        bool maxillary;
        double sagittal, coronal;
        bool build, expected;
    };
    // The first row meets all four conditions; each of the others breaks exactly one of them (jaw,
    // sagittal angle, coronal angle, build), so a condition that was dropped would fail its own
    // row.
    const Row rows[] = {
        {true, 0, 0, true, true},   {false, 0, 0, true, false}, {true, 1, 0, true, false},
        {true, 0, -1, true, false}, {true, 0, 0, false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Undercuts::reverseUndercutVolumeDataScan(r.maxillary, r.sagittal, r.coronal, r.build), r.expected)
            << r.maxillary << " " << r.sagittal << " " << r.coronal << " " << r.build;
}

// ---- Insertion grid ----------------------------------------------------------------------------

std::array<double, 3> apply(vtkTransform* t, double x, double y, double z) {
    // TransformPoint applies the translation too. The result is a direction only for a transform
    // without a shift, or after subtracting the image of the origin.
    double in[3] = {x, y, z}, out[3];
    t->TransformPoint(in, out);
    return {out[0], out[1], out[2]};
}

TEST(InsertionGrid, TwentyFourClosedRectanglesCentredOnTheOrigin) {
    vtkSmartPointer<vtkPolyData> grid = Undercuts::insertionGridLines();
    // 24 rectangles with four points of their own make 96 points, and 24 widths of 4 add up to the
    // 96 between the y bounds -48 and 48. The sheet lies in the plane x = 0.
    ASSERT_EQ(grid->GetNumberOfPoints(), 96);
    ASSERT_EQ(grid->GetNumberOfLines(), 24);
    double b[6];
    grid->GetBounds(b);
    EXPECT_DOUBLE_EQ(b[0], 0.0);
    EXPECT_DOUBLE_EQ(b[1], 0.0);
    EXPECT_DOUBLE_EQ(b[2], -48.0);
    EXPECT_DOUBLE_EQ(b[3], 48.0);
    EXPECT_DOUBLE_EQ(b[4], -75.0);
    EXPECT_DOUBLE_EQ(b[5], 75.0);
    vtkCellArray* lines = grid->GetLines();
    lines->InitTraversal();
    vtkIdType n;
    const vtkIdType* ids;
    for (int i = 0; lines->GetNextCell(n, ids); ++i) {
        // Five ids for four corners: the polyline closes by naming its first point again instead
        // of adding a copy of it, which keeps the point count at 96.
        ASSERT_EQ(n, 5);
        EXPECT_EQ(ids[0], 4 * i);
        EXPECT_EQ(ids[3], 4 * i + 3);
        EXPECT_EQ(ids[4], ids[0]) << "closed";
        double p0[3], p2[3];
        grid->GetPoint(ids[0], p0);
        grid->GetPoint(ids[2], p2);
        // Points 0 and 2 are opposite corners, so their difference gives width and height in one
        // go; the signs also fix the winding, from low y and z to high.
        EXPECT_DOUBLE_EQ(p2[1] - p0[1], 4.0);
        EXPECT_DOUBLE_EQ(p2[2] - p0[2], 150.0);
    }
}

TEST(InsertionGrid, StandsAtTheCentreAndTurnsAboutIt) {
    struct Row {
        double centre[3];
        double sagittal, coronal;
        std::array<double, 3> stripe;  // where the grid's upward direction (0, 0, 1) points
    };
    const double s15 = std::sin(15 * M_PI / 180), c15 = std::cos(15 * M_PI / 180);
    const double s10 = std::sin(10 * M_PI / 180), c10 = std::cos(10 * M_PI / 180);
    // The last row fixes the order of the turns: the sagittal tilt comes first and gives (0, s15,
    // c15), then the coronal turn about y leaves the y part alone and splits c15 into s10 * c15
    // and c10 * c15. Turned the other way round, y would be c10 * s15, about 0.255 instead of
    // 0.259.
    const Row rows[] = {
        {{30, -20, 10}, 0, 0, {0, 0, 1}},
        {{-12, 40, 55}, 0, 0, {0, 0, 1}},
        {{30, -20, 10}, 15, 0, {0, s15, c15}},
        {{30, -20, 10}, 0, -10, {s10, 0, c10}},
        {{-12, 40, 55}, 15, -10, {s10 * c15, s15, c10 * c15}},
    };
    for (const Row& r : rows) {
        vtkSmartPointer<vtkTransform> t = Undercuts::insertionGridTransform(r.centre, r.sagittal, r.coronal);
        const auto o = apply(t, 0, 0, 0);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(o[a], r.centre[a], 1e-9) << "the grid's middle is the centre";
        // Tilted rows: the middle stays put, so the grid turned about the centre.
        const auto top = apply(t, 0, 0, 75);
        // Subtracting the moved origin takes the centre out again, and dividing by 75 brings the
        // grid's upper edge back to a unit direction that can be compared with the table.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((top[a] - o[a]) / 75.0, r.stripe[a], 1e-9) << r.sagittal << " " << r.coronal << " axis " << a;
        // The sheet stays in one plane through the centre: at angles 0, x = centre x (not twice).
        if (r.sagittal == 0 && r.coronal == 0) {
            // The real grid is moved here, not just single points, because its own coordinates
            // count as well: if the lines already held the centre, the transform would add it a
            // second time and x would be 60 for a centre at 30.
            auto grid = mxtest::moved(Undercuts::insertionGridLines(), t);
            double b[6];
            grid->GetBounds(b);
            EXPECT_NEAR(b[0], r.centre[0], 1e-9);
            EXPECT_NEAR(b[1], r.centre[0], 1e-9);
            EXPECT_NEAR((b[2] + b[3]) / 2, r.centre[1], 1e-9);
            EXPECT_NEAR((b[4] + b[5]) / 2, r.centre[2], 1e-9);
        }
    }
}

// The grid's stripes run along the insertion direction of the computation for either angle alone,
// in both jaws (the computation inserts along -z of its frame).
TEST(InsertionGrid, StripesFollowTheInsertionDirection) {
    // With the centre at the origin the grid transform has no shift, so the image of (0, 0, 1) is
    // itself the stripe's direction.
    const double centre[3] = {0, 0, 0};
    for (bool maxillary : {false, true}) {
        for (auto angles : {std::array<double, 2>{12, 0}, std::array<double, 2>{0, -9}}) {
            double ax, ay;
            Undercuts::insertionFrameAngles(maxillary, angles[0], angles[1], &ax, &ay);
            // The computation's frame turns by ax about x and then by ay about y. The way back
            // undoes the last turn first, and PostMultiply makes VTK apply the calls in the order
            // in which they are written: y, then x.
            auto back = vtkSmartPointer<vtkTransform>::New();
            back->PostMultiply();
            back->RotateY(-ay);
            back->RotateX(-ax);
            const auto insertion = apply(back, 0, 0, -1);  // world direction the guide moves in
            auto grid = Undercuts::insertionGridTransform(centre, angles[0], angles[1]);
            const auto stripe = apply(grid, 0, 0, 1);
            // Only the line matters, not which way along it. For a sagittal angle of 12 the
            // mandible gives an insertion of about (0, -0.208, -0.978) against the stripe (0,
            // 0.208, 0.978), a product of -1; the maxilla's extra 180 degrees turn it to +1.
            const double dot = insertion[0] * stripe[0] + insertion[1] * stripe[1] + insertion[2] * stripe[2];
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << maxillary << " " << angles[0] << " " << angles[1];
        }
    }
}

// ---- Tables ------------------------------------------------------------------------------------

TEST(UndercutsTables, SpacingPathBudgetAndTitle) {
    // The second argument selects low quality: true gives the larger spacing for type 2. For type
    // 1, false gives 0, which is not a length but leaves the spacing to be worked out from the
    // voxel budget.
    EXPECT_EQ(Undercuts::previewSpacing(2, true), 0.16);
    EXPECT_EQ(Undercuts::previewSpacing(2, false), 0.12);
    EXPECT_EQ(Undercuts::previewSpacing(1, true), 0.15);
    EXPECT_EQ(Undercuts::previewSpacing(1, false), 0.0);
    struct Row {
        long type;
        double z;
        bool coarse;
        int budget;
        const char* title;
    };
    // The rows stand on both sides of each limit. A spacing counts as coarse from 0.1 for type 1
    // and from 0.2 for type 2, the limit itself included. For type 2 the title changes at 0.15
    // instead, so the 0.16 of a low quality preview runs on the fine path with the budget of
    // 100000 and still shows the LQ title.
    const Row rows[] = {
        {1, 0.1, true, 70000, "Computing LQ Undercuts"},      {1, 0.0999, false, 200000, "Computing HQ Undercuts"},
        {1, 0.0, false, 200000, "Computing HQ Undercuts"},    {1, 0.15, true, 70000, "Computing LQ Undercuts"},
        {2, 0.2, true, 70000, "Computing LQ Undercuts"},      {2, 0.1999, false, 100000, "Computing LQ Undercuts"},
        {2, 0.15, false, 100000, "Computing LQ Undercuts"},   {2, 0.1499, false, 100000, "Computing HQ Undercuts"},
        {2, 0.12, false, 100000, "Computing HQ Undercuts"},
    };
    for (const Row& r : rows) {
        // Only the z spacing decides. The 0.5 in x and y would be coarse for either type, so the
        // rows expected to be fine fail if another axis is read.
        const double s[3] = {0.5, 0.5, r.z};
        EXPECT_EQ(Undercuts::isCoarse(s, r.type), r.coarse) << r.type << " " << r.z;
        EXPECT_EQ(Undercuts::decimationBudget(s, r.type), r.budget) << r.type << " " << r.z;
        EXPECT_STREQ(Undercuts::progressTitle(s, r.type), r.title) << r.type << " " << r.z;
    }
    double ax, ay;
    Undercuts::insertionFrameAngles(true, 0, 0, &ax, &ay);
    EXPECT_EQ(ax, 180.0) << "a maxilla is turned over even at zero angles";
    // For the maxilla the sagittal angle is added to the half turn, 180 + 5 = 185, and the coronal
    // angle changes its sign; the mandible takes both as they are.
    Undercuts::insertionFrameAngles(true, 5, 3, &ax, &ay);
    EXPECT_EQ(ax, 185.0);
    EXPECT_EQ(ay, -3.0);
    Undercuts::insertionFrameAngles(false, 5, 3, &ax, &ay);
    EXPECT_EQ(ax, 5.0);
    EXPECT_EQ(ay, 3.0);
}

// ---- The mushroom ------------------------------------------------------------------------------

// A closed mushroom with densely spaced vertices: a stem of radius 3 from z 0 to 6 under a cap of
// radius 8 from z 6 to 10 (an overhang 5 mm wide all round). Upside down: mirrored in z.
vtkSmartPointer<vtkPolyData> mushroom(bool upsideDown) {
    // 89 samples at 0.25 mm span -11 to 11 and 61 samples span 15 mm in z. That leaves 3 mm around
    // the cap and 2.5 mm above and below the shape, so the contour never meets the image's border
    // and comes out closed, as inside() needs it.
    const double h = 0.25;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(89, 89, 61);
    image->SetSpacing(h, h, h);
    image->SetOrigin(-11, -11, upsideDown ? -12.5 : -2.5);
    image->AllocateScalars(VTK_FLOAT, 1);
    int* d = image->GetDimensions();
    for (int k = 0; k < d[2]; ++k)
        for (int j = 0; j < d[1]; ++j)
            for (int i = 0; i < d[0]; ++i) {
                double p[3];
                image->GetPoint(image->ComputePointId(std::array<int, 3>{i, j, k}.data()), p);
                // The shape is mirrored by asking the same formula at -z, which keeps the sampling
                // identical. Mirroring finished triangles would turn their winding inside out.
                const double z = upsideDown ? -p[2] : p[2];
                const double r = std::hypot(p[0], p[1]);
                const bool inside = (z > 0 && z < 6 && r < 3) || (z >= 6 && z < 10 && r < 8);
                *static_cast<float*>(image->GetScalarPointer(i, j, k)) = inside ? 1.0f : 0.0f;
            }
    auto contour = vtkSmartPointer<vtkFlyingEdges3D>::New();
    contour->SetInputData(image);
    // The samples are just 0 or 1, so the level 0.5 falls halfway between an inner and an outer
    // sample. The cap's top thus lies at 9.875, between the samples at 9.75 and 10, and not
    // exactly at 10.
    contour->SetValue(0, 0.5);
    contour->ComputeNormalsOff();
    contour->Update();
    // The smart pointer takes a reference to the output, which keeps the mesh alive when the
    // filter goes away at the end of the function.
    vtkSmartPointer<vtkPolyData> out = contour->GetOutput();
    return out;
}

// Tells for each point, in the order given, whether it lies within the surface. The answer means
// something only for a closed surface, which is why the fill test counts boundary edges before it
// probes the result.
std::vector<bool> inside(vtkPolyData* surface, const std::vector<std::array<double, 3>>& points) {
    auto pts = vtkSmartPointer<vtkPoints>::New();
    for (const auto& p : points) pts->InsertNextPoint(p.data());
    auto probe = vtkSmartPointer<vtkPolyData>::New();
    probe->SetPoints(pts);
    auto select = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
    select->SetInputData(probe);
    select->SetSurfaceData(surface);
    select->SetTolerance(1e-6);
    select->Update();
    std::vector<bool> out;
    for (vtkIdType i = 0; i < vtkIdType(points.size()); ++i) out.push_back(select->IsInside(i) != 0);
    return out;
}

// Answers the question for the physical memory with a fixed 8,000,000,000 bytes, so that a voxel
// budget derived from it does not change with the computer the tests run on. Tests that need a
// certain budget set maxExtent on top.
MXVolumeContext machine() {
    MXVolumeContext context;
    context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    return context;
}

struct Path {
    const char* name;
    long type;
    double spacing;    // coarse path: tooth 0.25 mm; fine path: bone 0.19 mm
    double tolerance;  // how far the filled surface may stand from the model's (mm)
};
// Type and spacing together choose the path: 0.25 is above the limit of 0.1 for type 1 and so
// coarse, while 0.19 is just below the limit of 0.2 for type 2 and so fine.
const Path kPaths[] = {{"coarse", 1, 0.25, 0.4}, {"fine", 2, 0.19, 0.12}};

TEST(UndercutFreeModel, TheMushroomHasNoOverhangAfterTheFillInBothJaws) {
    for (const Path& path : kPaths) {
        for (bool maxillary : {false, true}) {
            SCOPED_TRACE(std::string(path.name) + (maxillary ? " maxilla" : " mandible"));
            // The maxilla's occlusal side faces -z: its mushroom stands upside down.
            const double f = maxillary ? -1.0 : 1.0;
            vtkSmartPointer<vtkPolyData> model = mushroom(maxillary);
            // All four probes lie between the stem's radius of 3 and the cap's 8, at heights below
            // 6: (-5, 5), for example, is 7.07 from the axis. They go round the stem on different
            // sides and from 0.5 to 4.5 in height, so a fill that stops short or covers one side
            // only is noticed.
            const std::vector<std::array<double, 3>> under = {
                {6, 0, f * 3}, {0, -6, f * 1}, {-5, 5, f * 4.5}, {0, 7, f * 0.5}};
            for (bool in : inside(model, under)) ASSERT_FALSE(in) << "the probe lies in the overhang";

            UndercutRequest request;
            request.guideType = path.type;
            request.maxillary = maxillary;
            MXVolumeContext context = machine();
            // As if a build with zero angles ran meanwhile: the turned-over maxilla is still filled
            // from its occlusal side.
            context.reverseUndercutVolumeDataScan = maxillary;
            const double spacing[3] = {path.spacing, path.spacing, path.spacing};
            // The outcome starts with a value other than the expected one, so the check proves
            // that the call wrote it.
            Outcome outcome = Outcome::Failed;
            int shown = 0, closed = 0;
            Undercuts::Hooks hooks;
            hooks.showProgress = [&shown](const char*) { ++shown; };
            hooks.closeProgress = [&closed] { ++closed; };
            vtkSmartPointer<vtkPolyData> filled =
                Undercuts::polydataWithoutUndercutsFromPolydata(model, spacing, request, context, hooks, &outcome);
            ASSERT_TRUE(filled);
            EXPECT_EQ(outcome, Outcome::Made);
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(closed, 1);
            // Besides being a demand on the model itself, a closed result is what makes the inside
            // and outside answers below reliable.
            EXPECT_EQ(mxtest::boundaryEdgeCount(filled), 0);
            for (bool in : inside(filled, under)) EXPECT_TRUE(in) << "the overhang is filled";
            // The cap and the stem are kept; nothing grows beyond the cap or above it.
            const std::vector<std::array<double, 3>> kept = {{0, 0, f * 8}, {6.5, 0, f * 8}, {0, 0, f * 3}};
            for (bool in : inside(filled, kept)) EXPECT_TRUE(in);
            // One point beside the cap, one above its top at 10, and one level with the stem but
            // beyond the cap's radius: the fill may only reach straight down from the cap, not
            // spread sideways.
            const std::vector<std::array<double, 3>> away = {{10, 0, f * 8}, {0, 0, f * 11}, {0, -10, f * 3}};
            for (bool in : inside(filled, away)) EXPECT_FALSE(in);
            // The surface stays where the model's is: the cap's top and rim within a voxel.
            double b[6];
            filled->GetBounds(b);
            const double tolerance = path.tolerance;
            EXPECT_NEAR(b[0], -8.0, tolerance);
            EXPECT_NEAR(b[1], 8.0, tolerance);
            // The cap's top is the highest z in the mandible's case and the lowest in the
            // maxilla's, where it lies near -10; hence the other bound and the minus sign.
            EXPECT_NEAR(maxillary ? -b[4] : b[5], 10.0, tolerance);
        }
    }
}

// Bytes the allocator holds for the program (heap chunks in use and mapped blocks).
size_t bytesInUse() {
    // mallinfo2 reports its counts as size_t, where the older mallinfo has int fields that wrap on
    // large heaps. Big blocks such as a voxel grid are usually mapped on their own and show in
    // hblkhd, so both fields have to be added.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(UndercutFreeModel, ACancelAtEveryStageGivesNoModel) {
    vtkSmartPointer<vtkPolyData> model = mushroom(false);
    for (const Path& path : kPaths) {
        {  // a whole run first, so that the libraries' one-time allocations are made
            MXVolumeContext context = machine();
            UndercutRequest request;
            request.guideType = path.type;
            const double spacing[3] = {path.spacing, path.spacing, path.spacing};
            // Empty hooks and a null outcome are allowed: a caller that wants neither progress nor
            // the reason can leave them out.
            ASSERT_TRUE(Undercuts::polydataWithoutUndercutsFromPolydata(model, spacing, request, context, {}, nullptr));
        }
        for (Stage stage : {Stage::Decimated, Stage::Filled, Stage::Meshed, Stage::Returned}) {
            for (bool buildFlag : {false, true}) {
                SCOPED_TRACE(std::string(path.name) + " stage " + std::to_string(int(stage)) +
                             (buildFlag ? " build's flag" : " own flag"));
                // The context holds only the addresses of the two flags, so they have to live
                // until the computation has returned. Either one alone must be enough to stop it.
                std::atomic<bool> own{false}, build{false};
                MXVolumeContext context = machine();
                context.cancelUndercuts = &own;
                context.cancelDrillGuide = &build;
                Undercuts::Hooks hooks;
                std::vector<Stage> reached;
                // The hook runs inside the computation, so raising the flag there places the
                // cancel exactly at the chosen stage without a second thread or any timing. For
                // Returned, this means that the flag is still looked at after the last stage was
                // reported.
                hooks.stageReached = [&](Stage s) {
                    reached.push_back(s);
                    if (s == stage) (buildFlag ? build : own).store(true);
                };
                UndercutRequest request;
                request.guideType = path.type;
                const double spacing[3] = {path.spacing, path.spacing, path.spacing};
                Outcome outcome = Outcome::Made;
                // Measured right before the call, after the hooks and flags are set up. The
                // difference is later taken in double, because with size_t it would wrap to a huge
                // number whenever less memory is in use afterwards.
                const size_t before = bytesInUse();
                auto result =
                    Undercuts::polydataWithoutUndercutsFromPolydata(model, spacing, request, context, hooks, &outcome);
                // The grid (2 MB or more on either path) is freed on every cancelled path.
                EXPECT_LT(double(bytesInUse()) - double(before), 1.0e6) << "the grid is freed";
                EXPECT_FALSE(result);
                EXPECT_EQ(outcome, Outcome::Cancelled);
                ASSERT_FALSE(reached.empty());
                EXPECT_EQ(reached.back(), Stage::Returned) << "the cancelled run still ends through its last poll";
                // Nothing after the cancelled stage works on: the next stage reached is the end.
                if (stage == Stage::Decimated) {
                    // The two entries are Decimated and Returned: Filled and Meshed are skipped,
                    // so no grid work is begun after a cancel at the first stage.
                    EXPECT_EQ(reached.size(), 2u);
                }
            }
        }
    }
}

// A cancel already asked when the computation starts stops the decimation of a large surface (a
// whole bone surface) at its first report: it never finishes, no grid is made, and the run ends
// through its last poll.
TEST(UndercutFreeModel, ACancelStopsTheDecimationOfALargeSurfaceAtItsFirstReport) {
    vtkNew<vtkSphereSource> ball;
    ball->SetRadius(10.0);
    ball->SetThetaResolution(600);
    ball->SetPhiResolution(600);
    ball->Update();
    // The sphere has 600 * 598 + 2 = 358,802 points. The check keeps the surface well above the
    // budget of 100000 for this type and spacing, so there is real decimation to interrupt.
    ASSERT_GT(ball->GetOutput()->GetNumberOfPoints(), 300000);
    std::atomic<bool> own{true};
    MXVolumeContext context = machine();
    context.cancelUndercuts = &own;
    Undercuts::Hooks hooks;
    std::vector<Stage> reached;
    hooks.stageReached = [&](Stage s) { reached.push_back(s); };
    UndercutRequest request;
    request.guideType = 2;
    const double spacing[3] = {0.19, 0.19, 0.19};
    Outcome outcome = Outcome::Made;
    // The capture has to exist before the call, since the log lines are the only sign of how far
    // the decimation came: the stages report Decimated for an interrupted one as well.
    platform::LogCapture log;
    EXPECT_FALSE(Undercuts::polydataWithoutUndercutsFromPolydata(ball->GetOutput(), spacing, request, context, hooks, &outcome));
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(reached, std::vector<Stage>({Stage::Decimated, Stage::Returned}));
    // This line must be there for the two absent ones below to mean anything: it shows that the
    // run got as far as the decimation and did not leave before it.
    EXPECT_TRUE(log.contains("Total reduction"));
    EXPECT_FALSE(log.contains("after decimate")) << "the decimation never finished";
    EXPECT_FALSE(log.contains("Number of floats")) << "no grid was sized";
}

TEST(UndercutFreeModel, AGridOverTheBudgetAlertsAndGivesNoModel) {
    MXVolumeContext context = machine();
    // A budget of 1000 voxels is out of reach: the mushroom's box of about 16 by 16 by 10 mm takes
    // some 758,000 voxels at the 0.15 mm of a low quality tooth guide.
    context.maxExtent = 1000;
    std::vector<std::string> alerts;
    context.alert = [&alerts](const std::string& title, const std::string& message) { alerts.push_back(title + "/" + message); };
    UndercutRequest request;
    request.guideType = 1;
    request.mesh = mushroom(false);
    Outcome outcome = Outcome::Made;
    auto result = Undercuts::computeModel(request, context, {}, &outcome);
    EXPECT_FALSE(result);
    EXPECT_EQ(outcome, Outcome::TooBig);
    ASSERT_FALSE(alerts.empty());
    // Only the last alert is compared, so others may come before it; title and message were joined
    // with a slash by the hook above.
    EXPECT_EQ(alerts.back(), "Not Enough Memory/The Model Size is out of range.");
}

TEST(UndercutFreeModel, NoSurfaceOrNoGuideModeGivesNoModel) {
    MXVolumeContext context = machine();
    UndercutRequest request;
    Outcome outcome = Outcome::Made;
    EXPECT_FALSE(Undercuts::computeModel(request, context, {}, &outcome));
    EXPECT_EQ(outcome, Outcome::NoSurface);
    request.mesh = mushroom(false);
    // The mesh is valid now, so the type alone is at fault, and the outcome has to be Failed
    // rather than NoSurface.
    request.guideType = 0;
    EXPECT_FALSE(Undercuts::computeModel(request, context, {}, &outcome));
    EXPECT_EQ(outcome, Outcome::Failed);
    // No mesh at all, or one without points, handed to the fill itself.
    request.guideType = 1;
    const double spacing[3] = {0.25, 0.25, 0.25};
    vtkNew<vtkPolyData> empty;
    for (vtkPolyData* none : {static_cast<vtkPolyData*>(nullptr), empty.Get()}) {
        // Set back in each round, because the round before left NoSurface here and a call that
        // wrote nothing would pass unnoticed.
        outcome = Outcome::Made;
        EXPECT_FALSE(Undercuts::polydataWithoutUndercutsFromPolydata(none, spacing, request, context, {}, &outcome));
        EXPECT_EQ(outcome, Outcome::NoSurface);
    }
}

// A built bone-supported guide in high quality: the bone surface is cropped to the given box before
// the fill; in low quality the whole surface is used.
TEST(UndercutFreeModel, HighQualityBoneCropsToTheBuiltGuidesBox) {
    UndercutRequest request;
    request.guideType = 2;
    request.mesh = mushroom(false);
    // Bounds in VTK's order, x, y and z with minimum before maximum. The box is 4 mm wide and
    // reaches from the top of the stem through the whole cap, so the cropped result stays under 6
    // mm while the whole cap measures about 16.
    request.cropBounds = std::array<double, 6>{-2, 2, -2, 2, 5, 11};
    for (bool low : {false, true}) {
        request.lowQuality = low;
        MXVolumeContext context = machine();
        Outcome outcome = Outcome::Failed;
        auto result = Undercuts::computeModel(request, context, {}, &outcome);
        ASSERT_TRUE(result) << low;
        double b[6];
        result->GetBounds(b);
        if (low) {
            EXPECT_GT(b[1] - b[0], 15.0) << "low quality: the whole cap";
        } else {
            EXPECT_LT(b[1] - b[0], 6.0) << "high quality: the cropped part only";
            EXPECT_LT(b[3] - b[2], 6.0);
        }
    }
}

// The bone surface: the iso-surface's mesh moved by the actor's matrix, the region nearest the first
// guide node.
TEST(UndercutFreeModel, ConnectedIsoSurfaceKeepsTheRegionAtTheFirstNode) {
    // Two equal mushrooms, 40 mm apart with 24 mm of air between their caps, in one mesh without a
    // connection: only the node can decide which of them is kept.
    auto two = vtkSmartPointer<vtkAppendPolyData>::New();
    two->AddInputData(mushroom(false));
    auto far = vtkSmartPointer<vtkTransform>::New();
    far->Translate(40, 0, 0);
    two->AddInputData(mxtest::moved(mushroom(false), far));
    two->Update();
    // Row-major matrix: a shift of 100 along y.
    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1, 0, 0, 0, 0, 1};
    for (double nodeX : {0.0, 40.0}) {
        // The node is given in the space after the matrix: (0, 100, 10) lies at the top of the
        // first cap only once the mesh has been moved.
        auto region = Undercuts::connectedIsoSurface(two->GetOutput(), matrix, {{nodeX, 100, 10}});
        ASSERT_TRUE(region);
        // Cleaning drops the points that no cell uses. Leftovers of the rejected mushroom would
        // otherwise be able to widen the bounds, and the centre would no longer tell which region
        // was kept.
        auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
        clean->SetInputData(region);
        clean->Update();
        double b[6];
        clean->GetOutput()->GetBounds(b);
        EXPECT_NEAR((b[0] + b[1]) / 2, nodeX, 0.5);
        EXPECT_NEAR((b[2] + b[3]) / 2, 100.0, 0.5);
    }
    EXPECT_FALSE(Undercuts::connectedIsoSurface(nullptr, matrix, {{0, 100, 10}}));
    EXPECT_FALSE(Undercuts::connectedIsoSurface(two->GetOutput(), matrix, {})) << "no node";
}

// Tooth-supported high quality: spacing 0, the finest the (here injected) budget allows, fine path.
TEST(UndercutFreeModel, HighQualityToothTakesTheFinestSpacingTheBudgetAllows) {
    UndercutRequest request;
    request.guideType = 1;
    request.lowQuality = false;
    request.mesh = mushroom(false);
    MXVolumeContext context = machine();
    context.maxExtent = 1500000;
    // The hook keeps the pointers and not the text, so the titles have to stay valid after the
    // call has returned.
    std::vector<const char*> titles;
    Undercuts::Hooks hooks;
    hooks.showProgress = [&titles](const char* title) { titles.push_back(title); };
    Outcome outcome = Outcome::Failed;
    auto result = Undercuts::computeModel(request, context, hooks, &outcome);
    ASSERT_TRUE(result);
    EXPECT_EQ(outcome, Outcome::Made);
    ASSERT_EQ(titles.size(), 1u);
    // For type 1 the table test ties this title to z spacings below 0.1, with 0 among them, so it
    // shows that the high quality request did not fall back to a preview spacing.
    EXPECT_STREQ(titles[0], "Computing HQ Undercuts");
    for (bool in : inside(result, {{6, 0, 3}, {0, 0, 8}})) EXPECT_TRUE(in);
}

// A late cancel of one run leaves the next run's computation whole.
TEST(UndercutFreeModel, TheRunAfterALateCancelComputes) {
    Undercuts u;
    UndercutRequest request;
    request.guideType = 1;
    request.mesh = mushroom(false);
    auto first = u.request();
    ASSERT_TRUE(first.has_value());
    MXVolumeContext one = machine();
    // The context borrows the flag from the handle, which must therefore outlive the computation.
    // In this way the owner's cancel() and the worker's polls meet in the same flag.
    one.cancelUndercuts = first->cancel.get();
    ASSERT_TRUE(Undercuts::computeModel(request, one, {}, nullptr));
    u.cancel();  // too late: after the last poll
    ASSERT_TRUE(u.finish(first->id));
    auto second = u.request();
    ASSERT_TRUE(second.has_value());
    MXVolumeContext two = machine();
    // The second context points at the second run's flag. Reusing the first context would hand
    // over a flag that is already raised, and the run would end as cancelled.
    two.cancelUndercuts = second->cancel.get();
    Outcome outcome = Outcome::Failed;
    EXPECT_TRUE(Undercuts::computeModel(request, two, {}, &outcome));
    EXPECT_EQ(outcome, Outcome::Made);
    EXPECT_TRUE(u.finish(second->id));
}

}  // namespace undercuts_test
