// A bone-supported guide on the bone surface of a noisy CT: the jaw phantom with Gaussian noise, its
// iso-surface at the bone preset's level as the 3D view extracts it (the grid at half resolution,
// decimated and smoothed: a rough surface), with thin spikes on the crowns such as a CT's streaks
// leave on its bone surface; three nodes over the front teeth and two implants. The guide must build,
// with no vertex of the bone surface inside it, the spikes' tips included.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include "host/imaging/IsoSurface.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/guide/logic/Undercuts.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "tools/phantom/Phantom.h"

namespace boneguide_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

struct NoisyJaw {
    mx::phantom::Geometry geometry;
    vtkSmartPointer<vtkPolyData> iso;  // patient space
};

// The phantom with noise of 60 HU (the lateral incisors missing) and its iso-surface as the bone
// preset of the 3D view extracts it: level 450, half resolution, 20 % decimated, 10 smoothing
// iterations.
std::optional<NoisyJaw> noisyJaw(mx::phantom::Jaw jaw) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.noiseSigma = 60.0;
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
    IsoSurfaceOptions options;
    options.level = 450.0;
    options.decimate = true;
    options.decimateReduction = 0.2;
    options.smooth = true;
    options.smoothIterations = 10;
    NoisyJaw out;
    out.geometry = volume->geometry;
    out.iso = IsoSurface::extract(IsoSurface::atResolution(image, 0.5), options);
    return out;
}

// Where a vertical line at (x, y) first meets the surface coming from the crowns' side.
bool firstHit(vtkCellLocator* locator, double x, double y, double fromZ, double toZ, double hit[3]) {
    double from[3] = {x, y, fromZ}, to[3] = {x, y, toZ}, pcoords[3], t = 0;
    int subId = 0;
    return locator->IntersectWithLine(from, to, 1e-6, t, hit, pcoords, subId) != 0;
}

// The surface with a thin spike standing on each of `feet`, `length` mm along the tooth direction:
// a closed needle 0.02 mm across at its foot (which lies a little inside the surface). A new mesh;
// the tips' ids are appended to `tips`.
vtkSmartPointer<vtkPolyData> withSpikes(vtkPolyData* surface, const std::vector<std::array<double, 3>>& feet,
                                        double direction, double length, std::vector<vtkIdType>& tips) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->DeepCopy(surface->GetPoints());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    polys->DeepCopy(surface->GetPolys());
    for (const auto& foot : feet) {
        vtkIdType ids[4];
        for (int k = 0; k < 3; ++k) {
            const double a = 2.0 * 3.14159265358979 * k / 3.0;
            ids[k] = points->InsertNextPoint(foot[0] + 0.01 * std::cos(a), foot[1] + 0.01 * std::sin(a),
                                             foot[2] - 0.05 * direction);
        }
        ids[3] = points->InsertNextPoint(foot[0] + 0.02, foot[1] - 0.01, foot[2] + length * direction);
        tips.push_back(ids[3]);
        for (const auto& f : {std::array<vtkIdType, 3>{ids[0], ids[2], ids[1]}, {ids[0], ids[1], ids[3]},
                              {ids[1], ids[2], ids[3]}, {ids[2], ids[0], ids[3]}})
            polys->InsertNextCell(3, f.data());
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

TEST(BoneSupportedGuideOnANoisyCT, BuildsWithNoBoneSurfaceVertexInside) {
    const std::optional<NoisyJaw> jaw = noisyJaw(mx::phantom::Jaw::Mandible);
    ASSERT_TRUE(jaw);
    const mx::phantom::Geometry& g = jaw->geometry;
    const bool maxillary = g.jaw == mx::phantom::Jaw::Maxilla;
    const double up = g.toothDirection;

    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeBoneSupported);
    // Three nodes over the front teeth, picked on the surface from the crowns' side.
    vtkNew<vtkCellLocator> locator;
    locator->SetDataSet(jaw->iso);
    locator->BuildLocator();
    const double s0 = g.tooth(maxillary ? 13 : 43)->arcPosition, s1 = g.tooth(maxillary ? 23 : 33)->arcPosition;
    const double above = g.occlusalZ() + 10 * up, below = g.occlusalZ() - 20 * up;
    std::vector<std::array<double, 3>> feet;
    for (int i = 0; i < 3; ++i) {
        const mx::phantom::Point3 p = g.archPoint(s0 + (s1 - s0) * i / 2.0, 0, g.occlusalZ());
        double node[3];
        ASSERT_TRUE(firstHit(locator, p.x, p.y, above, below, node));
        guide->insertDrillGuideNodeAtPosition(node);
        // Spikes on the crowns around the node.
        for (const double dx : {-1.2, 0.4, 1.5})
            for (const double dy : {-0.9, 0.7}) {
                std::array<double, 3> foot;
                if (firstHit(locator, p.x + dx, p.y + dy, above, below, foot.data())) feet.push_back(foot);
            }
    }
    ASSERT_GE(feet.size(), 12u);
    // Two implants, in the gaps of the lateral incisors, along the tooth direction.
    std::vector<mx::MXDrillSleevePtr> sleeves;
    for (const int tooth : maxillary ? std::vector<int>{12, 22} : std::vector<int>{32, 42}) {
        const mx::phantom::Tooth* t = g.tooth(tooth);
        auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
        const double collar[3] = {t->crest.x, t->crest.y, t->crest.z}, tangent[3] = {0, 0, -up};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        sleeve->setDistanceFromCollar(1.0);
        sleeves.push_back(sleeve);
    }
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const N3Vector& first = guide->guideCurvedPath().nodes().front();
    const double seed[3] = {first.x, first.y, first.z};
    const vtkSmartPointer<vtkPolyData> region = mx::guide::Undercuts::connectedIsoSurface(jaw->iso, identity, seed);
    ASSERT_TRUE(region);
    std::vector<vtkIdType> tips;
    // Spikes of 0.3 mm (as deep as the guide's clearance band) and of 0.6 mm.
    const std::vector<std::array<double, 3>> shortFeet(feet.begin(), feet.begin() + feet.size() / 2);
    const std::vector<std::array<double, 3>> longFeet(feet.begin() + feet.size() / 2, feet.end());
    vtkSmartPointer<vtkPolyData> bone = withSpikes(region, shortFeet, up, 0.3, tips);
    bone = withSpikes(bone, longFeet, up, 0.6, tips);

    // The build as the 3D view makes it for a bone-supported guide at the type's resolution.
    MXVolumeContext ctx;
    ctx.physicalMemory = [] { return uint64_t(8) << 30; };
    ctx.drillGuideType = 2;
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
    snap.resolution = guide->resolution;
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
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    ASSERT_TRUE(r.mesh);

    vtkNew<vtkSelectEnclosedPoints> enclosed;
    enclosed->SetInputData(bone);
    enclosed->SetSurfaceData(r.mesh);
    enclosed->SetTolerance(1e-7);
    enclosed->Update();
    vtkIdType inside = 0;
    for (vtkIdType i = 0; i < bone->GetNumberOfPoints(); ++i) inside += enclosed->IsInside(i);
    EXPECT_EQ(inside, 0);
    // The spikes stand where the guide lies: their tips are under it, not beside it.
    double b[6];
    r.mesh->GetBounds(b);
    int covered = 0;
    for (const vtkIdType tip : tips) {
        const double* p = bone->GetPoint(tip);
        covered += p[0] > b[0] && p[0] < b[1] && p[1] > b[2] && p[1] < b[3] && p[2] > b[4] && p[2] < b[5];
    }
    EXPECT_GE(covered, int(tips.size()) - 2);
}

}  // namespace boneguide_test
