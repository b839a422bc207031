// The guide built where the scan ends under it: a maxillary scan whose palatal side stops on the
// slope of the palate, inside the palatal region of a guide that rests on the palate (as an
// intra-oral scan often does), and scans of both jaws whose inner side stops on the ridge's slope
// within the guide's band. The guide may reach past the scan's end, but it must not wrap round it:
// no vertex of the scan, those of its open edge included, lies inside the guide, and the guide
// keeps its clearance from the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <vtkCellArray.h>
#include <vtkFeatureEdges.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/UnitCylinder.h"

namespace scanedgeguide_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

constexpr double kPi = 3.14159265358979323846;

// The jaw's shape, in mm: a U whose ridge crest runs at `crest` from the arch's centre (a half
// circle in front, y < 0, straight arms behind it), seen from below as an intra-oral scan of an
// upper jaw sees it (the tissue lies above the surface; a mandible is the same upside down). Buccal
// of the crest the gingiva rises to the scan's buccal end; inside it the ridge rises steeply, then
// the palate's vault rises gently towards the middle, and the scan stops `innerEnd` from the
// centre, on the ridge's slope or on the vault's.
struct Jaw {
    double crest = 14.0;
    double buccalEnd = 17.0;
    double ridge = 3.0;        // the ridge's inner side, from the crest inwards
    double innerEnd = 7.5;     // where the scan stops inside the arch
    double vaultSlope = 0.6;   // the palate's rise per mm towards the middle
    double step = 0.3;         // the scan's grid step
    bool maxilla = true;       // false: the same jaw upside down, a mandible seen from above

    // The distance from the arch's centre line (the U's centre) of a point of the plane.
    static double radial(double x, double y) { return y <= 0.0 ? std::hypot(x, y) : std::fabs(x); }
    double height(double r) const {
        if (r >= crest) return -4.0 + 0.9 * (r - crest) * (r - crest);
        if (r >= crest - ridge) return -4.0 + 0.6 * (crest - r) * (crest - r);
        return -4.0 + 0.6 * ridge * ridge + vaultSlope * (crest - ridge - r);
    }
    bool scanned(double x, double y) const {
        const double r = radial(x, y);
        return r >= innerEnd && r <= buccalEnd && y <= 4.0;
    }
    // The scan: a height field over a square grid, triangles where all four corners are seen.
    vtkSmartPointer<vtkPolyData> scan() const {
        const int n = int(std::ceil(2.0 * (buccalEnd + 1.0) / step)) + 1;
        const double x0 = -(buccalEnd + 1.0), y0 = -(buccalEnd + 1.0);
        std::vector<vtkIdType> id(size_t(n) * size_t(n), -1);
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->SetDataTypeToDouble();
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                const double z = (maxilla ? 1.0 : -1.0) * height(radial(x, y));
                if (scanned(x, y)) id[size_t(j) * n + i] = points->InsertNextPoint(x, y, z);
            }
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const vtkIdType a = id[size_t(j) * n + i], b = id[size_t(j) * n + i + 1];
                const vtkIdType c = id[size_t(j + 1) * n + i + 1], d = id[size_t(j + 1) * n + i];
                if (a < 0 || b < 0 || c < 0 || d < 0) continue;
                // Faces turned towards the mouth.
                const vtkIdType t1[3] = {a, maxilla ? c : b, maxilla ? b : c}, t2[3] = {a, maxilla ? d : c, maxilla ? c : d};
                polys->InsertNextCell(3, t1);
                polys->InsertNextCell(3, t2);
            }
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->SetPoints(points);
        mesh->SetPolys(polys);
        return mesh;
    }
};

MXVolumeContext context(bool maxilla) {
    MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.drillGuideType = 1;
    c.reverseUndercutVolumeDataScan = maxilla;
    return c;
}

// A guide along the crest (nodes from one arm round the front to the other), built by the worker
// body as the 3D view builds it: the arch from the nodes (and the palatal region) on the scan's
// surface volume, the scan clipped to the union's bounds as the patient surface.
BuildResult buildGuide(const Jaw& jaw, vtkPolyData* scan, bool palatal, double resolution, MXVolumeContext& ctx) {
    const bool up = jaw.maxilla;
    const double f = up ? 1.0 : -1.0;
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    for (int k = 0; k <= 6; ++k) {
        const double a = kPi * (0.08 + 0.84 * k / 6.0);
        const double p[3] = {jaw.crest * std::cos(a), -jaw.crest * std::sin(a), f * jaw.height(jaw.crest)};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    mx::guide::SurfaceSource source;
    source.mesh = scan;
    source.maxillary = up;
    guide->getLRSpacing(source.spacing);
    mx::guide::ArchInput input;
    input.surface = mx::guide::SurfaceVolume::computeVolume(source, ctx, nullptr);
    if (!input.surface) return {};
    guide->getLRSpacing(input.spacing);
    input.clipBoxes = mx::guide::NodeSolids::clipBoxes(guide.get(), up);
    if (palatal) input.palatal = mx::guide::NodeSolids::palatal(guide.get(), up);
    input.thickness = guide->thickness();
    input.maxillary = up;

    BuildSnapshot snap;
    snap.type = 1;
    snap.thickness = guide->thickness();
    snap.resolution = resolution;
    snap.makeArch = [input](MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
    vtkSmartPointer<vtkPolyData> model = scan;
    snap.patientSurface = [model, up](const double bounds[6], MXVolumeContext&) {
        return mx::guide::PatientSurface::safeClipModel(model, bounds, up);
    };
    snap.scan = model;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return mx::guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
    };
    snap.sleeveShape = mxtest::unitCylinder();
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = up;
    BuildPipeline pipeline(ctx);
    return pipeline.run(snap);
}

struct EdgeCase {
    const char* name;
    bool maxilla, palatal;
    double edge;  // where the scan stops inside the arch, from the arch's centre
};

TEST(GuideOnAScanEndingUnderIt, NoScanVertexLiesInsideTheGuideItsEdgeIncluded) {
    const EdgeCase cases[] = {
        {"maxilla, palatal, on the vault's slope", true, true, 7.5},
        {"maxilla, on the ridge's slope within the band", true, false, 12.5},
        {"mandible, on the ridge's slope within the band", false, false, 12.5},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Jaw jaw;
        jaw.maxilla = c.maxilla;
        jaw.innerEnd = c.edge;
        const vtkSmartPointer<vtkPolyData> scan = jaw.scan();
        MXVolumeContext ctx = context(c.maxilla);
        const BuildResult r = buildGuide(jaw, scan, c.palatal, 0.1, ctx);
        EXPECT_EQ(r.failure, BuildFailure::None) << r.reason;
        if (!r.mesh) continue;
        EXPECT_EQ(mxtest::shells(r.mesh), 1);

        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(scan);
        enclosed->SetSurfaceData(r.mesh);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        vtkNew<vtkImplicitPolyDataDistance> distance;
        distance->SetInput(r.mesh);
        int inside = 0, edgeInside = 0, edgeNear = 0;
        double deepest = 0, nearestEdge = 1e9;
        for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
            double p[3];
            scan->GetPoint(i, p);
            const bool edge = Jaw::radial(p[0], p[1]) < jaw.innerEnd + 0.5;
            const double d = std::fabs(distance->EvaluateFunction(p));
            if (edge && d < 1.0) {
                ++edgeNear;
                nearestEdge = std::min(nearestEdge, d);
            }
            if (!enclosed->IsInside(i)) continue;
            ++inside;
            edgeInside += edge;
            deepest = std::max(deepest, d);
        }
        EXPECT_EQ(inside, 0) << edgeInside << " on the edge, the deepest " << deepest;
        // The guide reaches the edge and keeps its clearance from it.
        EXPECT_GT(edgeNear, 50);
        EXPECT_GE(nearestEdge, 0.1 - 0.1 / 10);
    }
}

}  // namespace scanedgeguide_test
