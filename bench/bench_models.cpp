// The model slots with a dense intra-oral scan of the jaw phantom (about 900,000 triangles, binary
// STL, written by the phantom's scan generator):
// - BM_ImportDenseScan: the file checked, read, cleaned and put into a slot, actor ready;
// - BM_AutosaveSnapshot: the main thread's part of an autosave with four such models (meshes and
//   poses taken; the files are written on a worker);
// - BM_DecimateModelBudget and BM_QuadricDecimation: the model budget's decimation of the scan and
//   VTK's quadric decimation to the same reduction, in the same run.
// Needs an X display (`./run bench` runs under Xvfb). Dialogs are answered with their first button.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <vtkMassProperties.h>
#include <vtkPolyData.h>
#include <vtkQuadricDecimation.h>
#include <vtkSTLReader.h>
#include <vtkStaticCleanPolyData.h>

#include <chrono>

#include <cstdio>
#include <memory>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/logic/MXSTLFileCheck.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "tools/phantom/PhantomScan.h"
#include "tests/support/BenchFolders.h"

namespace {

std::unique_ptr<SRController>& controllerHolder();

// Main installs one of these before any benchmark runs. The request is ignored and a default-made
// answer goes back at once, so a dialog raised during an import cannot hold up a timed loop
// waiting for a click.
class FirstButton : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest&) override { return platform::DialogAnswer{}; }
};

// Made on the first call and kept until the process exits. QTemporaryDir then removes the folder
// together with the scan in it, so paths below it hold for the whole run.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The dense scan as a binary STL file (made once).
const QString& denseScanPath() {
    // The lambda runs on the first call only. Later calls just return the stored path, which keeps
    // them cheap enough to stand inside timed loops.
    static const QString path = [] {
        const QString file = QDir(scratch().path()).filePath(QStringLiteral("scan-dense.stl"));
        std::optional<mx::phantom::Volume> volume = mx::phantom::generate(mx::phantom::Parameters{});
        mx::phantom::ScanParameters parameters;
        parameters.refine = 5;
        mx::phantom::ScanMesh mesh = mx::phantom::intraOralScan(volume->geometry, parameters);
        mx::phantom::writeBinarySTL(mesh, file.toStdString(), "dense scan");
        return file;
    }();
    return path;
}

// Hands out the pointer itself, not the controller, so that main can empty it. A function static
// would otherwise live until after main returns, when the QApplication is already gone.
std::unique_ptr<SRController>& controllerHolder() {
    static std::unique_ptr<SRController> c;
    return c;
}

// Builds the controller on first use and shares it between the benchmarks, so models put into
// slots by one benchmark are still there for the next. The first call has to come after main has
// made the QApplication, and no call may follow main's reset, since it would build a new
// controller.
SRController& controller() {
    if (!controllerHolder()) controllerHolder() = mxtest::blockController();
    return *controllerHolder();
}

void BM_ImportDenseScan(benchmark::State& state) {
    mx::models::Import models(controller().view());
    denseScanPath();  // the file is written before the clock runs
    vtkIdType triangles = 0;
    for (auto _ : state) {
        // Emptying the slot is kept off the clock: each pass then times an import into a cleared
        // slot, not the removal of the model from the pass before.
        state.PauseTiming();
        models.deleteImportedActorAtIndex(mx::MXImportedActorBite, false);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        vtkSmartPointer<vtkPolyData> mesh = models.readSTLFile(denseScanPath());
        const auto t1 = std::chrono::steady_clock::now();
        models.addImportedActorAtIndex(mx::MXImportedActorBite, mesh, false, QString());
        const auto t2 = std::chrono::steady_clock::now();
        triangles = mesh->GetNumberOfPolys();
        // Both counters are overwritten in each pass, so the report shows the split of the last
        // pass, while the benchmark's own time is the mean of all five.
        state.counters["read_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["slot_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_ImportDenseScan)->Unit(benchmark::kMillisecond)->Iterations(5);

// The stages of the import alone: the file check, VTK's reader, the cleaning.
void BM_ImportStages(benchmark::State& state) {
    denseScanPath();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const mx::MXSTLFileCheck check = mx::MXSTLFileCheck::checkFile(denseScanPath());
        const auto t1 = std::chrono::steady_clock::now();
        auto reader = vtkSmartPointer<vtkSTLReader>::New();
        reader->SetFileName(denseScanPath().toUtf8().constData());
        // Without merging, the reader leaves three separate points per triangle. Joining the
        // coincident ones is left to the clean filter, so that work counts in clean_ms and not in
        // read_ms.
        reader->MergingOff();
        reader->Update();
        const auto t2 = std::chrono::steady_clock::now();
        auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
        clean->SetInputConnection(reader->GetOutputPort());
        // The reader is already up to date, so this update runs the cleaning alone although the
        // two filters are connected.
        clean->Update();
        const auto t3 = std::chrono::steady_clock::now();
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        state.counters["check_ms"] = ms(t0, t1);
        state.counters["read_ms"] = ms(t1, t2);
        state.counters["clean_ms"] = ms(t2, t3);
        benchmark::DoNotOptimize(check.triangles);
    }
}
BENCHMARK(BM_ImportStages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadSTLFile(benchmark::State& state) {
    mx::models::Import models(controller().view());
    for (auto _ : state) benchmark::DoNotOptimize(models.readSTLFile(denseScanPath()).Get());
}
BENCHMARK(BM_ReadSTLFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutosaveSnapshot(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = mx::models::Import(controller().view()).readSTLFile(denseScanPath());
    for (int slot = 0; slot < 4; ++slot) {
        mx::models::Import(controller().view()).deleteImportedActorAtIndex(slot, false);
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        // Each slot gets its own arrays, so the snapshot deals with four separate models and not
        // one mesh shared four times.
        copy->DeepCopy(mesh);
        mx::models::Import(controller().view()).addImportedActorAtIndex(slot, copy, false, QString());
    }
    for (auto _ : state) {
        // The vector is new in each pass, so releasing the snapshots of a pass is timed as well.
        std::vector<mx::MXModelFileSnapshot> snapshots;
        for (int slot = 0; slot < 4; ++slot) snapshots.push_back(mx::models::Files(controller().view()).modelFileSnapshot(slot));
        benchmark::DoNotOptimize(snapshots.data());
    }
}
BENCHMARK(BM_AutosaveSnapshot)->Unit(benchmark::kMillisecond);

// Read once and then shared: callers get a pointer to the same mesh, so they must not change it,
// or the two decimation benchmarks would no longer start from the same input. A null result is not
// kept; the next call reads again.
vtkSmartPointer<vtkPolyData> denseMesh() {
    static vtkSmartPointer<vtkPolyData> mesh;
    if (!mesh) mesh = mx::models::Import(controller().view()).readSTLFile(denseScanPath());
    return mesh;
}

void BM_DecimateModelBudget(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseMesh();
    vtkIdType points = 0;
    for (auto _ : state) points = mx::MXMeshUtilities::polyDataDecimateModel(mesh)->GetNumberOfPoints();
    state.counters["points_in"] = double(mesh->GetNumberOfPoints());
    state.counters["points_out"] = double(points);
}
BENCHMARK(BM_DecimateModelBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuadricDecimation(benchmark::State& state) {
    vtkSmartPointer<vtkPolyData> mesh = denseMesh();
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputData(mesh);
    mass->Update();
    const double budget = double(mx::MXMeshUtilities::budgetForArea(mass->GetSurfaceArea(), 25.0, 150000.0));
    // The budget is compared with the point count, and VTK takes the fraction of triangles to
    // remove. A budget of 150,000 for 450,000 points gives about 0.67; one of 200,000 for 150,000
    // points would give -0.33 and is raised to 0, no reduction.
    const double reduction = std::max(0.0, 1.0 - budget / double(mesh->GetNumberOfPoints()));
    vtkIdType points = 0;
    for (auto _ : state) {
        // A new filter for each pass, because a VTK filter whose input and settings are unchanged
        // does not run again on Update.
        auto quadric = vtkSmartPointer<vtkQuadricDecimation>::New();
        quadric->SetInputData(mesh);
        quadric->SetTargetReduction(reduction);
        quadric->Update();
        points = quadric->GetOutput()->GetNumberOfPoints();
    }
    state.counters["points_out"] = double(points);
}
BENCHMARK(BM_QuadricDecimation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The order matters. The surface format is prepared before the QApplication exists, as Qt requires
// for a default format, and the responder is in place before a benchmark can raise a dialog.
// QApplication takes its own options out of argv first, leaving the rest to the benchmark library.
int main(int argc, char** argv) {
    const mxtest::BenchFolders folders;
    SRView::prepareSurfaceFormat();
    QApplication app(argc, argv);
    FirstButton responder;
    platform::Dialogs::setResponder(&responder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The 3D window goes before the application does.
    controllerHolder().reset();
    return 0;
}
