// Model booleans on a voxel grid: the four operations on two overlapping spheres against their
// analytic volumes, disjoint parts kept, a union reaching beyond the first model's box, a wax-up
// difference, the missing-mesh and not-enough-memory paths, and the crop to a box.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkMassProperties.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/plugin/BoxMeshes.h"
#include "TestSupport.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/logic/MXModelBoolean.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/TestMath.h"

using namespace mx;
using mxtest::openEdges;
using mxtest::shells;

namespace {

using mxtest::kPi;

vtkSmartPointer<vtkPolyData> sphere(double cx, double radius) {
    auto source = vtkSmartPointer<vtkSphereSource>::New();
    source->SetCenter(cx, 0, 0);
    source->SetRadius(radius);
    source->SetThetaResolution(128);
    source->SetPhiResolution(128);
    source->Update();
    vtkSmartPointer<vtkPolyData> mesh = source->GetOutput();
    return mesh;
}

double sphereVolume(double r) { return 4.0 / 3.0 * kPi * r * r * r; }
// The lens two spheres of radius r share when their centres are d apart.
double lensVolume(double r, double d) { return kPi * (4 * r + d) * (2 * r - d) * (2 * r - d) / 12.0; }

double volumeOf(vtkPolyData* mesh) {
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetVolume();
}

// A context with a fixed budget of voxels (a machine of 8 GB), whose alerts are recorded.
struct Context {
    explicit Context(int64_t budget) {
        context.maxExtent = budget;
        context.physicalMemory = [] { return uint64_t(8000000000ULL); };
        context.alert = [this](const std::string& title, const std::string& message) { alerts.push_back(title + " / " + message); };
    }
    MXVolumeContext context;
    std::vector<std::string> alerts;
};

// Budget giving spacings of about 0.06 mm for the models below.
constexpr int64_t kSphereBudget = 40000000;

TEST(ModelBoolean, OverlappingSpheresMatchTheirAnalyticVolumes) {
    const double r = 5.0, d = 4.0;
    vtkSmartPointer<vtkPolyData> a = sphere(0, r), b = sphere(d, r);
    const double lens = lensVolume(r, d);
    const struct {
        const char* name;
        bool u, diff, inter, reverse;
        double volume;
        double xmin, xmax;  // expected extent along x (a sharp rim comes out rounded)
    } cases[] = {
        {"union", true, false, false, false, 2 * sphereVolume(r) - lens, -r, d + r},
        {"difference A - B", false, true, false, false, sphereVolume(r) - lens, -r, d / 2},
        {"reverse difference B - A", false, true, false, true, sphereVolume(r) - lens, d / 2, d + r},
        {"intersection", false, false, true, false, lens, d - r, r},
    };
    for (const auto& c : cases) {
        Context ctx(kSphereBudget);
        MXBooleanFailure failure = MXBooleanFailure::MissingMesh;
        vtkSmartPointer<vtkPolyData> result =
            MXModelBoolean::booleanBetweenPolyData(a, b, c.u, c.diff, c.inter, c.reverse, ctx.context, &failure);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(failure, MXBooleanFailure::None) << c.name;
        EXPECT_NEAR(volumeOf(result), c.volume, 0.02 * c.volume) << c.name;
        double bounds[6];
        result->GetBounds(bounds);
        EXPECT_NEAR(bounds[0], c.xmin, 0.4) << c.name;
        EXPECT_NEAR(bounds[1], c.xmax, 0.4) << c.name;
        EXPECT_EQ(openEdges(result), 0) << c.name;
        EXPECT_EQ(shells(result), 1) << c.name;
        EXPECT_TRUE(ctx.alerts.empty()) << c.name;
    }
}

TEST(ModelBoolean, UnionOfDisjointModelsKeepsEveryPart) {
    // A large sphere and, apart from it, a small one of about 6 % of its volume.
    Context ctx(kSphereBudget);
    vtkSmartPointer<vtkPolyData> result =
        MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), sphere(9, 2), true, false, false, false, ctx.context);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(shells(result), 2);
    EXPECT_NEAR(volumeOf(result), sphereVolume(5) + sphereVolume(2), 0.02 * (sphereVolume(5) + sphereVolume(2)));
    EXPECT_EQ(openEdges(result), 0);
}

TEST(ModelBoolean, UnionReachesBeyondTheFirstModelsBox) {
    // B sticks out of A's box by 7 mm along x and 1 mm along z.
    Context ctx(kSphereBudget);
    vtkSmartPointer<vtkPolyData> b = mxtest::boxMesh(3, 12, -2, 2, -2, 6);
    vtkSmartPointer<vtkPolyData> result =
        MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), b, true, false, false, false, ctx.context);
    ASSERT_NE(result, nullptr);
    double bounds[6];
    result->GetBounds(bounds);
    EXPECT_NEAR(bounds[0], -5, 0.15);
    EXPECT_NEAR(bounds[1], 12, 0.15);
    EXPECT_NEAR(bounds[5], 6, 0.15);
    EXPECT_EQ(openEdges(result), 0);
    // B minus A: the part of the box outside the sphere, whole up to its far end.
    vtkSmartPointer<vtkPolyData> rest =
        MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), b, false, true, false, true, ctx.context);
    ASSERT_NE(rest, nullptr);
    rest->GetBounds(bounds);
    EXPECT_NEAR(bounds[1], 12, 0.15);
}

TEST(ModelBoolean, MissingMeshAndNotEnoughMemory) {
    vtkSmartPointer<vtkPolyData> a = sphere(0, 5);
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    Context ctx(kSphereBudget);
    for (vtkPolyData* other : {static_cast<vtkPolyData*>(nullptr), empty.Get()}) {
        MXBooleanFailure failure = MXBooleanFailure::None;
        EXPECT_EQ(MXModelBoolean::booleanBetweenPolyData(a, other, true, false, false, false, ctx.context, &failure), nullptr);
        EXPECT_EQ(failure, MXBooleanFailure::MissingMesh);
        EXPECT_EQ(MXModelBoolean::booleanBetweenPolyData(other, a, true, false, false, false, ctx.context, &failure), nullptr);
        EXPECT_EQ(failure, MXBooleanFailure::MissingMesh);
        EXPECT_EQ(MXModelBoolean::differenceWaxUpModelStudyModel(other, a, false, false, ctx.context, &failure), nullptr);
        EXPECT_EQ(failure, MXBooleanFailure::MissingMesh);
    }
    EXPECT_TRUE(ctx.alerts.empty());
    // A budget that would need a spacing coarser than 0.07 mm: refused with the alert.
    Context small(100000);
    MXBooleanFailure failure = MXBooleanFailure::None;
    EXPECT_EQ(MXModelBoolean::booleanBetweenPolyData(a, sphere(5, 5), true, false, false, false, small.context, &failure), nullptr);
    EXPECT_EQ(failure, MXBooleanFailure::NotEnoughMemory);
    EXPECT_EQ(MXModelBoolean::differenceWaxUpModelStudyModel(a, sphere(5, 5), false, false, small.context, &failure), nullptr);
    EXPECT_EQ(failure, MXBooleanFailure::NotEnoughMemory);
    ASSERT_EQ(small.alerts.size(), 2u);
    for (const std::string& alert : small.alerts) EXPECT_EQ(alert, "Not Enough Memory / The Model Size is out of range.");
}

// Models that fit the budget while the memory for their grid is not there: the alert says that the
// memory ran out and how much the grid needed, not that the models are too large; the failure is
// the same, and the next boolean runs.
TEST(ModelBoolean, ABooleanThatRunsOutOfMemorySaysSo) {
    struct Reset {
        ~Reset() { MXModelBoolean::gridAllocation() = [](size_t bytes) { return std::malloc(bytes); }; }
    } reset;
    size_t asked = 0;
    MXModelBoolean::gridAllocation() = [&asked](size_t bytes) -> void* {
        asked = bytes;
        return nullptr;
    };
    Context ctx(kSphereBudget);
    MXBooleanFailure failure = MXBooleanFailure::None;
    EXPECT_EQ(MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), sphere(4, 5), true, false, false, false, ctx.context, &failure), nullptr);
    EXPECT_EQ(failure, MXBooleanFailure::NotEnoughMemory);
    EXPECT_EQ(MXModelBoolean::differenceWaxUpModelStudyModel(sphere(0, 5), sphere(4, 5), false, false, ctx.context, &failure), nullptr);
    EXPECT_EQ(failure, MXBooleanFailure::NotEnoughMemory);
    ASSERT_GT(asked, 0u);
    const std::string megabytes = QString::number(double(asked) / 1e6, 'f', 0).toStdString();
    ASSERT_EQ(ctx.alerts.size(), 2u);
    for (const std::string& alert : ctx.alerts)
        EXPECT_EQ(alert, "Not Enough Memory / The boolean operation ran out of memory: its working volume of " + megabytes +
                             " MB could not be allocated. Close other windows or programs and try again.");
    MXModelBoolean::gridAllocation() = [](size_t bytes) { return std::malloc(bytes); };
    EXPECT_NE(MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), sphere(4, 5), true, false, false, false, ctx.context, &failure), nullptr);
    EXPECT_EQ(failure, MXBooleanFailure::None);
    EXPECT_EQ(ctx.alerts.size(), 2u);
}

// A cancel raised as a boolean enters any of its stages (either boolean: between two models, the
// wax-up minus the working model) ends it at that stage's first poll: no later stage is entered, no
// mesh, no alert, the failure says it was cancelled. The guide's and the undercuts' flags never
// stop it.
TEST(ModelBoolean, ACancelAtAnyStageEndsTheBooleanThere) {
    const std::vector<std::string> kinds(std::begin(MXModelBoolean::kStages), std::end(MXModelBoolean::kStages));
    const std::function<vtkSmartPointer<vtkPolyData>(MXVolumeContext&, MXBooleanFailure*)> booleans[] = {
        [](MXVolumeContext& c, MXBooleanFailure* f) {
            return MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), sphere(4, 5), true, false, false, false, c, f);
        },
        [](MXVolumeContext& c, MXBooleanFailure* f) {
            return MXModelBoolean::differenceWaxUpModelStudyModel(mxtest::boxMesh(0, 10, 0, 6, 0, 4),
                                                                  mxtest::boxMesh(0, 10, 0, 6, 0, 6), false, false, c, f);
        }};
    for (const auto& boolean : booleans) {
        Context ctx(kSphereBudget);
        std::atomic<bool> work{false}, stale{true};
        ctx.context.cancelWork = &work;
        ctx.context.cancelDrillGuide = &stale;
        ctx.context.cancelUndercuts = &stale;
        std::vector<std::string> heard;
        ctx.context.stageReached = [&heard, &kinds](const char* stage) {
            if (std::find(kinds.begin(), kinds.end(), stage) != kinds.end()) heard.emplace_back(stage);
        };
        MXBooleanFailure failure = MXBooleanFailure::MissingMesh;
        ASSERT_NE(boolean(ctx.context, &failure), nullptr);
        EXPECT_EQ(failure, MXBooleanFailure::None);
        ASSERT_EQ(heard, kinds);
        for (size_t at = 0; at < kinds.size(); ++at) {
            SCOPED_TRACE(kinds[at]);
            work = false;
            heard.clear();
            ctx.context.stageReached = [&](const char* stage) {
                if (std::find(kinds.begin(), kinds.end(), stage) == kinds.end()) return;
                heard.emplace_back(stage);
                if (kinds[at] == stage) work = true;
            };
            EXPECT_EQ(boolean(ctx.context, &failure), nullptr);
            EXPECT_EQ(failure, MXBooleanFailure::Cancelled);
            EXPECT_EQ(heard, std::vector<std::string>(kinds.begin(), kinds.begin() + std::ptrdiff_t(at) + 1));
        }
        EXPECT_TRUE(ctx.alerts.empty());
    }
}

TEST(ModelBoolean, WaxUpDifferenceKeepsEveryAddedPiece) {
    // The working model: a box; the wax-up: the same box with two separate bumps on top, one of
    // them beyond the working model's box.
    Context ctx(kSphereBudget);
    vtkSmartPointer<vtkPolyData> study = mxtest::boxMesh(0, 10, 0, 6, 0, 4);
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    append->AddInputData(mxtest::boxMesh(0, 10, 0, 6, 0, 4));
    append->AddInputData(mxtest::boxMesh(1, 3, 1, 3, 3, 6));
    append->AddInputData(mxtest::boxMesh(7, 12, 1, 3, 3, 6));
    append->Update();
    vtkSmartPointer<vtkPolyData> waxUp = append->GetOutput();
    vtkSmartPointer<vtkPolyData> difference = MXModelBoolean::differenceWaxUpModelStudyModel(study, waxUp, false, false, ctx.context);
    ASSERT_NE(difference, nullptr);
    EXPECT_EQ(shells(difference), 2);
    // The bumps above the working model, 2 x 2 x 2 and 5 x 2 x 2 mm, and the second one's
    // overhang beyond it, 2 x 2 x 1 mm.
    EXPECT_NEAR(volumeOf(difference), 8 + 20 + 4, 0.1 * 32);
    double bounds[6];
    difference->GetBounds(bounds);
    EXPECT_NEAR(bounds[1], 12, 0.15);
    EXPECT_NEAR(bounds[4], 3, 0.15);
}

// The upper half of a sphere of radius 5 about (cx, 0, 0): an open scan, its border at z = 0.
vtkSmartPointer<vtkPolyData> dome(double cx) {
    auto source = vtkSmartPointer<vtkSphereSource>::New();
    source->SetCenter(cx, 0, 0);
    source->SetRadius(5);
    source->SetThetaResolution(128);
    source->SetPhiResolution(128);
    source->SetEndPhi(90);
    source->Update();
    vtkSmartPointer<vtkPolyData> mesh = source->GetOutput();
    mesh->GetPointData()->Initialize();  // a scan carries no normals
    return mesh;
}

TEST(ModelBoolean, OpenScansAreClosedByTheirSkirts) {
    // The skirt goes 2 mm down from the border: the dome's solid is the half ball and a 2 mm disc.
    vtkSmartPointer<vtkPolyData> skirted = MXMeshUtilities::polyDataWithExtrudedBoundariesFromPolyData(dome(0), true, false, false);
    ASSERT_NE(skirted, nullptr);
    // The skirt's edge types would not match the joined cells (cleaning them read past their end).
    EXPECT_EQ(skirted->GetCellData()->GetNumberOfArrays(), 0);
    EXPECT_EQ(skirted->GetPointData()->GetNumberOfArrays(), 0);
    const double solid = sphereVolume(5) / 2 + kPi * 25 * 2;
    Context ctx(kSphereBudget);
    vtkSmartPointer<vtkPolyData> same = MXModelBoolean::booleanBetweenPolyData(dome(0), dome(0), true, false, false, false, ctx.context);
    ASSERT_NE(same, nullptr);
    EXPECT_NEAR(volumeOf(same), solid, 0.02 * solid);
    EXPECT_EQ(openEdges(same), 0);
    vtkSmartPointer<vtkPolyData> both = MXModelBoolean::booleanBetweenPolyData(dome(0), dome(4), true, false, false, false, ctx.context);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(openEdges(both), 0);
    EXPECT_EQ(shells(both), 1);
    double b[6];
    both->GetBounds(b);
    EXPECT_NEAR(b[0], -5, 0.15);
    EXPECT_NEAR(b[1], 9, 0.15);
    EXPECT_NEAR(b[4], -2, 0.4);
    EXPECT_NEAR(b[5], 5, 0.15);
}

TEST(ModelBoolean, ThinPartsComeOutClosed) {
    // A sphere minus the same sphere moved by 0.4 mm: a thin crescent whose rim is sharper than the
    // normals' feature angle; the result is closed all the same (no boundary edge).
    Context ctx(kSphereBudget);
    vtkSmartPointer<vtkPolyData> crescent =
        MXModelBoolean::booleanBetweenPolyData(sphere(0, 5), sphere(0.4, 5), false, true, false, false, ctx.context);
    ASSERT_NE(crescent, nullptr);
    EXPECT_GT(crescent->GetNumberOfPolys(), 1000);
    EXPECT_EQ(openEdges(crescent), 0);
    EXPECT_EQ(shells(crescent), 1);
}

TEST(ModelBoolean, CropKeepsTheInsideOfTheWidenedBox) {
    const double bounds[6] = {-2, 2, -10, 10, -10, 10};
    vtkSmartPointer<vtkPolyData> cropped = MXMeshUtilities::polyDataCropPolyDataWithExtension(sphere(0, 5), bounds, 1.0);
    double b[6];
    cropped->GetBounds(b);
    EXPECT_NEAR(b[0], -3, 1e-6);
    EXPECT_NEAR(b[1], 3, 1e-6);
    EXPECT_NEAR(b[3], 5, 0.01);
    EXPECT_GT(cropped->GetNumberOfPolys(), 0);
}

}  // namespace
