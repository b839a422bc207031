// The arch of teeth in a 3D view (a host 3D window on a small block series, the plug-in library
// linked in, the tooth shapes of the build's bundle):
// - BM_ArchRebuild: one rebuild of a 14-tooth maxillary arch as every slider step of the tooth
//   window asks for it: the record keeps its user curve, the 15-node curve is made again from it
//   and every tooth actor is deleted and laid out again (goal: at most 15 ms);
// - BM_ArchFromPoints: the whole arch from five teeth-path points: the user curve through the
//   points, the 15-node curve and the 14 teeth (goal: at most 30 ms).
// - BM_GumBar: one rebuild of the gum bar under a laid-out 14-tooth arch: its five curves through
//   the teeth, the prism chain along them, the smoothing and the new actor (goal: at most 50 ms).
// - BM_ToothWindowSliderDragStep: one drag step of the tooth window's arch X-position slider on the
//   arch made from the points with the teeth-path tool: the arch field written, the 15-node curve
//   and every tooth laid out again, the gum bar hidden since the press (goal: at most 20 ms); its
//   counter "gum" is 1 when the gum bar was hidden during the drag.
// The counter "teeth" is the number of teeth standing after the last iteration: 0 means the curve
// could not be made from the points and nothing was laid out ("alerts" then counts the reports).
// The shapes are read (and their normals computed) once before the timing, as after the first arch.
// Needs an X display (`./run bench` runs under Xvfb).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <QVariant>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace {

// Answers every alert with its first button and counts them (points without a curve are reported).
class CountingResponder : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest&) override {
        ++alerts;
        return platform::DialogAnswer{};
    }
    int alerts = 0;
};

CountingResponder& responder() {
    static CountingResponder r;
    return r;
}

// Five points along the crests of an upper arch (mm).
const std::vector<std::array<double, 3>> kPathPoints{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};

QVariantList pathPoints() {
    QVariantList values;
    for (const auto& p : kPathPoints) values << platform::boxed(platform::Point3D{p[0], p[1], p[2]});
    return values;
}

// A 15-node arch through the points' region: the user curve when the points give none.
std::unique_ptr<CPRCurvedPath> handMadeArch() {
    auto curve = std::make_unique<CPRCurvedPath>();
    for (int k = 0; k < 15; ++k) {
        const double x = -35.0 + 5.0 * k;
        curve->addPatientNode(N3VectorMake(x, 0.03 * x * x - 4.0, 5.0));
    }
    return curve;
}

struct Scene {
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    std::shared_ptr<mx::MX3DTeeth> teeth;
    // The tooth window, made by the slider benchmark on an arch picked with the teeth-path tool.
    std::unique_ptr<mx::MXToothWindowController> window;
};

// Made on first use, dropped before the application ends.
std::unique_ptr<Scene>& sceneHolder() {
    static std::unique_ptr<Scene> s;
    return s;
}

Scene& scene() {
    std::unique_ptr<Scene>& s = sceneHolder();
    if (!s) {
        s = std::make_unique<Scene>();
        s->controller = mxtest::blockController();
        s->view = s->controller->view();
        mx::MXSRViewPlanState::forView(s->view).actors = std::make_unique<mx::MXSRViewActors>();
        s->teeth = std::make_shared<mx::MX3DTeeth>();
        mx::SRViewMXTooth(s->view).set3DTeeth(s->teeth);
    }
    return *s;
}

int teethStanding(SRView* view) { return int(mx::teeth::actorsOf(view)->toothArchActors.size()); }

void BM_ArchRebuild(benchmark::State& state) {
    Scene& s = scene();
    mx::teeth::Arch tooth(s.view);
    const QVariantList points = pathPoints();
    // The user curve made from the points once; a hand-made arch when they give none.
    s.teeth->userCurvedPath.reset();
    tooth.buildTeethCurvedPathWithPoints(points, false);
    if (!s.teeth->userCurvedPath) s.teeth->userCurvedPath = handMadeArch();
    tooth.buildTeethCurvedPathWithPoints(points, false);
    for (auto _ : state) tooth.buildTeethCurvedPathWithPoints(points, false);
    state.counters["teeth"] = teethStanding(s.view);
}
BENCHMARK(BM_ArchRebuild)->Unit(benchmark::kMillisecond);

void BM_ArchFromPoints(benchmark::State& state) {
    Scene& s = scene();
    mx::teeth::Arch tooth(s.view);
    const QVariantList points = pathPoints();
    for (auto _ : state) {
        s.teeth->userCurvedPath.reset();
        tooth.buildTeethCurvedPathWithPoints(points, false);
    }
    state.counters["teeth"] = teethStanding(s.view);
    state.counters["alerts"] = responder().alerts;
}
BENCHMARK(BM_ArchFromPoints)->Unit(benchmark::kMillisecond);

void BM_GumBar(benchmark::State& state) {
    Scene& s = scene();
    mx::teeth::Arch tooth(s.view);
    // The working model's jaw is known: the bar does not ask for it.
    mx::MXModelServices::shared()->setIsMaxillary(s.view, true);
    const QVariantList points = pathPoints();
    s.teeth->userCurvedPath.reset();
    s.teeth->showGum = false;
    tooth.buildTeethCurvedPathWithPoints(points, false);
    if (!s.teeth->userCurvedPath) s.teeth->userCurvedPath = handMadeArch();
    tooth.buildTeethCurvedPathWithPoints(points, false);
    for (auto _ : state) mx::teeth::Gum(s.view).renderGum();
    state.counters["teeth"] = teethStanding(s.view);
    state.counters["gumNodes"] = s.teeth->gumCurvedPath ? s.teeth->gumCurvedPath->nodeCount() : 0;
}
BENCHMARK(BM_GumBar)->Unit(benchmark::kMillisecond);

void BM_ToothWindowSliderDragStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.window) {
        s.teeth->userCurvedPath.reset();
        mx::SRViewMXToothPath path(s.view);
        path.loadMXTeethPointTool();
        path.startMXTeethPointTool();
        for (const auto& p : kPathPoints) path.addTeethPathPoint(p.data());
        s.window = std::make_unique<mx::MXToothWindowController>(s.view);
    }
    QSlider* slider = s.window->control<QSlider>("archX");
    s.teeth->showGum = true;
    // The slider driven as a mouse drags it: pressed, moved step by step, released; the window
    // handles each as it handles the user's.
    const QVariant stepProperty = slider->property("mxStep");
    const double sliderStep = stepProperty.isValid() && stepProperty.toDouble() > 0 ? stepProperty.toDouble() : 1.0;
    slider->setSliderDown(true);
    const bool gumHidden = !s.teeth->showGum;
    int step = 0;
    for (auto _ : state) slider->setValue(int(std::lround(((++step % 2) ? 0.5 : -0.5) / sliderStep)));
    slider->setSliderDown(false);
    state.counters["teeth"] = teethStanding(s.view);
    state.counters["gum"] = gumHidden ? 1 : 0;
}
BENCHMARK(BM_ToothWindowSliderDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::Dialogs::setResponder(&responder());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneHolder().reset();
    return 0;
}
