// SCRATCH
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkPointData.h>
#include <map>
#include <vtkPolyDataConnectivityFilter.h>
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


#include "host/imaging/IsoSurface.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/Undercuts.h"
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkSelectEnclosedPoints.h>
namespace scratchbone_test {
using mx::MXVolumeContext;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;
// Builds bone-supported guides on noisy phantom jaws and prints how each result sits against the
// bone, with the cases chosen through environment variables. A phantom volume becomes an
// iso-surface, on which NoisyBoneGuide picks its nodes, plants loose spikes and places two
// sleeves. Its build() then feeds that surface to the pipeline, and the vertices of the whole
// surface are counted against the mesh that comes back. A jaw must pass ready() before anything
// else is asked of it, and the guide's resolution must be set before build(), which reads it. The
// test later replaces the public iso, so the order of its measurements matters.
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
    p.seed = seed;
    p.columns = 200;
    p.rows = 200;
    p.slices = 100;
    // The constructor of NoisyBoneGuide looks up these same numbers to place its sleeves, so the
    // two lists must stay in step, or a sleeve would stand where a tooth still is.
    p.missingTeeth = jaw == mx::phantom::Jaw::Mandible ? std::vector<int>{32, 42} : std::vector<int>{12, 22};
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(p);
    // An empty result leaves the guide's iso null, so ready() is false and the test moves on to
    // its next entry.
    if (!volume) return std::nullopt;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(volume->columns, volume->rows, volume->slices);
    image->SetOrigin(volume->origin.x, volume->origin.y, volume->origin.z);
    image->SetSpacing(volume->pixelSpacing, volume->pixelSpacing, volume->sliceSpacing);
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetNumberOfValues(vtkIdType(volume->hu.size()));
    // Values go over index for index, which relies on the volume being stored as VTK orders image
    // points: x fastest, then y, then z.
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
    // The locator returns the intersection nearest to the start of the line, so starting on the
    // crowns' side is what makes this the crown surface and not the far side of the bone. The hit
    // is meaningful only when this returns true.
    return locator->IntersectWithLine(from, to, 1e-6, t, hit, pcoords, subId) != 0;
}

// The surface with a thin spike standing on each of `feet`, `length` mm along the tooth direction:
// a closed needle 0.02 mm across at its foot (which lies a little inside the surface). A new mesh;
// the tips' ids are appended to `tips`.
vtkSmartPointer<vtkPolyData> withSpikes(vtkPolyData* surface, const std::vector<std::array<double, 3>>& feet,
                                        double direction, double length, std::vector<vtkIdType>& tips) {
    // Deep copies leave the input mesh untouched and keep its point ids, as new points are only
    // appended. Only points and polygons are carried over, so no per-point array shorter than the
    // new point list comes along.
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->DeepCopy(surface->GetPoints());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    polys->DeepCopy(surface->GetPolys());
    for (const auto& foot : feet) {
        vtkIdType ids[4];
        for (int k = 0; k < 3; ++k) {
            // Three base corners at 0, 120 and 240 degrees on a circle of radius 0.01 mm. They are
            // sunk 0.05 mm against the tooth direction: with direction 1 and a foot at z 12, the
            // base lies at 11.95 and the tip of a 0.3 mm spike at 12.3.
            const double a = 2.0 * 3.14159265358979 * k / 3.0;
            ids[k] = points->InsertNextPoint(foot[0] + 0.01 * std::cos(a), foot[1] + 0.01 * std::sin(a),
                                             foot[2] - 0.05 * direction);
        }
        ids[3] = points->InsertNextPoint(foot[0] + 0.02, foot[1] - 0.01, foot[2] + length * direction);
        tips.push_back(ids[3]);
        // The base and three sides run along each shared edge in opposite directions, so the
        // needle is closed and consistently wound. It shares no point with the surface, so
        // connectivity filters see it as a separate piece even though its foot is inside the bone.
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
    NoisyBoneGuide(mx::phantom::Jaw jaw, double noise, int seed) : jaw_(noisyJaw(jaw, noise, seed)) {
        // Every early return in this constructor leaves iso null, which is how ready() learns of
        // the failure.
        if (!jaw_) return;
        const mx::phantom::Geometry& g = jaw_->geometry;
        maxillary = g.jaw == mx::phantom::Jaw::Maxilla;
        up = g.toothDirection;
        // The locator holds the surface before any spike is added, so a pick can't land on a
        // spike. It must be built before the first pick below.
        locator_->SetDataSet(jaw_->iso);
        locator_->BuildLocator();
        guide->setType(mx::MXDrillGuideTypeBoneSupported);
        // The nodes run from canine to canine, at the start, middle and end of that stretch: arc
        // positions -10 and 10 would give -10, 0 and 10. The gaps of the missing lateral incisors
        // therefore fall between nodes.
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
                    // A miss here only loses one spike, whereas a missed node above abandons the
                    // whole jaw.
                    if (pick(p.x + dx, p.y + dy, foot.data())) feet.push_back(foot);
                }
        }
        // Three nodes with six tries each give at most 18 feet; at least 12 must have hit, so that
        // both spike lengths get six or more.
        if (feet.size() < 12) return;
        // Spikes of 0.3 mm (as deep as the guide's clearance band) and of 0.6 mm, loose on the whole
        // iso-surface: the view's bone surface.
        const std::vector<std::array<double, 3>> shortFeet(feet.begin(), feet.begin() + feet.size() / 2);
        // The split follows the order of picking, so short spikes stand towards the first node and
        // long ones towards the last. With all 18 feet, the first node's six and three of the
        // middle node's are short; with 13, six are short and seven long.
        const std::vector<std::array<double, 3>> longFeet(feet.begin() + feet.size() / 2, feet.end());
        iso = withSpikes(jaw_->iso, shortFeet, up, 0.3, tips);
        // The second call starts from the first one's result. The tip ids already collected stay
        // valid because existing points keep their ids.
        iso = withSpikes(iso, longFeet, up, 0.6, tips);
        for (const int tooth : maxillary ? std::vector<int>{12, 22} : std::vector<int>{32, 42}) {
            const mx::phantom::Tooth* t = g.tooth(tooth);
            auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
            // The tangent runs against the tooth direction, so the sleeve's axis points from the
            // crest into the jaw.
            const double collar[3] = {t->crest.x, t->crest.y, t->crest.z}, tangent[3] = {0, 0, -up};
            sleeve->setCollarPoint(collar);
            sleeve->setTangent(tangent);
            sleeve->setDistanceFromCollar(1.0);
            sleeves.push_back(sleeve);
        }
    }
    // iso is set only once nodes and feet were all found, and the node count also catches a node
    // that the guide did not take.
    bool ready() const { return iso != nullptr && guide->nodeCount() == 3; }
    const mx::phantom::Geometry& geometry() const { return jaw_->geometry; }

    // Where a vertical line at (x, y) first meets the iso-surface coming from the crowns' side.
    bool pick(double x, double y, double hit[3]) {
        const mx::phantom::Geometry& g = jaw_->geometry;
        // The line starts 10 mm beyond the occlusal level and ends 20 mm past it into the jaw:
        // with that level at 50 and up at 1, from 60 down to 30. A surface outside this stretch
        // counts as a miss.
        return firstHit(locator_, x, y, g.occlusalZ() + 10 * up, g.occlusalZ() - 20 * up, hit);
    }

    // The build as the 3D view makes it for a bone-supported guide at the guide's resolution, on the
    // surfaces the view takes from its iso-surface for the guide's nodes: the surface volume's, and
    // the build's patient surface and scan.
    BuildResult build() {
        MXVolumeContext ctx;
        // A fixed 8 GiB is reported whatever the machine has, so nothing that consults this figure
        // varies between machines.
        ctx.physicalMemory = [] { return uint64_t(8) << 30; };
        // The same type number goes into the context, the surface source and the snapshot; change
        // all three together.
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
        // Both surface failures in this method share one failure code, and only the reason text
        // tells them apart in the printed line.
        if (!input.surface) return BuildResult{nullptr, BuildFailure::NoPatientSurface, "no surface volume"};
        guide->getLRSpacing(input.spacing);
        input.clipBoxes = mx::guide::NodeSolids::clipBoxes(guide.get(), maxillary);
        input.thickness = guide->thickness();
        input.extraReach = mx::guide::PreviewArch::kBuildExtraReach;
        input.maxillary = maxillary;
        // The iso-surface is already in patient space, so no transform is needed.
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const vtkSmartPointer<vtkPolyData> bone = mx::guide::Undercuts::connectedIsoSurface(iso, identity, source.nodes);
        if (!bone) return BuildResult{nullptr, BuildFailure::NoPatientSurface, "no bone surface"};
        BuildSnapshot snap;
        snap.type = 2;
        snap.thickness = guide->thickness();
        snap.resolution = guide->resolution;
        // These callbacks capture by value, so they hold their own smart pointers and settings and
        // depend neither on this method's locals nor on the object itself. That is also why
        // maxillary is first copied to a local.
        snap.makeArch = [input](MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
        snap.archSurface = [source] { return mx::guide::SurfaceVolume::guideSurface(source); };
        const bool maxilla = maxillary;
        snap.patientSurface = [bone, maxilla](const double bounds[6], MXVolumeContext&) {
            return mx::guide::PatientSurface::safeClipModel(bone, bounds, maxilla);
        };
        // The pipeline gets the surface taken for the nodes, not the whole iso-surface;
        // isoVerticesInside() measures against the whole one.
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

    // The vertices of the whole iso-surface (spikes and loose blobs included) inside the guide.
    vtkIdType isoVerticesInside(vtkPolyData* built) const {
        double b[6];
        built->GetBounds(b);
        auto near = vtkSmartPointer<vtkPoints>::New();
        for (vtkIdType i = 0; i < iso->GetNumberOfPoints(); ++i) {
            const double* p = iso->GetPoint(i);
            // A point outside the guide's box can't be inside the guide, so this cheap test leaves
            // the count unchanged and spares the enclosure test most of a jaw's vertices.
            if (p[0] > b[0] && p[0] < b[1] && p[1] > b[2] && p[1] < b[3] && p[2] > b[4] && p[2] < b[5])
                near->InsertNextPoint(p);
        }
        auto probe = vtkSmartPointer<vtkPolyData>::New();
        probe->SetPoints(near);
        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->SetInputData(probe);
        enclosed->SetSurfaceData(built);
        // VTK takes this as a fraction of the guide's bounding-box diagonal: for 60 mm it comes to
        // 0.000006 mm.
        enclosed->SetTolerance(1e-7);
        enclosed->Update();
        vtkIdType inside = 0;
        for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i) inside += enclosed->IsInside(i);
        return inside;
    }

    bool maxillary = false;
    double up = 1.0;
    std::shared_ptr<mx::MXDrillGuide> guide = std::make_shared<mx::MXDrillGuide>();
    std::vector<mx::MXDrillSleevePtr> sleeves;
    vtkSmartPointer<vtkPolyData> iso;  // the whole iso-surface with the spikes
    // Ids into iso as the constructor leaves it; they do not carry over to a mesh later put in its
    // place.
    std::vector<vtkIdType> tips;

private:
    std::optional<NoisyJaw> jaw_;
    vtkNew<vtkCellLocator> locator_;
};


TEST(ScratchBone, Noise) {
    const char* env = std::getenv("SCR_BONE");
    // Without the variable, one upper jaw is built with noise 150 and seed 3.
    std::string list = env ? env : "x150s3";
    // entries: x|m noise s seed, comma separated
    size_t pos = 0;
    while (pos < list.size()) {
        size_t comma = list.find(',', pos);
        std::string e = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? list.size() : comma + 1;
        const bool maxilla = e[0] == 'x';
        const size_t sAt = e.find('s');
        // In x150s3 the s is at index 4, so the three characters from index 1 give noise 150 and
        // the rest gives seed 3. A first letter other than x means the lower jaw.
        const double noise = std::atof(e.substr(1, sAt - 1).c_str());
        const int seed = std::atoi(e.substr(sAt + 1).c_str());
        const double res = std::getenv("SCR_RES") ? std::atof(std::getenv("SCR_RES")) : mx::MXBSDrillGuideDefaultResolution;
        NoisyBoneGuide jaw(maxilla ? mx::phantom::Jaw::Maxilla : mx::phantom::Jaw::Mandible, noise, seed);
        if (!jaw.ready()) { std::printf("%s: not ready\n", e.c_str()); continue; }
        jaw.guide->resolution = res;
        if (std::getenv("SCR_HIST")) {
            vtkNew<vtkPolyDataConnectivityFilter> conn;
            conn->SetInputData(jaw.iso);
            conn->SetExtractionModeToAllRegions();
            conn->ColorRegionsOn();
            conn->Update();
            vtkPolyData* o = conn->GetOutput();
            auto* ids = o->GetPointData()->GetArray("RegionId");
            std::map<int, std::array<double, 6>> bb;
            for (vtkIdType i = 0; i < o->GetNumberOfPoints(); ++i) {
                int r = int(ids->GetTuple1(i));
                auto it = bb.find(r);
                // The box starts inside out, so the region's first point sets both ends on every
                // axis.
                if (it == bb.end()) it = bb.emplace(r, std::array<double, 6>{1e9, -1e9, 1e9, -1e9, 1e9, -1e9}).first;
                const double* p = o->GetPoint(i);
                for (int a = 0; a < 3; ++a) it->second[2 * a] = std::min(it->second[2 * a], p[a]), it->second[2 * a + 1] = std::max(it->second[2 * a + 1], p[a]);
            }
            std::map<int, int> hist;
            for (auto& [r, b] : bb) {
                double big = std::max({b[1] - b[0], b[3] - b[2], b[5] - b[4]});
                // Pieces are binned by their longest box side in steps of 0.02 mm. A 0.3 mm spike
                // is 0.35 mm tall with its sunken foot, so it falls in bin 17, printed as
                // 0.34..0.36.
                hist[int(big / 0.02)]++;
            }
            // Only bins below 1 mm are printed, which keeps the jaw itself out of the list; the
            // region total still counts it.
            for (auto& [k, n] : hist) if (k < 50) std::printf("  largest %.2f..%.2f: %d\n", k * 0.02, k * 0.02 + 0.02, n);
            std::printf("  regions %zu\n", bb.size());
        }
        auto t0 = std::chrono::steady_clock::now();
        const BuildResult r = jaw.build();
        std::printf("%s at %.2f: failure %d %s (%.1fs) deepest at %.2f %.2f %.2f\n", e.c_str(), res, int(r.failure), r.reason.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), r.deepestAt[0], r.deepestAt[1], r.deepestAt[2]);
        if (r.failure == BuildFailure::InsideScan) {
            vtkNew<vtkPolyDataConnectivityFilter> conn;
            // Finds the piece of the whole iso-surface nearest the reported deepest point; its
            // size shows whether the guide ran into a speck, a spike or the jaw.
            conn->SetInputData(jaw.iso);
            conn->SetExtractionModeToClosestPointRegion();
            conn->SetClosestPoint(r.deepestAt);
            conn->Update();
            double b[6];
            conn->GetOutput()->GetBounds(b);
            std::printf("   piece: %lld points, %lld cells, size %.4f %.4f %.4f\n", (long long)conn->GetOutput()->GetNumberOfPoints(),
                        (long long)conn->GetOutput()->GetNumberOfCells(), b[1] - b[0], b[3] - b[2], b[5] - b[4]);
        }
        if (r.mesh) {
            std::printf("   parts %d, iso inside %lld", BuildPipeline::countParts(r.mesh), (long long)jaw.isoVerticesInside(r.mesh));
            // Replaces the surface for good, so the full count must come first; the second count
            // and the nearest distance below both use the reduced surface.
            jaw.iso = mx::guide::BoneRegion::withoutSpecks(jaw.iso, res);
            std::printf(", without specks inside %lld", (long long)jaw.isoVerticesInside(r.mesh));
            vtkNew<vtkImplicitPolyDataDistance> dist;
            dist->SetInput(r.mesh);
            double b[6];
            r.mesh->GetBounds(b);
            double nearest = 1e9;
            for (vtkIdType i = 0; i < jaw.iso->GetNumberOfPoints(); ++i) {
                const double* p = jaw.iso->GetPoint(i);
                // A skipped vertex is more than 1 mm from the guide, so a printed distance up to 1
                // mm is the true minimum over the vertices. If all are skipped, the starting 1e9
                // is printed.
                if (p[0] < b[0] - 1 || p[0] > b[1] + 1 || p[1] < b[2] - 1 || p[1] > b[3] + 1 || p[2] < b[4] - 1 || p[2] > b[5] + 1) continue;
                // The distance is signed, negative inside, and the sign is dropped: a vertex 0.2
                // mm deep reads the same as one 0.2 mm clear, so read it together with the inside
                // count.
                nearest = std::min(nearest, std::abs(dist->EvaluateFunction(const_cast<double*>(p))));
            }
            std::printf(", nearest %.4f\n", nearest);
        }
    }
}
}  // namespace scratchbone_test
