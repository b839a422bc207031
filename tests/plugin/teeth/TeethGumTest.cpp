// The gum bar of a laid-out arch in the 3D view (its actor, its five curves through the arch teeth
// per jaw), the custom positions of dragged arch teeth, the deletion of the arch with its undo, and
// what every opacity preset does to the teeth and the gum bar.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include "ArchTestCurves.h"
#include "TestSupport.h"
#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/teeth/logic/GumCurves.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace teethgumtest {

using mx::MX3DTeeth;
using mx::SRViewMXPolydata;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;

// Works on a bare block view instead of a whole planning run. The MX3DTeeth object is shared with
// the view, so a test changes settings such as showGum directly on `teeth` and reads the layout's
// results back from the same object. `view` is a plain pointer obtained from `controller`, which
// the fixture keeps for the whole test.
class TeethGum : public ::testing::Test {
protected:
    // The plan state gets its own MXSRViewActors here because gumActor() dereferences that pointer
    // unchecked. The teeth are handed to the view before any layout, since layOut() writes its
    // settings into `teeth` and then lets Arch work on the view.
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        mx::MXSRViewPlanState::forView(view).actors = std::make_unique<mx::MXSRViewActors>();
        teeth = std::make_shared<MX3DTeeth>();
        SRViewMXTooth(view).set3DTeeth(teeth);
        mx::MXModelServices::shared()->setIsMaxillary(view, true);
    }
    mx::teeth::ActorSet& set() { return *mx::teeth::actorsOf(view); }
    // The dictionary yields null when it has no entry under the gum key, so the tests use this
    // both to fetch the bar and to prove that there is none.
    vtkActor* gumActor() {
        return mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kArchGumActorKey));
    }
    // Jaw, count and path are written into the shared teeth before addTeeth() runs. showGum is not
    // touched, so a test that cares about the bar sets it before calling this. Later layouts in
    // the tests call Arch::addTeeth() directly and reuse the path set here.
    void layOut(int count, bool maxillary) {
        teeth->isMaxillary = maxillary;
        teeth->numberOfTeeth = count;
        teeth->curvedPath = archcurves::parabola();
        mx::teeth::Arch(view).addTeeth(count, maxillary);
    }
    // Goes from the tooth number to an index and from the index to the actor. An unknown number
    // gives index -1, for which the list returns a null actor instead of reading out of range.
    vtkActor* archTooth(const QString& number) { return set().toothArchActors.value(teeth->actorForToothNumber.value(number, -1)); }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    std::shared_ptr<MX3DTeeth> teeth;
};

// Each count passes through three states: a first layout with the bar, a second one that must not
// pile up props, and a third with showGum off. The counts 14 and 6 show that the sizes follow the
// number of teeth and are not fixed for one arch.
TEST_F(TeethGum, TheLayoutShowsTheGumBarOnlyWithShowGum) {
    for (const int count : {14, 6}) {
        SCOPED_TRACE(count);
        teeth->showGum = true;
        layOut(count, true);
        ASSERT_EQ(set().toothArchActors.size(), count);
        // Five curves of 3n + 1 nodes; the gum lists fitted to the teeth.
        for (const CPRCurvedPath* curve : {teeth->gumCurvedPath.get(), teeth->gumCurvedPath2.get(), teeth->gumCurvedPath3.get(),
                                           teeth->gumCurvedPath4.get(), teeth->gumCurvedPath5.get()}) {
            ASSERT_TRUE(curve);
            // For 14 teeth this is 43 nodes, for 6 teeth 19.
            EXPECT_EQ(curve->nodeCount(), 3 * count + 1);
        }
        EXPECT_EQ(teeth->gumToothHeights.size(), count);
        // One entry more than there are teeth: 15 widths for 14 teeth, 7 for 6. The heights above
        // have exactly one entry per tooth.
        EXPECT_EQ(teeth->gumInterdentalVWidths.size(), count + 1);

        vtkActor* gum = gumActor();
        ASSERT_TRUE(gum);
        // VTK's pickers pass over a prop that is not pickable, so a pick at the bar can reach what
        // lies behind it.
        EXPECT_FALSE(gum->GetPickable());
        EXPECT_FALSE(gum->GetDragable());
        double color[3];
        gum->GetProperty()->GetColor(color);
        EXPECT_NEAR(color[0], 240.0 / 255.0, 1e-9);
        EXPECT_NEAR(color[1], 168.0 / 255.0, 1e-9);
        EXPECT_NEAR(color[2], 204.0 / 255.0, 1e-9);
        EXPECT_DOUBLE_EQ(gum->GetProperty()->GetOpacity(), mx::view3d::Opacity::get(view, QStringLiteral("gum")));
        auto* mapper = vtkPolyDataMapper::SafeDownCast(gum->GetMapper());
        ASSERT_TRUE(mapper);
        // With scalar visibility on, scalars in the mesh could override the property's colour, and
        // the pink checked above would not be what is drawn.
        EXPECT_FALSE(mapper->GetScalarVisibility());
        vtkPolyData* mesh = mapper->GetInput();
        ASSERT_TRUE(mesh);
        // The cell count grows with the 3n steps between the 3n + 1 curve nodes, plus a fixed
        // part. For 14 teeth it is 64 * (504 + 8) = 32768, for 6 teeth 64 * (216 + 8) = 14336.
        EXPECT_EQ(mesh->GetNumberOfCells(), 64 * (12 * 3 * count + 8));
        // No edge belongs to a single face only, so the bar is a closed surface without holes or
        // open ends.
        EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
        EXPECT_TRUE(view->aRenderer()->HasViewProp(gum));

        // A second layout replaces the bar: the renderer holds as many props as before.
        const int props = view->aRenderer()->GetViewProps()->GetNumberOfItems();
        // The old teeth go first, so that the prop count after the new layout can be compared with
        // the one before. A leftover bar or tooth would raise it.
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::teeth::Arch(view).addTeeth(count, true);
        EXPECT_TRUE(gumActor());
        EXPECT_EQ(view->aRenderer()->GetViewProps()->GetNumberOfItems(), props);

        teeth->showGum = false;
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::teeth::Arch(view).addTeeth(count, true);
        EXPECT_FALSE(gumActor());
        // Exactly one prop fewer: the teeth are all there again and just the bar is missing.
        EXPECT_EQ(view->aRenderer()->GetViewProps()->GetNumberOfItems(), props - 1);
        // Clears this pass's teeth, so that the pass with 6 teeth does not start on top of the 14.
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    }
    // Without a gum bar deleting it changes nothing.
    mx::teeth::Gum(view).deleteGumActor();
    EXPECT_FALSE(gumActor());
}

// The curve through the point (0, side, z) of every arch tooth's own frame, made the way the gum
// curves are: the side 0.3 mm beyond the tooth's mesh.
std::unique_ptr<CPRCurvedPath> expectedCurve(const mx::teeth::ActorSet& set, const MX3DTeeth& teeth, double scaleX, double z,
                                             double y) {
    // Only the sign of `y` counts; it picks the side of the mesh. For a mesh reaching from -4 to 4
    // in y, a negative value gives -4.3, a positive one 4.3, and zero gives the middle plane y = 0
    // of the tooth's frame.
    std::vector<N3Vector> points;
    for (const auto& actor : set.toothArchActors) {
        double b[6];
        vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput()->GetBounds(b);
        const double own[4] = {0.0, y < 0 ? b[2] - 0.3 : y > 0 ? b[3] + 0.3 : 0.0, z, 1.0};
        double world[4];
        // The actor's matrix carries its position, rotation and scale, so the point follows a
        // tilted or scaled tooth. The height z is therefore measured along the tooth's own axis
        // and not along the world's.
        actor->GetMatrix()->MultiplyPoint(own, world);
        points.push_back(N3VectorMake(world[0], world[1], world[2]));
    }
    double first[6], last[6];
    vtkPolyDataMapper::SafeDownCast(set.toothArchActors.front()->GetMapper())->GetInput()->GetBounds(first);
    vtkPolyDataMapper::SafeDownCast(set.toothArchActors.back()->GetMapper())->GetInput()->GetBounds(last);
    // The two ends are treated differently: 4 is added at the first tooth and 1 taken off at the
    // last. With x bounds of -4 to 4 and a scale of 1, the first value is 4 + 4 + 4 = 12 and the
    // last 4 + 4 - 1 = 7. The list of arch teeth must not be empty, because front() and back() are
    // read.
    return mx::teeth::GumCurves::curveThroughTeeth(points, first[1] - scaleX * first[0] + 4.0, last[1] - scaleX * last[0] - 1.0,
                                                   teeth.widths, teeth.widthSum, z);
}

// Compares node by node in order, so two curves of the same shape with shifted nodes count as
// different. Unequal node counts return 1e9, which fails a check for a tiny distance without
// reading past the shorter curve.
double largestDistance(const CPRCurvedPath& a, const CPRCurvedPath& b) {
    if (a.nodeCount() != b.nodeCount()) return 1e9;
    double d = 0.0;
    for (int k = 0; k < a.nodeCount(); ++k) d = std::max(d, N3VectorDistance(a.nodes()[std::size_t(k)], b.nodes()[std::size_t(k)]));
    return d;
}

TEST_F(TeethGum, GumCurvesStandAtTheirHeightsAndSidesInBothJaws) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        teeth->showGum = true;
        layOut(14, maxillary);
        // The sign mirrors the heights between the jaws: the curves stand at 3 and 8 in the
        // maxilla and at -3 and -8 in the mandible.
        const double s = maxillary ? 1.0 : -1.0;
        const double scaleX = SRViewMXTooth(view).getToothScale()[0];
        struct Case {
            const CPRCurvedPath* curve;
            double z, y;
        };
        for (const Case& c : {Case{teeth->gumCurvedPath.get(), 0, 0}, Case{teeth->gumCurvedPath2.get(), 3 * s, -1},
                              Case{teeth->gumCurvedPath3.get(), 3 * s, 1}, Case{teeth->gumCurvedPath4.get(), 8 * s, -1},
                              Case{teeth->gumCurvedPath5.get(), 8 * s, 1}}) {
            SCOPED_TRACE(testing::Message() << "z " << c.z << " y " << c.y);
            ASSERT_TRUE(c.curve);
            EXPECT_LT(largestDistance(*c.curve, *expectedCurve(set(), *teeth, scaleX, c.z, c.y)), 1e-9);
            // The other jaw's height would give another curve.
            if (c.z != 0) {
                // Guards against a sign error that the first check alone might not make plain: at
                // height 3 the mirrored points lie 6 apart in the tooth's frame, at height 8 they
                // lie 16 apart. The curve at height 0 has no mirrored counterpart and is left out.
                EXPECT_GT(largestDistance(*c.curve, *expectedCurve(set(), *teeth, scaleX, -c.z, c.y)), 1.0);
            }
        }
    }
}

// The cases close in on the threshold from both sides, 0.0009 and 0.0011, and in both directions,
// so the size of the move decides and not its sign.
TEST_F(TeethGum, ADraggedArchToothKeepsItsCustomPositionOnlyBeyondTheThreshold) {
    layOut(14, true);
    mx::teeth::CustomPositions positions(view);
    vtkActor* actor = archTooth(QStringLiteral("11"));
    ASSERT_TRUE(actor);
    EXPECT_EQ(positions.realToothNumberForToothActor(actor), std::optional<QString>(QStringLiteral("11")));
    // The numbers are copied because GetPosition() returns a pointer into the actor, whose
    // contents change with the next SetPosition().
    const std::array<double, 3> built{actor->GetPosition()[0], actor->GetPosition()[1], actor->GetPosition()[2]};
    auto moveTo = [&](double dx) { actor->SetPosition(built[0] + dx, built[1], built[2]); };

    struct Case {
        double dx;
        bool stored;
    };
    // The case of 0.5 has to stay last: its stored offset is not cleared, and the steps after the
    // loop build on it.
    for (const Case& c : {Case{0.0009, false}, Case{-0.0009, false}, Case{0.0011, true}, Case{-0.0011, true}, Case{0.5, true}}) {
        SCOPED_TRACE(c.dx);
        // Without this an entry stored by an earlier case could make a later one look stored.
        teeth->toothExtraPropsDictionary.clear();
        moveTo(c.dx);
        positions.updateExtraPropsForToothActor(actor);
        EXPECT_EQ(positions.isExtraPropsForToothActor(actor), c.stored);
        if (c.stored) {
            // What is kept is the offset from the built pose, not the position itself: for the
            // move of 0.0011 the first list value is 0.0011, wherever the tooth stands.
            EXPECT_NEAR(teeth->toothExtraPropsDictionary.value(QStringLiteral("11")).toList().value(0).toDouble(), c.dx, 1e-9);
        }
    }

    // A drag that ends where it started keeps the custom position; the next layout applies it.
    positions.updateExtraPropsForToothActor(actor);
    // The second update ran without any move in between. The entry survives because the tooth is
    // compared with its built pose, still 0.5 away, and not with where it stood at the last
    // update.
    EXPECT_TRUE(positions.isExtraPropsForToothActor(actor));
    mx::teeth::Arch(view).addTeeth(14, true);
    // Looked up again by number after the layout, so the check does not depend on the old pointer
    // still being the arch's tooth.
    actor = archTooth(QStringLiteral("11"));
    EXPECT_NEAR(actor->GetPosition()[0], built[0] + 0.5, 1e-9);
    EXPECT_TRUE(positions.isExtraPropsForToothActor(actor));

    // Moved back exactly onto its built pose, the tooth loses its custom position.
    actor->SetPosition(built[0], built[1], built[2]);
    positions.updateExtraPropsForToothActor(actor);
    EXPECT_FALSE(positions.isExtraPropsForToothActor(actor));
    EXPECT_FALSE(teeth->toothExtraPropsDictionary.contains(QStringLiteral("11")));
    mx::teeth::Arch(view).addTeeth(14, true);
    EXPECT_NEAR(archTooth(QStringLiteral("11"))->GetPosition()[0], built[0], 1e-9);
}

TEST_F(TeethGum, OnlyArchTeethHaveCustomPositions) {
    layOut(14, true);
    SRViewMXTooth tooth(view);
    mx::teeth::CustomPositions positions(view);
    const double point[3] = {0, 0, 0};
    // The single tooth bears the number 11, which an arch tooth has too. That makes the test tell
    // whether teeth are recognised by their actor or merely by their number.
    vtkActor* single = mx::teeth::Placement(view).addToothAtPoint(point, QStringLiteral("11"), false);
    ASSERT_TRUE(single);
    // Moves the tooth far beyond the threshold, so that an unchanged dictionary cannot be
    // explained by too small a drag.
    single->SetPosition(3, 3, 3);
    const QVariantMap before = teeth->toothExtraPropsDictionary;
    for (vtkActor* actor : {single, static_cast<vtkActor*>(nullptr)}) {
        EXPECT_FALSE(positions.realToothNumberForToothActor(actor));
        positions.updateExtraPropsForToothActor(actor);
        EXPECT_FALSE(positions.isExtraPropsForToothActor(actor));
        positions.removeCustomPositionForToothActor(actor);
    }
    EXPECT_EQ(teeth->toothExtraPropsDictionary, before);
    // Removing the position of the single tooth, or of null, must not take away the built pose of
    // the arch's own 11.
    EXPECT_EQ(teeth->toothPropsDictionary.size(), 14);

    // An arch tooth's built pose and custom position go together.
    vtkActor* arch = archTooth(QStringLiteral("23"));
    arch->AddPosition(1, 0, 0);
    // Its release after the drag stores the placement.
    mx::view3d::ActorHandlers::released(view, arch);
    EXPECT_TRUE(positions.isExtraPropsForToothActor(arch));
    positions.removeCustomPositionForToothActor(arch);
    EXPECT_FALSE(teeth->toothExtraPropsDictionary.contains(QStringLiteral("23")));
    EXPECT_FALSE(teeth->toothPropsDictionary.contains(QStringLiteral("23")));
    // Down from 14 to 13: tooth 23 alone lost its built pose.
    EXPECT_EQ(teeth->toothPropsDictionary.size(), 13);
}

// After an arch tooth is deleted, every other arch tooth is still found under its own number.
TEST_F(TeethGum, ArchTeethKeepTheirNumbersWhenOneIsDeleted) {
    layOut(14, true);
    SRViewMXTooth tooth(view);
    mx::teeth::CustomPositions positions(view);
    // The actors are fetched before the deletion, since numbers lead to them through list indices
    // that may shift when an entry goes. Teeth 14 and 27 lie on opposite sides of 13 along the
    // arch, so whichever way the list runs, one of them comes after the gap.
    vtkActor* next = archTooth(QStringLiteral("14"));
    vtkActor* last = archTooth(QStringLiteral("27"));
    mx::teeth::Deletion(view).deleteToothActor(archTooth(QStringLiteral("13")));
    EXPECT_EQ(positions.realToothNumberForToothActor(next), std::optional<QString>(QStringLiteral("14")));
    EXPECT_EQ(positions.realToothNumberForToothActor(last), std::optional<QString>(QStringLiteral("27")));
    EXPECT_FALSE(teeth->actorForToothNumber.contains(QStringLiteral("13")));
    // A drag of the neighbour is stored under its own number.
    next->AddPosition(0.5, 0, 0);
    positions.updateExtraPropsForToothActor(next);
    // Comparing the whole key list also catches an entry written under a neighbour's number, which
    // a mere check for 14 would miss.
    EXPECT_EQ(teeth->toothExtraPropsDictionary.keys(), QStringList{QStringLiteral("14")});
}

// Points roughly along the crests of an upper arch.
const std::vector<std::array<double, 3>> kArchPoints{{-22, 18, 5}, {-15, 3, 5}, {0, -4, 5}, {15, 3, 5}, {22, 18, 5}};

// Adds nothing to the planning run's fixture; it gives these tests a suite of their own, with the
// filter, its menu and its undo.
class TeethGumRun : public pluginfx::PlanRunTest {};

// Deleting the arch takes an arch snapshot first: its undo brings back the points and the arch with
// its settings, custom positions and gum bar.
TEST_F(TeethGumRun, UndoOfTheArchDeletionBringsTheWholeArchBack) {
    startWith3DView();
    SRView* view = filter->getSRView();
    ASSERT_TRUE(view);
    mx::MXModelServices::shared()->setIsMaxillary(view, true);
    auto teeth = std::make_shared<MX3DTeeth>();
    teeth->showGum = true;
    SRViewMXTooth(view).set3DTeeth(teeth);
    SRViewMXToothPath path(view);
    path.startMXTeethPointTool();
    for (const auto& p : kArchPoints) {
        path.addTeethPathPoint(p.data());
        // Runs the work queued by this point before the next one is added.
        mxtest::clock().drain();
    }
    mx::teeth::ActorSet* set = mx::teeth::actorsOf(view);
    ASSERT_FALSE(set->toothArchActors.isEmpty());
    // Needed before the lookup below, which has no default: a missing number would yield index 0
    // and quietly drag another tooth.
    ASSERT_TRUE(teeth->actorForToothNumber.contains(QStringLiteral("12")));
    vtkActor* dragged = set->toothArchActors[teeth->actorForToothNumber.value(QStringLiteral("12"))];
    dragged->AddPosition(0, 0.75, 0);
    mx::teeth::CustomPositions(view).updateExtraPropsForToothActor(dragged);
    // Set without a new layout, as a marker: the deletion must bring it to 0 and the undo back to
    // 1.5.
    teeth->midOffset = 1.5;
    auto gum = [&] { return mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kArchGumActorKey)); };
    ASSERT_TRUE(gum());

    mx::teeth::Arch(view).deleteToothPath();
    mxtest::clock().drain();
    EXPECT_EQ(path.archUserNumberOfPoints(), 0);
    EXPECT_TRUE(set->toothActors.isEmpty());
    EXPECT_TRUE(teeth->toothExtraPropsDictionary.isEmpty());
    EXPECT_EQ(teeth->midOffset, 0.0);
    EXPECT_FALSE(gum());

    filter->menu().undo();
    mxtest::clock().drain();
    // Asked from the view again, because the undo may have put another teeth object in place of
    // the one held in `teeth`.
    const std::shared_ptr<MX3DTeeth> now = SRViewMXTooth(view).get3DTeeth();
    ASSERT_TRUE(now);
    EXPECT_EQ(path.archUserNumberOfPoints(), int(kArchPoints.size()));
    EXPECT_EQ(now->midOffset, 1.5);
    EXPECT_TRUE(now->toothExtraPropsDictionary.contains(QStringLiteral("12")));
    ASSERT_FALSE(set->toothArchActors.isEmpty());
    vtkActor* back = set->toothArchActors.value(now->actorForToothNumber.value(QStringLiteral("12"), -1));
    ASSERT_TRUE(back);
    const QList<QVariant> built = now->toothPropsDictionary.value(QStringLiteral("12")).toList();
    // The restored position must be the built y plus the dragged 0.75. This shows that the offset
    // was applied on top of the built pose and not merged into it.
    EXPECT_NEAR(back->GetPosition()[1], built.value(1).toDouble() + 0.75, 1e-9);
    EXPECT_TRUE(gum());
    filter->menu().resetUndoManager();
    mxtest::clock().drain();
}

// What each preset does to the teeth and the gum bar, on a laid-out arch of either jaw: the display
// panel's presets chosen in its pop-up, the boolean window's and the matching's opened from the menu.
// Before each, the teeth and the gum are half transparent, so that a preset that leaves them shows.
// The teeth of both jaws and the gum bar take the preset's values; every arch tooth and the bar's
// actor show them, and so do the panel's rows; closing the boolean or the matching window puts back
// the values from before it opened.
TEST_F(TeethGumRun, EveryPresetShowsOrHidesTheTeethAndTheGumBarAsItsTableSays) {
    startWith3DView();
    SRView* view = filter->getSRView();
    ASSERT_TRUE(view);
    for (int slot = 0; slot < 4; ++slot) ASSERT_TRUE(mxtest::putModel(view, slot));
    struct Expected {
        const char* name;
        double teeth, gum;
    };
    // The pop-up's tags 1 to 10 in order.
    const Expected panelPresets[] = {
        {"default", 1, 1},           {"working model", 0, 0},          {"wax-up", 0, 0},
        {"tooth-supported guide", 0, 0}, {"bone-supported guide", 0, 0}, {"built guide", 0, 0},
        {"model on the surface", 0, 0},  {"model on a model", 0, 0},     {"clipping plane", 0, 0},
        {"bar design", 1, 1},
    };
    const struct {
        const char* menuItem;
        const char* name;
    } windows[] = {
        {"_SRBooleanMenuItem", "boolean"},
        {"_SRWaxUpModelMatchOnStudyModelMenuItem", "matching the wax-up on the working model"},
        {"_SROcclusionMatchBiteOnStudyMenuItem", "matching the bite on the working model"},
        {"_SROcclusionMatchAntagonistOnBiteMenuItem", "matching the antagonist on the bite"},
    };
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "upper jaw" : "lower jaw");
        mx::MXModelServices::shared()->setIsMaxillary(view, maxillary);
        auto teeth = std::make_shared<MX3DTeeth>();
        teeth->showGum = true;
        SRViewMXTooth(view).set3DTeeth(teeth);
        SRViewMXToothPath path(view);
        path.startMXTeethPointTool();
        for (const auto& p : kArchPoints) {
            // The lower jaw's points are the upper ones mirrored in z, at -5 instead of 5.
            const double point[3] = {p[0], p[1], maxillary ? p[2] : -p[2]};
            path.addTeethPathPoint(point);
            mxtest::clock().drain();
        }
        // The picking ends with another tool (ending it shows the teeth opaque).
        mx::SRControllerMXAdd(view->controller()).mx_selectToolsMatrixCellWithTag(SRTool3DRotate);
        mx::teeth::ActorSet* set = mx::teeth::actorsOf(view);
        ASSERT_FALSE(set->toothArchActors.isEmpty());
        auto gum = [&] { return mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kArchGumActorKey)); };
        ASSERT_TRUE(gum());

        filter->menu().menuItem(QStringLiteral("_SRObjectOpacityPanelMenuItem"))->trigger();
        mxtest::clock().drain();
        mx::MXSRDisplayWindowController* panel = mx::view3d::DisplayPanel(view).controller();
        ASSERT_NE(panel, nullptr);
        QComboBox* popUp = panel->presetPopUp();
        ASSERT_NE(popUp, nullptr);

        const auto halfTransparent = [&] {
            for (const char* group : {"teethMaxillary", "teethMandibular", "gum"})
                mx::view3d::Opacity::set(view, QString::fromLatin1(group), 0.5);
        };
        // Both jaws' groups are checked although only one jaw has an arch, since a preset sets the
        // two together. The group values, the actors and the panel are compared separately,
        // because each could lag behind the others.
        const auto expectShown = [&](double teethValue, double gumValue) {
            EXPECT_DOUBLE_EQ(mx::view3d::Opacity::get(view, QStringLiteral("teethMaxillary")), teethValue);
            EXPECT_DOUBLE_EQ(mx::view3d::Opacity::get(view, QStringLiteral("teethMandibular")), teethValue);
            EXPECT_DOUBLE_EQ(mx::view3d::Opacity::get(view, QStringLiteral("gum")), gumValue);
            for (vtkActor* tooth : set->toothArchActors) EXPECT_DOUBLE_EQ(tooth->GetProperty()->GetOpacity(), teethValue);
            // Inside a lambda a failed ASSERT leaves just the lambda. It keeps the next line from
            // using a null actor, but the test itself goes on with the next preset.
            ASSERT_TRUE(gum());
            EXPECT_DOUBLE_EQ(gum()->GetProperty()->GetOpacity(), gumValue);
            // The panel's rows: the maxillary teeth, the mandibular teeth, the gum (hidden, half, full).
            const auto radio = [](double value) { return value == 0.0 ? 0 : value == 1.0 ? 2 : 1; };
            // An opacity of 0 selects button 0, 1 selects button 2 and a value between them, such
            // as 0.5, button 1.
            EXPECT_EQ(panel->radioCellForRow(16)->onIndex(), radio(teethValue));
            EXPECT_EQ(panel->radioCellForRow(17)->onIndex(), radio(teethValue));
            EXPECT_EQ(panel->radioCellForRow(18)->onIndex(), radio(gumValue));
        };

        for (int tag = 1; tag <= 10; ++tag) {
            const Expected& e = panelPresets[tag - 1];
            SCOPED_TRACE(e.name);
            halfTransparent();
            // Searched by the tag stored with the entry and not by its position, so separators or
            // another order in the pop-up do not matter. A missing tag gives -1.
            const int index = popUp->findData(tag);
            ASSERT_GE(index, 0);
            popUp->setCurrentIndex(index);
            // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the
            // signal is sent by hand to imitate the click.
            emit popUp->activated(index);
            mxtest::clock().drain();
            EXPECT_EQ(mx::view3d::OpacityPresets(view).transparencyPreset(), tag);
            expectShown(e.teeth, e.gum);
        }

        for (const auto& w : windows) {
            SCOPED_TRACE(w.name);
            // Also sets the values that closing the window has to bring back. As 0.5 differs from
            // the window's own 0 and from full opacity, the check after closing proves a true
            // restore.
            halfTransparent();
            filter->menu().menuItem(QString::fromLatin1(w.menuItem))->trigger();
            mxtest::clock().drain();
            expectShown(0, 0);
            // The user closes the window (its close box).
            mx::MXBooleanWindowController* booleans = mx::models::Booleans(view).booleanWindowController();
            mx::MXSRICPWindowController* matching = mx::SRViewMXMatching(view).windowController();
            // Visibility decides which window this menu item opened, as a controller may still
            // exist from an earlier pass. Each null check comes before the use of its pointer, and
            // if neither window shows, the assertion below stops the test.
            QWidget* window = booleans && booleans->window()->isVisible() ? booleans->window()
                              : matching && matching->isVisible()          ? matching->window()
                                                                           : nullptr;
            ASSERT_NE(window, nullptr);
            window->close();
            mxtest::clock().drain();
            EXPECT_EQ(mx::MXSRViewPlanState::forView(view).mode, mx::MXSRModeNone);
            expectShown(0.5, 0.5);
        }
        // Takes this jaw's arch away before the next pass gives the view new teeth and picks new
        // points.
        mx::teeth::Arch(view).deleteToothPath();
        mxtest::clock().drain();
    }
    filter->menu().resetUndoManager();
    mxtest::clock().drain();
}

}  // namespace teethgumtest
