// The rulers in a planning run's 3D view: points picked under the ruler tools, the selection after
// each pick, deleting the last, one or all measures, levelling, restoring, undo by ruler index, and
// the colours and opacities of the markers and lines.
#include <gtest/gtest.h>

#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkDataSet.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/analysis/AnalysisActors.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/RulerDrawing.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace ruler_view_test {

using namespace mx;

class RulerView : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        filter->undoManager()->clearRegistrations();
    }

    SRViewMXRuler rulers() const { return SRViewMXRuler(view); }
    MXAnalysisViewState& state() const { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }
    MXRulerActorLists& actorsOf(int index) const { return state().rulerActors[size_t(index)]; }

    // Picks through the tool's pick handler, as the 3D view hands them on.
    void pick(long tool, double x, double y = 0, double z = 0) {
        const view3d::ToolHandlers* handlers = view3d::Tools::find(tool);
        ASSERT_TRUE(handlers && handlers->pick);
        const double p[3] = {x, y, z};
        handlers->pick(view, 0, p);
        endEvent();
    }
    // Each user event is one undo step.
    void endEvent() { filter->undoManager()->undoManager()->endGrouping(); }
    void pickAll(long tool, int count) {
        for (int i = 0; i < count; ++i) pick(tool, i * 2.0, i % 2);
    }
    bool inRenderer(vtkActor* actor) const { return actor && view->aRenderer()->HasViewProp(actor); }

    SRView* view = nullptr;
};

QVariantList pointList(int count) {
    QVariantList points;
    for (int i = 0; i < count; ++i) points << platform::boxed(platform::Point3D(i, 1, 0.5 * i));
    return points;
}

struct Colour {
    double r, g, b, opacity;
};

void expectColour(vtkActor* actor, Colour c, const std::string& what) {
    ASSERT_NE(actor, nullptr) << what;
    double rgb[3];
    actor->GetProperty()->GetColor(rgb);
    EXPECT_NEAR(rgb[0], c.r, 1e-9) << what;
    EXPECT_NEAR(rgb[1], c.g, 1e-9) << what;
    EXPECT_NEAR(rgb[2], c.b, 1e-9) << what;
    EXPECT_NEAR(actor->GetProperty()->GetOpacity(), c.opacity, 1e-9) << what;
}

TEST_F(RulerView, ToolOpensTheWindowAndPicksGoToTheActiveRuler) {
    // Before the tool, ruler 0 is inactive: a pick adds nothing.
    pick(MXSRToolRuler, 1);
    EXPECT_EQ(rulers().getRuler0()->pointCount(), 0);

    mx::analysis::RulerWindows(view).openRulerController();
    MXRulerWindowController* window = rulers().rulerWindowController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowLevel(), 25);
    EXPECT_TRUE(rulers().getRuler0()->isActive);
    EXPECT_EQ(rulers().currentRulerIndex(), 0);

    pickAll(MXSRToolRuler, 3);
    EXPECT_EQ(rulers().getRuler0()->pointCount(), 3);
    EXPECT_EQ(window->numberOfRows(), 1);
    EXPECT_EQ(actorsOf(0).measurePoint3DActorArray.size(), 3);
    for (const MXActorPtr& marker : actorsOf(0).measurePoint3DActorArray) EXPECT_TRUE(inRenderer(marker));
    // One line for the one complete pair.
    EXPECT_EQ(actorsOf(0).rulerLineActors.size(), 1);

    // Closing the window deactivates the ruler: picks are dropped again.
    window->window()->close();
    EXPECT_FALSE(rulers().getRuler0()->isActive);
    pick(MXSRToolRuler, 9);
    EXPECT_EQ(rulers().getRuler0()->pointCount(), 3);
}

TEST_F(RulerView, CurrentAndActiveRulers) {
    EXPECT_EQ(rulers().currentRulerIndex(), 0);
    EXPECT_EQ(rulers().getRuler1()->mode, MXRuler::Paired);
    EXPECT_EQ(rulers().getRuler2()->mode, MXRuler::Paired);
    const struct {
        const char* step;
        std::function<void()> run;
        int current;
        bool active1, active2;
    } steps[] = {
        {"orthodontic tool", [&] { mx::analysis::RulerWindows(view).openOrthoRulerController(); }, 1, true, false},
        {"maxillary", [&] { mx::analysis::RulerSet(view).makeRuler2Current(); }, 2, false, true},
        {"mandibular", [&] { mx::analysis::RulerSet(view).makeRuler1Current(); }, 1, true, false},
        // The window's close tells the view (orthoRulerDidClose).
        {"orthodontic window closed", [&] { rulers().orthoRulerWindowController()->close(); }, 1, false, false},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(rulers().currentRulerIndex(), s.current) << s.step;
        EXPECT_EQ(rulers().getRuler1()->isActive, s.active1) << s.step;
        EXPECT_EQ(rulers().getRuler2()->isActive, s.active2) << s.step;
    }
    // Picks under the orthodontic tool go nowhere while no ruler is active.
    pick(MXSRToolOrthodonticRuler, 1);
    EXPECT_EQ(rulers().getRuler1()->pointCount(), 0);

    // The reference tooth goes to both orthodontic rulers and the current one.
    mx::analysis::RulerWindows(view).openRulerController();
    mx::analysis::RulerSet(view).setIndexOfReferenceTooth(0);
    for (MXRuler* ruler : {rulers().getRuler0(), rulers().getRuler1(), rulers().getRuler2()}) EXPECT_EQ(ruler->indexOfReferenceTooth, 0);
}

TEST_F(RulerView, SelectionFollowsTheNewestMeasure) {
    mx::analysis::RulerWindows(view).openRulerController();
    MXRuler* ruler = rulers().getRuler0();
    const int pairedSelection[] = {0, 0, 1, 1, 2, 2};  // n/2 when odd, n/2 - 1 when even
    for (int n = 1; n <= 6; ++n) {
        pick(MXSRToolRuler, n);
        EXPECT_EQ(ruler->indexOfSelectedMeasure, pairedSelection[n - 1]) << "paired, " << n << " points";
    }
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    ruler->mode = MXRuler::Continuous;
    for (int n = 1; n <= 4; ++n) {
        pick(MXSRToolRuler, n);
        EXPECT_EQ(ruler->indexOfSelectedMeasure, n - 2) << "continuous, " << n << " points";
    }
}

TEST_F(RulerView, DeletingMeasures) {
    mx::analysis::RulerWindows(view).openRulerController();
    MXRuler* ruler = rulers().getRuler0();

    // The last measure of a paired ruler of five points: the unpaired fifth and the fourth go.
    pickAll(MXSRToolRuler, 5);
    const QVariantList five = ruler->point3DPositionArray();
    mx::analysis::RulerEditing(view).deleteLastMeasure();
    EXPECT_EQ(ruler->point3DPositionArray(), five.mid(0, 3));
    EXPECT_EQ(actorsOf(0).measurePoint3DActorArray.size(), 3);

    // Measure 0 of a continuous ruler of four points leaves the former points 2 and 3.
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    ruler->mode = MXRuler::Continuous;
    pickAll(MXSRToolRuler, 4);
    const QVariantList four = ruler->point3DPositionArray();
    mx::analysis::RulerEditing(view).deleteMeasureAtIndex(0);
    EXPECT_EQ(ruler->point3DPositionArray(), four.mid(2, 2));

    // One point: deleting the last measure changes nothing and registers nothing.
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    ruler->mode = MXRuler::Paired;
    pick(MXSRToolRuler, 1);
    filter->undoManager()->clearRegistrations();
    mx::analysis::RulerEditing(view).deleteLastMeasure();
    EXPECT_EQ(ruler->pointCount(), 1);
    EXPECT_TRUE(filter->undoManager()->registrations().empty());

    // Paired measure 1 of six points: points 2 and 3 go.
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    pickAll(MXSRToolRuler, 6);
    const QVariantList six = ruler->point3DPositionArray();
    mx::analysis::RulerEditing(view).deleteMeasureAtIndex(1);
    EXPECT_EQ(ruler->point3DPositionArray(), QVariantList({six[0], six[1], six[4], six[5]}));
}

TEST_F(RulerView, DeleteAllResetsARulerWithPointsOnly) {
    mx::analysis::RulerSet(view).makeRuler1Current();
    MXRuler* ruler = rulers().getRuler1();
    ruler->setAligning(3);
    ruler->setLeveling(2);
    ruler->setPositionOfMidline(0.7);
    // An empty ruler keeps its settings.
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    EXPECT_DOUBLE_EQ(ruler->aligning(), 3);
    EXPECT_DOUBLE_EQ(ruler->positionOfMidline(), 0.7);

    pickAll(MXSRToolOrthodonticRuler, 4);
    ASSERT_EQ(ruler->pointCount(), 4);
    const std::vector<MXActorPtr> markers(actorsOf(1).measurePoint3DActorArray.begin(), actorsOf(1).measurePoint3DActorArray.end());
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    endEvent();
    EXPECT_EQ(ruler->pointCount(), 0);
    EXPECT_DOUBLE_EQ(ruler->aligning(), 1);
    EXPECT_DOUBLE_EQ(ruler->leveling(), 1);
    EXPECT_DOUBLE_EQ(ruler->positionOfMidline(), 0.5);
    EXPECT_TRUE(actorsOf(1).measurePoint3DActorArray.isEmpty());
    EXPECT_TRUE(actorsOf(1).rulerLineActors.isEmpty());
    for (const MXActorPtr& marker : markers) EXPECT_FALSE(inRenderer(marker));
    // Undo brings the points back.
    filter->undoManager()->undo();
    EXPECT_EQ(ruler->pointCount(), 4);
}

TEST_F(RulerView, RestoreSetsTheRangeAndRemovesTheTargetsOldMarkers) {
    // Ruler 1 drawn with four points, then ruler 0 current.
    mx::analysis::RulerSet(view).makeRuler1Current();
    pickAll(MXSRToolOrthodonticRuler, 4);
    const std::vector<MXActorPtr> old(actorsOf(1).measurePoint3DActorArray.begin(), actorsOf(1).measurePoint3DActorArray.end());
    ASSERT_EQ(old.size(), 4u);
    mx::analysis::RulerWindows(view).openRulerController();
    ASSERT_EQ(rulers().currentRulerIndex(), 0);

    mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(pointList(16), 1);
    EXPECT_EQ(rulers().getRuler1()->point3DPositionArray(), pointList(16));
    EXPECT_EQ(rulers().getRuler1()->orthoRange(), 2);
    for (const MXActorPtr& marker : old) EXPECT_FALSE(inRenderer(marker));
    EXPECT_TRUE(actorsOf(1).measurePoint3DActorArray.isEmpty());
}

TEST_F(RulerView, HiddenMarkersKeepThePointsAndRegisterNoUndo) {
    mx::analysis::RulerSet(view).makeRuler1Current();
    MXRuler* ruler = rulers().getRuler1();
    pickAll(MXSRToolOrthodonticRuler, 4);
    ruler->showMeasures = false;
    rulers().displayMeasure();
    ASSERT_TRUE(actorsOf(1).measurePoint3DActorArray.isEmpty());
    filter->undoManager()->clearRegistrations();
    const QVariantList before = ruler->point3DPositionArray();
    for (const auto& remove : std::vector<std::function<void()>>{[&] { mx::analysis::RulerEditing(view).deleteMeasureAtIndex(0); }, [&] { mx::analysis::RulerEditing(view).deleteLastMeasure(); }}) {
        platform::LogCapture log;
        remove();
        EXPECT_EQ(ruler->point3DPositionArray(), before);
        EXPECT_TRUE(filter->undoManager()->registrations().empty());
        EXPECT_EQ(log.errorCount(), 1u);
        EXPECT_TRUE(log.contains("Maxillon : *** "));
    }
}

TEST_F(RulerView, UndoAndRedoByRulerIndex) {
    mx::analysis::RulerSet(view).makeRuler2Current();
    pickAll(MXSRToolOrthodonticRuler, 3);
    ASSERT_EQ(filter->undoManager()->registrations().size(), 3u);
    EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndoAddMXRulerAtIndex"));
    EXPECT_EQ(filter->undoManager()->registrations().back().key, QStringLiteral("2"));
    const QVariantList three = rulers().getRuler2()->point3DPositionArray();
    // Undo goes to ruler 2 even while ruler 1 is current.
    mx::analysis::RulerSet(view).makeRuler1Current();
    filter->undoManager()->undo();
    EXPECT_EQ(rulers().getRuler2()->point3DPositionArray(), three.mid(0, 2));
    EXPECT_EQ(rulers().getRuler1()->pointCount(), 0);
    filter->undoManager()->redo();
    EXPECT_EQ(rulers().getRuler2()->point3DPositionArray(), three);
}

TEST_F(RulerView, ZLevellingIsUndoable) {
    mx::analysis::RulerSet(view).makeRuler1Current();
    MXRuler* ruler = rulers().getRuler1();
    for (double z : {0.0, 3.0, 0.0, 6.0}) pick(MXSRToolOrthodonticRuler, z, 1, z);
    const QVariantList before = ruler->point3DPositionArray();
    filter->undoManager()->clearRegistrations();
    mx::analysis::RulerEditing(view).zLevelAllMeasure3DPoints();
    endEvent();
    // Each z becomes the mean of itself and its neighbours, x and y kept.
    const double levelled[] = {1.5, 1.0, 3.0, 3.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ruler->pointAtIndex(i).z, levelled[i], 1e-12) << i;
        EXPECT_DOUBLE_EQ(ruler->pointAtIndex(i).x, before[i].value<platform::Point3D>().x) << i;
    }
    ASSERT_EQ(filter->undoManager()->registrations().size(), 1u);
    EXPECT_EQ(filter->undoManager()->registrations().front().key, QStringLiteral("1"));
    filter->undoManager()->undo();
    EXPECT_EQ(ruler->point3DPositionArray(), before);

    // Two points are left as they are, with no undo step.
    mx::analysis::RulerEditing(view).deleteAllMeasures();
    pick(MXSRToolOrthodonticRuler, 0, 0, 0);
    pick(MXSRToolOrthodonticRuler, 1, 0, 4);
    filter->undoManager()->clearRegistrations();
    mx::analysis::RulerEditing(view).zLevelAllMeasure3DPoints();
    EXPECT_DOUBLE_EQ(ruler->pointAtIndex(1).z, 4.0);
    EXPECT_TRUE(filter->undoManager()->registrations().empty());
}

// How thick a line's tube is: the largest distance of its surface from the line through `from`
// and `to`.
double tubeRadius(vtkActor* actor, const platform::Point3D& from, const platform::Point3D& to) {
    vtkDataSet* tube = actor && actor->GetMapper() ? actor->GetMapper()->GetInput() : nullptr;
    if (!tube || tube->GetNumberOfPoints() == 0) return -1.0;
    const double d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    double radius = 0.0;
    for (vtkIdType i = 0; i < tube->GetNumberOfPoints(); ++i) {
        const double* p = tube->GetPoint(i);
        const double v[3] = {p[0] - from.x, p[1] - from.y, p[2] - from.z};
        const double c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
        radius = std::max(radius, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / length);
    }
    return radius;
}

// The selected measure's tube is thicker (radius 0.09) than the others (0.05), active or not, on
// the general ruler and on the orthodontic ruler's measure and alignment lines.
TEST_F(RulerView, SelectedLineTubeIsThicker) {
    mx::analysis::RulerWindows(view).openRulerController();
    MXRuler* ruler = rulers().getRuler0();
    pickAll(MXSRToolRuler, 6);  // measure 2 (points 4 and 5) selected
    ASSERT_EQ(ruler->indexOfSelectedMeasure, 2);
    const auto point = [](MXRuler* r, int i) {
        const auto p = r->pointAtIndex(i);
        return platform::Point3D(p.x, p.y, p.z);
    };
    for (const bool active : {true, false}) {
        ruler->isActive = active;
        rulers().displayMeasure();
        const MXActorArray& lines = actorsOf(0).rulerLineActors;
        ASSERT_EQ(lines.size(), 3);
        const double radii[] = {0.05, 0.05, 0.09};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(tubeRadius(lines[i], point(ruler, 2 * i), point(ruler, 2 * i + 1)), radii[i], 1e-4)
                << "line " << i << (active ? ", active" : ", inactive");
    }

    // The mandibular ruler: six teeth, the second selected; its arch shown with the alignment
    // lines, the one of the selected index thicker too.
    mx::analysis::RulerSet(view).makeRuler1Current();
    MXRuler* mandibular = rulers().getRuler1();
    QVariantList arch;
    for (int i = 0; i < 12; ++i) {
        const double x = -10.0 + 20.0 * i / 11.0;
        arch << platform::boxed(platform::Point3D(x, 0.04 * x * x, 1.0));
    }
    mandibular->point3DPositionArray() = arch;
    mandibular->isCurveEnabled = true;
    mandibular->indexOfSelectedMeasure = 1;
    rulers().displayMeasure();
    const MXActorArray& lines = actorsOf(1).rulerLineActors;
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(tubeRadius(lines[i], point(mandibular, 2 * i), point(mandibular, 2 * i + 1)), i == 1 ? 0.09 : 0.05, 1e-4) << "tooth " << i;
    const QVariantList& aligned = mandibular->alignCurvePoint3DPositionArray;
    const MXActorArray& alignLines = actorsOf(1).rulerLineAlignActors;
    ASSERT_EQ(alignLines.size(), aligned.size() - 1);
    ASSERT_GE(alignLines.size(), 3);
    for (qsizetype i = 0; i < alignLines.size(); ++i)
        EXPECT_NEAR(tubeRadius(alignLines[i], aligned[i].value<platform::Point3D>(), aligned[i + 1].value<platform::Point3D>()),
                    i == 1 ? 0.09 : 0.05, 1e-4)
            << "alignment line " << i;

    // The ruler and alignment lines are open tubes of 20 sides (a strip a side); the arch-curve tube
    // of 5 sides is closed at both ends.
    const auto cellsOf = [](vtkActor* actor) {
        vtkPolyData* tube = actor ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
        return tube ? tube->GetNumberOfCells() : vtkIdType(-1);
    };
    for (const MXActorArray* list : std::initializer_list<const MXActorArray*>{&lines, &alignLines, &actorsOf(0).rulerLineActors})
        for (const MXActorPtr& line : *list) EXPECT_EQ(cellsOf(line), 20);
    MXSRViewPlanState& plan = MXSRViewPlanState::forView(view);
    ASSERT_TRUE(plan.actors);
    EXPECT_EQ(cellsOf(plan.actors->actorDictionary.value(QStringLiteral("MXSRRulerCurvedPathActor"))), 7);
}

TEST_F(RulerView, ColoursAndOpacities) {
    const Colour cyan{0, 1, 1, 1}, lilac{229.0 / 255.0, 205.0 / 255.0, 1, 1}, whitePoint{1, 1, 1, 0.3};
    const Colour magentaLine{1, 0, 1, 1}, whiteLine{1, 1, 1, 0.2};
    mx::analysis::RulerWindows(view).openRulerController();
    MXRuler* ruler = rulers().getRuler0();
    pickAll(MXSRToolRuler, 4);  // measure 1 (points 2 and 3) selected
    ASSERT_EQ(ruler->indexOfSelectedMeasure, 1);
    const struct {
        int point;
        Colour colour;
    } points[] = {{0, cyan}, {1, cyan}, {2, lilac}, {3, lilac}};
    for (const auto& p : points) expectColour(actorsOf(0).measurePoint3DActorArray.value(p.point), p.colour, "point " + std::to_string(p.point));
    ASSERT_EQ(actorsOf(0).rulerLineActors.size(), 2);
    expectColour(actorsOf(0).rulerLineActors[0], cyan, "line 0");
    expectColour(actorsOf(0).rulerLineActors[1], magentaLine, "selected line");

    // Inactive: every point white at 0.3, every line (the selected one too) white at 0.2.
    ruler->isActive = false;
    rulers().displayMeasure();
    for (int i = 0; i < 4; ++i) expectColour(actorsOf(0).measurePoint3DActorArray.value(i), whitePoint, "inactive point " + std::to_string(i));
    for (int i = 0; i < 2; ++i) expectColour(actorsOf(0).rulerLineActors.value(i), whiteLine, "inactive line " + std::to_string(i));
    // Ruler 0 never draws plane markers.
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    ASSERT_TRUE(s.actors);
    EXPECT_TRUE(s.actors->part<analysis::ActorSet>().rulerPlaneActors.isEmpty());

    // An orthodontic ruler draws two plane markers at its selected tooth.
    mx::analysis::RulerSet(view).makeRuler1Current();
    pickAll(MXSRToolOrthodonticRuler, 4);
    const MXActorArray& planes = s.actors->part<analysis::ActorSet>().rulerPlaneActors;
    ASSERT_EQ(planes.size(), 2);
    for (const MXActorPtr& plane : planes) expectColour(plane, {1, 0, 1, 0.5}, "plane");
}

// Every ruler is drawn as its window draws: the ruler window's alone and without plane markers,
// the orthodontic window's together (each ruler of that window drawn whichever is current) with
// the plane markers at the selected tooth.
TEST_F(RulerView, EachRulerIsDrawnAsItsWindowDraws) {
    for (const MXRulerKindRow& row : kRulerKinds) {
        SCOPED_TRACE(row.title);
        for (const MXRulerKindRow& each : kRulerKinds) {
            analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(pointList(4), each.kind);
            analysis::RulerSet(view).ruler(each.kind)->indexOfSelectedMeasure = 1;
        }
        // Only what the drawing below makes is in the view.
        analysis::RulerDrawing(view).deleteAllRulerActors();
        analysis::RulerSet(view).makeCurrent(row.kind);
        rulers().displayMeasure();
        for (const MXRulerKindRow& each : kRulerKinds) {
            const bool drawn = each.kind == row.kind || (row.window == MXRulerWindow::Orthodontic && each.window == row.window);
            EXPECT_EQ(actorsOf(each.kind).measurePoint3DActorArray.size(), drawn ? 4 : 0) << each.title;
        }
        MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
        ASSERT_TRUE(s.actors);
        EXPECT_EQ(s.actors->part<analysis::ActorSet>().rulerPlaneActors.isEmpty(), row.window == MXRulerWindow::Ruler);
        EXPECT_EQ(rulers().currentRulerIndex(), row.kind);
        for (const MXRulerKindRow& each : kRulerKinds)
            if (each.window == row.window) EXPECT_EQ(analysis::RulerSet(view).ruler(each.kind)->isActive, each.kind == row.kind) << each.title;
    }
}

}  // namespace ruler_view_test
