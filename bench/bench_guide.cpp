// The surgical guide's preview on the jaw phantom's intra-oral scan as the working model (tooth
// supported, 12 nodes along the arch, 6 sleeves):
// - BM_SurfaceVolume: the worker's surface volume of the scan at the 0.5 mm preview spacing
//   (goal: at most 1 s);
// - BM_GuidePreview/<edit>: one preview after an edit (a node added, the thickness changed, the
//   sleeves' fit factor changed) on one thread: clip boxes, the 6 hole tubes, the arch (grid,
//   intersection, smoothing, iso-surface), the 6 sleeve rings and the guide information (goal: at
//   most 150 ms per edit);
// - BM_GuidePreviewPlainVtk: the same grid meshed with plain VTK filters (vtkImageGaussianSmooth of
//   the same deviation + vtkMarchingCubes at the same contour value), for comparison;
// - BM_GuideInfo: the guide information from the arch and 6 tube bounds (goal: at most 1 ms);
// - BM_ExtendedBoundaries/<search>: the scan's open border pulled down to its lowest level, border
//   points matched by exact-coordinate hash (0) or by comparing every pair (1);
// - BM_FullBuild: the final build of a full-arch guide with 6 sleeves (in 6 gaps of the phantom's
//   dentition, the other 8 teeth bearing it), at the automatic resolution the machine's real memory
//   budget allows, end to end (arch from the nodes, union with the sleeves, fine grid, mesh); goals:
//   at most 10 s on a quiet machine of 8 cores and a peak resident size of at most 3 GiB, the result
//   watertight (counters open_edges, non_manifold_edges, shells, peak_rss_gib = the process's peak
//   so far); each stage's seconds and processor seconds (stageN_s, stageN_cpu_s, all threads; cpu_s
//   for the build);
// - BM_FullBuildVtkBoolean: the same union and hole difference with vtkBooleanOperationPolyDataFilter
//   on the same meshes, for comparison: the arch (decimated to 20,000 triangles so that the run ends
//   in minutes) united with the 6 placed sleeve shapes, then the 6 hole tubes subtracted; the patient
//   surface is left out (an open scan is no operand of a mesh boolean). Counters: seconds, open and
//   non-manifold edges of the result, and empty_steps: operations that gave an empty mesh (the
//   next one then starts from their input).
// - BM_GuideCleanUp/<method>: the built guide's corners at one place joined and its flat triangles
//   dropped, on a mesh of a million triangles with a thousand points piled at each of two places
//   (as a facet refined again and again piles them): the build's sorted clean-up (0) and
//   vtkCleanPolyData with a tolerance of 0 (1), whose binned locator slows down where points pile
//   up; goal for the build's: at most 1 s.
// Log lines are captured (not printed) while the benchmarks run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkCleanPolyData.h>
#include <vtkCylinderSource.h>
#include <vtkDecimatePro.h>
#include <vtkFeatureEdges.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkTriangleFilter.h>
#include <vtkImageData.h>
#include <vtkImageGaussianSmooth.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/Log.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SleeveShapes.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeToolkit.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/PhantomGuide.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/PhantomScan.h"
#include "tests/support/BenchFolders.h"

namespace {

using namespace mx;
namespace mg = mx::guide;
using mg::SurfaceSource;
using mg::SurfaceVolume;

constexpr int kNodes = 12;
constexpr double kPreviewSpacing = 0.5;
// Teeth that get an implant (36 and 46 are the phantom's gaps).
constexpr int kImplantTeeth[6] = {46, 44, 42, 32, 34, 36};

MXVolumeContext machine() {
    MXVolumeContext context;
    context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    return context;
}

struct Scene {
    SurfaceSource source;
    std::shared_ptr<MXVolumeData> volume;
    std::vector<std::array<double, 3>> nodes;  // along the arch, right to left
    std::vector<MXDrillSleevePtr> sleeves;
    vtkSmartPointer<vtkPoints> unitShapePoints;  // a closed unit cylinder along z
    bool maxillary = false;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene made;
        phantom::Parameters parameters;
        std::optional<phantom::Volume> volume = phantom::generate(parameters);
        const phantom::Geometry& g = volume->geometry;
        made.maxillary = g.jaw == phantom::Jaw::Maxilla;
        made.source.mesh = mxtest::toPolyData(phantom::intraOralScan(g, phantom::ScanParameters{}));
        made.source.maxillary = made.maxillary;
        made.source.spacing[0] = made.source.spacing[1] = made.source.spacing[2] = kPreviewSpacing;
        MXVolumeContext context = machine();
        made.volume = SurfaceVolume::computeVolume(made.source, context, nullptr);

        // Nodes on the occlusal surface, evenly along the teeth.
        std::vector<phantom::Tooth> teeth = g.teeth;
        std::sort(teeth.begin(), teeth.end(), [](const auto& a, const auto& b) { return a.arcPosition < b.arcPosition; });
        const double s0 = teeth.front().arcPosition, s1 = teeth.back().arcPosition;
        for (int i = 0; i < kNodes; ++i) {
            const double s = s0 + (s1 - s0) * i / (kNodes - 1);
            const phantom::Point3 p = g.archPoint(s, 0, g.occlusalZ());
            made.nodes.push_back({p.x, p.y, p.z});
        }
        // Sleeves on the crest, their axes towards the root tips.
        for (int number : kImplantTeeth) {
            const phantom::Tooth* tooth = g.tooth(number);
            auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
            const double collar[3] = {tooth->crest.x, tooth->crest.y, tooth->crest.z};
            const double tangent[3] = {0, 0, -g.toothDirection};
            sleeve->setCollarPoint(collar);
            sleeve->setTangent(tangent);
            made.sleeves.push_back(sleeve);
        }
        auto cylinder = vtkSmartPointer<vtkCylinderSource>::New();
        cylinder->SetRadius(0.5);
        cylinder->SetHeight(1.0);
        cylinder->SetResolution(40);
        auto turn = vtkSmartPointer<vtkTransform>::New();
        turn->RotateX(90.0);
        auto place = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        place->SetInputConnection(cylinder->GetOutputPort());
        place->SetTransform(turn);
        place->Update();
        made.unitShapePoints = place->GetOutput()->GetPoints();
        return made;
    }();
    return s;
}

std::unique_ptr<MXDrillGuide> guideWithNodes(int count) {
    auto guide = std::make_unique<MXDrillGuide>();
    guide->setType(MXDrillGuideTypeToothSupported);
    for (int i = 0; i < count; ++i) guide->insertDrillGuideNodeAtPosition(scene().nodes[size_t(i)].data());
    return guide;
}

// The hole above a sleeve. Until the sleeve shapes answer, a stand-in of the same size: a 40-sided
// tube 15 mm long over the sleeve's far end, of radius outerRadius + 0.44 thickness - 1.
vtkSmartPointer<vtkPolyData> holeTube(const MXDrillSleeve& sleeve, float thickness, int* standIns) {
    if (vtkSmartPointer<vtkPolyData> tube = mg::SleeveShapes::topTube(sleeve, thickness, true)) return tube;
    ++*standIns;
    double start[3], end[3], t[3];
    sleeve.axisSegment(start, end);
    sleeve.getTangent(t);
    const double n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    const double far[3] = {end[0] - 15.0 * t[0] / n, end[1] - 15.0 * t[1] / n, end[2] - 15.0 * t[2] / n};
    return MXMeshUtilities::tubeLight(sleeve.outerRadius() + 0.44 * thickness - 1.0, 40, end, far);
}

vtkSmartPointer<vtkPolyData> sleeveRing(const MXDrillSleeve& sleeve, int* standIns) {
    double start[3], end[3];
    sleeve.axisSegment(start, end);
    if (vtkSmartPointer<vtkPolyData> ring = mg::SleeveShapes::ring(sleeve.innerRadius(), sleeve.outerRadius(), start, end))
        return ring;
    ++*standIns;
    return MXMeshUtilities::tubeLight(sleeve.outerRadius(), 40, start, end);
}

struct PreviewResult {
    vtkIdType archPoints = 0;
    int rings = 0;
    double archMs = 0;
};

// One preview of the guide: what the driver does after an edit, on the calling thread.
PreviewResult preview(MXDrillGuide& guide, int* standIns) {
    const Scene& s = scene();
    MXVolumeContext context = machine();
    mg::ArchInput input;
    input.surface = s.volume;
    guide.getLRSpacing(input.spacing);
    input.clipBoxes = mg::NodeSolids::clipBoxes(&guide, s.maxillary);
    for (const auto& sleeve : s.sleeves) input.holes.push_back(holeTube(*sleeve, guide.thickness(), standIns));
    input.thickness = guide.thickness();
    input.maxillary = s.maxillary;
    const auto t0 = std::chrono::steady_clock::now();
    vtkSmartPointer<vtkPolyData> arch = mg::PreviewArch::build(input, context);
    const auto t1 = std::chrono::steady_clock::now();
    PreviewResult result;
    result.archMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    for (const auto& sleeve : s.sleeves)
        if (sleeveRing(*sleeve, standIns)) ++result.rings;
    std::vector<mg::BuildSleeve> sleeves;
    for (const auto& sleeve : s.sleeves) sleeves.push_back({sleeve, false});
    if (arch) result.archPoints = arch->GetNumberOfPoints();
    mg::Info::update(guide, arch, sleeves, mg::UndercutOptions{}, context);
    return result;
}

void BM_SurfaceVolume(benchmark::State& state) {
    const Scene& s = scene();
    platform::LogCapture log;
    int64_t voxels = 0;
    for (auto _ : state) {
        MXVolumeContext context = machine();
        std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(s.source, context, nullptr);
        voxels = volume ? volume->extent() : 0;
        log.clear();
    }
    state.counters["scan_points"] = double(s.source.mesh->GetNumberOfPoints());
    state.counters["voxels"] = double(voxels);
}
BENCHMARK(BM_SurfaceVolume)->Unit(benchmark::kMillisecond)->Iterations(3);

// Edits: 0 a node added (the twelfth), 1 the thickness changed, 2 the sleeves' fit factor changed.
void BM_GuidePreview(benchmark::State& state) {
    const Scene& s = scene();
    const int edit = int(state.range(0));
    std::unique_ptr<MXDrillGuide> guide = guideWithNodes(edit == 0 ? kNodes - 1 : kNodes);
    platform::LogCapture log;
    int standIns = 0;
    PreviewResult last;
    double archMs = 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (edit == 0 && guide->nodeCount() == kNodes) guide->removeDrillGuideNodeAtIndex(kNodes - 1);
        log.clear();
        state.ResumeTiming();
        ++step;
        if (edit == 0) guide->insertDrillGuideNodeAtPosition(s.nodes[kNodes - 1].data());
        if (edit == 1) guide->setThickness(step % 2 ? 2.5f : 2.0f);
        if (edit == 2)
            for (const auto& sleeve : s.sleeves) sleeve->setFitFactor(step % 2 ? 1.10f : 1.05f);
        last = preview(*guide, &standIns);
        archMs += last.archMs;
    }
    for (const auto& sleeve : s.sleeves) sleeve->setFitFactor(1.05f);
    state.counters["nodes"] = double(guide->nodeCount());
    state.counters["arch_points"] = double(last.archPoints);
    state.counters["rings"] = double(last.rings);
    state.counters["arch_ms"] = archMs / double(std::max<int64_t>(1, state.iterations()));
    state.counters["resolution"] = guide->resolution;
    state.counters["memory"] = guide->memoryUsage;
    // Shapes still built by the bench's stand-ins (0 once the sleeve shapes answer).
    state.counters["stand_ins"] = double(standIns) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_GuidePreview)->Arg(0)->Arg(1)->Arg(2)->ArgName("edit")->Unit(benchmark::kMillisecond)->Iterations(10);

// The grid the preview meshes: clip boxes, holes, intersection (owned by the caller, std::free).
float* previewGrid(const MXDrillGuide& guide, double bounds[6]) {
    const Scene& s = scene();
    MXVolumeContext context = machine();
    MXVolumeToolkit toolkit(context);
    float* grid = static_cast<float*>(std::malloc(s.volume->dataSize()));
    s.volume->getBounds(bounds);
    const double spacing[3] = {kPreviewSpacing, kPreviewSpacing, kPreviewSpacing};
    toolkit.addToBlankVolumeData(grid, mg::NodeSolids::clipBoxes(&guide, s.maxillary), bounds, spacing);
    int standIns = 0;
    for (const auto& sleeve : s.sleeves) toolkit.substractToVolumeData(grid, holeTube(*sleeve, guide.thickness(), &standIns), bounds, spacing);
    s.volume->intersectionWithVolumeData(grid);
    return grid;
}

void BM_GuidePreviewPlainVtk(benchmark::State& state) {
    std::unique_ptr<MXDrillGuide> guide = guideWithNodes(kNodes);
    platform::LogCapture log;
    double bounds[6];
    float* grid = previewGrid(*guide, bounds);
    const double spacing[3] = {kPreviewSpacing, kPreviewSpacing, kPreviewSpacing};
    int dims[3];
    for (int a = 0; a < 3; ++a) dims[a] = int(std::ceil((bounds[2 * a + 1] - bounds[2 * a]) / spacing[a]));
    MXVolumeContext context = machine();
    MXVolumeToolkit toolkit(context);
    const double sigma = toolkit.standardDeviationFromSpacing(spacing);
    const float contour = mg::PreviewArch::contourValue(guide->thickness());
    vtkIdType points = 0;
    for (auto _ : state) {
        auto image = vtkSmartPointer<vtkImageData>::New();
        image->SetDimensions(dims);
        image->SetSpacing(spacing[0], spacing[1], spacing[2]);
        image->SetOrigin(bounds[0], bounds[2], bounds[4]);
        image->AllocateScalars(VTK_FLOAT, 1);
        std::memcpy(image->GetScalarPointer(), grid, size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]) * sizeof(float));
        auto smooth = vtkSmartPointer<vtkImageGaussianSmooth>::New();
        smooth->SetInputData(image);
        smooth->SetDimensionality(3);
        smooth->SetStandardDeviations(sigma, sigma, sigma);
        auto cubes = vtkSmartPointer<vtkMarchingCubes>::New();
        cubes->SetInputConnection(smooth->GetOutputPort());
        cubes->SetValue(0, contour);
        cubes->ComputeNormalsOn();
        cubes->Update();
        points = cubes->GetOutput()->GetNumberOfPoints();
    }
    std::free(grid);
    state.counters["arch_points"] = double(points);
    state.counters["voxels"] = double(dims[0]) * dims[1] * dims[2];
}
BENCHMARK(BM_GuidePreviewPlainVtk)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GuideInfo(benchmark::State& state) {
    const Scene& s = scene();
    std::unique_ptr<MXDrillGuide> guide = guideWithNodes(kNodes);
    // The arch stands in as the two corners of the surface's bounds.
    double archBounds[6];
    s.volume->getBounds(archBounds);
    vtkNew<vtkPoints> corners;
    corners->InsertNextPoint(archBounds[0], archBounds[2], archBounds[4]);
    corners->InsertNextPoint(archBounds[1], archBounds[3], archBounds[5]);
    vtkNew<vtkPolyData> arch;
    arch->SetPoints(corners);
    std::vector<mg::BuildSleeve> sleeves;
    for (const auto& sleeve : s.sleeves) sleeves.push_back({sleeve, false});
    platform::LogCapture log;
    for (auto _ : state) {
        MXVolumeContext context = machine();
        mg::Info::update(*guide, arch, sleeves, mg::UndercutOptions{}, context);
        log.clear();
    }
    state.counters["resolution"] = guide->resolution;
    state.counters["memory"] = guide->memoryUsage;
}
BENCHMARK(BM_GuideInfo)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The scan's open border pulled down to its lowest level before it goes into a grid:
// /search:0 matches the border points through a hash of their exact coordinates (what the build
// runs), /search:1 compares every border point with every scan point (for comparison).
void BM_ExtendedBoundaries(benchmark::State& state) {
    vtkPolyData* mesh = scene().source.mesh;
    platform::LogCapture log;
    vtkIdType borderPoints = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            vtkSmartPointer<vtkPolyData> out = mg::PatientSurface::polydataWithExtendedBoundariesFromPolydata(mesh, false);
            benchmark::DoNotOptimize(out.Get());
        } else {
            auto out = vtkSmartPointer<vtkPolyData>::New();
            out->DeepCopy(mesh);
            auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
            edges->SetInputData(mesh);
            edges->BoundaryEdgesOn();
            edges->FeatureEdgesOff();
            edges->NonManifoldEdgesOff();
            edges->ManifoldEdgesOff();
            edges->ColoringOff();
            edges->Update();
            const double zTarget = out->GetBounds()[4];
            vtkPoints* border = edges->GetOutput()->GetPoints();
            vtkPoints* points = out->GetPoints();
            borderPoints = border ? border->GetNumberOfPoints() : 0;
            for (vtkIdType b = 0; b < borderPoints; ++b) {
                double q[3];
                border->GetPoint(b, q);
                for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
                    double p[3];
                    points->GetPoint(i, p);
                    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) points->SetPoint(i, p[0], p[1], zTarget);
                }
            }
            benchmark::DoNotOptimize(out.Get());
        }
        log.clear();
    }
    state.counters["points"] = double(mesh->GetNumberOfPoints());
    if (borderPoints > 0) state.counters["border_points"] = double(borderPoints);
}
BENCHMARK(BM_ExtendedBoundaries)->Arg(0)->ArgName("search")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ExtendedBoundaries)->Arg(1)->ArgName("search")->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The final build ----

struct FullArch {
    mxtest::PhantomGuide scene;
    mg::BuildSnapshot snapshot;
    vtkSmartPointer<vtkPolyData> arch;  // the arch from the nodes (for the VTK comparison)
};

// The full-arch guide at the automatic resolution of the real budget, as the guide information
// sets it from the arch and sleeve bounds before a build.
FullArch& fullArch() {
    static FullArch made = [] {
        FullArch f;
        mxtest::PhantomGuideRequest request;
        request.missingTeeth = std::vector<int>{46, 44, 42, 32, 34, 36};
        for (int tooth : {46, 44, 42, 32, 34, 36}) request.implants.push_back({tooth, 0.0});
        request.nodes = kNodes;
        // As in the accuracy test: sleeves over the gingiva, a band down the 7 mm crowns, thick
        // enough to stay one part.
        request.distanceFromCollar = 3.5;
        request.axialOffset = 8.0f;
        request.thickness = 4.0f;
        MXVolumeContext real;
        f.scene = mxtest::makePhantomGuide(request, real);
        f.scene.guide->autoResolution = true;
        f.snapshot = mxtest::phantomSnapshot(f.scene);
        f.arch = f.snapshot.makeArch(real);
        double bounds[6];
        mg::BuildPipeline::guideBounds(f.snapshot, f.arch, bounds);
        mg::Info::updateForBounds(*f.scene.guide, bounds, mg::UndercutOptions{true, 0, 0}, real);
        f.snapshot.resolution = f.scene.guide->resolution;
        f.snapshot.autoResolution = true;
        return f;
    }();
    return made;
}

// Processor seconds of the whole process so far (every thread, user and system).
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double peakRssGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0 / double(1ULL << 30);  // ru_maxrss is in KiB
}

// The process's peak resident size since the last reset (VmHWM, GiB); 0 when it cannot be read.
double residentHighWaterGiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
    std::fclose(status);
    return kib / double(1 << 20);
}

// Starts a new peak: VmHWM drops to the present resident size. False when the kernel refuses.
bool resetResidentHighWater() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

void BM_FullBuild(benchmark::State& state) {
    FullArch& f = fullArch();
    platform::LogCapture log;
    mg::BuildResult result;
    // Seconds from the start to each progress step and to the end: arch and union (step 1), the
    // forbidden space (2), the arch's difference (3), clearances, blur and holes (4), meshing (end).
    // The peak resident size of each stage (VmHWM, reset at every step; the reset also lowers the
    // process's own peak, so the overall peak is kept here).
    // Processor seconds (all threads) of each stage too: on a machine shared with other work the
    // stages' wall times stretch with the load, their processor time much less.
    std::array<double, 5> at{}, cpuAt{};
    std::array<double, 6> stagePeak{};
    double cpuTotal = 0;
    double peak = peakRssGiB();
    const bool perStage = resetResidentHighWater();
    double total = 0;
    for (auto _ : state) {
        MXVolumeContext context;  // the machine's real budget
        context.drillGuideType = 1;
        context.reverseUndercutVolumeDataScan = f.scene.maxillary;
        mg::BuildPipeline pipeline(context);
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = processorSeconds();
        result = pipeline.run(f.snapshot, [&](int step, int) {
            at[size_t(step)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpuAt[size_t(step)] = processorSeconds() - cpu0;
            if (perStage && step > 0) {
                stagePeak[size_t(step)] = residentHighWaterGiB();
                resetResidentHighWater();
            }
        });
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuTotal = processorSeconds() - cpu0;
        if (perStage) stagePeak[5] = residentHighWaterGiB();
    }
    if (perStage)
        for (int step = 1; step <= 5; ++step) {
            state.counters["stage" + std::to_string(step) + "_peak_gib"] = stagePeak[size_t(step)];
            peak = std::max(peak, stagePeak[size_t(step)]);
        }
    for (int step = 1; step < 5; ++step) {
        state.counters["stage" + std::to_string(step) + "_s"] = at[size_t(step)] - at[size_t(step - 1)];
        state.counters["stage" + std::to_string(step) + "_cpu_s"] = cpuAt[size_t(step)] - cpuAt[size_t(step - 1)];
    }
    state.counters["stage5_s"] = total - at[4];
    state.counters["stage5_cpu_s"] = cpuTotal - cpuAt[4];
    state.counters["cpu_s"] = cpuTotal;
    state.counters["resolution"] = f.snapshot.resolution;
    state.counters["failure"] = double(int(result.failure));
    state.counters["peak_rss_gib"] = std::max(peak, peakRssGiB());
    if (result.mesh) {
        state.counters["points"] = double(result.mesh->GetNumberOfPoints());
        // Read by coordinates, as an exported STL is (the normals duplicate points along sharp edges).
        auto merged = vtkSmartPointer<vtkStaticCleanPolyData>::New();
        merged->SetInputData(result.mesh);
        merged->Update();
        state.counters["open_edges"] = double(mxtest::openEdges(merged->GetOutput()));
        state.counters["non_manifold_edges"] = double(mxtest::nonManifoldEdges(merged->GetOutput()));
        state.counters["shells"] = double(mxtest::shells(merged->GetOutput()));
    }
}
BENCHMARK(BM_FullBuild)->Unit(benchmark::kSecond)->Iterations(1);

vtkSmartPointer<vtkPolyData> booleanOf(vtkPolyData* a, vtkPolyData* b, int operation) {
    auto boolean = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
    boolean->SetOperation(operation);
    boolean->SetInputData(0, a);
    boolean->SetInputData(1, b);
    boolean->Update();
    vtkSmartPointer<vtkPolyData> out = boolean->GetOutput();
    return out;
}

void BM_FullBuildVtkBoolean(benchmark::State& state) {
    FullArch& f = fullArch();
    platform::LogCapture log;
    // The operands, made before the clock runs: triangles only, the arch decimated.
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(f.arch);
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    decimate->SetInputConnection(triangles->GetOutputPort());
    decimate->SetTargetReduction(std::max(0.0, 1.0 - 20000.0 / double(std::max<vtkIdType>(1, f.arch->GetNumberOfCells()))));
    decimate->PreserveTopologyOn();
    decimate->Update();
    vtkSmartPointer<vtkPolyData> arch = decimate->GetOutput();
    std::vector<vtkSmartPointer<vtkPolyData>> shapes, holes;
    for (const mg::BuildSleeve& entry : f.snapshot.sleeves) {
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double s[3], e[3];
        sleeve.axisSegment(s, e, 0.45);
        auto shape = vtkSmartPointer<vtkTriangleFilter>::New();
        shape->SetInputData(mg::SleeveShapes::placeShape(f.snapshot.sleeveShape, sleeve.outerRadius(), s, e, false));
        shape->Update();
        shapes.push_back(shape->GetOutput());
        double collar[3], tangent[3], a[3], b[3];
        sleeve.getCollarPoint(collar);
        sleeve.getTangent(tangent);
        const double reach = sleeve.distanceFromCollar() + sleeve.length() + 2.0;
        MXDrillSleeve::pointsAlong(a, b, sleeve.implantLength(), -reach, collar, tangent);
        auto hole = vtkSmartPointer<vtkTriangleFilter>::New();
        hole->SetInputData(MXMeshUtilities::tubeLight(sleeve.innerRadius() * double(sleeve.fitFactor()), 55, a, b));
        hole->Update();
        holes.push_back(hole->GetOutput());
    }
    vtkSmartPointer<vtkPolyData> result;
    double seconds = 0;
    int emptySteps = 0;  // operations that gave an empty mesh (their input is kept for the next)
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        result = arch;
        emptySteps = 0;
        auto apply = [&](vtkPolyData* operand, int operation) {
            vtkSmartPointer<vtkPolyData> next = booleanOf(result, operand, operation);
            if (next && next->GetNumberOfCells() > 0) {
                result = next;
            } else {
                ++emptySteps;
            }
        };
        for (const auto& shape : shapes) apply(shape, vtkBooleanOperationPolyDataFilter::VTK_UNION);
        for (const auto& hole : holes) apply(hole, vtkBooleanOperationPolyDataFilter::VTK_DIFFERENCE);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["empty_steps"] = emptySteps;
    state.counters["arch_triangles"] = double(arch->GetNumberOfCells());
    state.counters["seconds"] = seconds;
    state.counters["points"] = double(result ? result->GetNumberOfPoints() : 0);
    state.counters["open_edges"] = double(result ? mxtest::boundaryEdgeCount(result) : -1);
    state.counters["non_manifold_edges"] = double(result ? mxtest::nonManifoldEdges(result) : -1);
}
BENCHMARK(BM_FullBuildVtkBoolean)->Unit(benchmark::kSecond)->Iterations(1);

void BM_GuideCleanUp(benchmark::State& state) {
    // A sphere of 1000 x 500 facets: its poles hold a thousand points each.
    vtkNew<vtkSphereSource> sphere;
    sphere->SetThetaResolution(1000);
    sphere->SetPhiResolution(500);
    sphere->LatLongTessellationOff();
    sphere->Update();
    vtkSmartPointer<vtkPolyData> mesh = sphere->GetOutput();
    vtkSmartPointer<vtkPolyData> clean;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            clean = mx::guide::BuildPipeline::withoutDegenerateTriangles(mesh);
        } else {
            vtkNew<vtkCleanPolyData> filter;
            filter->SetInputData(mesh);
            filter->PointMergingOn();
            filter->ToleranceIsAbsoluteOn();
            filter->SetAbsoluteTolerance(0.0);
            filter->Update();
            clean = filter->GetOutput();
        }
    }
    state.counters["triangles_in"] = double(mesh->GetNumberOfPolys());
    state.counters["points_out"] = double(clean ? clean->GetNumberOfPoints() : 0);
}
BENCHMARK(BM_GuideCleanUp)->Arg(0)->Arg(1)->ArgName("method")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const mxtest::BenchFolders folders;
    QCoreApplication app(argc, argv);
    {
        platform::LogCapture quiet;
        scene();  // the phantom, its scan and the surface volume before the clocks run
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
