// The actor interaction mode's handlers (view3d::ActorHandlers): the features' handlers are
// registered when the plug-in loads, in the order of their step numbers; a handler that handles the
// prop ends the event; a scope puts the table back. The features' hooks on the implants' actors
// (view3d::ImplantActors) and the features' parts of the actor registry.
#include <gtest/gtest.h>

#include <QStringList>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "tests/support/plugin/SRViewFixture.h"
#include "host/surface/SRView.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRImplantActorHooks.h"
#include "plugin/view3d/MXSRPickTargets.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/MXSRViewPlanState.h"

using namespace mx;
using view3d::ActorEvent;
using view3d::ActorHandlers;

namespace {

QStringList names(ActorEvent event) {
    QStringList list;
    for (const QString& name : ActorHandlers::namesOf(event)) list << name;
    return list;
}

}  // namespace

TEST(ActorHandlers, TheFeaturesRegisterTheirStepsInOrder) {
    EXPECT_EQ(names(ActorEvent::MouseDown), (QStringList{"models", "guide model", "teeth"}));
    EXPECT_EQ(names(ActorEvent::Dragged), (QStringList{"clipping plane", "extraction preview"}));
    EXPECT_EQ(names(ActorEvent::Released),
              (QStringList{"clipping plane", "tooth", "model moved", "guide model", "model outline", "extraction previews"}));
    EXPECT_EQ(names(ActorEvent::ModeEntered), (QStringList{"models", "teeth"}));
    EXPECT_EQ(names(ActorEvent::ModeLeft), (QStringList{"models", "teeth"}));
}

TEST(ActorHandlers, HandledPropEndsTheEventAndTheScopeRestoresTheTable) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    auto actor = vtkSmartPointer<vtkActor>::New();
    QStringList ran;
    {
        ActorHandlers::Scope scope;
        // Steps run by number, whatever the order of registration; an empty handler removes a step.
        ActorHandlers::add(ActorEvent::MouseDown, 10, QStringLiteral("models"), {});
        ActorHandlers::add(ActorEvent::MouseDown, 20, QStringLiteral("guide model"), {});
        ActorHandlers::add(ActorEvent::MouseDown, 30, QStringLiteral("teeth"), {});
        ActorHandlers::add(ActorEvent::MouseDown, 25, QStringLiteral("second"), [&ran](SRView*, vtkProp*) {
            ran << "second";
            return true;
        });
        ActorHandlers::add(ActorEvent::MouseDown, 5, QStringLiteral("first"), [&ran](SRView*, vtkProp*) {
            ran << "first";
            return false;
        });
        ActorHandlers::add(ActorEvent::MouseDown, 40, QStringLiteral("after"), [&ran](SRView*, vtkProp*) {
            ran << "after";
            return false;
        });
        ActorHandlers::mouseDown(view, actor);
        EXPECT_EQ(ran, (QStringList{"first", "second"}));
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        EXPECT_EQ(s.pickedActor, actor.Get());
        EXPECT_TRUE(s.mouseDownDidOccured);
        EXPECT_FALSE(s.showCapDuringPreview);
        // No prop: the release resets the view's flags and asks no handler.
        ActorHandlers::add(ActorEvent::Released, 1, QStringLiteral("any"), [&ran](SRView*, vtkProp*) {
            ran << "released";
            return true;
        });
        ActorHandlers::released(view, nullptr);
        EXPECT_FALSE(s.mouseDownDidOccured);
        EXPECT_TRUE(s.showCapDuringPreview);
        ActorHandlers::dragged(view, nullptr);
        EXPECT_EQ(ran, (QStringList{"first", "second"}));
        ActorHandlers::released(view, actor);
        EXPECT_EQ(ran, (QStringList{"first", "second", "released"}));
    }
    EXPECT_EQ(names(ActorEvent::MouseDown), (QStringList{"models", "guide model", "teeth"}));
    EXPECT_EQ(names(ActorEvent::Released).first(), QStringLiteral("clipping plane"));
}

// No implant is rendered while the guide deletes its actors; a hook of a scope refuses too, and
// goes with its scope.
TEST(ImplantActorHooks, TheGuideHoldsTheRenderingWhileItDeletesItsActors) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    EXPECT_TRUE(view3d::ImplantActors::allowsRender(view));
    std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).createDrillGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(view3d::ImplantActors::allowsRender(view));
    guide->isDeletingDrillActors = true;
    EXPECT_FALSE(view3d::ImplantActors::allowsRender(view));
    guide->isDeletingDrillActors = false;
    {
        view3d::ImplantActors::Scope scope;
        view3d::ImplantActorHooks refuse;
        refuse.allowsRender = [](SRView*) { return false; };
        view3d::ImplantActors::set(99, QStringLiteral("refuses"), refuse);
        EXPECT_FALSE(view3d::ImplantActors::allowsRender(view));
    }
    EXPECT_TRUE(view3d::ImplantActors::allowsRender(view));
    SRViewMXDrillGuide(view).releaseDrillGuide();
}

// A feature's part of the actor registry exists only within a workspace and goes with it.
TEST(ActorRegistryParts, TheTeethShowOnlyWithinAWorkspace) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    s.actors.reset();
    EXPECT_EQ(teeth::actorsOf(view), nullptr);
    EXPECT_FALSE(teeth::hasToothActors(view));
    EXPECT_EQ(guide::Actors(view).set(), nullptr);
    s.actors = std::make_unique<MXSRViewActors>();
    ASSERT_NE(teeth::actorsOf(view), nullptr);
    EXPECT_FALSE(teeth::hasToothActors(view));
    teeth::actorsOf(view)->toothActors << vtkSmartPointer<vtkActor>::New();
    EXPECT_TRUE(teeth::hasToothActors(view));
    EXPECT_EQ(&s.actors->part<teeth::ActorSet>(), teeth::actorsOf(view));
    s.actors = std::make_unique<MXSRViewActors>();
    EXPECT_FALSE(teeth::hasToothActors(view));
    s.actors.reset();
}

// The matching mode takes the host tool's points (the models register it); the other modes leave
// them to the host. A scope puts the receivers back.
TEST(PickTargets, TheMatchingModeTakesTheHostToolsPoints) {
    for (long mode : {MXSRModeNone, MXSRModeToothSupportedDrillGuide, MXSRModeBoneSupportedDrillGuide})
        EXPECT_EQ(MXSRPickTargets::hostPointReceiver(mode), nullptr) << mode;
    ASSERT_NE(MXSRPickTargets::hostPointReceiver(MXSRModeICP), nullptr);
    EXPECT_TRUE(bool(MXSRPickTargets::landmarkReceiver()));
    {
        MXSRPickTargets::Scope scope;
        MXSRPickTargets::setHostPointReceiver(MXSRModeICP, {});
        MXSRPickTargets::setLandmarkReceiver({});
        MXSRPickTargets::setHostPointReceiver(MXSRModeNone, [](SRView*, const double*) {});
        EXPECT_EQ(MXSRPickTargets::hostPointReceiver(MXSRModeICP), nullptr);
        EXPECT_NE(MXSRPickTargets::hostPointReceiver(MXSRModeNone), nullptr);
        EXPECT_FALSE(bool(MXSRPickTargets::landmarkReceiver()));
    }
    EXPECT_NE(MXSRPickTargets::hostPointReceiver(MXSRModeICP), nullptr);
    EXPECT_EQ(MXSRPickTargets::hostPointReceiver(MXSRModeNone), nullptr);
    EXPECT_TRUE(bool(MXSRPickTargets::landmarkReceiver()));
}
