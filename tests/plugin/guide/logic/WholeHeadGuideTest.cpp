// A bone-supported guide on a medical CT of the whole head: the maxilla's phantom with the skull,
// the spine and the face around it (a little noise), its bone iso-surface as the 3D view extracts
// it, five guide nodes (four over the front teeth, one 29 mm up the front of the maxilla towards the
// skull's base) and two implants in the central incisors' gaps leaning 30 degrees buccally, their
// apexes beside the buccal plate the guide runs up over. The guide's band crosses each hole's axis
// just beyond the implant's apex: that material lies outside the hole. The holes' step must
// leave it as it is (it used to split its facets four for one in every round, millions of points),
// the build must end with no vertex inside a hole and none of the bone inside the guide, and the
// guide's fine grid stays within the voxel budget.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/imaging/IsoSurface.h"
#include "platform/Log.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/Pockets.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/guide/logic/Undercuts.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "tools/phantom/Phantom.h"

namespace wholehead_test {

using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

constexpr double kPi = 3.14159265358979323846;

// The maxilla of a whole-head CT (0.55 mm voxels, 110 mm of slices) and its bone iso-surface as the
// bone preset of the 3D view extracts it: level 450, half resolution, 20 % decimated, smoothed.
struct WholeHead {
    mx::phantom::Geometry geometry;
    vtkSmartPointer<vtkPolyData> iso;
};

std::optional<WholeHead> wholeHead() {
    mx::phantom::Parameters p;
    p.jaw = mx::phantom::Jaw::Maxilla;
    p.columns = p.rows = 400;
    p.pixelSpacing = p.sliceSpacing = 0.55;
    p.slices = 200;
    p.head = true;
    p.noiseSigma = 40;
    p.missingTeeth = std::vector<int>{11, 21};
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
    WholeHead head;
    head.geometry = volume->geometry;
    head.iso = IsoSurface::extract(IsoSurface::atResolution(image, 0.5), options);
    return head;
}

// The guide on it, its snapshot made as the 3D view makes it for a bone-supported guide.
struct HeadGuide {
    std::shared_ptr<mx::MXDrillGuide> guide = std::make_shared<mx::MXDrillGuide>();
    std::vector<mx::MXDrillSleevePtr> sleeves;
    BuildSnapshot snapshot;
};

std::optional<HeadGuide> headGuide(const WholeHead& head, double resolution) {
    const mx::phantom::Geometry& g = head.geometry;
    const double up = g.toothDirection;  // the maxilla's crowns point down
    vtkNew<vtkCellLocator> locator;
    locator->SetDataSet(head.iso);
    locator->BuildLocator();
    const auto pick = [&](const mx::phantom::Point3& from, const mx::phantom::Point3& to, double hit[3]) {
        double a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, pcoords[3], t = 0;
        int subId = 0;
        return locator->IntersectWithLine(a, b, 1e-6, t, hit, pcoords, subId) != 0;
    };
    HeadGuide made;
    made.guide->setType(mx::MXDrillGuideTypeBoneSupported);
    // Four nodes picked from below on the crowns, and one 29 mm up the front of the maxilla (above
    // the bone the phantom has there: a node the guide's band reaches up to).
    for (const int tooth : {13, 12, 22, 23}) {
        const mx::phantom::Point3 q = g.archPoint(g.tooth(tooth)->arcPosition, 0, g.occlusalZ());
        double node[3];
        if (!pick({q.x, q.y, g.occlusalZ() + 10 * up}, {q.x, q.y, g.occlusalZ() - 20 * up}, node)) return std::nullopt;
        made.guide->insertDrillGuideNodeAtPosition(node);
    }
    const mx::phantom::Point3 far = g.archPoint(0, g.boneWidth / 2, g.crestZ - 29.0 * up);
    const double farNode[3] = {far.x, far.y, far.z};
    made.guide->insertDrillGuideNodeAtPosition(farNode);
    // Implants in the central incisors' gaps, leaning 30 degrees buccally.
    for (const int tooth : {11, 21}) {
        const mx::phantom::Tooth* t = g.tooth(tooth);
        const mx::phantom::Point3 buccal = g.archBuccal(t->arcPosition);
        const double lean = 30.0 * kPi / 180.0;
        auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
        const double collar[3] = {t->crest.x, t->crest.y, t->crest.z};
        const double tangent[3] = {std::sin(lean) * buccal.x, std::sin(lean) * buccal.y, -up * std::cos(lean)};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        sleeve->setDistanceFromCollar(1.0);
        made.sleeves.push_back(sleeve);
    }

    const bool maxillary = true;
    MXVolumeContext ctx;
    mx::guide::SurfaceSource source;
    source.type = 2;
    source.mesh = head.iso;
    source.nodes = mx::guide::BoneRegion::nodesOf(*made.guide);
    source.maxillary = maxillary;
    made.guide->getLRSpacing(source.spacing);
    mx::guide::ArchInput input;
    input.surface = mx::guide::SurfaceVolume::computeVolume(source, ctx, nullptr);
    if (!input.surface) return std::nullopt;
    made.guide->getLRSpacing(input.spacing);
    input.clipBoxes = mx::guide::NodeSolids::clipBoxes(made.guide.get(), maxillary);
    input.thickness = made.guide->thickness();
    input.extraReach = mx::guide::PreviewArch::kBuildExtraReach;
    input.maxillary = maxillary;
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const vtkSmartPointer<vtkPolyData> bone = mx::guide::Undercuts::connectedIsoSurface(head.iso, identity, source.nodes);
    if (!bone) return std::nullopt;
    BuildSnapshot& snap = made.snapshot;
    snap.type = 2;
    snap.thickness = made.guide->thickness();
    snap.resolution = resolution;
    snap.autoResolution = false;
    snap.defaultResolution = made.guide->defaultResolution();
    snap.makeArch = [input](MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
    snap.archSurface = [source] { return mx::guide::SurfaceVolume::guideSurface(source); };
    snap.patientSurface = [bone, maxillary](const double bounds[6], MXVolumeContext&) {
        return mx::guide::PatientSurface::safeClipModel(bone, bounds, maxillary);
    };
    snap.scan = bone;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return mx::guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
    };
    snap.sleeveShape = mxtest::unitCylinder();
    for (const auto& sleeve : made.sleeves) snap.sleeves.push_back({sleeve, false});
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = maxillary;
    return made;
}

TEST(WholeHeadBoneGuide, TheHolesStepAddsABoundedNumberOfPointsAndLeavesNothingInsideAHole) {
    const std::optional<WholeHead> head = wholeHead();
    ASSERT_TRUE(head);
    // At the coarsest resolution of the type (the case of the log: 0.1 mm).
    std::optional<HeadGuide> made = headGuide(*head, mx::MXBSDrillGuideMinResolution);
    ASSERT_TRUE(made);
    MXVolumeContext ctx;
    ctx.drillGuideType = 2;
    ctx.reverseUndercutVolumeDataScan = true;

    // The guide reaching up the maxilla is not refused; its fine grid, sized as the build sizes it
    // under the automatic resolution, stays within the voxel budget.
    vtkSmartPointer<vtkPolyData> arch = made->snapshot.makeArch(ctx);
    ASSERT_TRUE(arch);
    double planned[6];
    BuildPipeline::guideBounds(made->snapshot, arch, planned);
    EXPECT_GT(planned[5] - planned[4], 40.0) << "the band runs up to the far node";
    EXPECT_FALSE(BuildPipeline::sizeRefusal(made->snapshot, planned, mx::guide::BoneRegion::nodesOf(*made->guide), ctx));
    double spacing[3];
    BuildSnapshot automatic = made->snapshot;
    automatic.autoResolution = true;
    automatic.resolution = automatic.defaultResolution;
    ASSERT_TRUE(BuildPipeline::plannedSpacing(automatic, planned, ctx, spacing));
    EXPECT_LE(BuildPipeline::gridVoxels(planned, spacing[2]), int64_t(mx::MXVolumeToolkit(ctx).maxExtent()));

    platform::LogCapture log;
    BuildPipeline pipeline(ctx);
    const BuildResult r = pipeline.run(made->snapshot);
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    ASSERT_TRUE(r.mesh);
    // The guide's material lies across a hole's axis within a millimetre beyond the implant's apex
    // (the case), and no vertex of the guide lies inside a hole.
    const mx::guide::Pockets holes = BuildPipeline::pockets(made->snapshot);
    ASSERT_EQ(holes.size(), 2u);
    int crossed = 0;
    for (size_t h = 0; h < holes.size(); ++h) {
        SCOPED_TRACE(h);
        const mx::MXDrillSleeve& sleeve = *made->sleeves[h];
        double apex[3], tangent[3], collar[3];
        sleeve.getCollarPoint(collar);
        sleeve.getTangent(tangent);
        for (int a = 0; a < 3; ++a) apex[a] = collar[a] + sleeve.implantLength() * tangent[a];
        bool across = false;
        double least = 1e300;
        for (vtkIdType i = 0; i < r.mesh->GetNumberOfPoints(); ++i) {
            double p[3], gradient[3], v[3];
            r.mesh->GetPoint(i, p);
            least = std::min(least, holes.distance(h, p, gradient));
            for (int a = 0; a < 3; ++a) v[a] = p[a] - apex[a];
            const double along = v[0] * tangent[0] + v[1] * tangent[1] + v[2] * tangent[2];
            const double aside = std::sqrt(std::max(0.0, v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - along * along));
            across = across || (along > 0.0 && along < 1.0 && aside < sleeve.innerRadius());
        }
        crossed += across;
        EXPECT_GE(least, 0.0);
    }
    EXPECT_GE(crossed, 1);
    // What the holes' step did: a few points at most for each facet across a wall, nothing left
    // inside a hole.
    bool told = false;
    for (const platform::LogLine& line : log.lines()) {
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("Holes and pockets: (\\d+) points put on their walls, (\\d+) added, (\\d+) facets still inside"))
            .match(QString::fromStdString(line.text));
        if (!m.hasMatch()) continue;
        told = true;
        SCOPED_TRACE(line.text);
        EXPECT_LT(m.captured(2).toLongLong(), 20 * std::max<long long>(m.captured(1).toLongLong(), 500));
        EXPECT_EQ(m.captured(3).toLongLong(), 0);
    }
    EXPECT_TRUE(told) << "the guide crosses the holes' walls";
}

}  // namespace wholehead_test
