// The guide build's accuracy on the jaw phantom: its intra-oral scan is the working model, the
// guide spans the left premolar and molar region (34 to 36) with implants in the gaps of 34 and 36
// (one upright, one leaning buccally) and rests on 35, built by the worker body at the automatic
// resolution (the guide information's spacing for its bounds within the budget of a machine of
// 8 GB). The guide must be one closed part; each hole, measured by a cylinder fitted to its wall,
// must lie on the planned axis with the sleeve's bore; no guide vertex may lie inside the scanned
// surface, no scan vertex inside the guide, the guide keeps its clearance of 0.1 mm from the scan
// within a tenth of the grid spacing, and each sleeve's wall is guide material. Full-arch guides (the
// window's defaults in both jaws, and six implants under a thick guide) must be one closed
// 2-manifold part, read by coordinates as their STL is, and the window's default guide is as thick
// over the crowns as set. Full-arch guides over six implants with front gaps, with and without the
// palatal option, at the coarse resolutions a large design or a small budget brings (0.2 and
// 0.3 mm), keep their clearance and their thickness over the teeth. Every hole, at the automatic
// resolution and at the coarse ones, is its bore (the largest cylinder about the planned axis that
// holds no guide material, never narrower and at most 0.05 mm wider) on its axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkDataArray.h>
#include <vtkFeatureEdges.h>
#include <vtkIdList.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPointLocator.h>
#include <vtkPolyDataNormals.h>
#include <vtkReverseSense.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkTriangleFilter.h>

#include "tests/support/plugin/GuideOnScan.h"
#include "tests/support/plugin/CylinderFit.h"
#include "tests/support/plugin/HoleChecks.h"
#include "tests/support/plugin/JawParams.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/PhantomGuide.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"

namespace guideaccuracy_test {

using mx::MXDrillSleeve;
using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

// The clearance the guide keeps from the patient's surface (mm).
constexpr double kClearance = 0.1;

MXVolumeContext context() {
    MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };  // the budget of a machine of 8 GB
    c.drillGuideType = 1;
    return c;
}

bool inside(vtkPolyData* mesh, const double p[3]) {
    vtkNew<vtkSelectEnclosedPoints> select;
    vtkNew<vtkPoints> points;
    points->InsertNextPoint(p);
    vtkNew<vtkPolyData> probe;
    probe->SetPoints(points);
    select->SetInputData(probe);
    select->SetSurfaceData(mesh);
    select->SetTolerance(1e-6);
    select->Update();
    return select->IsInside(0) != 0;
}

// A guide as its STL is read (coincident points merged; the normals split the mesh along its sharp
// edges): one part, no open edge, no edge of more than two triangles, one shell.
void expectOneClosedManifoldPart(vtkPolyData* mesh) {
    EXPECT_EQ(BuildPipeline::countParts(mesh), 1);
    vtkNew<vtkStaticCleanPolyData> merged;
    merged->SetInputData(mesh);
    merged->Update();
    EXPECT_EQ(mxtest::openEdges(merged->GetOutput()), 0);
    EXPECT_EQ(mxtest::nonManifoldEdges(merged->GetOutput()), 0);
    EXPECT_EQ(mxtest::shells(merged->GetOutput()), 1);
}

// The point at `up` mm above the collar along the sleeve's axis, moved `side` mm across it.
void alongAxis(const MXDrillSleeve& sleeve, double up, double side, double p[3]) {
    double c[3], t[3];
    sleeve.getCollarPoint(c);
    sleeve.getTangent(t);
    vtkMath::Normalize(t);
    double across[3] = {0, 0, 1}, n[3];
    vtkMath::Cross(t, across, n);
    if (vtkMath::Normalize(n) < 1e-6) n[0] = 1, n[1] = n[2] = 0;
    for (int i = 0; i < 3; ++i) p[i] = c[i] - up * t[i] + side * n[i];
}

// Each sleeve's wall (between its bore and its outer side, three quarters up its length) is guide
// material.
void expectEachSleevesWallIsGuideMaterial(const BuildSnapshot& snapshot, vtkPolyData* mesh) {
    for (const mx::guide::BuildSleeve& entry : snapshot.sleeves) {
        const MXDrillSleeve& sleeve = *entry.sleeve;
        const double wall = (sleeve.innerRadius() * sleeve.fitFactor() + sleeve.outerRadius()) / 2;
        const double up = sleeve.distanceFromCollar() + 0.75 * sleeve.length();
        double p[3];
        alongAxis(sleeve, up, wall, p);
        EXPECT_TRUE(inside(mesh, p)) << p[0] << " " << p[1] << " " << p[2];
    }
}

// Each sleeve's hole is its bore: the largest cylinder about the planned axis (from the implant's
// apex to 2 mm above the sleeve) that holds no guide material is never narrower than the bore and at
// most 0.05 mm wider, and the hole's wall lies on the axis within 0.05 mm and 0.5 degrees.
void expectEachHoleIsItsBoreOnItsAxis(const BuildSnapshot& snapshot, vtkPolyData* mesh) {
    for (const mx::guide::BuildSleeve& entry : snapshot.sleeves) {
        if (entry.discarded) continue;
        mxtest::expectHoleIsItsBoreOnItsAxis(*entry.sleeve, mesh);
    }
}

// The scan with its faces turned towards the occlusal side (+z on a mandible), where the guide
// lies: the signed distance is then negative below the scanned surface.
vtkSmartPointer<vtkPolyData> occlusalSideOut(vtkPolyData* scan, double toothDirection) {
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputData(scan);
    normals->ComputeCellNormalsOn();
    normals->ComputePointNormalsOff();
    normals->SplittingOff();
    normals->ConsistencyOn();
    normals->AutoOrientNormalsOff();
    normals->Update();
    vtkSmartPointer<vtkPolyData> out = normals->GetOutput();
    vtkDataArray* n = out->GetCellData()->GetNormals();
    double sum = 0;
    for (vtkIdType c = 0; c < out->GetNumberOfCells(); ++c) sum += n->GetComponent(c, 2);
    if (sum * toothDirection < 0) {
        vtkNew<vtkReverseSense> reverse;
        reverse->SetInputData(out);
        reverse->ReverseCellsOn();
        reverse->ReverseNormalsOn();
        reverse->Update();
        out = reverse->GetOutput();
    }
    return out;
}

// The scan's open rim (its boundary edges' points), and how far a point lies from it.
class Rim {
public:
    explicit Rim(vtkPolyData* scan) {
        edges_->SetInputData(scan);
        edges_->BoundaryEdgesOn();
        edges_->FeatureEdgesOff();
        edges_->ManifoldEdgesOff();
        edges_->NonManifoldEdgesOff();
        edges_->Update();
        points_->SetDataSet(edges_->GetOutput());
        points_->BuildLocator();
    }
    double distance(const double p[3]) const {
        double q[3];
        edges_->GetOutput()->GetPoint(points_->FindClosestPoint(p), q);
        return std::sqrt(vtkMath::Distance2BetweenPoints(p, q));
    }

private:
    vtkNew<vtkFeatureEdges> edges_;
    vtkNew<vtkPointLocator> points_;
};

// The height above the collar (along the axis) where the axis leaves the scanned surface.
double surfaceHeight(vtkPolyData* scan, double toothDirection, const MXDrillSleeve& sleeve) {
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(occlusalSideOut(scan, toothDirection));
    double last = 0.0;
    for (double up = -2.0; up < 15.0; up += 0.02) {
        double p[3];
        alongAxis(sleeve, up, 0.0, p);
        if (distance->EvaluateFunction(p) > 0) return up;
        last = up;
    }
    return last;
}

// One build of the scene: meshed as the build chooses (the scene is small: the fine grid), or
// from every second voxel whatever the grid's size, refined where the fine surface bends.
struct Built {
    mxtest::PhantomGuide* scene = nullptr;
    BuildSnapshot* snapshot = nullptr;
    BuildResult* result = nullptr;
    double spacing = 0.0;
};

// Built once per meshing for the whole suite, left to the process's end.
const Built& built(bool everySecondVoxel) {
    static Built builds[2];
    Built& b = builds[everySecondVoxel ? 1 : 0];
    if (b.result) return b;
    mxtest::PhantomGuideRequest request;
    request.missingTeeth = std::vector<int>{34, 36, 46};
    request.implants = {{34, 0.0}, {36, 10.0}};
    request.firstTooth = 34;
    request.lastTooth = 36;
    request.nodes = 5;
    // The phantom's crowns stand 7 mm above the gingiva with vertical walls: the band reaches
    // down to the gingiva, and is thick enough for its caps on the crowns to meet it there.
    request.axialOffset = 8.0f;
    request.thickness = 4.0f;
    request.distanceFromCollar = 3.5;  // the gingiva lies 3 mm above the crest
    MXVolumeContext ctx = context();
    b.scene = new mxtest::PhantomGuide(mxtest::makePhantomGuide(request, ctx));
    if (!b.scene->guide || !b.scene->surfaceVolume) return b;
    // The automatic resolution, as the guide information works it out for the bounds the build
    // plans (the guide's arch and its sleeves).
    b.scene->guide->autoResolution = true;
    {
        const BuildSnapshot plan = mxtest::phantomSnapshot(*b.scene);
        MXVolumeContext sizing = ctx;
        mx::guide::Info::update(*b.scene->guide, plan.makeArch(sizing), plan.sleeves, {}, sizing);
    }
    b.spacing = b.scene->guide->resolution;
    b.snapshot = new BuildSnapshot(mxtest::phantomSnapshot(*b.scene));
    ctx.meshEverySecondVoxelAtAnySize = everySecondVoxel;
    BuildPipeline pipeline(ctx);
    b.result = new BuildResult(pipeline.run(*b.snapshot));
    return b;
}

// Parameter: meshed from every second voxel.
class GuideAccuracy : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const Built& b = built(GetParam());
        scene_ = b.scene;
        snapshot_ = b.snapshot;
        result_ = b.result;
        spacing_ = b.spacing;
        ASSERT_TRUE(scene_->guide);
        ASSERT_TRUE(scene_->surfaceVolume);
        ASSERT_TRUE(result_);
        ASSERT_EQ(result_->failure, BuildFailure::None) << result_->reason;
        ASSERT_TRUE(result_->mesh);
    }
    mxtest::PhantomGuide* scene_ = nullptr;
    BuildSnapshot* snapshot_ = nullptr;
    BuildResult* result_ = nullptr;
    double spacing_ = 0.0;
};

INSTANTIATE_TEST_SUITE_P(Meshing, GuideAccuracy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FromEverySecondVoxel") : std::string("AsBuilt");
                         });

TEST_P(GuideAccuracy, TheGuideIsOneClosedPartAtTheCheckedSpacing) {
    vtkPolyData* mesh = result_->mesh;
    // Coarser than the type's default here (the budget decides), finer than its coarsest.
    EXPECT_GT(spacing_, scene_->guide->defaultResolution());
    EXPECT_LE(spacing_, scene_->guide->minResolution());
    EXPECT_DOUBLE_EQ(result_->spacing[2], spacing_);
    expectOneClosedManifoldPart(mesh);
}

TEST_P(GuideAccuracy, EveryHoleLiesOnItsPlannedAxisWithTheSleevesBore) {
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputData(result_->mesh);
    triangles->Update();
    vtkPolyData* mesh = triangles->GetOutput();
    for (const mx::guide::BuildSleeve& entry : snapshot_->sleeves) {
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double c[3], t[3];
        sleeve.getCollarPoint(c);
        sleeve.getTangent(t);
        vtkMath::Normalize(t);
        const double bore = sleeve.innerRadius() * sleeve.fitFactor();
        // The wall between the scanned surface and the sleeve's top, away from both ends.
        const double along0 = surfaceHeight(scene_->scan, scene_->geometry.toothDirection, sleeve) + 0.6;
        const double along1 = sleeve.distanceFromCollar() + sleeve.length() - 0.6;
        ASSERT_LT(along0 + 1.0, along1);
        mxtest::CylinderFit fit = mxtest::fitCylinder(mesh, [&](const double n[3], const double centre[3]) {
            const double d[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
            const double a = -vtkMath::Dot(d, t);
            if (a < along0 || a > along1) return false;
            double radial[3];
            for (int i = 0; i < 3; ++i) radial[i] = d[i] + a * t[i];
            return vtkMath::Norm(radial) < bore + 0.3 && std::fabs(vtkMath::Dot(n, t)) < 0.3;
        });
        ASSERT_GT(fit.faces, 20);
        const double angle = mxtest::lineAngleDegrees(fit.axis, t);
        const double offset = mxtest::distanceToLine(fit.point, c, t);
        SCOPED_TRACE(testing::Message() << "hole at " << c[0] << " " << c[1] << ": axis " << angle << " deg, offset " << offset
                                        << " mm, diameter " << 2 * fit.radius << " for " << 2 * bore);
        EXPECT_LT(angle, 0.5);
        EXPECT_LT(offset, 0.1);
        EXPECT_NEAR(2 * fit.radius, 2 * bore, 0.05) << "fitted on " << fit.faces << " faces";
        // The wall is round (within half the grid spacing of one radius), so its axis is a true
        // measure of where the hole lies.
        EXPECT_LT(fit.spread, spacing_ / 2);
    }
    // No guide material narrows the bore anywhere along the hole.
    expectEachHoleIsItsBoreOnItsAxis(*snapshot_, result_->mesh);
}

// Signed distances to the scan, turned so that they are negative below it, for the guide vertices
// over the scanned area (a vertex whose nearest scan point lies on the scan's open rim lies beside
// the scan, not in it).
TEST_P(GuideAccuracy, NoGuideVertexLiesInsideTheScannedSurface) {
    vtkPolyData* mesh = result_->mesh;
    vtkSmartPointer<vtkPolyData> scan = occlusalSideOut(scene_->scan, scene_->geometry.toothDirection);
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(scan);
    const Rim rim(scan);
    double deepest = 1e9, worst[3] = {0, 0, 0};
    vtkIdType measured = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3], closest[3];
        mesh->GetPoint(i, p);
        const double d = distance->EvaluateFunctionAndGetClosestPoint(p, closest);
        if (rim.distance(closest) < 0.5) continue;
        ++measured;
        if (d < deepest) {
            deepest = d;
            for (int k = 0; k < 3; ++k) worst[k] = p[k];
        }
    }
    EXPECT_GT(measured, mesh->GetNumberOfPoints() / 2);
    EXPECT_GE(deepest, -0.05) << "at " << worst[0] << " " << worst[1] << " " << worst[2];
}

// Every vertex of the scan is outside the guide, those of its open rim included, and those the
// guide faces keep the clearance from it within a tenth of the grid spacing.
TEST_P(GuideAccuracy, NoScanVertexLiesInsideTheGuideWhichKeepsItsClearance) {
    vtkPolyData* scan = scene_->scan;
    vtkNew<vtkSelectEnclosedPoints> enclosed;
    enclosed->SetInputData(scan);
    enclosed->SetSurfaceData(result_->mesh);
    enclosed->SetTolerance(1e-7);
    enclosed->Update();
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(result_->mesh);
    vtkIdType inside = 0, facing = 0;
    double nearest = 1e9, at[3] = {0, 0, 0};
    for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
        double p[3];
        scan->GetPoint(i, p);
        if (enclosed->IsInside(i)) ++inside;
        const double d = std::fabs(distance->EvaluateFunction(p));
        if (d > 1.0) continue;
        ++facing;
        if (d < nearest) {
            nearest = d;
            for (int k = 0; k < 3; ++k) at[k] = p[k];
        }
    }
    EXPECT_EQ(inside, 0);
    EXPECT_GT(facing, 2000);
    EXPECT_GE(nearest, kClearance - spacing_ / 10) << "at " << at[0] << " " << at[1] << " " << at[2];
}

TEST_P(GuideAccuracy, EachSleevesWallIsGuideMaterial) {
    for (const mx::guide::BuildSleeve& entry : snapshot_->sleeves) {
        const MXDrillSleeve& sleeve = *entry.sleeve;
        const double wall = (sleeve.innerRadius() * sleeve.fitFactor() + sleeve.outerRadius()) / 2;
        const double up = sleeve.distanceFromCollar() + 0.75 * sleeve.length();
        for (double side : {wall, -wall}) {
            double p[3];
            alongAxis(sleeve, up, side, p);
            EXPECT_TRUE(inside(result_->mesh, p)) << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

}  // namespace guideaccuracy_test

namespace guideaccuracy_test {

// The full-arch guide a dentist builds first, with the window's defaults: twelve nodes along the
// whole arch, three gaps with an implant each (sleeves of inner radius 1.6, 2.0 and 2.5 mm as they
// are placed on the crest), the type's thickness (2 mm) and axial offset (3 mm), the automatic
// resolution; in both jaws. The crowns stand apart with steep walls between rows of the scan's
// vertices: the guide must still be one closed, 2-manifold part (read by coordinates, as its STL
// is), with no scan vertex inside it.
struct FullArchCase {
    mx::phantom::Jaw jaw;
    std::vector<int> gaps;
};

class GuideAccuracyFullArch : public ::testing::TestWithParam<FullArchCase> {};

INSTANTIATE_TEST_SUITE_P(Jaws, GuideAccuracyFullArch,
                         ::testing::Values(FullArchCase{mx::phantom::Jaw::Maxilla, {14, 16, 26}},
                                           FullArchCase{mx::phantom::Jaw::Mandible, {44, 46, 36}}),
                         [](const ::testing::TestParamInfo<FullArchCase>& info) { return mxtest::jawParamName(info.param.jaw); });
// The canines' sleeves, whose drill clearance passes near the crowns beside them, at the automatic grid.
INSTANTIATE_TEST_SUITE_P(Canines, GuideAccuracyFullArch,
                         ::testing::Values(FullArchCase{mx::phantom::Jaw::Maxilla, {13, 16, 23}},
                                           FullArchCase{mx::phantom::Jaw::Mandible, {43, 46, 33}}),
                         [](const ::testing::TestParamInfo<FullArchCase>& info) { return mxtest::jawParamName(info.param.jaw); });

TEST_P(GuideAccuracyFullArch, TheDefaultGuideIsOneClosedManifoldPart) {
    mxtest::PhantomGuideRequest request;
    request.jaw = GetParam().jaw;
    request.missingTeeth = GetParam().gaps;
    const double innerRadii[3] = {1.6, 2.0, 2.5};
    for (size_t k = 0; k < 3; ++k) request.implants.push_back({GetParam().gaps[k], 0.0, innerRadii[k]});
    request.nodes = 12;
    MXVolumeContext ctx = context();
    mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, ctx);
    ASSERT_TRUE(scene.guide);
    ASSERT_TRUE(scene.surfaceVolume);
    EXPECT_FLOAT_EQ(scene.guide->thickness(), 2.0f);
    EXPECT_FLOAT_EQ(scene.guide->axialOffset(), 3.0f);
    scene.guide->autoResolution = true;
    {
        const BuildSnapshot plan = mxtest::phantomSnapshot(scene);
        MXVolumeContext sizing = ctx;
        mx::guide::Info::update(*scene.guide, plan.makeArch(sizing), plan.sleeves, {}, sizing);
    }
    const BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
    ctx.reverseUndercutVolumeDataScan = scene.maxillary;
    BuildPipeline pipeline(ctx);
    const BuildResult result = pipeline.run(snapshot);
    ASSERT_EQ(result.failure, BuildFailure::None) << result.reason;
    ASSERT_TRUE(result.mesh);
    expectOneClosedManifoldPart(result.mesh);
    // No opening through the cover but the holes.
    EXPECT_EQ(mxtest::handles(result.mesh), int(snapshot.sleeves.size()));
    // Every sleeve's wall is guide material, joined to the rest; every hole is its bore.
    expectEachSleevesWallIsGuideMaterial(snapshot, result.mesh);
    expectEachHoleIsItsBoreOnItsAxis(snapshot, result.mesh);
    // No scan vertex inside the guide, those of its open rim included.
    vtkNew<vtkSelectEnclosedPoints> enclosed;
    enclosed->SetInputData(scene.scan);
    enclosed->SetSurfaceData(result.mesh);
    enclosed->SetTolerance(1e-7);
    enclosed->Update();
    vtkIdType insideCount = 0;
    for (vtkIdType i = 0; i < scene.scan->GetNumberOfPoints(); ++i)
        if (enclosed->IsInside(i)) ++insideCount;
    EXPECT_EQ(insideCount, 0);
    // As thick over the crowns as set.
    const mxtest::CrownThickness thickness = mxtest::measureCrownThickness(scene, result.mesh);
    EXPECT_GT(thickness.all.size(), 300u);
    EXPECT_GE(thickness.smallest(), 2.0 - 0.25);
    EXPECT_LE(thickness.largest(), 2.0 + 0.25);
}

// A full-arch guide over six implants, one in each of six gaps of the lower jaw (46, 44, 42, 32,
// 34, 36; the other eight teeth bear it), 4 mm thick with its band 8 mm down the crowns, at the
// automatic resolution of a machine of 8 GB: a surface of millions of points decimated in slabs,
// where the decimation folds a few triangles into fins (back-to-back pairs on an edge). Read by
// coordinates, as its STL is, the guide must be one closed 2-manifold part.
TEST(GuideAccuracySixImplants, TheFullArchGuideIsOneClosedManifoldPart) {
    mxtest::PhantomGuideRequest request;
    request.missingTeeth = std::vector<int>{46, 44, 42, 32, 34, 36};
    for (const int tooth : {46, 44, 42, 32, 34, 36}) request.implants.push_back({tooth, 0.0});
    request.nodes = 12;
    request.distanceFromCollar = 3.5;
    request.axialOffset = 8.0f;
    request.thickness = 4.0f;
    MXVolumeContext ctx = context();
    mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, ctx);
    ASSERT_TRUE(scene.guide);
    ASSERT_TRUE(scene.surfaceVolume);
    scene.guide->autoResolution = true;
    BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
    {
        // The resolution the guide information gives for the bounds the build plans.
        MXVolumeContext sizing = ctx;
        double bounds[6];
        BuildPipeline::guideBounds(snapshot, snapshot.makeArch(sizing), bounds);
        mx::guide::Info::updateForBounds(*scene.guide, bounds, mx::guide::UndercutOptions{true, 0, 0}, sizing);
    }
    snapshot.resolution = scene.guide->resolution;
    snapshot.autoResolution = true;
    BuildPipeline pipeline(ctx);
    const BuildResult result = pipeline.run(snapshot);
    ASSERT_EQ(result.failure, BuildFailure::None) << result.reason;
    ASSERT_TRUE(result.mesh);
    expectOneClosedManifoldPart(result.mesh);
    // No opening through the cover but the holes.
    EXPECT_EQ(mxtest::handles(result.mesh), int(snapshot.sleeves.size()));
}

}  // namespace guideaccuracy_test

namespace guideaccuracy_test {

// Full-arch maxillary guides over six implants in front and back gaps, the window's other defaults
// (2 mm thick, its band 3 mm down the crowns), with and without the palatal region, at the coarse
// resolutions a large design or a small memory budget brings and at the coarsest of the guide
// types' own; and the lower jaw's mirror case. Each must be one closed 2-manifold part with no
// opening through it but its holes (none beside a canine's sleeve, whose drill clearance passes
// near the crowns beside it), no scan vertex inside, keep its clearance from every scan
// vertex it faces (within a tenth of the spacing), hold each sleeve's wall, have each hole its bore
// on its axis, and be as thick over the crowns as set, the last molars included.
struct CoarseCase {
    mx::phantom::Jaw jaw;
    std::vector<int> gaps;
    bool palatal;
    double resolution;
    const char* name;
};

class GuideAccuracyCoarse : public ::testing::TestWithParam<CoarseCase> {};

INSTANTIATE_TEST_SUITE_P(
    FullArch, GuideAccuracyCoarse,
    ::testing::Values(CoarseCase{mx::phantom::Jaw::Maxilla, {11, 21, 13, 23, 16, 26}, true, 0.2, "FrontGapsPalatal02"},
                      CoarseCase{mx::phantom::Jaw::Maxilla, {11, 21, 13, 23, 16, 26}, false, 0.3, "FrontGaps03"},
                      CoarseCase{mx::phantom::Jaw::Maxilla, {11, 21, 13, 23, 16, 26}, false, 0.2, "FrontGaps02"},
                      CoarseCase{mx::phantom::Jaw::Maxilla, {11, 21, 13, 23, 16, 26}, false, 0.1, "FrontGaps01"},
                      CoarseCase{mx::phantom::Jaw::Maxilla, {15, 25, 12, 22, 17, 27}, true, 0.3, "EndGapsPalatal03"},
                      CoarseCase{mx::phantom::Jaw::Maxilla, {15, 25, 12, 22, 17, 27}, false, 0.3, "EndGaps03"},
                      CoarseCase{mx::phantom::Jaw::Mandible, {41, 31, 43, 33, 46, 36}, false, 0.3, "LowerFrontGaps03"}),
    [](const ::testing::TestParamInfo<CoarseCase>& info) { return std::string(info.param.name); });

TEST_P(GuideAccuracyCoarse, KeepsItsClearanceAndThickness) {
    const CoarseCase& c = GetParam();
    mxtest::PhantomGuideRequest request;
    request.jaw = c.jaw;
    request.missingTeeth = c.gaps;
    for (int tooth : c.gaps) request.implants.push_back({tooth, 0.0});
    request.nodes = 12;
    request.palatal = c.palatal;
    MXVolumeContext ctx = context();
    mxtest::PhantomGuide scene = mxtest::makePhantomGuide(request, ctx);
    ASSERT_TRUE(scene.guide);
    ASSERT_TRUE(scene.surfaceVolume);
    EXPECT_FLOAT_EQ(scene.guide->thickness(), 2.0f);
    scene.guide->autoResolution = false;
    scene.guide->resolution = c.resolution;
    const BuildSnapshot snapshot = mxtest::phantomSnapshot(scene);
    ASSERT_FALSE(snapshot.sleeves.empty());
    ctx.reverseUndercutVolumeDataScan = scene.maxillary;
    BuildPipeline pipeline(ctx);
    const BuildResult result = pipeline.run(snapshot);
    ASSERT_EQ(result.failure, BuildFailure::None) << result.reason;
    ASSERT_TRUE(result.mesh);
    ASSERT_DOUBLE_EQ(result.spacing[2], c.resolution);
    expectOneClosedManifoldPart(result.mesh);
    // No opening through the cover but the holes: where a canine's drill clearance passes near the
    // crowns beside it, the cover over them stays closed, a wall a printer holds. (With the palatal
    // region, its outline can leave the gum uncovered beside a lone molar between two gaps, a window
    // of the palatal plate with full rims at every grid: the cover is judged on the guides without it.)
    if (!c.palatal) {
        EXPECT_EQ(mxtest::handles(result.mesh), int(snapshot.sleeves.size()));
    }
    expectEachSleevesWallIsGuideMaterial(snapshot, result.mesh);
    expectEachHoleIsItsBoreOnItsAxis(snapshot, result.mesh);
    // No scan vertex inside; those the guide faces keep the clearance.
    const mxtest::ScanClearance fit = mxtest::scanClearance(scene.scan, result.mesh);
    EXPECT_EQ(fit.inside, 0);
    EXPECT_GT(fit.facing, 2000);
    EXPECT_GE(fit.nearest, kClearance - c.resolution / 10) << "at " << fit.at[0] << " " << fit.at[1] << " " << fit.at[2];
    // As thick over the crowns as set, over the last ones too.
    const mxtest::CrownThickness thickness = mxtest::measureCrownThickness(scene, result.mesh);
    EXPECT_GT(thickness.all.size(), 300u);
    EXPECT_GE(thickness.smallest(), 2.0 - 0.25);
    EXPECT_LE(thickness.largest(), 2.0 + 0.25);
    for (const auto& [tooth, rays] : thickness.byTooth) EXPECT_NEAR(thickness.median(tooth), 2.0, 0.25) << "tooth " << tooth;
}

}  // namespace guideaccuracy_test
