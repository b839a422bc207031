// The 3D planning view on the sample study (the jaw phantom of `./run`: 256 x 256 x 120 voxels of
// 0.3 mm, noise 20, seed 1) in a planning run of the real plug-in, with its two surfaces and a plan
// of eight implants on the arch:
// - BM_Open3DWindow: opening the 3D window until it is ready to render (the window set up, both
//   surfaces extracted with the Default preset, the workspace started, the eight implants built);
// - BM_Frame/1 and BM_Frame/0: one frame of that scene in a 1280 x 1024 render window, with and
//   without the plan's actors (implants, tubes, arch curve); BM_Frame/1 reports the ratio of the
//   two as the counter "plan_cost_ratio";
// - BM_RebuildImplant: rebuilding one implant's actors after an edit of its angle;
// - BM_PickOnModel: the test of a picked point against a model of a million triangles (moved from
//   where it was read), as every guide node pick makes it, with the model's cell locator kept from
//   the first pick (goal: at most 5 ms). The model's locator is prepared on a worker when it
//   arrives, as an imported model's is; the first pick once it is ready is reported as
//   "first_pick_ms" (goal: at most 20 ms), beside the main thread's share of the arrival
//   ("arrival_ms"), the time until the locator is ready ("locator_ready_ms", goal: within a second)
//   and the first pick of a model never prepared, which builds the locator
//   ("unprepared_first_pick_ms");
// - BM_PickOnBoneSurface: the same for the window's bone surface, whose locator is prepared when
//   the window builds the surface.
// Needs an X display (`./run bench` runs under Xvfb). Dialogs are answered with their first button
// and reported on stderr; the run's files go to a temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSphereSource.h>
#include <vtkRenderWindow.h>

#include <chrono>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/database/BrowserController.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "plugin/guide/GuideNodePicking.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tests/support/BenchFolders.h"

namespace {

// Answers every dialog with its first button and says which it was.
class FirstButton : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest& request) override {
        std::fprintf(stderr, "dialog: %s / %s\n", qPrintable(request.alert.messageText), qPrintable(request.alert.informativeText));
        return platform::DialogAnswer{};
    }
};

struct Sample {
    mx::phantom::Volume volume;
    DicomSeries series;
};

const Sample& sample() {
    static const Sample s = [] {
        Sample out;
        mx::phantom::Parameters parameters;
        parameters.noiseSigma = 20;
        parameters.seed = 1;
        parameters.patientName = "SAMPLE^MANDIBLE";
        out.series = viewerfx::phantomSeries(parameters, &out.volume);
        return out;
    }();
    return s;
}

// One planning run on the sample with a stored curve along the arch and eight implants.
struct Run {
    std::unique_ptr<ViewerController> viewer;
    mx::MaxillonPluginFilter* filter = nullptr;
    QStringList keys;

    Run() {
        const QString library = QStringLiteral(MX_BUILD_PLUGINS_DIR "/libMaxillon.so");
        PluginManager::shared().loadPlugin(library);
        filter = mx::MaxillonPluginFilter::plugin();
        if (!filter) return;
        const auto& g = sample().volume.geometry;
        viewer = std::make_unique<ViewerController>(sample().series);
        // The curve the user drew: nodes along the arch at the bone's mid-height.
        const double middle = (g.boneBottomZ + g.boneTopZ) / 2.0;
        std::vector<N3Vector> nodes;
        for (int i = 0; i < 9; ++i) {
            const auto p = g.archPoint(-g.halfLength * 0.9 + 1.8 * g.halfLength * i / 8.0, 0.0, middle);
            nodes.push_back(N3VectorMake(p.x, p.y, p.z));
        }
        const QString folder = QDir(BrowserController::currentBrowser()->documentsDirectory()).filePath(QStringLiteral("3DSTATE"));
        QDir().mkpath(folder);
        CPRCurvedPath curve(nodes);
        CPRCurvedPath::saveBezierPathToFile(
            curve, QDir(folder).filePath(QStringLiteral("DENTAL-CP-") + sample().series.fileList.front()->uniqueFilename));
        PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), viewer.get());
        // Eight implants from the crest 11 mm down the ridge.
        const double crest = -(g.crestZ - middle);
        for (int i = 0; i < 8; ++i) {
            const float position = 0.15f + 0.1f * float(i);
            auto regions = std::make_shared<ROIList>();
            auto record = std::make_shared<mx::TransverseViewData>(regions, position);
            record->setImplantId(16);
            record->setImplantWidth(0.41f);
            record->setImplantLength(1.0f);
            record->parentROIRelativePoints() = {platform::Point2D{0.0, crest}, platform::Point2D{0.0, crest + 11.0}};
            keys << mx::MXPluginHub::ftspKeyWithFtsp(position);
            filter->implantRecords().transverseViewDataDic.insert(keys.back(), record);
        }
        platform::UserDefaults::standard().setBool(false, QStringLiteral("askForClosingSRViewKey"));
    }

    // Closes the 3D window of the run (without a question).
    void close3DWindow() {
        if (SRController* controller = filter->srController()) controller->window()->close();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Run>& runHolder() {
    static std::unique_ptr<Run> r;
    return r;
}

Run& run() {
    if (!runHolder()) runHolder() = std::make_unique<Run>();
    return *runHolder();
}

SRView* shownView() {
    Run& r = run();
    if (!r.filter->getSRView()) r.filter->view3DWindow().openSRViewer();
    SRView* view = r.filter->getSRView();
    if (!view) return nullptr;
    r.filter->srController()->showWindow();
    // The render area at 1280 x 1024.
    QMainWindow* window = r.filter->srController()->window();
    const QSize extra = window->size() - view->size();
    window->resize(QSize(1280, 1024) + extra);
    for (int i = 0; i < 50 && !(view->vtkWidget()->isValid() && view->size() == QSize(1280, 1024)); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

void BM_Open3DWindow(benchmark::State& state) {
    Run& r = run();
    if (!r.filter) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        r.close3DWindow();
        state.ResumeTiming();
        r.filter->view3DWindow().openSRViewer();
        benchmark::DoNotOptimize(r.filter->getSRView());
    }
    SRView* view = r.filter->getSRView();
    mx::MXSRViewActors* actors = view ? mx::SRViewMXAdd(view).state().actors.get() : nullptr;
    state.counters["implants"] = actors ? double(actors->implantActorDic.size()) : 0.0;
}
BENCHMARK(BM_Open3DWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The plan's actors on (1) or off (0).
void setPlanVisible(SRView* view, bool visible) {
    mx::MXSRViewActors* actors = mx::SRViewMXAdd(view).state().actors.get();
    if (!actors) return;
    for (const mx::MXActorDictionary* dictionary : {&actors->implantActorDic, &actors->implantTubeActorDic, &actors->tcmuTubeActorDic,
                                                    &actors->actorDictionary})
        for (const mx::MXActorPtr& actor : *dictionary) actor->SetVisibility(visible);
    for (const mx::MXActorPtr& actor : actors->curvedPathNodeActors) actor->SetVisibility(visible);
}

double frameSeconds(SRView* view) {
    const auto start = std::chrono::steady_clock::now();
    view->display();
    view->renderWindow()->WaitForCompletion();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Frame(benchmark::State& state) {
    SRView* view = run().filter ? shownView() : nullptr;
    if (!view || !view->vtkWidget()->isValid()) {
        state.SkipWithError("no 3D view to render (an X display is needed)");
        return;
    }
    mx::view3d::PlanActors(view).renderAllImplants();
    mx::view3d::PlanOpacity(view).setCurvedPathActorsOpacity(0.7);
    mx::view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.35);
    const bool withPlan = state.range(0) != 0;
    for (int i = 0; i < 3; ++i) frameSeconds(view);  // warm up
    // The other scene, for the ratio.
    setPlanVisible(view, !withPlan);
    double other = 0.0;
    for (int i = 0; i < 10; ++i) other += frameSeconds(view);
    setPlanVisible(view, withPlan);
    double total = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double seconds = frameSeconds(view);
        state.SetIterationTime(seconds);
        total += seconds;
        ++frames;
    }
    setPlanVisible(view, true);
    const double mean = total / std::max(frames, 1), otherMean = other / 10.0;
    // With the plan over without it (the frame time of this run against ten frames of the other).
    if (withPlan) state.counters["plan_cost_ratio"] = mean / otherMean;
    state.counters["render_width"] = view->renderWindow()->GetSize()[0];
    state.counters["render_height"] = view->renderWindow()->GetSize()[1];
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RebuildImplant(benchmark::State& state) {
    Run& r = run();
    SRView* view = r.filter ? r.filter->getSRView() : nullptr;
    if (!view) {
        if (r.filter) r.filter->view3DWindow().openSRViewer();
        view = r.filter ? r.filter->getSRView() : nullptr;
    }
    if (!view) {
        state.SkipWithError("no 3D view");
        return;
    }
    mx::view3d::PlanActors add(view);
    add.renderAllImplants();
    const QString key = r.keys.value(3);
    mx::TransverseViewDataPtr record = r.filter->implantRecords().transverseViewDataDic.value(key);
    float angle = 0.0f;
    for (auto _ : state) {
        angle = angle > 10.0f ? -10.0f : angle + 1.0f;  // an edit of the bucco-lingual angle
        record->setImplantBLAngle(angle);
        benchmark::DoNotOptimize(add.renderImplantForKey(key));
    }
}
BENCHMARK(BM_RebuildImplant)->Unit(benchmark::kMillisecond);

// A closed model of a million triangles: a sphere of 25 mm, moved by hand from where it was read
// (the pick is tested in the model's own frame), with points 1 mm outside its shown surface.
struct PickModel {
    static constexpr double radius = 25.0;
    vtkSmartPointer<vtkPolyData> mesh = vtkSmartPointer<vtkPolyData>::New();
    vtkSmartPointer<vtkActor> actor = vtkSmartPointer<vtkActor>::New();
    std::vector<std::array<double, 3>> picks;
    double firstMs = 0.0, coldMs = 0.0, arrivalMs = 0.0, readyMs = 0.0;
    bool firstTaken = false;

    PickModel() {
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetRadius(radius);
        sphere->SetThetaResolution(1000);
        sphere->SetPhiResolution(502);
        sphere->Update();
        mesh->DeepCopy(sphere->GetOutput());
        auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
        mapper->SetInputData(mesh);
        actor->SetMapper(mapper);
        const double offset[3] = {12.0, -8.0, 30.0};
        actor->SetPosition(offset[0], offset[1], offset[2]);
        for (int i = 0; i < 97; ++i) {
            const double theta = 2.0 * M_PI * i / 97.0, phi = M_PI * (0.5 + i) / 97.0, r = radius + 1.0;
            picks.push_back({offset[0] + r * std::sin(phi) * std::cos(theta), offset[1] + r * std::sin(phi) * std::sin(theta),
                             offset[2] + r * std::cos(phi)});
        }
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        // A model that arrives as an imported model does: its locator is prepared on a worker
        // while the model is shown; the first pick comes once the worker is done (goal: within a
        // second of the arrival).
        auto start = Clock::now();
        mx::view3d::Picking::prepareLocator(mesh);
        arrivalMs = ms(start, Clock::now());
        platform::Dispatch::runMainQueueUntil([this] { return mx::view3d::Picking::hasReadyLocator(mesh); }, 600000);
        readyMs = ms(start, Clock::now());
        start = Clock::now();
        firstTaken = mx::guide::ViewPickingPort::isOnActor(actor, picks[0].data());
        firstMs = ms(start, Clock::now());
        // The same model never prepared: its first pick builds the locator, as every first pick
        // did before models were prepared.
        auto unprepared = vtkSmartPointer<vtkPolyData>::New();
        unprepared->DeepCopy(mesh);
        auto plainMapper = vtkSmartPointer<vtkPolyDataMapper>::New();
        plainMapper->SetInputData(unprepared);
        auto plain = vtkSmartPointer<vtkActor>::New();
        plain->SetMapper(plainMapper);
        plain->SetPosition(offset[0], offset[1], offset[2]);
        start = Clock::now();
        const bool coldTaken = mx::guide::ViewPickingPort::isOnActor(plain, picks[0].data());
        coldMs = ms(start, Clock::now());
        firstTaken = firstTaken && coldTaken;
        std::fprintf(stderr,
                     "BM_PickOnModel: %lld triangles; prepared at arrival in %.1f ms (main thread), ready after %.1f ms; "
                     "first pick %.1f ms; first pick of a model not prepared (builds the locator) %.1f ms\n",
                     static_cast<long long>(mesh->GetNumberOfCells()), arrivalMs, readyMs, firstMs, coldMs);
    }
};

void BM_PickOnModel(benchmark::State& state) {
    static PickModel model;
    if (!model.firstTaken) {
        state.SkipWithError("the picked point is not on the model");
        return;
    }
    size_t next = 1, taken = 0;
    for (auto _ : state) {
        taken += mx::guide::ViewPickingPort::isOnActor(model.actor, model.picks[next].data()) ? 1 : 0;
        next = (next + 1) % model.picks.size();
    }
    state.counters["triangles"] = double(model.mesh->GetNumberOfCells());
    state.counters["first_pick_ms"] = model.firstMs;
    state.counters["unprepared_first_pick_ms"] = model.coldMs;
    state.counters["arrival_ms"] = model.arrivalMs;
    state.counters["locator_ready_ms"] = model.readyMs;
    state.counters["taken"] = double(taken) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PickOnModel)->Unit(benchmark::kMillisecond);

// The bone surface of the 3D window, as the window builds it when it opens: its locator is prepared
// once the surface is there; the first node pick on it once the locator is ready
// ("first_pick_ms") beside the first pick on a copy never prepared, which builds the locator
// ("unprepared_first_pick_ms"), the window's opening ("open_ms": the surfaces, the workspace) and
// the time from its end until the locator is ready ("locator_ready_ms"). The loop picks vertices
// of the surface one after the other.
struct PickBone {
    SRView* view = nullptr;
    vtkSmartPointer<vtkPolyData> mesh;
    std::vector<std::array<double, 3>> picks;
    double firstMs = 0.0, coldMs = 0.0, openMs = 0.0, readyMs = 0.0;
    bool firstTaken = false;

    PickBone() {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        Run& r = run();
        if (!r.filter) return;
        r.close3DWindow();
        auto start = Clock::now();
        r.filter->view3DWindow().openSRViewer();
        openMs = ms(start, Clock::now());
        start = Clock::now();
        view = r.filter->getSRView();
        vtkActor* bone = view ? view->iso(0) : nullptr;
        auto* mapper = bone ? vtkPolyDataMapper::SafeDownCast(bone->GetMapper()) : nullptr;
        mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
        if (!mesh || mesh->GetNumberOfPoints() == 0) return;
        platform::Dispatch::runMainQueueUntil([this] { return mx::view3d::Picking::hasReadyLocator(mesh); }, 600000);
        readyMs = ms(start, Clock::now());
        const vtkIdType points = mesh->GetNumberOfPoints();
        for (int i = 0; i < 97; ++i) {
            std::array<double, 3> p{};
            mesh->GetPoint(points * i / 97, p.data());
            picks.push_back(p);
        }
        mx::guide::ViewPickingPort port(view);
        start = Clock::now();
        firstTaken = port.isOnBoneSurface(picks[0].data());
        firstMs = ms(start, Clock::now());
        auto unprepared = vtkSmartPointer<vtkPolyData>::New();
        unprepared->DeepCopy(mesh);
        start = Clock::now();
        const bool coldTaken = mx::view3d::Picking::mx_pointOnPolyData(picks[0].data(), unprepared);
        coldMs = ms(start, Clock::now());
        firstTaken = firstTaken && coldTaken;
        std::fprintf(stderr,
                     "BM_PickOnBoneSurface: %lld triangles; window opened in %.1f ms, locator ready %.1f ms later; "
                     "first pick %.1f ms; first pick of a copy not prepared (builds the locator) %.1f ms\n",
                     static_cast<long long>(mesh->GetNumberOfCells()), openMs, readyMs, firstMs, coldMs);
    }
};

void BM_PickOnBoneSurface(benchmark::State& state) {
    static PickBone bone;
    if (!bone.firstTaken) {
        state.SkipWithError("no bone surface, or the picked vertex is not on it");
        return;
    }
    mx::guide::ViewPickingPort port(bone.view);
    size_t next = 1, taken = 0;
    for (auto _ : state) {
        taken += port.isOnBoneSurface(bone.picks[next].data()) ? 1 : 0;
        next = (next + 1) % bone.picks.size();
    }
    state.counters["triangles"] = double(bone.mesh->GetNumberOfCells());
    state.counters["first_pick_ms"] = bone.firstMs;
    state.counters["unprepared_first_pick_ms"] = bone.coldMs;
    state.counters["open_ms"] = bone.openMs;
    state.counters["locator_ready_ms"] = bone.readyMs;
    state.counters["taken"] = double(taken) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PickOnBoneSurface)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The run's files (database, plans, preferences) in a folder of their own.
    const mxtest::BenchFolders folders(true);
    SRView::prepareSurfaceFormat();
    QApplication app(argc, argv);
    FirstButton responder;
    platform::Dialogs::setResponder(&responder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The run and its windows end before the application does.
    if (runHolder()) {
        if (runHolder()->filter && mx::MaxillonPluginFilter::isPluginON()) runHolder()->filter->run().close();
        runHolder().reset();
    }
    return 0;
}
