// The tooth window's slider drag (a host 3D window on a small block series, the plug-in library
// linked in, the tooth shapes of the build's bundle):
// - BM_ToothWindowSliderDragStep: one drag step of the arch's X-position slider on a 14-tooth
//   maxillary arch made from five teeth-path points: the arch field written, the 15-node curve and
//   every tooth laid out again, the gum bar hidden since the press (goal: at most 20 ms).
// The counter "teeth" is the number of arch teeth standing after the last step, "gum" 1 when the
// gum bar was hidden during the drag.
// Needs an X display (`./run bench` runs under Xvfb).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

#include <array>
#include <memory>
#include <vector>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/Events.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace {

// Answers every alert with its first button.
class QuietResponder : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest&) override { return platform::DialogAnswer{}; }
};

struct Scene {
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    std::shared_ptr<mx::MX3DTeeth> teeth;
    std::unique_ptr<mx::MXToothWindowController> window;
};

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
        mx::SRViewMXToothPath path(s->view);
        path.loadMXTeethPointTool();
        path.startMXTeethPointTool();
        const std::vector<std::array<double, 3>> points{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};
        for (const auto& p : points) path.addTeethPathPoint(p.data());
        s->window = std::make_unique<mx::MXToothWindowController>(s->view);
    }
    return *s;
}

void BM_ToothWindowSliderDragStep(benchmark::State& state) {
    Scene& s = scene();
    QSlider* slider = s.window->control<QSlider>("archX");
    s.teeth->showGum = true;
    {
        const platform::CurrentEventScope press(platform::Event::mouseEvent(platform::EventType::LeftMouseDown, {}));
        s.window->translateX(slider);
    }
    const bool gumHidden = !s.teeth->showGum;
    int step = 0;
    for (auto _ : state) {
        const platform::CurrentEventScope drag(platform::Event::mouseEvent(platform::EventType::LeftMouseDragged, {}));
        mx::MXToothWindowController::setSliderValue(slider, (++step % 2) ? 0.5 : -0.5);
        s.window->translateX(slider);
    }
    {
        const platform::CurrentEventScope release(platform::Event::mouseEvent(platform::EventType::LeftMouseUp, {}));
        s.window->translateX(slider);
    }
    state.counters["teeth"] = int(mx::teeth::actorsOf(s.view)->toothArchActors.size());
    state.counters["gum"] = gumHidden ? 1 : 0;
}
BENCHMARK(BM_ToothWindowSliderDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QuietResponder responder;
    platform::Dialogs::setResponder(&responder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneHolder().reset();
    return 0;
}
