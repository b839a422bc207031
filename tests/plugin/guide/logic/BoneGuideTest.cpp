// A bone-supported guide on the bone surface of a noisy CT: the jaw phantom with Gaussian noise, its
// iso-surface at the bone preset's level as the 3D view extracts it (the grid at half resolution,
// decimated and smoothed: a rough surface, with the loose blobs the noise leaves), with thin loose
// spikes on the crowns such as a CT's streaks leave on its bone surface; three nodes over the front
// teeth and two implants. The surfaces are taken from the whole iso-surface as the 3D view takes
// them (the surface volume's and the build's). The guide must build in one piece along the nodes,
// with no vertex of the iso-surface inside it, the spikes' tips included, on either jaw. A node
// clicked far off the ridge makes a guide of several pieces: the refusal names that node and where
// the pieces lie, and the guide builds once the node is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include "host/imaging/IsoSurface.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideParts.h"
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

// The phantom with noise (the lateral incisors missing) and its iso-surface as the bone preset of
// the 3D view extracts it: level 450, half resolution, 20 % decimated, 10 smoothing iterations.
std::optional<NoisyJaw> noisyJaw(mx::phantom::Jaw jaw, double noise, int seed) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.noiseSigma = noise;
    p.seed = uint64_t(seed);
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

// The guide on a noisy jaw as the 3D view builds it: the nodes picked on the iso-surface from the
// crowns' side, loose spikes on the crowns around them, and two implants in the lateral incisors' gaps.
class NoisyBoneGuide {
public:
    NoisyBoneGuide(mx::phantom::Jaw jaw, double noise, int seed = 3) : jaw_(noisyJaw(jaw, noise, seed)) {
        if (!jaw_) return;
        const mx::phantom::Geometry& g = jaw_->geometry;
        maxillary = g.jaw == mx::phantom::Jaw::Maxilla;
        up = g.toothDirection;
        locator_->SetDataSet(jaw_->iso);
        locator_->BuildLocator();
        guide->setType(mx::MXDrillGuideTypeBoneSupported);
        const double s0 = g.tooth(maxillary ? 13 : 43)->arcPosition, s1 = g.tooth(maxillary ? 23 : 33)->arcPosition;
        std::vector<std::array<double, 3>> feet;
        for (int i = 0; i < 3; ++i) {
            const mx::phantom::Point3 p = g.archPoint(s0 + (s1 - s0) * i / 2.0, 0, g.occlusalZ());
            double node[3];
            if (!pick(p.x, p.y, node)) return;
            guide->insertDrillGuideNodeAtPosition(node);
            // Spikes on the crowns around the node.
            for (const double dx : {-1.2, 0.4, 1.5})
                for (const double dy : {-0.9, 0.7}) {
                    std::array<double, 3> foot;
                    if (pick(p.x + dx, p.y + dy, foot.data())) feet.push_back(foot);
                }
        }
        if (feet.size() < 12) return;
        // Spikes of 0.3 mm (as deep as the guide's clearance band) and of 0.6 mm, loose on the whole
        // iso-surface: the view's bone surface.
        const std::vector<std::array<double, 3>> shortFeet(feet.begin(), feet.begin() + feet.size() / 2);
        const std::vector<std::array<double, 3>> longFeet(feet.begin() + feet.size() / 2, feet.end());
        iso = withSpikes(jaw_->iso, shortFeet, up, 0.3, tips);
        iso = withSpikes(iso, longFeet, up, 0.6, tips);
        for (const int tooth : maxillary ? std::vector<int>{12, 22} : std::vector<int>{32, 42}) {
            const mx::phantom::Tooth* t = g.tooth(tooth);
            auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
            const double collar[3] = {t->crest.x, t->crest.y, t->crest.z}, tangent[3] = {0, 0, -up};
            sleeve->setCollarPoint(collar);
            sleeve->setTangent(tangent);
            sleeve->setDistanceFromCollar(1.0);
            sleeves.push_back(sleeve);
        }
    }
    bool ready() const { return iso != nullptr && guide->nodeCount() == 3; }
    const mx::phantom::Geometry& geometry() const { return jaw_->geometry; }

    // Where a vertical line at (x, y) first meets the iso-surface coming from the crowns' side.
    bool pick(double x, double y, double hit[3]) {
        const mx::phantom::Geometry& g = jaw_->geometry;
        return firstHit(locator_, x, y, g.occlusalZ() + 10 * up, g.occlusalZ() - 20 * up, hit);
    }

    // The build as the 3D view makes it for a bone-supported guide at the guide's resolution, on the
    // surfaces the view takes from its iso-surface for the guide's nodes: the surface volume's, and
    // the build's patient surface and scan.
    BuildResult build() {
        MXVolumeContext ctx;
        ctx.physicalMemory = [] { return uint64_t(8) << 30; };
        ctx.drillGuideType = 2;
        ctx.reverseUndercutVolumeDataScan = maxillary;
        mx::guide::SurfaceSource source;
        source.type = 2;
        source.mesh = iso;
        source.nodes = mx::guide::BoneRegion::nodesOf(*guide);
        source.maxillary = maxillary;
        guide->getLRSpacing(source.spacing);
        mx::guide::ArchInput input;
        input.surface = mx::guide::SurfaceVolume::computeVolume(source, ctx, nullptr);
        if (!input.surface) return BuildResult{nullptr, BuildFailure::NoPatientSurface, "no surface volume"};
        guide->getLRSpacing(input.spacing);
        input.clipBoxes = mx::guide::NodeSolids::clipBoxes(guide.get(), maxillary, mx::guide::NodeSolids::kClipDistalOffset +
                                                                                        mx::guide::ArchEnds::kBuildReach);
        input.thickness = guide->thickness();
        input.extraReach = mx::guide::PreviewArch::kBuildExtraReach;
        input.maxillary = maxillary;
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const vtkSmartPointer<vtkPolyData> bone = mx::guide::Undercuts::connectedIsoSurface(iso, identity, source.nodes);
        if (!bone) return BuildResult{nullptr, BuildFailure::NoPatientSurface, "no bone surface"};
        BuildSnapshot snap;
        snap.type = 2;
        snap.thickness = guide->thickness();
        snap.resolution = guide->resolution;
        snap.archEnds = mx::guide::ArchEnds::of(*guide, maxillary);
        snap.makeArch = [input](MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
        snap.archSurface = [source] { return mx::guide::SurfaceVolume::guideSurface(source); };
        const bool maxilla = maxillary;
        snap.patientSurface = [bone, maxilla](const double bounds[6], MXVolumeContext&) {
            return mx::guide::PatientSurface::safeClipModel(bone, bounds, maxilla);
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
        BuildResult r = pipeline.run(snap);
        // What the build's control keeps of it and shows.
        if (r.mesh) r.mesh = BuildPipeline::keepLargeRegions(r.mesh);
        return r;
    }

    // Which of the points lie inside the closed guide.
    static std::vector<bool> insideOf(vtkPoints* points, vtkPolyData* built) {
        auto probe = vtkSmartPointer<vtkPolyData>::New();
        probe->SetPoints(points);
        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(probe);
        enclosed->SetSurfaceData(built);
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        std::vector<bool> inside(size_t(points->GetNumberOfPoints()));
        for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) inside[size_t(i)] = enclosed->IsInside(i) != 0;
        return inside;
    }

    // The vertices of the whole iso-surface (spikes and loose blobs included) inside the guide.
    vtkIdType isoVerticesInside(vtkPolyData* built) const {
        double b[6];
        built->GetBounds(b);
        auto near = vtkSmartPointer<vtkPoints>::New();
        for (vtkIdType i = 0; i < iso->GetNumberOfPoints(); ++i) {
            const double* p = iso->GetPoint(i);
            if (p[0] > b[0] && p[0] < b[1] && p[1] > b[2] && p[1] < b[3] && p[2] > b[4] && p[2] < b[5])
                near->InsertNextPoint(p);
        }
        const std::vector<bool> enclosed = insideOf(near, built);
        return vtkIdType(std::count(enclosed.begin(), enclosed.end(), true));
    }

    // The vertices of the iso-surface's pieces at least a voxel's diagonal long along some axis (the
    // bone, the spikes, the blobs the grid can hold; not the specks of the noise): how many lie
    // inside the guide, and the distance from it of the nearest outside it.
    struct HeldPieces {
        vtkIdType inside = 0;
        double nearest = 1e9;
    };
    HeldPieces heldPiecesAgainst(vtkPolyData* built, double voxel) const {
        vtkNew<vtkPolyDataConnectivityFilter> regions;
        regions->SetInputData(iso);
        regions->SetExtractionModeToAllRegions();
        regions->ColorRegionsOn();
        regions->Update();
        vtkPolyData* labelled = regions->GetOutput();
        vtkDataArray* region = labelled->GetPointData()->GetArray("RegionId");
        std::vector<std::array<double, 6>> extent;
        for (vtkIdType i = 0; i < labelled->GetNumberOfPoints(); ++i) {
            const size_t r = size_t(region->GetTuple1(i));
            if (extent.size() <= r) extent.resize(r + 1, {1e9, -1e9, 1e9, -1e9, 1e9, -1e9});
            const double* p = labelled->GetPoint(i);
            for (int a = 0; a < 3; ++a)
                extent[r][size_t(2 * a)] = std::min(extent[r][size_t(2 * a)], p[a]),
                extent[r][size_t(2 * a + 1)] = std::max(extent[r][size_t(2 * a + 1)], p[a]);
        }
        double b[6];
        built->GetBounds(b);
        auto near = vtkSmartPointer<vtkPoints>::New();
        for (vtkIdType i = 0; i < labelled->GetNumberOfPoints(); ++i) {
            const auto& e = extent[size_t(region->GetTuple1(i))];
            if (std::max({e[1] - e[0], e[3] - e[2], e[5] - e[4]}) < std::sqrt(3.0) * voxel) continue;
            const double* p = labelled->GetPoint(i);
            if (p[0] > b[0] - 1 && p[0] < b[1] + 1 && p[1] > b[2] - 1 && p[1] < b[3] + 1 && p[2] > b[4] - 1 && p[2] < b[5] + 1)
                near->InsertNextPoint(p);
        }
        const std::vector<bool> enclosed = insideOf(near, built);
        vtkNew<vtkImplicitPolyDataDistance> distance;
        distance->SetInput(built);
        HeldPieces out;
        for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i) {
            if (enclosed[size_t(i)]) {
                ++out.inside;
                continue;
            }
            out.nearest = std::min(out.nearest, std::abs(distance->EvaluateFunction(near->GetPoint(i))));
        }
        return out;
    }

    bool maxillary = false;
    double up = 1.0;
    std::shared_ptr<mx::MXDrillGuide> guide = std::make_shared<mx::MXDrillGuide>();
    std::vector<mx::MXDrillSleevePtr> sleeves;
    vtkSmartPointer<vtkPolyData> iso;  // the whole iso-surface with the spikes
    std::vector<vtkIdType> tips;

private:
    std::optional<NoisyJaw> jaw_;
    vtkNew<vtkCellLocator> locator_;
};

// Either jaw, at the noise of a typical CT and at twice that: the loose spikes and blobs nearer to
// a node than any bone never stand for the bone.
TEST(BoneSupportedGuideOnANoisyCT, BuildsOnePieceAlongTheNodesWithNoBoneVertexInside) {
    // At the type's default resolution and at the coarsest the window allows.
    const struct {
        mx::phantom::Jaw jaw;
        double noise;
        double resolution;
    } cases[] = {{mx::phantom::Jaw::Mandible, 60.0, mx::MXBSDrillGuideDefaultResolution},
                 {mx::phantom::Jaw::Maxilla, 60.0, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Maxilla, 120.0, mx::MXBSDrillGuideMinResolution}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(mx::phantom::jawName(c.jaw)) + ", noise " + std::to_string(int(c.noise)));
        NoisyBoneGuide jaw(c.jaw, c.noise);
        ASSERT_TRUE(jaw.ready());
        jaw.guide->resolution = c.resolution;
        const BuildResult r = jaw.build();
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        ASSERT_TRUE(r.mesh);
        EXPECT_EQ(BuildPipeline::countParts(r.mesh), 1);
        EXPECT_EQ(jaw.isoVerticesInside(r.mesh), 0);
        // Along the nodes from the first to the last (a splinter's guide is a few mm wide).
        double b[6];
        r.mesh->GetBounds(b);
        for (const N3Vector& node : jaw.guide->guideCurvedPath().nodes()) {
            EXPECT_GT(node.x, b[0] + 1.0);
            EXPECT_LT(node.x, b[1] - 1.0);
            EXPECT_GT(node.y, b[2]);
            EXPECT_LT(node.y, b[3]);
        }
        // The spikes stand where the guide lies: their tips are under it, not beside it.
        int covered = 0;
        for (const vtkIdType tip : jaw.tips) {
            const double* p = jaw.iso->GetPoint(tip);
            covered += p[0] > b[0] && p[0] < b[1] && p[1] > b[2] && p[1] < b[3] && p[2] > b[4] && p[2] < b[5];
        }
        EXPECT_GE(covered, int(jaw.tips.size()) - 2);
    }
}

// A node clicked 32 mm beyond the crest, among nodes along the ridge (a click that hit the skull
// behind the ridge): the guide's band runs from its neighbours to it through empty space, and the
// guide falls into pieces. The refusal names that node as the guide window numbers it, where the
// pieces lie and what to change: deleting the node builds the guide in one piece.
TEST(BoneSupportedGuideOnANoisyCT, AStrayNodeIsNamedInTheRefusalAndDeletingItBuildsOnePiece) {
    NoisyBoneGuide jaw(mx::phantom::Jaw::Maxilla, 60.0);
    ASSERT_TRUE(jaw.ready());
    const mx::phantom::Geometry& g = jaw.geometry();
    jaw.guide->resolution = mx::MXBSDrillGuideMinResolution;
    // Two more nodes on the ridge, over the first premolars.
    for (const int tooth : {14, 24}) {
        const mx::phantom::Point3 p = g.archPoint(g.tooth(tooth)->arcPosition, 0, g.occlusalZ());
        double node[3];
        ASSERT_TRUE(jaw.pick(p.x, p.y, node));
        jaw.guide->insertDrillGuideNodeAtPosition(node);
    }
    const mx::phantom::Point3 over = g.archPoint(g.tooth(11)->arcPosition, 0, g.crestZ - 32.0 * jaw.up);
    const double strayAt[3] = {over.x, over.y, over.z};
    // Farther from every node than the nodes are from one another: the guide puts it at an end.
    const int stray = jaw.guide->insertDrillGuideNodeAtPosition(strayAt) + 1;
    ASSERT_EQ(jaw.guide->nodeCount(), 6);

    // Named before the build, by the arch the other nodes and the sleeves form.
    std::vector<mx::guide::BuildSleeve> planned;
    for (const auto& sleeve : jaw.sleeves) planned.push_back({sleeve, false});
    const std::vector<mx::guide::GuideParts::StrayNode> before = mx::guide::GuideParts::strays(
        mx::guide::BoneRegion::nodesOf(*jaw.guide), mx::guide::GuideParts::sleeveAxes(planned));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].node, stray);
    // The nearest of the other nodes (the one over the front teeth, not its neighbour in the list).
    const std::vector<mx::guide::GuideParts::Node> nodes = mx::guide::BoneRegion::nodesOf(*jaw.guide);
    int nearest = 0;
    for (int i = 1; i <= 6; ++i) {
        auto d = [&](int k) {
            const auto &a = nodes[size_t(k - 1)], &b = nodes[size_t(stray - 1)];
            return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        };
        if (i != stray && (nearest == 0 || d(i) < d(nearest))) nearest = i;
    }
    EXPECT_EQ(before[0].nearest, nearest);
    EXPECT_GT(before[0].offArch, 30.0);

    const BuildResult refused = jaw.build();
    ASSERT_EQ(refused.failure, BuildFailure::None) << refused.reason;
    const std::vector<mx::guide::GuidePiece> pieces = BuildPipeline::pieces(refused.mesh);
    ASSERT_GE(pieces.size(), 2u);
    const mx::guide::GuideParts::Finding finding =
        mx::guide::GuideParts::find(pieces, mx::guide::BoneRegion::nodesOf(*jaw.guide));
    ASSERT_EQ(finding.strays.size(), 1u);
    EXPECT_EQ(finding.strays[0].node, stray);
    EXPECT_GT(finding.strays[0].offArch, 30.0);
    // Every other node lies along a piece.
    std::vector<int> along;
    for (const auto& piece : finding.pieces) along.insert(along.end(), piece.nodes.begin(), piece.nodes.end());
    for (int node = 1; node <= 6; ++node)
        EXPECT_EQ(std::count(along.begin(), along.end(), node), node == stray ? 0 : 1) << "node #" << node;
    const QString told = mx::guide::GuideParts::message(finding);
    SCOPED_TRACE(told.toStdString());
    EXPECT_TRUE(told.startsWith(QStringLiteral("The Drill Guide falls into %1 separate parts").arg(pieces.size())));
    EXPECT_TRUE(told.contains(QStringLiteral("part 1 along guide nodes #%1").arg(stray == 1 ? 2 : 1)));
    EXPECT_TRUE(told.contains(QStringLiteral("Guide node #%1 lies ").arg(stray)));
    EXPECT_TRUE(told.contains(QStringLiteral("the nearest of those nodes, #%1,").arg(nearest)));
    EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #%1 ").arg(stray)));
    // Neither the width (which shapes nothing) nor the thickness (a thicker guide may run up the
    // bone to the stray node in one piece: no guide to seat either).
    EXPECT_FALSE(told.contains(QStringLiteral("width"), Qt::CaseInsensitive));
    EXPECT_FALSE(told.contains(QStringLiteral("thick"), Qt::CaseInsensitive));

    jaw.guide->removeDrillGuideNodeAtIndex(stray - 1);
    const BuildResult r = jaw.build();
    ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
    EXPECT_EQ(BuildPipeline::countParts(r.mesh), 1);
    EXPECT_EQ(jaw.isoVerticesInside(r.mesh), 0);
}

// The noise of a CT leaves hundreds of loose specks on its bone surface, a few points a few
// hundredths of a millimetre across, some in the soft tissue where the guide lies. Noise of 60,
// 120 and 150 HU with several seeds, either jaw, at the type's default resolution and at the
// coarsest: the specks neither block the guide nor are a cause to refuse it. It builds in one
// piece with no vertex of a piece the grid can hold (the bone, the spikes, a blob at least a
// voxel's diagonal long) inside it and keeps its clearance from them.
TEST(BoneSupportedGuideOnANoisyCT, SpecksSmallerThanAVoxelNeitherBlockNorRefuseTheGuide) {
    const struct {
        mx::phantom::Jaw jaw;
        double noise;
        int seed;
        double resolution;
    } cases[] = {{mx::phantom::Jaw::Maxilla, 150.0, 3, mx::MXBSDrillGuideDefaultResolution},
                 {mx::phantom::Jaw::Maxilla, 150.0, 5, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Maxilla, 120.0, 7, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Maxilla, 60.0, 8, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Mandible, 150.0, 3, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Mandible, 150.0, 5, mx::MXBSDrillGuideDefaultResolution},
                 {mx::phantom::Jaw::Mandible, 120.0, 6, mx::MXBSDrillGuideMinResolution},
                 {mx::phantom::Jaw::Mandible, 60.0, 4, mx::MXBSDrillGuideMinResolution}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << mx::phantom::jawName(c.jaw) << ", noise " << c.noise << ", seed " << c.seed << ", at "
                                        << c.resolution << " mm");
        NoisyBoneGuide jaw(c.jaw, c.noise, c.seed);
        ASSERT_TRUE(jaw.ready());
        jaw.guide->resolution = c.resolution;
        const BuildResult r = jaw.build();
        ASSERT_EQ(r.failure, BuildFailure::None) << r.reason;
        ASSERT_TRUE(r.mesh);
        EXPECT_EQ(BuildPipeline::countParts(r.mesh), 1);
        const NoisyBoneGuide::HeldPieces held = jaw.heldPiecesAgainst(r.mesh, c.resolution);
        EXPECT_EQ(held.inside, 0);
        EXPECT_GE(held.nearest, 0.1 - c.resolution / 10);
    }
}

}  // namespace boneguide_test
