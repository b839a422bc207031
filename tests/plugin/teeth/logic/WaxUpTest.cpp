// The union of the 3D teeth on synthetic cubes and a slab, without a view: what enters the wax-up
// and the temporary crown (teeth of the working model's jaw, the working model, gum, connectors),
// what is cut (implant spaces, screw holes, the model), the protection inside teeth marked for
// extraction, the mesh mode, the options without a record, and the failures.
#include <gtest/gtest.h>

#include <atomic>

#include <stdexcept>

#include <new>

#include <vtkCleanPolyData.h>
#include <vtkCubeSource.h>
#include <vtkPoints.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"

namespace waxup_test {

using mx::MXVolumeContext;
using mx::teeth::WaxUp;
using mx::teeth::WaxUpFailure;
using mx::teeth::WaxUpImplant;
using mx::teeth::WaxUpOptions;
using mx::teeth::WaxUpResult;
using mx::teeth::WaxUpSnapshot;
using mx::teeth::WaxUpTooth;

using Point = std::array<double, 3>;

// A closed box with merged corners (the cube source's faces have points of their own, which
// would make every edge a border for the extended boundaries of a model).
vtkSmartPointer<vtkPolyData> box(double x0, double x1, double y0, double y1, double z0, double z1) {
    vtkNew<vtkCubeSource> cube;
    cube->SetBounds(x0, x1, y0, y1, z0, z1);
    vtkNew<vtkCleanPolyData> clean;
    clean->SetInputConnection(cube->GetOutputPort());
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputConnection(clean->GetOutputPort());
    triangles->Update();
    return triangles->GetOutput();
}

// An 8 mm cube centred on (x, y, z).
vtkSmartPointer<vtkPolyData> cube(double x, double y, double z, double half = 4.0) {
    return box(x - half, x + half, y - half, y + half, z - half, z + half);
}

vtkSmartPointer<vtkPolyData> ball(double x, double y, double z, double radius) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetCenter(x, y, z);
    sphere->SetRadius(radius);
    sphere->SetThetaResolution(24);
    sphere->SetPhiResolution(24);
    sphere->Update();
    return sphere->GetOutput();
}

WaxUpTooth tooth(const char* number, vtkSmartPointer<vtkPolyData> mesh, bool toExtract = false) {
    return WaxUpTooth{mesh, QString::fromLatin1(number), toExtract};
}

// A coarse grid: a small voxel budget on an 8 GB machine (about 0.4 to 0.6 mm voxels here).
MXVolumeContext coarse() {
    MXVolumeContext context;
    context.maxExtent = 300000;
    context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    return context;
}

bool inside(vtkPolyData* mesh, const Point& p) {
    vtkNew<vtkPoints> points;
    points->InsertNextPoint(p.data());
    vtkNew<vtkPolyData> probe;
    probe->SetPoints(points);
    vtkNew<vtkSelectEnclosedPoints> select;
    select->SetInputData(probe);
    select->SetSurfaceData(mesh);
    select->SetTolerance(1e-6);
    select->Update();
    return select->IsInside(0) != 0;
}

// Which of the probes lie inside the result (the mesh must exist).
void expectInside(const WaxUpResult& result, const std::vector<std::pair<Point, bool>>& probes) {
    ASSERT_EQ(result.failure, WaxUpFailure::None);
    ASSERT_NE(result.mesh, nullptr);
    for (const auto& [p, expected] : probes) {
        SCOPED_TRACE(testing::Message() << "probe (" << p[0] << ", " << p[1] << ", " << p[2] << ")");
        EXPECT_EQ(inside(result.mesh, p), expected);
    }
}

// The slab a working model stands for: 30 x 14 mm, from z -6 to 0 (the teeth stand on its top).
vtkSmartPointer<vtkPolyData> slab() { return box(-15, 15, -7, 7, -6, 0); }

// A gum bar and a connector beside a tooth of box(-20, 20, -4, 4, -2, 8) over the slab, within the
// grid's bounds (the connectors do not widen them).
vtkSmartPointer<vtkPolyData> gumBar() { return box(-3, 3, 4.5, 6.5, 2, 6); }
vtkSmartPointer<vtkPolyData> connectorBar() { return box(-3, 3, -6.5, -4.5, 2, 6); }

// The record's options with the defaults of the crown window, then changed.
WaxUpOptions recordOptions(void (*change)(mx::MXToothExportOperation&) = nullptr) {
    mx::MXToothExportOperation record;
    if (change) change(record);
    return WaxUpOptions::fromRecord(&record);
}

// ---- The wax-up ------------------------------------------------------------------------------

// The teeth of the working model's jaw are united with the working model; teeth of the other jaw
// and extractor shapes stay out, whatever jaw is the working one.
TEST(WaxUp, UnitesTheWorkingJawsTeethWithTheModel) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        WaxUpSnapshot s;
        s.forWaxUp = true;
        s.maxillary = maxillary;
        s.workingModel = slab();
        s.teeth = {tooth("111", cube(-8, 0, 2)), tooth("121", cube(8, 0, 2)), tooth("361", cube(0, 20, 2)),
                   tooth("418", cube(-8, -20, 2)), tooth("218", cube(8, -20, 2))};
        const WaxUpResult r = WaxUp::build(s, coarse());
        expectInside(r, {{{-8, 0, 4}, maxillary},
                         {{8, 0, 4}, maxillary},
                         {{0, 20, 2}, !maxillary},
                         {{-8, -20, 2}, false},   // extractor shapes never enter
                         {{8, -20, 2}, false},
                         {{0, 0, -3}, true}});    // the working model
        EXPECT_GT(r.spacing, 0.0);
        EXPECT_EQ(mxtest::boundaryEdgeCount(r.mesh), 0);
        // No corner stands twice (normals split along the cubes' edges would double them and cut
        // the mesh into pieces).
        vtkNew<vtkCleanPolyData> merged;
        merged->SetInputData(r.mesh);
        merged->Update();
        EXPECT_EQ(merged->GetOutput()->GetNumberOfPoints(), r.mesh->GetNumberOfPoints());
        EXPECT_EQ(mxtest::shells(r.mesh), mxtest::shells(merged->GetOutput()));
    }
}

// The implant spaces are cut from the result, for every section with an implant (a tube of 5 mm
// radius along the axis), whatever the options; a multi-unit's space runs from its abutment
// height above the collar to 10 mm below it.
TEST(WaxUp, CutsTheImplantSpaces) {
    WaxUpSnapshot s;
    s.maxillary = true;
    s.teeth = {tooth("111", box(-20, -4, -4, 4, 0, 8)), tooth("121", box(4, 20, -4, 4, 0, 8))};
    WaxUpImplant plain;
    plain.p0[0] = -12, plain.p0[1] = 0, plain.p0[2] = 2;
    plain.p1[0] = -12, plain.p1[1] = 0, plain.p1[2] = -8;
    WaxUpImplant multi;
    multi.p0[0] = 12, multi.p0[1] = 0, multi.p0[2] = 2;
    multi.p1[0] = 12, multi.p1[1] = 0, multi.p1[2] = -8;
    multi.hasMultiunit = true;
    multi.muHeight = 2.5;
    s.implants = {plain, multi};
    const WaxUpResult r = WaxUp::build(s, coarse());
    expectInside(r, {{{-12, 0, 1}, false},   // inside the plain implant's space (p0 to p1)
                     {{-12, 0, 6}, true},    // above its collar: kept
                     {{12, 0, 4}, false},    // within the multi-unit's 2.5 mm above the collar
                     {{12, 0, 6}, true},     // above that
                     {{-19, 0, 1}, true},    // beyond the 5 mm radius
                     {{19, 0, 1}, true}});
}

TEST(WaxUp, ImplantSpaceEnds) {
    struct Case {
        const char* name;
        bool multiunit;
        double muHeight;
        Point start, end;
    } cases[] = {
        {"plain: collar to apex", false, 2.5, {0, 0, 10}, {0, 0, 0}},
        {"multi-unit 2.5 mm", true, 2.5, {0, 0, 12.5}, {0, 0, 0}},
        {"multi-unit 0 mm", true, 0.0, {0, 0, 10}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collar at z 10, apex at z 6 (4 mm implant): 10 mm below the collar is z 0 for a multi-unit.
        WaxUpImplant implant;
        implant.p0[2] = 10;
        implant.p1[2] = c.multiunit ? 6 : 0;
        implant.hasMultiunit = c.multiunit;
        implant.muHeight = c.muHeight;
        double start[3], end[3];
        WaxUp::implantSpaceEnds(implant, start, end);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(start[i], c.start[i], 1e-12);
            EXPECT_NEAR(end[i], c.end[i], 1e-12);
        }
    }
}

// Without a record every option is off: no gum, no connectors, no screw holes, nothing
// subtracted; only the implant spaces are cut.
TEST(WaxUp, WithoutARecordOnlyTheImplantSpacesAreCut) {
    const WaxUpOptions none = WaxUpOptions::fromRecord(nullptr);
    EXPECT_FALSE(none.subtractModel || none.subtractStudyModel || none.subtractWaxUpModel ||
                 none.subtractScrewAccessHole || none.addGum || none.addConnectors || none.useVtkBoolean);
    WaxUpSnapshot s;
    s.maxillary = true;
    s.options = none;
    s.workingModel = slab();
    s.teeth = {tooth("111", box(-20, 20, -4, 4, 0, 8))};
    s.gum = gumBar();
    s.connectors = {{connectorBar(), nullptr}};
    s.screwAccessHoles = {box(14, 18, -2, 2, -10, 20)};
    WaxUpImplant implant;
    implant.p0[0] = -12, implant.p0[2] = 4;
    implant.p1[0] = -12, implant.p1[2] = -4;
    s.implants = {implant};
    const WaxUpResult r = WaxUp::build(s, coarse());
    expectInside(r, {{{0, 5.5, 4}, false},    // gum
                     {{2.5, -5.5, 4}, false}, // connector
                     {{16, 0, 4}, true},      // no screw hole cut
                     {{0, 0, -3}, true},      // working model kept
                     {{-12, 0, 0}, false}});  // implant space cut
}

// With the crown window's options (model subtraction on, working model chosen), the wax-up still
// keeps the working model it has just united; gum, connectors and screw holes follow the options.
TEST(WaxUp, NeverSubtractsTheWorkingModelItUnites) {
    WaxUpSnapshot s;
    s.maxillary = true;
    s.options = recordOptions([](mx::MXToothExportOperation& o) {
        o.setAddGum(true);
        o.setAddConnectors(true);
    });
    ASSERT_TRUE(s.options.subtractModel && s.options.subtractStudyModel && s.options.subtractScrewAccessHole);
    s.workingModel = slab();
    s.teeth = {tooth("111", box(-20, 20, -4, 4, -2, 8), true)};
    s.gum = gumBar();
    s.connectors = {{connectorBar(), box(-1, 1, -7, -3, 0, 8)}};
    s.screwAccessHoles = {box(14, 18, -2, 2, -10, 20)};
    const WaxUpResult r = WaxUp::build(s, coarse());
    expectInside(r, {{{0, 0, -3}, true},       // the working model stays
                     {{0, 0, -1}, true},       // the tooth inside the model stays
                     {{0, 5.5, 4}, true},      // gum
                     {{2.5, -5.5, 4}, true},   // connector
                     {{0, -5.5, 4}, false},    // minus its implant's body
                     {{16, 0, 4}, false}});    // screw hole cut
}

// ---- The crown ---------------------------------------------------------------------------------

// The crown minus the working model: inside a tooth marked for extraction the union survives the
// subtraction; the marked tooth's own volume outside the union does not appear.
TEST(WaxUp, CrownKeepsTheUnionInsideTeethMarkedForExtraction) {
    WaxUpSnapshot s;
    s.forWaxUp = false;
    s.maxillary = true;
    s.options = recordOptions();
    s.workingModel = slab();  // z -6 to 0
    // A crown tooth reaching into the model on both sides, an extractor over its left half that
    // also stands out of the union on the far left.
    s.teeth = {tooth("111", box(-10, 10, -4, 4, -4, 6)), tooth("118", box(-16, -2, -5, 5, -5, 3), true)};
    const WaxUpResult r = WaxUp::build(s, coarse());
    expectInside(r, {{{-6, 0, -2}, true},     // union inside the extractor: protected
                     {{6, 0, -2}, false},     // union inside the model, unprotected: cut
                     {{6, 0, 3}, true},       // union above the model
                     {{-13, 0, 1}, false},    // the extractor outside the union
                     {{-13, 0, -2}, false}});
}

// Subtracting the wax-up model instead of the working model.
TEST(WaxUp, CrownSubtractsTheChosenModel) {
    for (const bool study : {true, false}) {
        SCOPED_TRACE(study ? "working model" : "wax-up model");
        WaxUpSnapshot s;
        s.forWaxUp = false;
        s.maxillary = true;
        s.options = recordOptions([](mx::MXToothExportOperation& o) { o.setSubtractStudyModel(false); });
        if (study) s.options = recordOptions();
        s.workingModel = box(-15, 0, -7, 7, -6, 0);
        s.waxUpModel = box(0, 15, -7, 7, -6, 0);
        s.teeth = {tooth("111", box(-10, 10, -4, 4, -4, 6))};
        const WaxUpResult r = WaxUp::build(s, coarse());
        expectInside(r, {{{-6, 0, -2}, !study}, {{6, 0, -2}, study}, {{0, 0, 3}, true}});
    }
}

// Teeth only in the other jaw: the crown is empty and says so; the wax-up still has the model.
TEST(WaxUp, TeethOnlyInTheOtherJaw) {
    WaxUpSnapshot s;
    s.maxillary = true;
    s.workingModel = slab();
    s.teeth = {tooth("361", cube(0, 0, 2))};
    s.forWaxUp = false;
    const WaxUpResult crown = WaxUp::build(s, coarse());
    EXPECT_EQ(crown.failure, WaxUpFailure::EmptyResult);
    EXPECT_EQ(crown.mesh, nullptr);
    s.forWaxUp = true;
    expectInside(WaxUp::build(s, coarse()), {{{0, 0, -3}, true}, {{0, 0, 4}, false}});
}

// Which teeth enter the union of a jaw: the teeth of that jaw by their FDI quadrant (1 and 2 the
// maxilla, 3 and 4 the mandible), in every kind but the extractor.
TEST(WaxUp, TeethOfTheWorkingJawEnterWithoutExtractors) {
    const struct {
        const char* number;
        bool upper, lower;
    } cases[] = {{"11", true, false}, {"28", true, false}, {"211", true, false}, {"172", true, false},
                 {"31", false, true}, {"48", false, true}, {"363", false, true}, {"419", false, true},
                 {"168", false, false}, {"328", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(WaxUp::toothEnters(QString::fromLatin1(c.number), true), c.upper) << c.number;
        EXPECT_EQ(WaxUp::toothEnters(QString::fromLatin1(c.number), false), c.lower) << c.number;
    }
}

// A cancel raised as the build enters any of its stages (a crown with every option: gum,
// connectors, the model subtracted, an implant, the screw holes) ends it at that stage's first poll:
// no later stage is entered and no mesh comes back. Stale flags of the guide and the undercuts
// never stop it. A cancel between two teeth stops the teeth's loop at the next tooth.
TEST(WaxUp, ACancelAtAnyStageEndsTheBuildThere) {
    WaxUpSnapshot s;
    s.forWaxUp = false;
    s.maxillary = true;
    s.options = recordOptions([](mx::MXToothExportOperation& r) {
        r.setAddGum(true);
        r.setAddConnectors(true);
        r.setSubtractModel(true);
        r.setSubtractStudyModel(true);
        r.setSubtractScrewAccessHole(true);
    });
    s.workingModel = slab();
    s.gum = gumBar();
    s.connectors = {{connectorBar(), nullptr}};
    s.teeth = {tooth("111", box(-20, 20, -4, 4, -2, 8))};
    WaxUpImplant implant;
    implant.p0[2] = 8, implant.p1[2] = -2;
    s.implants = {implant};
    s.screwAccessHoles = {ball(10, 0, 4, 1)};
    std::atomic<bool> work{false}, stale{true};
    MXVolumeContext context = coarse();
    context.cancelWork = &work;
    context.cancelDrillGuide = &stale;
    context.cancelUndercuts = &stale;
    std::vector<std::string> stages;
    context.stageReached = [&stages](const char* stage) { stages.emplace_back(stage); };
    ASSERT_EQ(WaxUp::build(s, context).failure, WaxUpFailure::None);
    ASSERT_EQ(stages, std::vector<std::string>(std::begin(WaxUp::kStages), std::end(WaxUp::kStages)));
    for (size_t at = 0; at < stages.size(); ++at) {
        SCOPED_TRACE(stages[at]);
        work = false;
        std::vector<std::string> heard;
        context.stageReached = [&](const char* stage) {
            heard.emplace_back(stage);
            if (stages[at] == stage) work = true;
        };
        const WaxUpResult r = WaxUp::build(s, context);
        EXPECT_EQ(r.failure, WaxUpFailure::Cancelled);
        EXPECT_EQ(r.mesh, nullptr);
        EXPECT_EQ(heard, std::vector<std::string>(stages.begin(), stages.begin() + std::ptrdiff_t(at) + 1));
    }
    // Raised as the first of many teeth is written: the loop goes no further (the grid's stages
    // are never entered).
    work = false;
    s.teeth.clear();
    for (int k = 0; k < 8; ++k) s.teeth.push_back(tooth("111", cube(-14 + 4 * k, 0, 2, 1.5)));
    std::vector<std::string> heard;
    context.stageReached = [&](const char* stage) {
        heard.emplace_back(stage);
        if (std::string(stage) == WaxUp::kStages[1]) work = true;
    };
    EXPECT_EQ(WaxUp::build(s, context).failure, WaxUpFailure::Cancelled);
    EXPECT_EQ(heard.back(), WaxUp::kStages[1]);
}

TEST(WaxUp, Failures) {
    WaxUpSnapshot s;
    EXPECT_EQ(WaxUp::build(s, coarse()).failure, WaxUpFailure::NoTooth);
    // Nothing of the working jaw and no model: the wax-up is empty too.
    s.maxillary = false;
    s.teeth = {tooth("111", cube(0, 0, 0))};
    const WaxUpResult empty = WaxUp::build(s, coarse());
    EXPECT_EQ(empty.failure, WaxUpFailure::EmptyResult);
    EXPECT_EQ(empty.mesh, nullptr);
}

// Work that throws (here while the grid is sized) ends as the failure Error with what stopped it, for
// the wax-up and the crown alike.
TEST(WaxUp, WorkThatThrowsEndsAsAFailureWithItsReason) {
    const struct {
        const char* name;
        bool forWaxUp;
        bool outOfMemory;
    } cases[] = {
        {"wax-up, out of memory", true, true},
        {"crown, an error", false, false},
        {"wax-up, an error", true, false},
        {"crown, out of memory", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaxUpSnapshot s;
        s.forWaxUp = c.forWaxUp;
        s.maxillary = true;
        s.teeth = {tooth("111", cube(0, 0, 0))};
        MXVolumeContext context = coarse();
        const auto raise = [&c] {
            if (c.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("the grid is damaged");
        };
        context.physicalMemory = [&raise]() -> uint64_t {
            raise();
            return 0;
        };
        const WaxUpResult r = WaxUp::build(s, context);
        EXPECT_EQ(r.failure, WaxUpFailure::Error);
        EXPECT_EQ(r.mesh, nullptr);
        EXPECT_EQ(r.error, c.outOfMemory ? "not enough memory" : "the grid is damaged");
    }
}

// ---- The mesh mode -----------------------------------------------------------------------------

// The mesh mode unites the teeth and subtracts the model only: gum, connectors, the extractor's
// protection, implant spaces, screw holes and (for the wax-up) the working model stay out.
// (Round teeth: VTK's mesh boolean fails on the coplanar and collinear faces of boxes.)
TEST(WaxUp, MeshModeUnitesTeethAndSubtractsTheModelOnly) {
    WaxUpSnapshot s;
    s.forWaxUp = false;
    s.maxillary = true;
    s.options = recordOptions([](mx::MXToothExportOperation& o) { o.setUseVtkBoolean(true); });
    s.options.addGum = s.options.addConnectors = s.options.subtractScrewAccessHole = true;  // ignored
    s.workingModel = box(-15.3, 15.7, -7.1, 7.2, -6.3, 0.5);
    s.teeth = {tooth("111", ball(-4, 0, 3, 5)), tooth("121", ball(4, 0.2, 3.1, 5)),
               tooth("118", ball(-4, 0.1, 0.2, 2.5), true)};
    s.gum = ball(0, 20, 4, 3);
    s.connectors = {{ball(0, -20, 4, 3), nullptr}};
    s.screwAccessHoles = {box(3, 5, -1, 1, -10, 20)};
    WaxUpImplant implant;
    implant.p0[0] = -4, implant.p0[2] = 6;
    implant.p1[0] = -4, implant.p1[2] = 1;
    s.implants = {implant};
    const WaxUpResult crown = WaxUp::build(s, coarse());
    expectInside(crown, {{{-4, 0, 3}, true},      // first tooth, no implant space
                         {{4, 0, 3}, true},       // second tooth, no screw hole
                         {{-0.5, 0, 3}, true},    // their union
                         {{-4, 0, -0.3}, false},  // no protection: the model is cut
                         {{0, 20, 4}, false},     // no gum
                         {{0, -20, 4}, false}});  // no connector
    s.forWaxUp = true;
    expectInside(WaxUp::build(s, coarse()), {{{-4, 0, 3}, true}, {{-4, 0, -0.3}, true}, {{0, 0, -4}, false}});
}

}  // namespace waxup_test
