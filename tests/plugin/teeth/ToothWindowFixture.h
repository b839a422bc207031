#pragma once
// The tooth window in a planning run's 3D view (shared by the tooth window's test files): the
// window opened through the view, its controls by name, an arch built from teeth-path points,
// single teeth, a user's slider drag, and the undo registrations of one step.
#include <gtest/gtest.h>

#include <QSlider>
#include <QStringList>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <vtkActor.h>

#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Announcements.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "tests/support/plugin/PluginFixture.h"

namespace toothwindowfx {

using mx::MX3DTeeth;
using mx::MXToothWindowController;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;
using Window = MXToothWindowController;

// Points roughly along the crests of an upper arch.
const std::vector<std::array<double, 3>> kArchPoints{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};

class ToothWindow : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        mx::MXModelServices::shared()->setIsMaxillary(view, true);
    }
    void TearDown() override {
        if (view) {
            auto& state = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>();
            if (state.toothWindow) state.toothWindow->close();
        }
        PlanRunTest::TearDown();
    }
    SRViewMXTooth teeth() const { return SRViewMXTooth(view); }
    mx::teeth::ActorSet& actors() const { return *mx::teeth::actorsOf(view); }
    std::shared_ptr<MX3DTeeth> arch() const { return teeth().get3DTeeth(); }
    // The view's tooth window, opened for adding a tooth.
    Window& open() {
        mx::teeth::ToothWindow(view).openAddToothWindowController();
        delivered();
        Window* w = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().toothWindow.get();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // The announcements made so far delivered, as the main queue delivers them once the user's
    // action (or the view's) has ended: the window shows what they changed.
    static void delivered() { platform::Announcements::deliverPending(); }
    // The window as it is (opened first when there is none).
    Window& win() {
        Window* w = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().toothWindow.get();
        return w ? *w : open();
    }
    template <class T = QWidget>
    T* c(const char* name) {
        T* control = win().control<T>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    double value(const char* slider) { return Window::sliderValue(c<QSlider>(slider)); }
    // An arch of `count` teeth built from the teeth-path points.
    void buildArch(int count = 14) {
        arch()->numberOfTeeth = count;
        SRViewMXToothPath path(view);
        path.startMXTeethPointTool();
        for (const auto& p : kArchPoints) {
            path.addTeethPathPoint(p.data());
            mxtest::clock().drain();
        }
        ASSERT_TRUE(arch()->curvedPath);
        ASSERT_FALSE(actors().toothArchActors.isEmpty());
        mx::teeth::ToolModes(view).stopAddingArchPoints();
        endStep();
    }
    // A point picked on a surface with the view's current 3D tool, as the view hands it over.
    void pick(const std::array<double, 3>& point) {
        const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::SRControllerMXAdd(filter->srController()).mx_getMXCurrentTool());
        ASSERT_TRUE(handlers && handlers->pick);
        handlers->pick(view, 0, point.data());
        mxtest::clock().drain();
    }
    vtkActor* addTooth(const QString& number, double x = 0) {
        const double point[3] = {x, 0, 0};
        return mx::teeth::Placement(view).addToothAtPoint(point, number, false);
    }
    // The user's drag of a slider: the press, moves to each value, the release.
    static void drag(QSlider* slider, const std::vector<double>& values) {
        slider->setSliderDown(true);
        for (const double v : values) {
            const QVariant step = slider->property("mxStep");
            slider->setValue(int(std::lround(v / (step.isValid() ? step.toDouble() : 1.0))));
        }
        slider->setSliderDown(false);
    }
    void endStep() {
        filter->undoManager()->undoManager()->endGrouping();
        mxtest::clock().drain();
        filter->undoManager()->clearRegistrations();
    }
    QStringList registrations() const {
        QStringList names;
        for (const auto& r : filter->undoManager()->registrations()) names << r.action;
        return names;
    }
    static std::array<double, 3> scaleOf(vtkActor* actor) {
        double s[3];
        actor->GetScale(s);
        return {s[0], s[1], s[2]};
    }

    SRView* view = nullptr;
};

}  // namespace toothwindowfx
