// Undo within a planning run: undo of a picked teeth-path point gives back the points before it
// with an arch made from them; a tooth window update with an undo step records an arch step.
#include <gtest/gtest.h>

#include <QVariantList>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <vtkActor.h>

#include "ArchTestCurves.h"
#include "TestSupport.h"
#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/core/MXConstants.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "tests/support/plugin/PluginFixture.h"

namespace teethpathundotest {

using mx::MX3DTeeth;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;

// Points roughly along the crests of an upper arch.
const std::vector<std::array<double, 3>> kArchPoints{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};

// Undo of a picked point ("3D Point Change") gives back the points before it and an arch made from
// those points, not from the curve of the points it had with the undone point.
class TeethPathUndo : public pluginfx::PlanRunTest {
protected:
    // The plan's 3D view with a new arch record and the first three points picked (an arch).
    void startWithThreePoints() {
        startWith3DView();
        view = filter->getSRView();
        ASSERT_TRUE(view);
        teeth = std::make_shared<MX3DTeeth>();
        SRViewMXTooth(view).set3DTeeth(teeth);
        SRViewMXToothPath(view).startMXTeethPointTool();
        for (int k = 0; k < 3; ++k) {
            SRViewMXToothPath(view).addTeethPathPoint(kArchPoints[k].data());
            mxtest::clock().drain();
        }
    }

    SRView* view = nullptr;
    std::shared_ptr<MX3DTeeth> teeth;
};

TEST_F(TeethPathUndo, UndoOfAPointRebuildsTheArchFromTheRestoredPoints) {
    startWithThreePoints();
    if (HasFatalFailure()) return;
    SRViewMXToothPath path(view);
    path.addTeethPathPoint(kArchPoints[3].data());
    mxtest::clock().drain();
    // The curve of the four points lies far above them (a stand-in for any curve of other points).
    auto far = std::make_unique<CPRCurvedPath>();
    const auto lower = archcurves::parabola();  // kept alive while its nodes are read
    for (const N3Vector& node : lower->nodes()) far->addPatientNode(N3VectorAdd(node, N3VectorMake(0, 0, 100)));
    teeth->userCurvedPath = far->copy();

    filter->menu().undo();
    mxtest::clock().drain();
    EXPECT_EQ(path.archUserNumberOfPoints(), 3);
    EXPECT_FALSE(archcurves::sameNodes(teeth->userCurvedPath.get(), *far));
    for (const auto& actor : mx::teeth::actorsOf(view)->toothArchActors) EXPECT_LT(std::fabs(actor->GetPosition()[2] - 5.0), 30.0);

    filter->undoManager()->clearRegistrations();
    path.updateTeethPathRegisterUndo(true);
    mxtest::clock().drain();
    ASSERT_FALSE(filter->undoManager()->registrations().empty());
    EXPECT_EQ(filter->undoManager()->registrations().front().action, QStringLiteral("registerUndoMXTeeth"));
    EXPECT_EQ(filter->undoManager()->undoManager()->undoActionName(), QStringLiteral("3D Tooth Arch Change"));
    filter->menu().resetUndoManager();
    mxtest::clock().drain();
}

// Deleting the arch is undone as a point change: the points come back and the arch is built again
// from them, with the settings it had before the deletion (the deleted record keeps its reset).
TEST_F(TeethPathUndo, UndoOfTheArchDeletionBringsThePointsBack) {
    startWithThreePoints();
    if (HasFatalFailure()) return;
    SRViewMXToothPath path(view);
    teeth->midOffset = 4;
    // The teeth-path tool's Backspace.
    const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTeethPath);
    ASSERT_TRUE(handlers && handlers->deleteKey);
    handlers->deleteKey(view);
    mxtest::clock().drain();
    EXPECT_EQ(path.archUserNumberOfPoints(), 0);
    EXPECT_EQ(teeth->midOffset, 0.0);
    EXPECT_EQ(filter->undoManager()->undoManager()->undoActionName(), QStringLiteral("3D Point Change"));

    teeth->scale = 0.5;
    filter->menu().undo();
    mxtest::clock().drain();
    EXPECT_EQ(path.archUserNumberOfPoints(), 3);
    const std::shared_ptr<MX3DTeeth> live = SRViewMXTooth(view).get3DTeeth();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->scale, SRViewMXTooth(view).getToothScale()[0]);
    EXPECT_EQ(live->midOffset, 4.0);
    EXPECT_EQ(teeth->midOffset, 0.0);
    filter->menu().resetUndoManager();
    mxtest::clock().drain();
}

}  // namespace teethpathundotest
