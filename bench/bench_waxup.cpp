// The wax-up of a 14-tooth arch (crown shapes of the build's bundle, positions 1 to 7 of both
// sides of the jaw phantom, scaled to the phantom's crowns and standing on its ridge) with the
// phantom's intra-oral scan as the working model:
// - BM_WaxUpGrid: the voxel union at the automatic spacing of this machine's voxel budget (goals:
//   at most 30 s, peak resident memory at most 10 GiB, 0 boundary edges);
// - BM_WaxUpMeshBoolean: the mesh mode on the same meshes (the teeth chained through VTK's
//   vtkBooleanOperationPolyDataFilter), for comparison: time and open edges.
// Counters: the result's triangles, boundary edges and shells (and the scan's own pieces), the grid spacing (mm), the peak
// resident memory of the process so far (GiB). Not run by the tests.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <sys/resource.h>

#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cmath>
#include <vector>

#include "platform/Log.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"
#include "tests/support/BenchFolders.h"

namespace {

using namespace mx;

constexpr double kPi = 3.14159265358979323846;

double peakGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0 / (1024.0 * 1024.0 * 1024.0);
}

// The phantom's scan and 14 crowns over its ridge, in CT patient space.
const teeth::WaxUpSnapshot& scene() {
    static const teeth::WaxUpSnapshot snapshot = [] {
        teeth::WaxUpSnapshot s;
        phantom::Parameters parameters;
        std::optional<phantom::Volume> volume = phantom::generate(parameters);
        const phantom::Geometry& g = volume->geometry;
        s.maxillary = g.jaw == phantom::Jaw::Maxilla;
        s.workingModel = mxtest::toPolyData(phantom::intraOralScan(g, phantom::ScanParameters{}));
        teeth::ShapeCache shapes([](const QString& name) { return QStringLiteral(MX_BUNDLE_DIR "/teeth/") + name + QStringLiteral(".stl"); });
        const int quadrants[2] = {s.maxillary ? 1 : 4, s.maxillary ? 2 : 3};
        for (int quadrant : quadrants)
            for (int position = 1; position <= 7; ++position) {
                const int number = quadrant * 10 + position;
                const phantom::Tooth* tooth = g.tooth(number);
                if (!tooth) continue;
                const QString shapeNumber = QString::number(number) + QStringLiteral("1");
                vtkSmartPointer<vtkPolyData> shape = shapes.shapeForShapeNumber(shapeNumber);
                if (!shape) continue;
                vtkSmartPointer<vtkPolyData> scaled = teeth::Shapes::scaledToWidth(shape, tooth->mesioDistal);
                double b[6];
                scaled->GetBounds(b);
                // Along the arch: x of the shape on the arch's tangent; its base on the crest.
                const phantom::Point3 a = g.archPoint(tooth->arcPosition - 0.5, 0, 0);
                const phantom::Point3 c = g.archPoint(tooth->arcPosition + 0.5, 0, 0);
                const double angle = std::atan2(c.y - a.y, c.x - a.x) * 180.0 / kPi;
                auto t = vtkSmartPointer<vtkTransform>::New();
                t->PostMultiply();
                t->Translate(-(b[0] + b[1]) / 2, -(b[2] + b[3]) / 2, g.toothDirection > 0 ? -b[4] : -b[5]);
                t->RotateZ(angle);
                t->Translate(tooth->crest.x, tooth->crest.y, tooth->crest.z);
                auto move = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
                move->SetInputData(scaled);
                move->SetTransform(t);
                move->Update();
                s.teeth.push_back(teeth::WaxUpTooth{move->GetOutput(), shapeNumber, false});
            }
        return s;
    }();
    return snapshot;
}

void report(benchmark::State& state, const teeth::WaxUpResult& result) {
    vtkPolyData* mesh = result.mesh;
    state.counters["teeth"] = double(scene().teeth.size());
    // The scan's own pieces, beside the result's shells.
    static const double scanShells = double(mxtest::shells(scene().workingModel));
    state.counters["scanShells"] = scanShells;
    state.counters["triangles"] = mesh ? double(mesh->GetNumberOfCells()) : 0.0;
    state.counters["boundaryEdges"] = mesh ? double(mxtest::boundaryEdgeCount(mesh)) : -1.0;
    state.counters["shells"] = mesh ? double(mxtest::shells(mesh)) : 0.0;
    state.counters["spacing"] = result.spacing;
    state.counters["failure"] = double(int(result.failure));
    state.counters["peakGiB"] = peakGiB();
}

void BM_WaxUpGrid(benchmark::State& state) {
    const teeth::WaxUpSnapshot& s = scene();
    MXVolumeContext context;
    teeth::WaxUpResult result;
    for (auto _ : state) result = teeth::WaxUp::build(s, context);
    report(state, result);
}
BENCHMARK(BM_WaxUpGrid)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_WaxUpMeshBoolean(benchmark::State& state) {
    teeth::WaxUpSnapshot s = scene();
    s.options.useVtkBoolean = true;
    MXVolumeContext context;
    teeth::WaxUpResult result;
    for (auto _ : state) result = teeth::WaxUp::build(s, context);
    report(state, result);
}
BENCHMARK(BM_WaxUpMeshBoolean)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The plug-in's log and preferences go to a folder of the run's own.
    const mxtest::BenchFolders folders;
    QCoreApplication app(argc, argv);
    {
        platform::LogCapture quiet;
        scene();  // the phantom, its scan and the teeth before the clocks run
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
