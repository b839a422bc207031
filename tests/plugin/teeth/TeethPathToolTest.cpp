// The teeth-path tool: picked points, the arch built from three points on, the seventh point ending
// the picking, restored points and the arch deletion.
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
#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace teethpathtooltest {

using mx::MX3DTeeth;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;

QVariantList points(const std::vector<std::array<double, 3>>& list) {
    QVariantList values;
    for (const auto& p : list) values << platform::boxed(platform::Point3D{p[0], p[1], p[2]});
    return values;
}

// Points along a line whose first point is the front (smallest y): no tooth-arch curve can be made
// from them, however many there are.
std::array<double, 3> linePoint(int k) { return {10.0 * k, 5.0 * k, 0.0}; }

// Points roughly along the crests of an upper arch.
const std::vector<std::array<double, 3>> kArchPoints{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};

class TeethPathTool : public archcurves::ArchViewTest {
protected:
    void SetUp() override {
        ArchViewTest::SetUp();
        SRViewMXTooth(view).setToothScale({1.1, 1.1, 1.1});
        teeth->isScaleAuto = false;
    }
    SRViewMXToothPath path() const { return SRViewMXToothPath(view); }
    mx::MX3DPointTool* tool() const { return path().teethPathPointTool(); }
    // A rebuild stores the tooth scale in the record: a record scale of 0.5 means no rebuild since.
    void markUnbuilt() { teeth->scale = 0.5; }
    bool rebuilt() const { return teeth->scale == 1.1; }
    // An arch of 14 teeth laid out on the record's user curve.
    void buildArch() {
        teeth->userCurvedPath = archcurves::parabola();
        mx::teeth::Arch(view).buildTeethCurvedPathWithPoints(points(kArchPoints), false);
        ASSERT_EQ(set().toothActors.size(), 14);
    }
};

TEST_F(TeethPathTool, PointsAreTakenOnlyOnceStartedAndTheThirdBuilds) {
    const double early[3] = {1, 2, 3};
    path().addTeethPathPoint(early);
    EXPECT_EQ(path().archUserNumberOfPoints(), 0);

    path().startMXTeethPointTool();
    EXPECT_TRUE(tool()->isActive());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        markUnbuilt();
        // A user curve of earlier points is dropped by every new point.
        teeth->userCurvedPath = archcurves::parabola();
        path().addTeethPathPoint(kArchPoints[k].data());
        EXPECT_EQ(path().archUserNumberOfPoints(), k + 1);
        EXPECT_EQ(tool()->point3DActorArray().size(), k + 1);
        EXPECT_FALSE(archcurves::sameNodes(teeth->userCurvedPath.get(), *archcurves::parabola()));
        EXPECT_EQ(rebuilt(), k == 2);
        EXPECT_TRUE(path().allowAddTeethPathPoints());
    }
    // The tool's own pick handler (tool 106) adds the next point.
    const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTeethPath);
    ASSERT_TRUE(handlers && handlers->pick);
    markUnbuilt();
    handlers->pick(view, 0, kArchPoints[3].data());
    EXPECT_EQ(path().archUserNumberOfPoints(), 4);
    EXPECT_TRUE(rebuilt());
    // The tooth window's update rebuilds as well.
    markUnbuilt();
    path().updateTeethPathRegisterUndo(false);
    EXPECT_TRUE(rebuilt());
}

// Points that never give a curve: five, six and seven are reported; the seventh ends the picking
// (the teeth-path tool leaves the view) and no eighth is allowed.
TEST_F(TeethPathTool, TheSeventhPointEndsThePicking) {
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    path().startMXTeethPointTool();
    const long started = state.mxCurrentTool;
    platform::LogCapture log(false);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const bool ended = log.contains("stopAddingArchPoints") || state.mxCurrentTool != started;
        EXPECT_FALSE(ended);
        EXPECT_TRUE(path().allowAddTeethPathPoints());
        if (k >= 4) mxtest::expectAlert().message(QStringLiteral("Invalid tooth curved path"));
        path().addTeethPathPoint(linePoint(k).data());
    }
    EXPECT_EQ(path().archUserNumberOfPoints(), 7);
    EXPECT_FALSE(path().allowAddTeethPathPoints());
    EXPECT_TRUE(log.contains("stopAddingArchPoints") || state.mxCurrentTool != started);
}

TEST_F(TeethPathTool, RestoredPointsOfItsOwnToolRebuildFromThreeOn) {
    buildArch();
    const auto built = set().toothActors;

    // Two points, no point, or another tool's points: the spheres change, nothing is built and the
    // teeth shown stay.
    markUnbuilt();
    path().restoreTeethPath3DPositionArrayWithArray(points({kArchPoints[0], kArchPoints[1]}));
    EXPECT_EQ(tool()->point3DActorArray().size(), 2);
    path().restoreTeethPath3DPositionArrayWithArray({});
    EXPECT_TRUE(tool()->point3DActorArray().isEmpty());
    mx::MX3DPointTool other(view);
    other.point3DPositionArray() = points(kArchPoints);
    path().shouldRestoreTeethPathFromObject(&other);
    path().shouldRestoreTeethPathFromObject(nullptr);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(set().toothActors, built);

    // Three of its own: the arch is built again, from these points rather than an earlier curve.
    teeth->userCurvedPath = archcurves::parabola();
    path().restoreTeethPath3DPositionArrayWithArray(points({kArchPoints[0], kArchPoints[2], kArchPoints[4]}));
    EXPECT_TRUE(rebuilt());
    EXPECT_FALSE(archcurves::sameNodes(teeth->userCurvedPath.get(), *archcurves::parabola()));
}

// Deleting the arch: its settings back to the defaults (custom positions gone), no point, no tooth;
// the tool is ready for new points when a workspace starts and takes none after it ends.
TEST_F(TeethPathTool, DeletingTheArchAndTheToolsLife) {
    buildArch();
    path().restoreTeethPath3DPositionArrayWithArray(points({kArchPoints[0], kArchPoints[1]}));
    teeth->toothExtraPropsDictionary.insert(QStringLiteral("11"), QVariantList{1, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    teeth->numberOfTeeth = 12;
    teeth->midOffset = 3;
    // The teeth-path tool's Backspace.
    const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTeethPath);
    ASSERT_TRUE(handlers && handlers->deleteKey);
    handlers->deleteKey(view);
    EXPECT_TRUE(teeth->toothExtraPropsDictionary.isEmpty());
    EXPECT_EQ(teeth->midOffset, 0.0);
    EXPECT_EQ(teeth->numberOfTeeth, 12);
    EXPECT_FALSE(teeth->curvedPath);
    EXPECT_FALSE(teeth->userCurvedPath);
    EXPECT_EQ(path().archUserNumberOfPoints(), 0);
    EXPECT_TRUE(tool()->point3DActorArray().isEmpty());
    EXPECT_TRUE(set().toothActors.isEmpty());

    path().startMXTeethPointTool();
    path().addTeethPathPoint(kArchPoints[0].data());
    path().closeAndReleaseMXTeethPointTool();
    EXPECT_EQ(path().archUserNumberOfPoints(), 0);
    EXPECT_TRUE(tool()->point3DActorArray().isEmpty());
    path().addTeethPathPoint(kArchPoints[1].data());
    EXPECT_EQ(path().archUserNumberOfPoints(), 0);
    path().restoreTeethPath3DPositionArrayWithArray(points({kArchPoints[0], kArchPoints[1]}));
    path().loadMXTeethPointTool();
    EXPECT_EQ(path().archUserNumberOfPoints(), 0);
    EXPECT_FALSE(tool()->isActive());
}

}  // namespace teethpathtooltest
