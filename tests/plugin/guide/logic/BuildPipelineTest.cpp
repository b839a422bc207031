// The guide build's worker body on a small synthetic jaw: a half-ring of "teeth" (the patient
// surface) under a half-ring cap (the guide arch), with implants standing in the teeth. The built
// guide must be one closed part drilled along each taken sleeve's axis; cancels at every stage give
// no guide and free every grid once; the fine grid uses exactly the checked resolution.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <algorithm>
#include <array>
#include <vector>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkConeSource.h>
#include <vtkCubeSource.h>
#include <vtkFeatureEdges.h>
#include <vtkIdTypeArray.h>
#include <vtkCellData.h>
#include <vtkPointData.h>
#include <vtkIntArray.h>
#include <vtkFloatArray.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkOBBTree.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyDataNormals.h>
#include <vtkPolyData.h>
#include <vtkReverseSense.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSphereSource.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTriangleFilter.h>

#include "tests/support/plugin/CylinderFit.h"
#include "tests/support/plugin/HoleBore.h"
#include "tests/support/plugin/HoleChecks.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace buildpipeline_test {

using mx::MXDrillSleeve;
using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSleeve;
using mx::guide::BuildSnapshot;
using mx::guide::GridMemory;

constexpr double kPi = 3.14159265358979323846;

// A closed half-ring solid: the convex (r, z) profile swept about z from 0 to 180 degrees, with
// its two ends capped.
vtkSmartPointer<vtkPolyData> sweep(const std::vector<std::array<double, 2>>& profile, int steps = 90) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType m = vtkIdType(profile.size());
    double rc = 0, zc = 0;
    for (const auto& q : profile) {
        rc += q[0] / double(m);
        zc += q[1] / double(m);
    }
    for (int i = 0; i <= steps; ++i) {
        const double a = kPi * i / steps, c = std::cos(a), s = std::sin(a);
        for (const auto& q : profile) points->InsertNextPoint(q[0] * c, q[0] * s, q[1]);
    }
    for (int i = 0; i < steps; ++i)
        for (vtkIdType k = 0; k < m; ++k) {
            const vtkIdType ids[4] = {i * m + k, i * m + (k + 1) % m, (i + 1) * m + (k + 1) % m, (i + 1) * m + k};
            polys->InsertNextCell(4, ids);
        }
    for (int end : {0, steps}) {
        const double a = kPi * end / steps;
        const vtkIdType centre = points->InsertNextPoint(rc * std::cos(a), rc * std::sin(a), zc);
        for (vtkIdType k = 0; k < m; ++k) {
            const vtkIdType ids[3] = {centre, end * m + k, end * m + (k + 1) % m};
            polys->InsertNextCell(3, ids);
        }
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(mesh);
    // Faces turned outwards, so that signed distances are negative inside.
    auto oriented = vtkSmartPointer<vtkPolyDataNormals>::New();
    oriented->SetInputConnection(triangles->GetOutputPort());
    oriented->AutoOrientNormalsOn();
    oriented->SplittingOff();
    oriented->Update();
    vtkSmartPointer<vtkPolyData> out = oriented->GetOutput();
    return out;
}

// A half-ring of rectangular section: radii r0..r1, heights z0..z1.
vtkSmartPointer<vtkPolyData> halfRing(double r0, double r1, double z0, double z1) {
    return sweep({{r0, z0}, {r1, z0}, {r1, z1}, {r0, z1}});
}

// The same with the two top edges rounded (radius `round`), as teeth are.
vtkSmartPointer<vtkPolyData> roundedHalfRing(double r0, double r1, double z0, double z1, double round) {
    std::vector<std::array<double, 2>> profile = {{r0, z0}, {r1, z0}};
    for (int i = 0; i <= 8; ++i) {  // outer top edge
        const double a = 0.5 * kPi * i / 8;
        profile.push_back({r1 - round + round * std::cos(a), z1 - round + round * std::sin(a)});
    }
    for (int i = 0; i <= 8; ++i) {  // inner top edge
        const double a = 0.5 * kPi + 0.5 * kPi * i / 8;
        profile.push_back({r0 + round + round * std::cos(a), z1 - round + round * std::sin(a)});
    }
    return sweep(profile);
}

// Teeth: radii 7..13, z -10..0 (the patient surface). The cap: radii 5..15, z -4..3 (the arch).
constexpr double kMid = 10.0;

struct Implant {
    double angleDeg;  // where on the half-ring
    double tiltDeg;   // the axis leans this much towards +x
    bool discarded;
};

// An implant's sleeve: collar 1 mm under the teeth's top, axis towards the apex (down).
mx::MXDrillSleevePtr sleeveFor(const Implant& implant) {
    auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
    const double a = implant.angleDeg * kPi / 180.0, t = implant.tiltDeg * kPi / 180.0;
    const double collar[3] = {kMid * std::cos(a), kMid * std::sin(a), -1.0};
    const double tangent[3] = {std::sin(t), 0.0, -std::cos(t)};
    sleeve->setCollarPoint(collar);
    sleeve->setTangent(tangent);
    sleeve->setDistanceFromCollar(2.0);
    sleeve->setLength(5.0);
    return sleeve;
}

BuildSnapshot jaw(const std::vector<Implant>& implants, double resolution = 0.15) {
    BuildSnapshot s;
    s.type = 1;
    s.resolution = resolution;
    auto arch = halfRing(5, 15, -4, 3);
    auto teeth = roundedHalfRing(7, 13, -10, 0, 1.0);
    s.makeArch = [arch](MXVolumeContext&) { return arch; };
    s.patientSurface = [teeth](const double*, MXVolumeContext&) { return teeth; };
    s.sleeveShape = mxtest::unitCylinder();
    for (const Implant& implant : implants) s.sleeves.push_back({sleeveFor(implant), implant.discarded});
    return s;
}

// A row of teeth (a ridge with rounded crowns, 10 mm high) under a box-shaped arch, swept along the
// half ring; for the maxilla the same turned upside down.
std::pair<vtkSmartPointer<vtkPolyData>, vtkSmartPointer<vtkPolyData>> teethUnderACap(bool maxilla) {
    const double f = maxilla ? -1.0 : 1.0;  // a maxilla is the mandible turned upside down
    std::vector<std::array<double, 2>> teethProfile = {{7, -10}, {13, -10}};
    for (int i = 0; i <= 8; ++i) {
        const double a = 0.5 * kPi * i / 8;
        teethProfile.push_back({12 + std::cos(a), -1 + std::sin(a)});
    }
    for (int i = 0; i <= 8; ++i) {
        const double a = 0.5 * kPi + 0.5 * kPi * i / 8;
        teethProfile.push_back({8 + std::cos(a), -1 + std::sin(a)});
    }
    std::vector<std::array<double, 2>> cap = {{5, -4}, {15, -4}, {15, 3}, {5, 3}};
    for (auto* profile : {&teethProfile, &cap}) {
        for (auto& q : *profile) q[1] *= f;
        if (maxilla) std::reverse(profile->begin(), profile->end());
    }
    return {sweep(teethProfile), sweep(cap)};
}

// The snapshot of a guide of that arch on those teeth, without implants.
BuildSnapshot jawOf(vtkSmartPointer<vtkPolyData> teeth, vtkSmartPointer<vtkPolyData> arch, bool maxilla, double spacing) {
    BuildSnapshot s = jaw({}, spacing);
    s.makeArch = [arch](MXVolumeContext&) { return arch; };
    s.patientSurface = [teeth](const double*, MXVolumeContext&) { return teeth; };
    s.reverseUndercutScan = maxilla;
    return s;
}

// Grids handed out and taken back, with every pointer's release counted.
struct CountingMemory {
    std::map<float*, int> released;  // pointer -> times released
    int allocated = 0;
    bool twice = false, foreign = false;
    GridMemory hooks() {
        return {[this](size_t count) {
                    float* p = static_cast<float*>(std::calloc(count, sizeof(float)));
                    ++allocated;
                    released[p] = 0;
                    return p;
                },
                [this](float* p) {
                    auto it = released.find(p);
                    if (it == released.end()) {
                        foreign = true;
                        return;
                    }
                    if (++it->second > 1) twice = true;
                    std::free(p);
                }};
    }
    bool allReleasedOnce() const {
        if (twice || foreign) return false;
        for (const auto& [p, n] : released)
            if (n != 1) return false;
        return true;
    }
};

MXVolumeContext context(std::atomic<bool>* cancel) {
    MXVolumeContext c;
    c.maxExtent = 30'000'000;  // coarse injected budget
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.cancelDrillGuide = cancel;
    return c;
}

bool inside(vtkPolyData* mesh, double x, double y, double z) {
    auto select = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(x, y, z);
    auto probe = vtkSmartPointer<vtkPolyData>::New();
    probe->SetPoints(points);
    select->SetInputData(probe);
    select->SetSurfaceData(mesh);
    select->SetTolerance(1e-6);
    select->Update();
    return select->IsInside(0) != 0;
}

// A point on the sleeve's axis at height z.
void axisPointAt(const MXDrillSleeve& sleeve, double z, double p[3]) {
    double c[3], t[3];
    sleeve.getCollarPoint(c);
    sleeve.getTangent(t);
    const double k = (z - c[2]) / t[2];
    for (int i = 0; i < 3; ++i) p[i] = c[i] + k * t[i];
}

class BuildPipelineTest : public ::testing::Test {
protected:
    std::atomic<bool> cancel{false};
    MXVolumeContext ctx = context(&cancel);
    CountingMemory memory;
};

TEST_F(BuildPipelineTest, TwoImplantsGiveOneClosedGuideDrilledAlongEachAxis) {
    BuildSnapshot s = jaw({{45, 0, false}, {135, 12, false}, {90, 0, true}}, 0.1);
    std::vector<int> percents;
    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s, [&](int step, int percent) {
        EXPECT_EQ(step, int(percents.size()));
        percents.push_back(percent);
    });
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    ASSERT_TRUE(r.mesh);
    EXPECT_EQ(percents, (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_DOUBLE_EQ(r.spacing[2], 0.1);  // the checked resolution, unchanged
    EXPECT_TRUE(memory.allReleasedOnce());
    EXPECT_GE(memory.allocated, 2);

    EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
    EXPECT_EQ(mxtest::shells(r.mesh), 1);
    {
        auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
        edges->SetInputData(r.mesh);
        edges->BoundaryEdgesOff();
        edges->FeatureEdgesOff();
        edges->ManifoldEdgesOff();
        edges->NonManifoldEdgesOn();
        edges->Update();
        EXPECT_EQ(edges->GetOutput()->GetNumberOfCells(), 0);
    }

    // Every taken sleeve is drilled through the cap; the discarded implant's place stays solid.
    for (const BuildSleeve& entry : s.sleeves) {
        double p[3];
        axisPointAt(*entry.sleeve, 1.5, p);
        EXPECT_EQ(inside(r.mesh, p[0], p[1], p[2]), entry.discarded) << p[0] << " " << p[1];
    }
    // No guide vertex inside the teeth (signed distance at least -0.05 mm).
    {
        auto distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
        distance->SetInput(s.patientSurface(nullptr, ctx));
        double deepest = 1e9;
        for (vtkIdType i = 0; i < r.mesh->GetNumberOfPoints(); ++i)
            deepest = std::min(deepest, distance->EvaluateFunction(r.mesh->GetPoint(i)));
        EXPECT_GE(deepest, -0.05);
    }
    // A point in each taken sleeve's wall, half-way up, is guide material.
    for (const BuildSleeve& entry : s.sleeves) {
        if (entry.discarded) continue;
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double c[3], t[3];
        sleeve.getCollarPoint(c);
        sleeve.getTangent(t);
        const double up = sleeve.distanceFromCollar() + sleeve.length() / 2;
        const double wall = (sleeve.innerRadius() * sleeve.fitFactor() + sleeve.outerRadius()) / 2;
        double side[3] = {0, 1, 0};  // perpendicular to every tilt about y
        const double p[3] = {c[0] - up * t[0] + wall * side[0], c[1] - up * t[1] + wall * side[1],
                             c[2] - up * t[2] + wall * side[2]};
        EXPECT_TRUE(inside(r.mesh, p[0], p[1], p[2]));
        // Above the sleeve's top the drill clearance leaves nothing of the sleeve shape's overhang.
        const double above = sleeve.distanceFromCollar() + sleeve.length() + 0.3;
        const double q[3] = {c[0] - above * t[0] + wall * side[0], c[1] - above * t[1] + wall * side[1],
                             c[2] - above * t[2] + wall * side[2]};
        EXPECT_FALSE(inside(r.mesh, q[0], q[1], q[2]));
    }

    // A cylinder fitted to each hole's wall lies on the implant's axis with the sleeve's bore.
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(r.mesh);
    triangles->Update();
    vtkPolyData* mesh = triangles->GetOutput();
    for (const BuildSleeve& entry : s.sleeves) {
        if (entry.discarded) continue;
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double c[3], t[3];
        sleeve.getCollarPoint(c);
        sleeve.getTangent(t);
        const double bore = sleeve.innerRadius() * sleeve.fitFactor();
        // The wall between the cap's underside and the sleeve's top, away from both ends.
        const double along0 = -(0.0 - c[2]) / t[2] + 0.6;   // distance above the collar, mm
        const double along1 = sleeve.distanceFromCollar() + sleeve.length() - 0.6;
        mxtest::CylinderFit fit = mxtest::fitCylinder(mesh, [&](const double n[3], const double centre[3]) {
            const double d[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
            const double a = -vtkMath::Dot(d, t);  // height above the collar along the axis
            if (a < along0 || a > along1) return false;
            double radial[3];
            for (int i = 0; i < 3; ++i) radial[i] = d[i] + a * t[i];
            return vtkMath::Norm(radial) < bore + 0.3 && std::fabs(vtkMath::Dot(n, t)) < 0.3;
        });
        ASSERT_GT(fit.faces, 20);
        const double angle = vtkMath::DegreesFromRadians(std::acos(std::min(1.0, std::fabs(vtkMath::Dot(fit.axis, t)))));
        EXPECT_LT(angle, 0.5);
        // Distance of the fitted axis point from the planned axis.
        const double d[3] = {fit.point[0] - c[0], fit.point[1] - c[1], fit.point[2] - c[2]};
        double cross[3];
        vtkMath::Cross(d, t, cross);
        EXPECT_LT(vtkMath::Norm(cross), 0.1);
        EXPECT_NEAR(2 * fit.radius, 2 * bore, 0.05) << "fitted on " << fit.faces << " faces";
    }
}

TEST_F(BuildPipelineTest, ASplintHasNoHole) {
    BuildSnapshot s = jaw({{45, 0, true}, {135, 12, true}}, 0.25);
    EXPECT_FALSE(s.containsImplant());
    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s);
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
    EXPECT_EQ(mxtest::shells(r.mesh), 1);
    for (const BuildSleeve& entry : s.sleeves) {
        double p[3];
        axisPointAt(*entry.sleeve, 1.5, p);
        EXPECT_TRUE(inside(r.mesh, p[0], p[1], p[2]));
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// Without guide nodes the working model itself is the arch: written as a solid, no patient surface
// asked for, the sleeves joined on and drilled as usual.
TEST_F(BuildPipelineTest, ABuildFromTheModelDrillsTheModel) {
    BuildSnapshot s = jaw({{45, 0, false}, {135, 12, true}}, 0.25);
    s.fromModel = true;
    s.arch = roundedHalfRing(7, 13, -10, 0, 1.0);
    s.makeArch = nullptr;
    bool surfaceAsked = false;
    s.patientSurface = [&](const double*, MXVolumeContext&) {
        surfaceAsked = true;
        return vtkSmartPointer<vtkPolyData>();
    };
    for (BuildSleeve& entry : s.sleeves) entry.sleeve->setDistanceFromCollar(1.0);  // on the model's top
    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s);
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    EXPECT_FALSE(surfaceAsked);
    EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
    EXPECT_EQ(mxtest::shells(r.mesh), 1);
    for (const BuildSleeve& entry : s.sleeves) {
        double p[3];
        axisPointAt(*entry.sleeve, -4.0, p);  // inside the model
        EXPECT_EQ(inside(r.mesh, p[0], p[1], p[2]), entry.discarded);
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// Teeth wider at the top than at the neck: with undercut removal on (and no insertion angle) the
// guide does not reach under the brim, scanning down for a mandible and up for a maxilla (the
// same jaw upside down); with removal off it does.
TEST_F(BuildPipelineTest, UndercutsUnderTheBrimAreFilledInBothJaws) {
    struct Case {
        bool maxilla;
        bool removal;
        bool underBrim;  // guide material expected under the brim
    };
    const Case cases[] = {{false, true, false}, {true, true, false}, {false, false, true}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maxilla ? "maxilla" : "mandible") + (c.removal ? " removal" : " no removal"));
        const double f = c.maxilla ? -1.0 : 1.0;  // a maxilla is the mandible turned upside down
        std::vector<std::array<double, 2>> mushroom = {{9, -10}, {11, -10}, {11, -3}, {13, -2}, {13, 0}, {7, 0}, {7, -2}, {9, -3}};
        std::vector<std::array<double, 2>> cap = {{5, -6}, {15, -6}, {15, 3}, {5, 3}};
        for (auto* profile : {&mushroom, &cap}) {
            for (auto& q : *profile) q[1] *= f;
            if (c.maxilla) std::reverse(profile->begin(), profile->end());
        }
        auto teeth = sweep(mushroom), arch = sweep(cap);
        BuildSnapshot s = jaw({}, 0.25);
        s.makeArch = [arch](MXVolumeContext&) { return arch; };
        s.patientSurface = [teeth](const double*, MXVolumeContext&) { return teeth; };
        s.undercutRemoval = c.removal;
        s.reverseUndercutScan = c.maxilla;
        CountingMemory counted;
        BuildPipeline pipeline(ctx, counted.hooks());
        BuildResult r = pipeline.run(s);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        const double a = kPi / 2;
        EXPECT_EQ(inside(r.mesh, 12 * std::cos(a), 12 * std::sin(a), -4.5 * f), c.underBrim);
        EXPECT_TRUE(inside(r.mesh, 10 * std::cos(a), 10 * std::sin(a), 1.5 * f));  // the cap over the teeth
        EXPECT_TRUE(counted.allReleasedOnce());
    }
}

// The antagonist's sharp imprint: a splint takes it when asked to; a guide with an implant never
// does.
TEST_F(BuildPipelineTest, ASplintTakesTheAntagonistsImprint) {
    struct Case {
        const char* name;
        bool implant;
        bool subtract;
        float smooth;
        bool solidAtImprint;
    };
    const Case cases[] = {{"splint, sharp", false, true, 0.0f, false},
                          {"splint, not asked", false, false, 0.0f, true},
                          {"guide with an implant", true, true, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSnapshot s = c.implant ? jaw({{45, 0, false}}, 0.25) : jaw({}, 0.25);
        s.subtractAntagonist = c.subtract;
        s.smoothAntagonist = c.smooth;
        s.antagonist = halfRing(8, 12, 2, 8);  // bites 1 mm into the cap's top
        BuildPipeline pipeline(ctx, memory.hooks());
        BuildResult r = pipeline.run(s);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        const double a = kPi / 2;
        EXPECT_EQ(inside(r.mesh, 10 * std::cos(a), 10 * std::sin(a), 2.5), c.solidAtImprint);
        EXPECT_TRUE(inside(r.mesh, 10 * std::cos(a), 10 * std::sin(a), 1.0));  // the cap under the imprint
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// Above each sleeve the drill needs room through the whole guide: the clearance runs 15 mm beyond
// the sleeve's top along its axis, upright or tilted, however tall the guide over it; beside it the
// guide stays.
TEST_F(BuildPipelineTest, TheDrillClearanceRunsFifteenMillimetresAboveTheSleeve) {
    BuildSnapshot s = jaw({{45, 0, false}, {135, 12, false}}, 0.25);
    auto tall = halfRing(5, 15, -4, 24);  // 18 mm above the sleeves' top (z 6)
    s.makeArch = [tall](MXVolumeContext&) { return tall; };
    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s);
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    for (const BuildSleeve& entry : s.sleeves) {
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double c[3], t[3];
        sleeve.getCollarPoint(c);
        sleeve.getTangent(t);
        const double top = sleeve.distanceFromCollar() + sleeve.length();
        // Beside the axis along the ring, where the guide is widest.
        const double along[2] = {-c[1] / kMid, c[0] / kMid}, beside = sleeve.outerRadius() + 1.0;
        for (const double above : {1.0, 5.0, 9.0, 13.5}) {
            SCOPED_TRACE(above);
            const double h = top + above;  // along the axis, from the collar
            const double on[3] = {c[0] - h * t[0], c[1] - h * t[1], c[2] - h * t[2]};
            EXPECT_FALSE(inside(r.mesh, on[0], on[1], on[2])) << on[0] << " " << on[1] << " " << on[2];
            if (above < 10.0) { EXPECT_TRUE(inside(r.mesh, on[0] + beside * along[0], on[1] + beside * along[1], on[2])); }
        }
        // Beyond the clearance's end the guide closes over the axis again.
        const double h = top + 16.5;
        EXPECT_TRUE(inside(r.mesh, c[0] - h * t[0], c[1] - h * t[1], c[2] - h * t[2]));
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// A smoothed antagonist's imprint is blurred over 18 voxels, not the usual 7: the splint's edge
// and the imprint's rim are rounded over millimetres where the sharp imprint leaves them square.
TEST_F(BuildPipelineTest, ASmoothedImprintIsBlurredWide) {
    const struct {
        double r, z;  // on the half-ring's middle (90 degrees)
    } rounded[] = {{13.5, 2.0}, {13.75, 1.75}, {12.25, 2.25}};
    for (const float smooth : {0.0f, 1.0f}) {
        SCOPED_TRACE(smooth);
        BuildSnapshot s = jaw({}, 0.25);
        s.subtractAntagonist = true;
        s.smoothAntagonist = smooth;
        s.antagonist = halfRing(8, 12, 2, 8);
        BuildPipeline pipeline(ctx, memory.hooks());
        BuildResult r = pipeline.run(s);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        for (const auto& p : rounded)
            EXPECT_EQ(inside(r.mesh, 0.0, p.r, p.z), smooth == 0.0f) << p.r << " " << p.z;
        EXPECT_TRUE(inside(r.mesh, 0.0, 10.0, 1.0));  // the splint under the imprint
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// The markers are cut out of the guide; no cancel is polled on the way. A marker sits on the
// guide's surface (the tool drops it on the preview arch): its pocket opens there.
TEST_F(BuildPipelineTest, MarkersLeaveTheirPocket) {
    BuildSnapshot s = jaw({}, 0.25);
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetCenter(0, 10, 3.0);  // on the cap's top
    sphere->SetRadius(0.8);
    sphere->SetThetaResolution(24);
    sphere->SetPhiResolution(24);
    sphere->Update();
    BuildPipeline pipeline(ctx, memory.hooks());
    EXPECT_TRUE(inside(pipeline.run(s).mesh, 0, 10, 2.5));
    s.markers.push_back(sphere->GetOutput());
    BuildResult r = pipeline.run(s);
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    EXPECT_FALSE(inside(r.mesh, 0, 10, 2.5));
    EXPECT_TRUE(inside(r.mesh, 0, 12, 2.5));  // the cap beside the pocket
    EXPECT_TRUE(inside(r.mesh, 0, 10, 1.5));  // and under it
    EXPECT_TRUE(memory.allReleasedOnce());
}

// A cancel raised at each stage: no guide, every grid released once.
TEST_F(BuildPipelineTest, ACancelAtEveryStageGivesNoGuideAndFreesEveryGrid) {
    struct Case {
        const char* name;
        int step;            // progress step that raises it (-1: none)
        int hook;            // 1 arch hook, 2 patient surface hook
    };
    const Case cases[] = {
        {"arch", -1, 1},      {"start", 0, 0},           {"union", 1, 0},        {"surface", -1, 2},
        {"forbidden", 2, 0},  {"arch difference", 3, 0}, {"holes done", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cancel = false;
        CountingMemory counted;
        BuildSnapshot s = jaw({{45, 0, false}, {135, 12, false}}, 0.3);
        if (c.hook == 1) {
            auto make = s.makeArch;
            s.makeArch = [this, make](MXVolumeContext& x) {
                cancel = true;
                return make(x);
            };
        }
        if (c.hook == 2) {
            auto surface = s.patientSurface;
            s.patientSurface = [this, surface](const double* b, MXVolumeContext& x) {
                cancel = true;
                return surface(b, x);
            };
        }
        BuildPipeline pipeline(ctx, counted.hooks());
        BuildResult r = pipeline.run(s, [&](int step, int) {
            if (step == c.step) cancel = true;
        });
        EXPECT_FALSE(r.mesh);
        EXPECT_EQ(r.failure, BuildFailure::Cancelled);
        EXPECT_TRUE(counted.allReleasedOnce());
    }
}

TEST_F(BuildPipelineTest, ACancelInTheSleeveLoopsStopsThem) {
    BuildSnapshot s = jaw({{45, 0, false}, {135, 12, false}}, 0.3);
    const double bounds[6] = {-22, 22, -2, 22, -12, 12}, spacing[3] = {0.5, 0.5, 0.5};
    std::vector<float> grid(size_t(88 * 48 * 48), 2000.0f);
    BuildPipeline pipeline(ctx, memory.hooks());
    cancel = true;
    EXPECT_FALSE(pipeline.cutClearances(s, grid.data(), bounds, spacing));
    EXPECT_FALSE(pipeline.cutHoles(s, grid.data(), bounds, spacing));
    for (float v : grid) ASSERT_EQ(v, 2000.0f);  // nothing was cut
    cancel = false;
    EXPECT_TRUE(pipeline.cutHoles(s, grid.data(), bounds, spacing));
}

// The fine grid uses the resolution that was checked; a budget that forces a coarser one fails the
// build before any fine grid is made, and the main thread can see it coming.
TEST_F(BuildPipelineTest, TheResolutionUsedIsTheOneChecked) {
    BuildSnapshot s = jaw({{45, 0, false}}, 0.1);
    ctx.maxExtent = 2'000'000;
    double arch[6];
    BuildPipeline::guideBounds(s, s.makeArch(ctx), arch);
    double planned[3];
    ASSERT_TRUE(BuildPipeline::plannedSpacing(s, arch, ctx, planned));
    EXPECT_GT(planned[2], 0.1);

    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s);
    EXPECT_FALSE(r.mesh);
    EXPECT_EQ(r.failure, BuildFailure::ResolutionChanged);
    EXPECT_LE(r.spacing[2], planned[2]);  // the prediction is never finer than the build needs
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(memory.allocated, 1);  // the union grid only
    EXPECT_TRUE(memory.allReleasedOnce());

    // At the resolution the budget allows, the prediction holds and the build keeps it.
    s.resolution = 0.3;
    ASSERT_TRUE(BuildPipeline::plannedSpacing(s, arch, ctx, planned));
    EXPECT_DOUBLE_EQ(planned[2], 0.3);
    BuildResult ok = pipeline.run(s);
    ASSERT_EQ(ok.failure, BuildFailure::None) << ok.reason;
    EXPECT_DOUBLE_EQ(ok.spacing[2], 0.3);
}

TEST_F(BuildPipelineTest, AnEmptyGuideIsAFailureWithItsReason) {
    // The cap lies wholly inside the teeth: nothing of the guide is left.
    BuildSnapshot s = jaw({}, 0.3);
    auto arch = halfRing(8, 12, -6, -2);
    s.makeArch = [arch](MXVolumeContext&) { return arch; };
    BuildPipeline pipeline(ctx, memory.hooks());
    BuildResult r = pipeline.run(s);
    EXPECT_FALSE(r.mesh);
    EXPECT_TRUE(r.failure == BuildFailure::NoGuide || r.failure == BuildFailure::EmptyGuide);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_TRUE(memory.allReleasedOnce());

    BuildSnapshot none = jaw({}, 0.3);
    none.makeArch = [](MXVolumeContext&) { return vtkSmartPointer<vtkPolyData>::New(); };
    BuildResult noArch = pipeline.run(none);
    EXPECT_EQ(noArch.failure, BuildFailure::NoArch);
    EXPECT_EQ(noArch.reason, "***  archLR is NULL");

    BuildSnapshot noSurface = jaw({}, 0.3);
    noSurface.patientSurface = [](const double*, MXVolumeContext&) { return vtkSmartPointer<vtkPolyData>(); };
    EXPECT_EQ(pipeline.run(noSurface).failure, BuildFailure::NoPatientSurface);
}

// A resolution that is no grid spacing (not a number, infinite, 0 or below) is refused before
// anything is made, with a reason naming it; the smallest spacing above 0 is no such failure.
TEST_F(BuildPipelineTest, AResolutionThatIsNoGridSpacingIsRefusedBeforeAnythingIsMade) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double resolution : {nan, -nan, inf, -inf, 0.0, -0.0, -0.04}) {
        SCOPED_TRACE(resolution);
        BuildSnapshot s = jaw({{45, 0, false}}, resolution);
        int archesMade = 0;
        const auto make = s.makeArch;
        s.makeArch = [&archesMade, make](MXVolumeContext& x) {
            ++archesMade;
            return make(x);
        };
        CountingMemory counted;
        BuildPipeline pipeline(ctx, counted.hooks());
        const BuildResult r = pipeline.run(s);
        EXPECT_FALSE(r.mesh);
        EXPECT_EQ(r.failure, BuildFailure::NoResolution);
        EXPECT_NE(r.reason.find("resolution"), std::string::npos) << r.reason;
        EXPECT_NE(r.reason.find("no grid spacing"), std::string::npos) << r.reason;
        EXPECT_EQ(archesMade, 0);
        EXPECT_EQ(counted.allocated, 0);
    }
    // A spacing just above 0 is a spacing: the build goes on (and fails only for its size).
    BuildSnapshot fine = jaw({{45, 0, false}}, 1e-9);
    BuildPipeline pipeline(ctx, memory.hooks());
    const BuildResult r = pipeline.run(fine);
    EXPECT_NE(r.failure, BuildFailure::NoResolution) << r.reason;
    EXPECT_TRUE(memory.allReleasedOnce());
}

// Two patches of three triangles that meet only at one place, their lowest point (each has its own
// copy of it): one region of six cells, kept above four cells; moved a hair apart, two regions of
// three cells, neither kept.
TEST(BuildPipelineRegions, PatchesMeetingOnlyAtTheirLowestPointAreOneRegion) {
    for (const double apart : {0.0, 1e-3}) {
        auto points = vtkSmartPointer<vtkPoints>::New();
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (const double side : {1.0, -1.0}) {
            const vtkIdType first = points->GetNumberOfPoints();
            points->InsertNextPoint(side < 0 ? apart : 0.0, 0, 0);  // the shared place, lowest in x
            for (int i = 0; i < 4; ++i) points->InsertNextPoint(1.0 + i, side * (1.0 + 0.1 * i), 0);
            for (int i = 0; i < 3; ++i) {
                const vtkIdType ids[3] = {first, first + 1 + i, first + 2 + i};
                polys->InsertNextCell(3, ids);
            }
        }
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->SetPoints(points);
        mesh->SetPolys(polys);
        EXPECT_EQ(BuildPipeline::keepLargeRegions(mesh, 4)->GetNumberOfCells(), apart == 0.0 ? 6 : 0) << apart;
    }
}

// Regions of more than 500 cells are kept: 501 stays, 500 and 12 go.
vtkSmartPointer<vtkPolyData> strips(const std::vector<int>& cellCounts) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    double y = 0;
    for (int cells : cellCounts) {
        const vtkIdType first = points->GetNumberOfPoints();
        for (int i = 0; i < cells + 2; ++i) points->InsertNextPoint(0.5 * i, y + (i % 2), 0);
        for (int i = 0; i < cells; ++i) {
            const vtkIdType ids[3] = {first + i, first + i + 1, first + i + 2};
            polys->InsertNextCell(3, ids);
        }
        y += 10;
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

TEST(BuildPipelineRegions, OnlyRegionsOfMoreThanFiveHundredCellsAreKept) {
    struct Case {
        std::vector<int> regions;
        vtkIdType kept;
    };
    const Case cases[] = {{{501, 500, 12}, 501}, {{12, 501, 500}, 501}, {{500}, 0}, {{501, 600}, 1101}, {{}, 0}};
    for (const Case& c : cases) {
        vtkSmartPointer<vtkPolyData> out = BuildPipeline::keepLargeRegions(strips(c.regions));
        EXPECT_EQ(out->GetNumberOfCells(), c.kept);
    }
    EXPECT_EQ(BuildPipeline::keepLargeRegions(nullptr)->GetNumberOfCells(), 0);

    // A small patch joined to a large one only through points at the same place (as the normals
    // split a mesh along its sharp edges) belongs to it; moved a hair away, it is a loose piece.
    for (const double apart : {0.0, 1e-3}) {
        vtkSmartPointer<vtkPolyData> mesh = strips({600, 12});
        double end[3], start[3];
        mesh->GetPoint(601, end);
        mesh->GetPoint(602, start);
        for (vtkIdType i = 602; i < mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            mesh->GetPoints()->SetPoint(i, p[0] + end[0] - start[0] + apart, p[1] + end[1] - start[1], 0);
        }
        EXPECT_EQ(BuildPipeline::keepLargeRegions(mesh)->GetNumberOfCells(), apart == 0.0 ? 612 : 600);
    }
}

// The guide keeps its clearance of 0.1 mm from the teeth it rests on, within a tenth of the grid's
// spacing, in both jaws: no vertex of the teeth lies inside the guide, and every vertex that the
// guide faces lies at least that far from it.
TEST_F(BuildPipelineTest, TheGuideKeepsItsClearanceFromTheTeethInBothJaws) {
    constexpr double kSpacing = 0.15;
    for (const bool maxilla : {false, true}) {
        SCOPED_TRACE(maxilla ? "maxilla" : "mandible");
        const auto [teeth, arch] = teethUnderACap(maxilla);
        BuildSnapshot s = jawOf(teeth, arch, maxilla, kSpacing);
        BuildPipeline pipeline(ctx, memory.hooks());
        BuildResult r = pipeline.run(s);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        auto enclosed = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
        enclosed->SetInputData(teeth);
        enclosed->SetSurfaceData(r.mesh);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        auto distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
        distance->SetInput(r.mesh);
        int inside = 0, facing = 0;
        double nearest = 1e9;
        for (vtkIdType i = 0; i < teeth->GetNumberOfPoints(); ++i) {
            const double d = std::fabs(distance->EvaluateFunction(teeth->GetPoint(i)));
            if (enclosed->IsInside(i)) ++inside;
            if (d < 1.0) {
                ++facing;
                nearest = std::min(nearest, d);
            }
        }
        EXPECT_EQ(inside, 0);
        EXPECT_GT(facing, 300);
        EXPECT_GE(nearest, 0.1 - kSpacing / 10);
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// The pieces of a closed mesh: apart from one another they count, a cavity's walls inside a piece
// do not (their faces turn inwards), whichever way the faces of the mesh turn.
TEST(BuildPipelineParts, CavitiesAreNoPieces) {
    auto sphere = [](double x, double radius, bool inwards) {
        vtkNew<vtkSphereSource> source;
        source->SetCenter(x, 0, 0);
        source->SetRadius(radius);
        source->SetThetaResolution(24);
        source->SetPhiResolution(24);
        source->Update();
        vtkSmartPointer<vtkPolyData> mesh = source->GetOutput();
        if (!inwards) return mesh;
        vtkNew<vtkReverseSense> reverse;
        reverse->SetInputData(mesh);
        reverse->ReverseCellsOn();
        reverse->Update();
        return vtkSmartPointer<vtkPolyData>(reverse->GetOutput());
    };
    auto join = [](std::initializer_list<vtkSmartPointer<vtkPolyData>> meshes) {
        vtkNew<vtkAppendPolyData> append;
        for (const auto& m : meshes) append->AddInputData(m);
        append->Update();
        return vtkSmartPointer<vtkPolyData>(append->GetOutput());
    };
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "faces turned inwards" : "faces turned outwards");
        EXPECT_EQ(BuildPipeline::countParts(sphere(0, 5, flipped)), 1);
        EXPECT_EQ(BuildPipeline::countParts(join({sphere(0, 5, flipped), sphere(20, 3, flipped)})), 2);
        // A ball with a bubble inside: one piece.
        EXPECT_EQ(BuildPipeline::countParts(join({sphere(0, 5, flipped), sphere(1, 2, !flipped)})), 1);
        EXPECT_EQ(BuildPipeline::countParts(join({sphere(0, 5, flipped), sphere(1, 2, !flipped), sphere(20, 3, flipped)})), 2);
    }
    EXPECT_EQ(BuildPipeline::countParts(nullptr), 0);
}

// The pieces are counted as the exported STL reads the mesh: by coordinates. A flat cone whose
// normals split it along its sharp rim (as the meshing of small surfaces computes them) is one
// piece, though its base and its side share no point id; a flat patch encloses nothing and is no
// piece, beside a piece or alone.
TEST(BuildPipelineParts, CountedByCoordinatesWithoutFlatPatches) {
    auto cone = [](double x) {
        vtkNew<vtkConeSource> source;
        source->SetCenter(x, 0, 0);
        source->SetDirection(0, 0, 1);
        source->SetRadius(5);
        source->SetHeight(1);
        source->SetResolution(32);
        source->CappingOn();
        vtkNew<vtkTriangleFilter> triangles;
        triangles->SetInputConnection(source->GetOutputPort());
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputConnection(triangles->GetOutputPort());
        normals->SetFeatureAngle(120);
        normals->SplittingOn();
        normals->Update();
        return vtkSmartPointer<vtkPolyData>(normals->GetOutput());
    };
    auto patch = [](double x) {
        vtkNew<vtkPlaneSource> plane;
        plane->SetOrigin(x, 0, 0);
        plane->SetPoint1(x + 4, 0, 0);
        plane->SetPoint2(x, 4, 1);
        plane->SetResolution(6, 6);
        vtkNew<vtkTriangleFilter> triangles;
        triangles->SetInputConnection(plane->GetOutputPort());
        triangles->Update();
        return vtkSmartPointer<vtkPolyData>(triangles->GetOutput());
    };
    auto join = [](std::initializer_list<vtkSmartPointer<vtkPolyData>> meshes) {
        vtkNew<vtkAppendPolyData> append;
        for (const auto& m : meshes) append->AddInputData(m);
        append->Update();
        return vtkSmartPointer<vtkPolyData>(append->GetOutput());
    };
    // The split is real: the rim's points are doubled, each copy used by one side only.
    vtkSmartPointer<vtkPolyData> split = cone(0);
    vtkNew<vtkTriangleFilter> plainTriangles;
    vtkNew<vtkConeSource> plain;
    plain->SetRadius(5);
    plain->SetHeight(1);
    plain->SetResolution(32);
    plainTriangles->SetInputConnection(plain->GetOutputPort());
    plainTriangles->Update();
    ASSERT_GT(split->GetNumberOfPoints(), plainTriangles->GetOutput()->GetNumberOfPoints());

    struct Case {
        const char* what;
        vtkSmartPointer<vtkPolyData> mesh;
        int parts;
    };
    const Case cases[] = {
        {"split cone", split, 1},
        {"two split cones apart", join({cone(0), cone(20)}), 2},
        {"split cone and a flat patch apart", join({cone(0), patch(20)}), 1},
        {"flat patch alone", patch(0), 0},
        {"two flat patches", join({patch(0), patch(20)}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildPipeline::countParts(c.mesh), c.parts) << c.what;
}

// The volume a closed mesh encloses, signed by the way its faces turn, wherever it lies.
TEST(BuildPipelineParts, EnclosedVolumeOfABox) {
    for (const double shift : {0.0, 250.0}) {
        vtkNew<vtkCubeSource> cube;
        cube->SetBounds(shift + 1, shift + 3, -4, -1, 10, 14);  // 2 x 3 x 4
        vtkNew<vtkTriangleFilter> triangles;
        triangles->SetInputConnection(cube->GetOutputPort());
        triangles->Update();
        EXPECT_NEAR(BuildPipeline::enclosedVolume(triangles->GetOutput()), 24.0, 1e-9) << shift;
        vtkNew<vtkReverseSense> reverse;
        reverse->SetInputConnection(triangles->GetOutputPort());
        reverse->ReverseCellsOn();
        reverse->Update();
        EXPECT_NEAR(BuildPipeline::enclosedVolume(reverse->GetOutput()), -24.0, 1e-9) << shift;
    }
    EXPECT_EQ(BuildPipeline::enclosedVolume(nullptr), 0.0);
}

// The build's bounds: both sleeve tubes (2 mm beyond each sleeve) plus 1 mm, with no arch.
TEST(BuildPipelineBounds, SleevesWithoutArchAreCoveredWithAMillimetre) {
    BuildSnapshot s = jaw({{0, 0, false}, {180, 0, true}});
    double b[6] = {0, 0, 0, 0, 0, 0};
    BuildPipeline::guideBounds(s, nullptr, b);
    const double r = s.sleeves[0].sleeve->outerRadius();
    EXPECT_NEAR(b[0], -kMid - r - 1, 0.05);
    EXPECT_NEAR(b[1], kMid + r + 1, 0.05);
    // Collar at -1; the sleeve from 2 to 7 above it, 2 mm more: top at -1 + 9 = 8.
    EXPECT_NEAR(b[5], 8 + 1, 1e-6);
    EXPECT_NEAR(b[4], -1 + 2 - 1, 1e-6);
}

}  // namespace buildpipeline_test

namespace buildpipeline_test {

// A closed block, as triangles.
vtkSmartPointer<vtkPolyData> block(double x0, double x1, double y0, double y1, double z0, double z1) {
    vtkNew<vtkCubeSource> cube;
    cube->SetBounds(x0, x1, y0, y1, z0, z1);
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputConnection(cube->GetOutputPort());
    triangles->Update();
    return triangles->GetOutput();
}

// Where a vertical line at (x, y) crosses the mesh's surface, from the top down.
std::vector<double> crossings(vtkPolyData* mesh, double x, double y) {
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(mesh);
    tree->BuildLocator();
    vtkNew<vtkPoints> points;
    const double top[3] = {x, y, 100.0}, bottom[3] = {x, y, -100.0};
    tree->IntersectWithLine(top, bottom, points, nullptr);
    std::vector<double> z;
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) z.push_back(points->GetPoint(i)[2]);
    std::sort(z.rbegin(), z.rend());
    return z;
}

// A tooth to extract through the teeth: a block that takes the ring's whole section around 90
// degrees (x -2..2, y 6.5..13.5, z -11..1), in both jaws (a maxilla is the mandible upside down).
// The guide fills the tooth's place solidly: every vertical line through the old tooth, near its
// cut faces too, enters the guide once at its top and leaves it once at its bottom (a slit along
// the old outline would add a crossing pair), the guide is one closed shell, and it keeps its
// clearance from the teeth that stay
// (those more than half a millimetre from the block; nearer ones face the block's cut, not the
// guide's clearance).
TEST_F(BuildPipelineTest, AToothToExtractLeavesItsPlaceSolidWithoutASlit) {
    const struct {
        bool maxilla;
        double spacing;
    } cases[] = {{false, 0.15}, {false, 0.10}, {true, 0.15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.maxilla ? "maxilla" : "mandible") << " at " << c.spacing << " mm");
        const double f = c.maxilla ? -1.0 : 1.0;  // a maxilla is the mandible turned upside down
        const auto [teeth, arch] = teethUnderACap(c.maxilla);
        const double box[6] = {-2, 2, 6.5, 13.5, c.maxilla ? -1.0 : -11.0, c.maxilla ? 11.0 : 1.0};
        BuildSnapshot s = jaw({}, c.spacing);
        s.makeArch = [arch](MXVolumeContext&) { return arch; };
        s.patientSurface = [teeth](const double*, MXVolumeContext&) { return teeth; };
        s.reverseUndercutScan = c.maxilla;
        s.teethToExtract = {block(box[0], box[1], box[2], box[3], box[4], box[5])};
        BuildPipeline pipeline(ctx, memory.hooks());
        BuildResult r = pipeline.run(s);
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
        EXPECT_EQ(mxtest::shells(r.mesh), 1);

        // Through the old tooth, its top and both rounded rims: one entry near the cap's top, one
        // exit near its bottom; also near each cut face (x = -2 and 2), a quarter millimetre and
        // about three voxels in, where the band that reaches from the teeth that stay measures the
        // voxels over the old tooth's top: the old top, cleared, caps none of them (capped, the
        // guide would stop at it and leave a pocket over the socket).
        std::vector<double> lines = {-1.76, -1.37, 0.013, 1.21, 1.74};
        for (const double voxels : {2.8, 3.0, 3.2})
            for (const double face : {-2.0, 2.0}) lines.push_back(face - std::copysign(voxels * c.spacing, face));
        for (const double x : lines)
            for (const double y : {7.31, 7.83, 8.47, 10.03, 11.52, 12.19, 12.71}) {
                const std::vector<double> z = crossings(r.mesh, x, y);
                ASSERT_EQ(z.size(), 2u) << "at " << x << " " << y << ": first crossings "
                                        << (z.size() > 1 ? z[1] : 0.0) << " " << (z.size() > 2 ? z[2] : 0.0);
                // Along the tooth's way out (up for a mandible): in at the cap's top, out at its bottom.
                EXPECT_GT(std::max(f * z[0], f * z[1]), 2.0) << x << " " << y;
                EXPECT_LT(std::min(f * z[0], f * z[1]), -3.0) << x << " " << y;
            }

        // The teeth that stay: none of their vertices inside the guide, the clearance kept.
        auto enclosed = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
        enclosed->SetInputData(teeth);
        enclosed->SetSurfaceData(r.mesh);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        auto distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
        distance->SetInput(r.mesh);
        int inside = 0, facing = 0;
        double nearest = 1e9;
        for (vtkIdType i = 0; i < teeth->GetNumberOfPoints(); ++i) {
            const double* p = teeth->GetPoint(i);
            double out2 = 0;
            for (int a = 0; a < 3; ++a) {
                const double d = std::max({box[2 * a] - p[a], 0.0, p[a] - box[2 * a + 1]});
                out2 += d * d;
            }
            if (out2 < 0.25) continue;
            if (enclosed->IsInside(i)) ++inside;
            const double d = std::fabs(distance->EvaluateFunction(const_cast<double*>(p)));
            if (d < 1.0) {
                ++facing;
                nearest = std::min(nearest, d);
            }
        }
        EXPECT_EQ(inside, 0);
        EXPECT_GT(facing, 300);
        EXPECT_GE(nearest, 0.1 - c.spacing / 10);
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// A guide is measured against the scan before it is handed back: a scan vertex inside it deeper
// than a tenth of the grid spacing refuses it (with the count, the depth and the place), one just
// within that allowance does not, and the scan's open rim is measured as the rest of it.
TEST(BuildPipelineFit, AScanVertexInsideTheGuideBeyondATenthOfTheSpacingRefusesIt) {
    const vtkSmartPointer<vtkPolyData> guide = block(0, 10, 0, 10, 0, 10);
    // A closed scan (no rim) whose lowest vertex lies `depth` under the guide's top, the rest above.
    auto scanDipping = [](double depth) {
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->InsertNextPoint(5, 5, 10 - depth);
        for (const auto& q : {std::array<double, 2>{4, 4}, {6, 4}, {6, 6}, {4, 6}}) points->InsertNextPoint(q[0], q[1], 12);
        points->InsertNextPoint(5, 5, 14);
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (vtkIdType k = 0; k < 4; ++k) {
            const vtkIdType low[3] = {0, 1 + (k + 1) % 4, 1 + k}, high[3] = {5, 1 + k, 1 + (k + 1) % 4};
            polys->InsertNextCell(3, low);
            polys->InsertNextCell(3, high);
        }
        auto scan = vtkSmartPointer<vtkPolyData>::New();
        scan->SetPoints(points);
        scan->SetPolys(polys);
        return scan;
    };
    const struct {
        double spacing, depth;
        bool refused;
    } cases[] = {{0.1, 0.0095, false}, {0.1, 0.0105, true}, {0.05, 0.0045, false}, {0.05, 0.0055, true}, {0.1, -0.05, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " mm deep at " << c.spacing << " mm");
        const BuildResult r = BuildPipeline::fitsScan(guide, scanDipping(c.depth), c.spacing);
        EXPECT_EQ(r.failure, c.refused ? BuildFailure::InsideScan : BuildFailure::None);
        EXPECT_EQ(r.insideVertices, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_NEAR(r.deepestInside, c.depth, 1e-6);
            EXPECT_NE(r.reason.find("inside the built guide"), std::string::npos) << r.reason;
        }
    }
    // A vertex within a tooth to extract is gone: not measured; a tooth elsewhere changes nothing.
    for (const double toothX : {5.0, 30.0}) {
        const BuildResult r =
            BuildPipeline::fitsScan(guide, scanDipping(0.5), 0.1, {block(toothX - 1, toothX + 1, 4, 6, 8, 11)});
        EXPECT_EQ(r.failure, toothX < 10 ? BuildFailure::None : BuildFailure::InsideScan) << toothX;
    }
    // An open scan (a pyramid without its base): the vertices of its open rim are measured as the
    // others are (the build closes the scan with a wall from its rim where it lies), and the
    // deepest vertex's place is given.
    const struct {
        double apexZ, rimZ;
        long long inside;
        double deepestZ;
    } open[] = {{12.0, 5.0, 4, 5.0}, {9.0, 12.0, 1, 9.0}, {9.0, 5.0, 5, 5.0}, {13.0, 11.0, 0, 0.0}};
    for (const auto& c : open) {
        SCOPED_TRACE(testing::Message() << "apex at " << c.apexZ << ", rim at " << c.rimZ);
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->InsertNextPoint(5, 5, c.apexZ);
        for (const auto& q : {std::array<double, 2>{3, 3}, {7, 3}, {7, 7}, {3, 7}}) points->InsertNextPoint(q[0], q[1], c.rimZ);
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (vtkIdType k = 0; k < 4; ++k) {
            const vtkIdType ids[3] = {0, 1 + k, 1 + (k + 1) % 4};
            polys->InsertNextCell(3, ids);
        }
        auto scan = vtkSmartPointer<vtkPolyData>::New();
        scan->SetPoints(points);
        scan->SetPolys(polys);
        const BuildResult r = BuildPipeline::fitsScan(guide, scan, 0.1);
        EXPECT_EQ(r.failure, c.inside > 0 ? BuildFailure::InsideScan : BuildFailure::None);
        EXPECT_EQ(r.insideVertices, c.inside);
        if (c.inside > 0) {
            EXPECT_EQ(r.deepestAt[2], c.deepestZ);
        }
    }
}

// The build itself measures the guide against the scan: an arch planned partly into the scan with
// a patient surface that misses it (the forbidden space elsewhere) is refused, not handed back.
TEST_F(BuildPipelineTest, AGuideBuiltIntoTheScanIsRefused) {
    for (const bool scanGiven : {true, false}) {
        SCOPED_TRACE(scanGiven ? "the scan given" : "the patient surface as the scan");
        BuildSnapshot s = jaw({}, 0.25);
        auto teeth = roundedHalfRing(7, 13, -10, 0, 1.0);
        // The build sees only a tooth far from the cap; the scan is the whole ring.
        auto elsewhere = block(40, 42, 40, 42, -10, 0);
        s.patientSurface = [elsewhere](const double*, MXVolumeContext&) { return elsewhere; };
        if (scanGiven) s.scan = teeth;
        BuildPipeline pipeline(ctx, memory.hooks());
        const BuildResult r = pipeline.run(s);
        if (scanGiven) {
            EXPECT_EQ(r.failure, BuildFailure::InsideScan);
            EXPECT_FALSE(r.mesh);
            EXPECT_GT(r.insideVertices, 100);
            EXPECT_GT(r.deepestInside, 1.0);
        } else {
            // Measured against what it was built around, the guide is sound.
            EXPECT_EQ(r.failure, BuildFailure::None) << r.reason;
        }
    }
    EXPECT_TRUE(memory.allReleasedOnce());
}

// Every hole of a built guide is its planned bore and every marker's pocket its ball: the largest
// cylinder about the sleeve's axis (ball about the marker's centre) that holds no guide material is
// never narrower than planned and at most 0.05 mm wider, and the hole's wall lies on the axis
// (within 0.05 mm and 0.5 degrees), at every grid spacing from the fine ones to the coarsest a large
// design or a small memory budget brings, in both jaws, for a small and two large bores, upright
// and tilted. The guide stays one closed 2-manifold part, read by its ids and by its coordinates.
TEST_F(BuildPipelineTest, EveryHoleAndPocketIsAsPlannedAtEverySpacingInBothJaws) {
    struct Hole {
        double angleDeg, tiltDeg, innerRadius;
    };
    // Bores of 1.575 (the default sleeve's), 3.36 and 5.25 mm.
    const Hole holes[] = {{45, 0, 0.75}, {120, 12, 1.6}, {160, -8, 2.5}};
    const double markerRadius = 0.8;
    const double defaultInner = MXDrillSleeve(10.0f).innerRadius();
    for (const bool maxilla : {false, true})
        for (const double spacing : {0.1, 0.15, 0.2, 0.3}) {
            SCOPED_TRACE(std::string(maxilla ? "maxilla" : "mandible") + " at " + std::to_string(spacing));
            const double f = maxilla ? -1.0 : 1.0;  // a maxilla is the mandible turned upside down
            const auto [teeth, arch] = teethUnderACap(maxilla);
            BuildSnapshot s = jawOf(teeth, arch, maxilla, spacing);
            for (const Hole& h : holes) {
                mx::MXDrillSleevePtr sleeve = sleeveFor({h.angleDeg, h.tiltDeg, false});
                sleeve->setInnerRadius(h.innerRadius);
                if (maxilla) {
                    double c[3], t[3];
                    sleeve->getCollarPoint(c);
                    sleeve->getTangent(t);
                    c[2] = -c[2], t[2] = -t[2];
                    sleeve->setCollarPoint(c);
                    sleeve->setTangent(t);
                }
                s.sleeves.push_back({sleeve, false});
            }
            // A marker on the cap's top beside the holes: its pocket opens there.
            const double centre[3] = {10 * std::cos(80 * kPi / 180), 10 * std::sin(80 * kPi / 180), 3 * f};
            vtkNew<vtkSphereSource> ball;
            ball->SetCenter(centre[0], centre[1], centre[2]);
            ball->SetRadius(markerRadius);
            ball->SetThetaResolution(24);
            ball->SetPhiResolution(24);
            ball->Update();
            s.markers.push_back(ball->GetOutput());
            BuildPipeline pipeline(ctx, memory.hooks());
            const BuildResult r = pipeline.run(s);
            ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
            EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
            EXPECT_EQ(mxtest::nonManifoldEdges(r.mesh), 0);
            EXPECT_EQ(mxtest::shells(r.mesh), 1);
            vtkNew<vtkStaticCleanPolyData> merged;
            merged->SetInputData(r.mesh);
            merged->Update();
            EXPECT_EQ(mxtest::openEdges(merged->GetOutput()), 0);
            EXPECT_EQ(mxtest::nonManifoldEdges(merged->GetOutput()), 0);
            EXPECT_EQ(BuildPipeline::countParts(r.mesh), 1);
            for (const BuildSleeve& entry : s.sleeves) mxtest::expectHoleIsItsBoreOnItsAxis(*entry.sleeve, r.mesh);
            const mxtest::HoleBore pocket = mxtest::measurePocket(r.mesh, centre);
            EXPECT_GE(pocket.diameter, 2 * markerRadius);
            EXPECT_LE(pocket.diameter, 2 * markerRadius + 0.05);
        }
    MXDrillSleeve(10.0f).setInnerRadius(defaultInner);  // later sleeves start from the usual bore
    EXPECT_TRUE(memory.allReleasedOnce());
}

// The stages a build goes through, in order, as its context's stage hook hears them.
std::vector<std::string> stagesOf(BuildPipeline& pipeline, MXVolumeContext& context, const BuildSnapshot& s,
                                  BuildResult* result = nullptr) {
    std::vector<std::string> heard;
    context.stageReached = [&heard](const char* stage) { heard.emplace_back(stage); };
    BuildResult r = pipeline.run(s);
    context.stageReached = nullptr;
    if (result) *result = r;
    return heard;
}

// A cancel raised as the build enters any of its stages ends it at that stage's first poll: no
// later stage is entered, no guide comes back and every grid is released once. A guide drilled for
// two implants with a marker and a tooth to extract, and a splint with the antagonist's imprint,
// go through every stage between them.
TEST_F(BuildPipelineTest, ACancelAsTheBuildEntersAnyStageEndsItThere) {
    namespace stage = mx::guide::BuildStage;
    BuildSnapshot drilled = jaw({{45, 0, false}, {135, 12, false}}, 0.3);
    vtkNew<vtkSphereSource> ball;
    ball->SetCenter(0, 10, 3.0);
    ball->SetRadius(0.8);
    ball->Update();
    drilled.markers.push_back(ball->GetOutput());
    drilled.teethToExtract = {block(-2, 2, 6.5, 13.5, -11, 1)};
    BuildSnapshot splint = jaw({}, 0.3);
    splint.subtractAntagonist = true;
    splint.antagonist = halfRing(8, 12, 2, 8);
    const struct {
        const char* name;
        BuildSnapshot snapshot;
        std::vector<std::string> stages;
    } cases[] = {
        {"drilled", drilled,
         {stage::kArch, stage::kUnion, stage::kPatientSurface, stage::kFineGrid, stage::kForbiddenSpace,
          stage::kTeethToExtract, stage::kClearanceBand, stage::kUndercutFill, stage::kArchDifference,
          stage::kDrillClearances, stage::kBlur, stage::kMeshing, stage::kClearanceKept, stage::kHolesAndPockets,
          stage::kLargeParts, stage::kFitOnScan}},
        {"splint", splint,
         {stage::kArch, stage::kUnion, stage::kPatientSurface, stage::kFineGrid, stage::kForbiddenSpace,
          stage::kClearanceBand, stage::kUndercutFill, stage::kAntagonist, stage::kArchDifference, stage::kBlur,
          stage::kMeshing, stage::kClearanceKept, stage::kHolesAndPockets, stage::kLargeParts, stage::kFitOnScan}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cancel = false;
        BuildPipeline whole(ctx, memory.hooks());
        BuildResult built;
        ASSERT_EQ(stagesOf(whole, ctx, c.snapshot, &built), c.stages);
        ASSERT_EQ(built.failure, BuildFailure::None) << built.reason;
        for (size_t at = 0; at < c.stages.size(); ++at) {
            SCOPED_TRACE(c.stages[at]);
            cancel = false;
            CountingMemory counted;
            BuildPipeline pipeline(ctx, counted.hooks());
            std::vector<std::string> heard;
            ctx.stageReached = [&](const char* stage) {
                heard.emplace_back(stage);
                if (c.stages[at] == stage) cancel = true;
            };
            const BuildResult r = pipeline.run(c.snapshot);
            ctx.stageReached = nullptr;
            EXPECT_EQ(r.failure, BuildFailure::Cancelled);
            EXPECT_FALSE(r.mesh);
            EXPECT_EQ(heard, std::vector<std::string>(c.stages.begin(), c.stages.begin() + std::ptrdiff_t(at) + 1));
            EXPECT_TRUE(counted.allReleasedOnce());
        }
    }
    cancel = false;
}

// The clean-up of a built guide: corners at one place joined (the first one's point data kept),
// triangles without three distinct corners dropped, points no triangle uses gone; the surface is
// where it was. A cancel stops it with nothing.
TEST(BuildPipelineCleanUp, CornersAtOnePlaceAreJoinedAndFlatTrianglesDropped) {
    // Two triangles of a square whose shared edge has its corners twice (as the normals split a
    // mesh), a triangle with two corners at one place, one with two ids of one corner, and a point
    // no triangle uses.
    auto points = vtkSmartPointer<vtkPoints>::New();
    const double at[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}};
    for (const auto& p : at) points->InsertNextPoint(p);
    auto normals = vtkSmartPointer<vtkFloatArray>::New();
    normals->SetNumberOfComponents(3);
    normals->SetName("Normals");
    for (int i = 0; i < 8; ++i) normals->InsertNextTuple3(0, 0, i);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType cells[][3] = {{0, 1, 2}, {3, 4, 5}, {1, 7, 7}, {0, 1, 3}, {1, 7, 2}};
    for (const auto& c : cells) polys->InsertNextCell(3, c);
    auto labels = vtkSmartPointer<vtkIntArray>::New();
    labels->SetName("label");
    for (int c = 0; c < 5; ++c) labels->InsertNextValue(10 + c);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    mesh->GetPointData()->SetNormals(normals);
    mesh->GetCellData()->AddArray(labels);

    const vtkSmartPointer<vtkPolyData> clean = BuildPipeline::withoutDegenerateTriangles(mesh);
    ASSERT_TRUE(clean);
    ASSERT_EQ(clean->GetNumberOfPolys(), 3);
    // The kept triangles, by their corners' places, with their labels.
    const std::vector<std::array<double, 9>> expected = {
        {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 1, 0}, {1, 0, 0, 2, 0, 0, 1, 1, 0}};
    const int expectedLabels[] = {10, 11, 14};
    for (vtkIdType c = 0; c < 3; ++c) {
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        clean->GetPolys()->GetCellAtId(c, npts, pts);
        ASSERT_EQ(npts, 3);
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(clean->GetPoint(pts[k])[a], expected[size_t(c)][size_t(3 * k + a)]);
        EXPECT_EQ(vtkIntArray::SafeDownCast(clean->GetCellData()->GetArray("label"))->GetValue(c), expectedLabels[c]);
    }
    // Five places used: no point twice, none unused; each keeps the normal of its first copy.
    EXPECT_EQ(clean->GetNumberOfPoints(), 5);
    double first[3];
    clean->GetPointData()->GetNormals()->GetTuple(0, first);
    EXPECT_EQ(first[2], 0.0);

    for (const int answerAt : {1, 2, 3}) {
        int polls = 0;
        EXPECT_FALSE(BuildPipeline::withoutDegenerateTriangles(mesh, [&] { return ++polls >= answerAt; }));
        EXPECT_EQ(polls, answerAt) << "nothing is polled once the answer is yes";
    }
}

// The planned bounds of a guide along these nodes: their box and a band of 5 mm around it.
void plannedAround(const std::vector<std::array<double, 3>>& nodes, double bounds[6]) {
    for (int a = 0; a < 3; ++a) bounds[2 * a] = 1e300, bounds[2 * a + 1] = -1e300;
    for (const auto& n : nodes)
        for (int a = 0; a < 3; ++a)
            bounds[2 * a] = std::min(bounds[2 * a], n[size_t(a)] - 5.0), bounds[2 * a + 1] = std::max(bounds[2 * a + 1], n[size_t(a)] + 5.0);
}

// A guide too large for the build at the coarsest resolution of its type is refused before any work,
// naming the node that carries it there (numbered from 1 in the nodes' order: the one without which
// it would fit), wherever it stands: first, in the middle or last; none when no single node does. A guide whose grid fits at that resolution is not refused, to the
// voxel: the budget that gives exactly the type's coarsest spacing lets it through, one a little
// smaller does not (twice as large on a machine of more memory, it does).
TEST(BuildPipelineSize, AGuideTooLargeIsRefusedNamingTheNodeThatCarriesItThere) {
    BuildSnapshot s;
    s.type = 2;  // bone-supported: 0.06 by default, 0.1 at the coarsest
    s.defaultResolution = 0.06;
    // Five nodes along a 40 mm arch.
    const std::vector<std::array<double, 3>> arch = {{-20, 10, 0}, {-12, 0, 0}, {0, -4, 0}, {12, 0, 0}, {20, 10, 0}};
    double compact[6];
    plannedAround(arch, compact);
    const double volume = [&] {
        double v = 1;
        for (int a = 0; a < 3; ++a) v *= compact[2 * a + 1] - compact[2 * a] + 2 * mx::MXVolumeToolkit::kGridMargin;
        return v;
    }();
    MXVolumeContext ctx;
    ctx.physicalMemory = [] { return uint64_t(8) << 30; };
    // The budget that needs exactly the coarsest spacing, and one just too small.
    const int64_t fits = int64_t(std::ceil(volume / (0.09 * 0.09 * 0.09)));
    const int64_t tooSmall = int64_t(std::floor(volume / (0.0901 * 0.0901 * 0.0901)));
    ctx.maxExtent = fits;
    EXPECT_FALSE(BuildPipeline::sizeRefusal(s, compact, arch, ctx));
    ctx.maxExtent = tooSmall;
    const std::optional<mx::guide::SizeRefusal> tight = BuildPipeline::sizeRefusal(s, compact, arch, ctx);
    ASSERT_TRUE(tight);
    EXPECT_GT(tight->needed, 0.1);
    EXPECT_EQ(tight->coarsest, 0.1);
    EXPECT_EQ(tight->budget, tooSmall);
    // Either end node, the guide a little shorter, would fit: the first of them is named.
    EXPECT_EQ(tight->node, 1);
    EXPECT_NEAR(tight->beyond, 8.0, 1e-9);
    // A machine of more than 16 GB has twice the budget: it fits there.
    ctx.physicalMemory = [] { return uint64_t(32) << 30; };
    EXPECT_FALSE(BuildPipeline::sizeRefusal(s, compact, arch, ctx));
    ctx.physicalMemory = [] { return uint64_t(8) << 30; };
    // Far too small for any node to matter: none is named.
    ctx.maxExtent = fits / 3;
    const std::optional<mx::guide::SizeRefusal> small = BuildPipeline::sizeRefusal(s, compact, arch, ctx);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->node, 0);

    // A node 30 mm up (towards the skull's base), at either end or in the middle, with the
    // budget the arch fits in: that node is named.
    ctx.maxExtent = fits;
    for (const size_t at : {size_t(0), size_t(3), arch.size()}) {
        SCOPED_TRACE(at);
        std::vector<std::array<double, 3>> nodes = arch;
        const std::array<double, 3> up = at == 0 ? arch.front() : at == arch.size() ? arch.back() : arch[at];
        nodes.insert(nodes.begin() + std::ptrdiff_t(at), {up[0], up[1], up[2] + 30.0});
        double bounds[6];
        plannedAround(nodes, bounds);
        const std::optional<mx::guide::SizeRefusal> refusal = BuildPipeline::sizeRefusal(s, bounds, nodes, ctx);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->node, int(at) + 1);
        EXPECT_NEAR(refusal->beyond, 30.0, 1e-9);
        EXPECT_LE(refusal->voxelsWithout, BuildPipeline::gridVoxels(compact, 0.1));
        EXPECT_GT(refusal->voxels, refusal->budget);
    }
}

}  // namespace buildpipeline_test
