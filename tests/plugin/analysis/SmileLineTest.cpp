// The smile line in a planning run's 3D view: points picked under tool 104 once the tool is chosen,
// the band (two actors along the stripe of the points) drawn from two points on, following undo,
// redo and restores of its own point list only, deleted by backspace and by the view's delete-all
// (together with the current ruler's measures, one undo step), gone with the 3D window without an
// undo step, and kept with the plan.
#include <gtest/gtest.h>

#include <QVariantList>

#include <string>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/UndoManager.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace smile_line_test {

using namespace mx;
using platform::Point3D;

QVariantList pointList(std::initializer_list<Point3D> points) {
    QVariantList list;
    for (const Point3D& p : points) list << platform::boxed(p);
    return list;
}

// Points along the front of a lower arch, left to right.
const Point3D kA{-20, 10, 5}, kB{-8, -2, 6}, kC{8, -2, 6}, kD{20, 10, 5};

class SmileLine : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        filter->undoManager()->clearRegistrations();
    }

    SRViewMXSmileLine smileLine() const { return SRViewMXSmileLine(view); }
    QVariantList points() const { return smileLine().getSmileLinePoint3DPositionArray().value_or(QVariantList()); }
    // Chooses tool 104 in the 3D window's tools, as the user does.
    void chooseTool() { SRControllerMXAdd(filter->srController()).mx_selectToolsMatrixCellWithTag(int(MXSRToolSmileLine)); }
    // A point picked on a surface under tool 104, as the 3D view hands it on; one user event.
    void pick(const Point3D& p) {
        const view3d::ToolHandlers* handlers = view3d::Tools::find(MXSRToolSmileLine);
        ASSERT_TRUE(handlers && handlers->pick);
        const double xyz[3] = {p.x, p.y, p.z};
        handlers->pick(view, 0, xyz);
        endEvent();
    }
    void endEvent() { filter->undoManager()->undoManager()->endGrouping(); }
    bool inRenderer(vtkActor* actor) const { return actor && view->aRenderer()->HasViewProp(actor); }
    bool noBand() const { return !smileLine().stripeActor() && !smileLine().stripeActorWire(); }

    // Both band actors are in the view and show the stripe along exactly `along`.
    void expectBandAlong(const QVariantList& along, const std::string& what) const {
        vtkSmartPointer<vtkPolyData> stripe = SRViewMXPolydata::stripePolyDataFromPositionPoints(along);
        ASSERT_NE(stripe, nullptr) << what;
        for (vtkActor* actor : {smileLine().stripeActor(), smileLine().stripeActorWire()}) {
            ASSERT_TRUE(inRenderer(actor)) << what;
            auto* mesh = vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput());
            ASSERT_NE(mesh, nullptr) << what;
            ASSERT_EQ(mesh->GetNumberOfPoints(), stripe->GetNumberOfPoints()) << what;
            EXPECT_EQ(mesh->GetNumberOfCells(), stripe->GetNumberOfCells()) << what;
            for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
                double got[3], want[3];
                mesh->GetPoint(i, got);
                stripe->GetPoint(i, want);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " point " << i;
            }
        }
    }

    SRView* view = nullptr;
};

TEST_F(SmileLine, PicksAreRefusedUntilTheToolIsChosenAndThenAfterEntryEnds) {
    pick(kA);
    pick(kB);
    EXPECT_TRUE(points().isEmpty());
    EXPECT_TRUE(noBand());
    EXPECT_TRUE(filter->undoManager()->registrations().empty());

    chooseTool();
    EXPECT_TRUE(smileLine().smileLinePointTool()->isActive());
    pick(kA);
    pick(kB);
    ASSERT_EQ(points(), pointList({kA, kB}));
    // Held here: an actor the band let go must not be mistaken for a new one at its address.
    const vtkSmartPointer<vtkActor> solid = smileLine().stripeActor();
    const vtkSmartPointer<vtkActor> wire = smileLine().stripeActorWire();
    ASSERT_TRUE(solid && wire);

    // Entry ended (the view's close ends it): the list refuses the point, the band stays as it was.
    smileLine().smileLinePointTool()->end();
    filter->undoManager()->clearRegistrations();
    pick(kC);
    EXPECT_EQ(points(), pointList({kA, kB}));
    EXPECT_EQ(smileLine().stripeActor(), solid.Get());
    EXPECT_EQ(smileLine().stripeActorWire(), wire.Get());
    EXPECT_TRUE(inRenderer(solid));
    EXPECT_TRUE(filter->undoManager()->registrations().empty());
}

TEST_F(SmileLine, TheBandStartsAtTwoPointsAndIsDrawnAgainAtEveryPoint) {
    chooseTool();
    pick(kA);
    EXPECT_EQ(points().size(), 1);
    EXPECT_TRUE(noBand());
    // The point itself is shown.
    EXPECT_EQ(smileLine().smileLinePointTool()->point3DActorArray().size(), 1);

    pick(kB);
    expectBandAlong(pointList({kA, kB}), "two points");
    // Held here: an actor the band let go must not be mistaken for a new one at its address.
    const vtkSmartPointer<vtkActor> solid = smileLine().stripeActor();
    const vtkSmartPointer<vtkActor> wire = smileLine().stripeActorWire();
    EXPECT_NE(solid.Get(), wire.Get());
    // Solid at half opacity, wireframe opaque; both in the point list's colour, neither pickable
    // nor draggable.
    struct Look {
        vtkActor* actor;
        double opacity;
        bool wireframe;
    };
    for (const Look& look : {Look{solid.Get(), 0.5, false}, Look{wire.Get(), 1.0, true}}) {
        double rgb[3];
        look.actor->GetProperty()->GetColor(rgb);
        EXPECT_NEAR(rgb[0], 252.0 / 255.0, 1e-9);
        EXPECT_NEAR(rgb[1], 107.0 / 255.0, 1e-9);
        EXPECT_NEAR(rgb[2], 209.0 / 255.0, 1e-9);
        EXPECT_DOUBLE_EQ(look.actor->GetProperty()->GetOpacity(), look.opacity);
        EXPECT_EQ(look.actor->GetProperty()->GetRepresentation() == VTK_WIREFRAME, look.wireframe);
        EXPECT_FALSE(look.actor->GetPickable());
        EXPECT_FALSE(look.actor->GetDragable());
    }

    // A third point (between the two: the stripe's curve puts it in the middle) replaces the band.
    pick(kD);
    pick(kC);
    expectBandAlong(pointList({kA, kB, kD, kC}), "four points");
    EXPECT_EQ(smileLine().stripeActor()->GetMapper()->GetInput()->GetNumberOfCells(), 3);
    EXPECT_FALSE(inRenderer(solid));
    EXPECT_FALSE(inRenderer(wire));
}

TEST_F(SmileLine, UndoAndRedoOfAPointMoveTheBandWithTheList) {
    chooseTool();
    for (const Point3D& p : {kA, kB, kC}) pick(p);
    ASSERT_EQ(filter->undoManager()->registrations().size(), 3u);
    EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndo3DPointToolChangeForSender"));

    filter->undoManager()->undo();
    EXPECT_EQ(points(), pointList({kA, kB}));
    expectBandAlong(pointList({kA, kB}), "undo of the third point");
    filter->undoManager()->undo();
    EXPECT_EQ(points(), pointList({kA}));
    EXPECT_TRUE(noBand());
    filter->undoManager()->redo();
    expectBandAlong(pointList({kA, kB}), "redo of the second point");
    filter->undoManager()->redo();
    expectBandAlong(pointList({kA, kB, kC}), "redo of the third point");
}

TEST_F(SmileLine, ARestoreOfAnotherPointListLeavesTheBandAlone) {
    chooseTool();
    pick(kA);
    pick(kB);
    // Held here: an actor the band let go must not be mistaken for a new one at its address.
    const vtkSmartPointer<vtkActor> solid = smileLine().stripeActor();
    const vtkSmartPointer<vtkActor> wire = smileLine().stripeActorWire();
    ASSERT_TRUE(solid && wire);

    MX3DPointTool* occlusal = SRViewMXArticulator(view).occlusalPointTool();
    MX3DPointTool* others[] = {SRViewMXToothPath(view).teethPathPointTool(), occlusal, nullptr};
    for (MX3DPointTool* other : others) {
        smileLine().shouldRestoreSmileLineFromObject(other);
        EXPECT_EQ(smileLine().stripeActor(), solid.Get());
        EXPECT_EQ(smileLine().stripeActorWire(), wire.Get());
    }
    occlusal->restorePoint3DPositionArrayWithArray(pointList({kC, kD}));
    EXPECT_EQ(smileLine().stripeActor(), solid.Get());
    EXPECT_TRUE(inRenderer(solid));
    EXPECT_TRUE(inRenderer(wire));

    // Its own list's restore draws it again along the restored points.
    smileLine().restoreSmileline3DPositionArrayWithArray(pointList({kB, kC, kD}));
    expectBandAlong(pointList({kB, kC, kD}), "own restore");
    EXPECT_FALSE(inRenderer(solid));
    smileLine().restoreSmileline3DPositionArrayWithArray({});
    EXPECT_TRUE(noBand());
}

TEST_F(SmileLine, BackspaceDeletesThePointsAndTheBandAsOneUndoStep) {
    chooseTool();
    for (const Point3D& p : {kA, kB, kC}) pick(p);
    const vtkSmartPointer<vtkActor> solid = smileLine().stripeActor();
    const MXActorArray spheres = smileLine().smileLinePointTool()->point3DActorArray();
    ASSERT_EQ(spheres.size(), 3);
    filter->undoManager()->clearRegistrations();

    const view3d::ToolHandlers* handlers = view3d::Tools::find(MXSRToolSmileLine);
    ASSERT_TRUE(handlers && handlers->deleteKey);
    handlers->deleteKey(view);
    endEvent();
    EXPECT_TRUE(points().isEmpty());
    EXPECT_TRUE(noBand());
    EXPECT_FALSE(inRenderer(solid));
    for (const MXActorPtr& sphere : spheres) EXPECT_FALSE(inRenderer(sphere));
    ASSERT_EQ(filter->undoManager()->registrations().size(), 1u);

    filter->undoManager()->undo();
    EXPECT_EQ(points(), pointList({kA, kB, kC}));
    expectBandAlong(pointList({kA, kB, kC}), "undo of the deletion");
}

TEST_F(SmileLine, DeleteAllClearsTheSmileLineAndTheCurrentRulersMeasures) {
    chooseTool();
    for (const Point3D& p : {kA, kB, kC}) pick(p);
    SRViewMXRuler rulers(view);
    mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(pointList({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {8, 3, 0}}), 0);
    ASSERT_EQ(rulers.currentRulerIndex(), 0);
    ASSERT_EQ(rulers.getRuler0()->pointCount(), 4);
    filter->undoManager()->clearRegistrations();

    view3d::PlanActors(view).mx_deleteAllActors();
    endEvent();
    EXPECT_TRUE(points().isEmpty());
    EXPECT_TRUE(noBand());
    EXPECT_TRUE(smileLine().smileLinePointTool()->point3DActorArray().isEmpty());
    EXPECT_EQ(rulers.getRuler0()->pointCount(), 0);
    EXPECT_EQ(filter->undoManager()->registrations().size(), 2u);

    // One event: one undo gives both back.
    filter->undoManager()->undo();
    EXPECT_EQ(points(), pointList({kA, kB, kC}));
    expectBandAlong(pointList({kA, kB, kC}), "undo of the delete-all");
    EXPECT_EQ(rulers.getRuler0()->pointCount(), 4);
}

// Closing the 3D window takes the band and the spheres away and leaves no undo step behind; the
// points come back with the plan, the band with them.
TEST_F(SmileLine, ThePlanKeepsThePointsAndTheBandComesBack) {
    chooseTool();
    for (const Point3D& p : {kA, kB, kC}) pick(p);
    const vtkSmartPointer<vtkRenderer> renderer = view->aRenderer();
    MXActorArray shown = smileLine().smileLinePointTool()->point3DActorArray();
    shown << smileLine().stripeActor() << smileLine().stripeActorWire();
    ASSERT_EQ(shown.size(), 5);
    filter->undoManager()->clearRegistrations();
    pluginfx::close3DWindow(filter);
    ASSERT_EQ(filter->srController(), nullptr);
    EXPECT_TRUE(filter->undoManager()->registrations().empty());
    for (const MXActorPtr& actor : shown) EXPECT_FALSE(renderer->HasViewProp(actor));

    stop();
    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(points(), pointList({kA, kB, kC}));
    expectBandAlong(pointList({kA, kB, kC}), "restored with the plan");
    // The new view has not started point entry.
    EXPECT_FALSE(smileLine().smileLinePointTool()->isActive());
}

}  // namespace smile_line_test
