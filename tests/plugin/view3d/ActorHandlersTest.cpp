// The actor interaction mode's handlers (view3d::ActorHandlers): the features' handlers are
// registered when the plug-in loads, in the order of their step numbers; a handler that handles the
// prop ends the event; a scope puts the table back.
#include <gtest/gtest.h>

#include <QStringList>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "tests/support/plugin/SRViewFixture.h"
#include "host/surface/SRView.h"
#include "plugin/view3d/MXSRActorHandlers.h"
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
