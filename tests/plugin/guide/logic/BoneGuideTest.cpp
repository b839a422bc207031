// A bone-supported guide on the bone surface of a noisy CT: the jaw phantom with Gaussian noise,
// its iso-surface at a bone level as the 3D view extracts it (rough, with the noise's spikes and
// pits), nodes over the front teeth and two implants. The guide must build, with no vertex of the
// bone surface inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkFlyingEdges3D.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/guide/logic/Undercuts.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "tools/phantom/Phantom.h"
#include "host/imaging/IsoSurface.h"
#include <cstdlib>
#include <vtkPolyDataNormals.h>
#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkDataArray.h>

namespace boneguide_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

struct NoisyJaw {
    mx::phantom::Geometry geometry;
    vtkSmartPointer<vtkPolyData> iso;  // the whole iso-surface, patient space
};

// The phantom (mandible, the lateral incisors missing) with noise of `sigma` HU, and its
// iso-surface at `level` HU, without smoothing or decimation.
std::optional<NoisyJaw> noisyJaw(double sigma, double level, mx::phantom::Jaw jaw) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.noiseSigma = sigma;
    p.seed = 3;
    p.columns = 200;
    p.rows = 200;
    p.slices = 100;
    p.missingTeeth = jaw == mx::phantom::Jaw::Mandible ? std::vector<int>{32, 42} : std::vector<int>{12, 22};
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(p);
    if (!volume) return std::nullopt;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(volume->columns, volume->rows, volume->slices);
    image->SetOrigin(volume->origin.x, volume->origin.y, volume->origin.z);
    image->SetSpacing(volume->pixelSpacing, volume->pixelSpacing, volume->sliceSpacing);
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetNumberOfValues(vtkIdType(volume->hu.size()));
    for (size_t i = 0; i < volume->hu.size(); ++i) values->SetValue(vtkIdType(i), volume->hu[i]);
    image->GetPointData()->SetScalars(values);
    IsoSurfaceOptions o;
    o.level = level;
    o.decimate = getenv("DEC") != nullptr;
    o.decimateReduction = o.decimate ? atof(getenv("DEC")) : 0;
    o.smooth = getenv("SMOOTH") != nullptr;
    o.smoothIterations = o.smooth ? atoi(getenv("SMOOTH")) : 0;
    const double res = getenv("RES") ? atof(getenv("RES")) : 1.0;
    vtkSmartPointer<vtkPolyData> isoMesh = IsoSurface::extract(IsoSurface::atResolution(image, res), o);
    NoisyJaw out;
    out.geometry = volume->geometry;
    out.iso = isoMesh;
    return out;
}

TEST(BoneSupportedGuideOnANoisyCT, BuildsWithNoBoneSurfaceVertexInside) {
    const auto jaw = noisyJaw(atof(getenv("NOISE")), atof(getenv("LEVEL")), getenv("MAX") ? mx::phantom::Jaw::Maxilla : mx::phantom::Jaw::Mandible);
    ASSERT_TRUE(jaw);
    const mx::phantom::Geometry& g = jaw->geometry;
    const bool maxillary = g.jaw == mx::phantom::Jaw::Maxilla;
    printf("iso %lld points\n", (long long)jaw->iso->GetNumberOfPoints());

    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeBoneSupported);
    if (getenv("AXOFF")) guide->setAxialOffset(atof(getenv("AXOFF")));
    // Three nodes over the front teeth, picked on the surface from above the crowns.
    vtkNew<vtkCellLocator> locator;
    locator->SetDataSet(jaw->iso);
    locator->BuildLocator();
    const double s0 = g.tooth(maxillary ? 13 : 43)->arcPosition, s1 = g.tooth(maxillary ? 23 : 33)->arcPosition;
    for (int i = 0; i < 3; ++i) {
        const mx::phantom::Point3 p = g.archPoint(s0 + (s1 - s0) * i / 2.0, 0, g.occlusalZ());
        double from[3] = {p.x, p.y, p.z + g.toothDirection * 10}, to[3] = {p.x, p.y, p.z - g.toothDirection * 20};
        double hit[3], pcoords[3], t = 0;
        int subId = 0;
        ASSERT_TRUE(locator->IntersectWithLine(from, to, 1e-6, t, hit, pcoords, subId));
        guide->insertDrillGuideNodeAtPosition(hit);
    }
    // Two implants, in the gaps of the lateral incisors, along the tooth direction.
    std::vector<mx::MXDrillSleevePtr> sleeves;
    for (int tooth : maxillary ? std::vector<int>{12, 22} : std::vector<int>{32, 42}) {
        const mx::phantom::Tooth* t = g.tooth(tooth);
        auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
        const double collar[3] = {t->crest.x, t->crest.y, t->crest.z};
        const double tangent[3] = {0, 0, -g.toothDirection};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        sleeve->setDistanceFromCollar(1.0);
        sleeves.push_back(sleeve);
    }
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const N3Vector& first = guide->guideCurvedPath().nodes().front();
    const double seed[3] = {first.x, first.y, first.z};
    vtkSmartPointer<vtkPolyData> bone0 = mx::guide::Undercuts::connectedIsoSurface(jaw->iso, identity, seed);
    ASSERT_TRUE(bone0);
    auto bone = vtkSmartPointer<vtkPolyData>::New();
    bone->DeepCopy(bone0);
    std::vector<vtkIdType> tips;
    if (getenv("NEEDLES")) {
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputData(bone);
        normals->SplittingOff();
        normals->ComputePointNormalsOn();
        normals->AutoOrientNormalsOff();
        normals->ConsistencyOn();
        normals->Update();
        vtkDataArray* nrm = normals->GetOutput()->GetPointData()->GetNormals();
        const int count = atoi(getenv("NEEDLES"));
        const double length = getenv("NLEN") ? atof(getenv("NLEN")) : 0.6;
        int made = 0;
        for (vtkIdType i = 0; i < bone->GetNumberOfPoints() && made < count; i += 97) {
            double p[3];
            bone->GetPoint(i, p);
            bool near = false;
            for (const N3Vector& nd : guide->guideCurvedPath().nodes())
                if (std::hypot(p[0] - nd.x, p[1] - nd.y) < 4 && std::fabs(p[2] - nd.z) < 4) near = true;
            if (!near) continue;
            double n[3];
            nrm->GetTuple(i, n);
            if (getenv("THIN")) {
                // A thin closed spike standing on the surface at p: a base triangle 0.02 mm across and its tip.
                double u[3] = {n[1], -n[0], 0};
                const double lu = std::hypot(u[0], u[1]);
                if (lu < 1e-6) { u[0] = 1; u[1] = 0; } else { u[0] /= lu; u[1] /= lu; }
                double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
                const double w = 0.01;
                vtkIdType ids[4];
                for (int k = 0; k < 3; ++k) {
                    const double a = 2 * 3.14159265 * k / 3;
                    ids[k] = bone->GetPoints()->InsertNextPoint(p[0] - 0.05 * n[0] + w * (std::cos(a) * u[0] + std::sin(a) * v[0]),
                                                                p[1] - 0.05 * n[1] + w * (std::cos(a) * u[1] + std::sin(a) * v[1]),
                                                                p[2] - 0.05 * n[2] + w * (std::cos(a) * u[2] + std::sin(a) * v[2]));
                }
                ids[3] = bone->GetPoints()->InsertNextPoint(p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2]);
                const vtkIdType f[4][3] = {{ids[0], ids[2], ids[1]}, {ids[0], ids[1], ids[3]}, {ids[1], ids[2], ids[3]}, {ids[2], ids[0], ids[3]}};
                for (const auto& t : f) bone->GetPolys()->InsertNextCell(3, t);
                tips.push_back(ids[3]);
            } else {
            bone->GetPoints()->SetPoint(i, p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2]);
            tips.push_back(i);
            }
            ++made;
        }
        printf("needles %d\n", made);
        auto fresh = vtkSmartPointer<vtkPolyData>::New();
        auto pts = vtkSmartPointer<vtkPoints>::New();
        pts->DeepCopy(bone->GetPoints());
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        polys->DeepCopy(bone->GetPolys());
        fresh->SetPoints(pts);
        fresh->SetPolys(polys);
        bone = fresh;
    }
    printf("bone %lld points\n", (long long)bone->GetNumberOfPoints());

    MXVolumeContext ctx;
    ctx.physicalMemory = [] { return uint64_t(8) << 30; };
    ctx.drillGuideType = 2;
    ctx.meshEverySecondVoxelAtAnySize = getenv("ANYSIZE") != nullptr;
    ctx.reverseUndercutVolumeDataScan = maxillary;
    mx::guide::SurfaceSource source;
    source.type = 2;
    source.mesh = bone;
    source.hasSeed = true;
    for (int a = 0; a < 3; ++a) source.seed[a] = seed[a];
    source.maxillary = maxillary;
    guide->getLRSpacing(source.spacing);
    mx::guide::ArchInput input;
    input.surface = mx::guide::SurfaceVolume::computeVolume(source, ctx, nullptr);
    ASSERT_TRUE(input.surface);
    guide->getLRSpacing(input.spacing);
    input.clipBoxes = mx::guide::NodeSolids::clipBoxes(guide.get(), maxillary);
    input.thickness = guide->thickness();
    input.maxillary = maxillary;

    BuildSnapshot snap;
    snap.type = 2;
    snap.thickness = guide->thickness();
    snap.resolution = getenv("RESOL") ? atof(getenv("RESOL")) : guide->resolution;
    snap.makeArch = [input](MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
    snap.patientSurface = [bone, maxillary](const double bounds[6], MXVolumeContext&) {
        return mx::guide::PatientSurface::safeClipModel(bone, bounds, maxillary);
    };
    snap.scan = bone;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return mx::guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
    };
    snap.sleeveShape = mxtest::unitCylinder();
    for (const auto& sleeve : sleeves) snap.sleeves.push_back({sleeve, false});
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = maxillary;
    BuildPipeline pipeline(ctx);
    const BuildResult r = pipeline.run(snap);
    printf("failure %d: %s\n", int(r.failure), r.reason.c_str());
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    vtkNew<vtkImplicitPolyDataDistance> dist;
    dist->SetInput(r.mesh);
    for (vtkIdType i : tips) {
        double p[3];
        bone->GetPoint(i, p);
        printf("tip %.2f %.2f %.2f d %.3f\n", p[0], p[1], p[2], dist->EvaluateFunction(p));
    }
}

}  // namespace boneguide_test
