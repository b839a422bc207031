// Single 3D teeth in a real run's 3D view: placing (turn along the transverse curve, height shift,
// extractor widths), scale, shape changes, the properties dictionary and its restore, the questions
// before an arch, the plan reopened with its teeth, and the tooth lists kept in step over random
// sequences of operations.
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "host/surface/SRController.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethScale.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/teeth/TeethChanges.h"
#include "plugin/teeth/TeethPontics.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"

namespace singleteeth_test {

using mx::SRViewMXTooth;

class SingleTeeth : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(actors(), nullptr);
    }

    SRViewMXTooth teeth() const { return SRViewMXTooth(view); }
    mx::teeth::ActorSet* actors() const { return mx::teeth::actorsOf(view); }
    vtkActor* add(const QString& number, double x = 0, double y = 0, double z = 0, bool undo = false) {
        const double point[3] = {x, y, z};
        return mx::teeth::Placement(view).addToothAtPoint(point, number, undo);
    }
    static vtkPolyData* meshOf(vtkActor* actor) {
        return vtkPolyData::SafeDownCast(vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput());
    }
    static double xExtent(vtkActor* actor) {
        double b[6];
        meshOf(actor)->GetBounds(b);
        return b[1] - b[0];
    }
    static double shapeHeight(const QString& number) {
        double b[6];
        mx::teeth::pluginShapes().shapeForShapeNumber(number)->GetBounds(b);
        return b[5] - b[4];
    }
    static std::array<double, 3> colourOf(vtkActor* actor) {
        double c[3];
        actor->GetProperty()->GetColor(c);
        return {std::round(c[0] * 255), std::round(c[1] * 255), std::round(c[2] * 255)};
    }
    static std::array<double, 3> scaleOf(vtkActor* actor) {
        double s[3];
        actor->GetScale(s);
        return {s[0], s[1], s[2]};
    }
    // The middle transverse view bound, its curve replaced by a straight one along +x at y = -20.
    void straightTransverseCurve() { transverseCurve({{-30.0, -20.0}, {-10.0, -20.0}, {10.0, -20.0}, {30.0, -20.0}}); }
    // The middle transverse view's curve through (x, y) nodes at z = 0.
    void transverseCurve(const std::vector<std::array<double, 2>>& nodes) {
        filter->bindPlanningViews(filter->cprController()->middleTransverseView, filter->cprController()->cprView);
        CPRCurvedPath* curve = mx::cpr::RunRecords::transverseViewCurvedPath(*filter);
        ASSERT_NE(curve, nullptr);
        curve->clearPath();
        for (const auto& node : nodes) curve->addPatientNode(N3Vector{node[0], node[1], 0.0});
    }
    // A pose of ten numbers: position, orientation, scale, selected flag.
    static QVariantList pose(double x, double y, double z, bool selected = false) {
        return {x, y, z, 0.0, 0.0, 15.0, 1.0, 1.1, 1.1, selected ? 1.0 : 0.0};
    }
    // The lists agree: same lengths, arch and extraction lists inside the teeth.
    void expectListsInStep() const {
        const mx::teeth::ActorSet& a = *actors();
        ASSERT_EQ(a.toothActors.size(), a.toothActorNumbers.size());
        for (const auto& list : {a.toothArchActors, a.toothActorsToExtract})
            for (const mx::MXActorPtr& actor : list) EXPECT_TRUE(a.toothActors.contains(actor));
    }

    SRView* view = nullptr;
};

// The turn about z: 90 + the angle between the curve's tangent and (0, -1, 0) with a transverse
// curve, else 0 (maxilla) or 180 (mandible); the height shift 1 - e / 2 (maxilla) or e / 2 - 1
// (mandible) from the shape's height e. Placed teeth are pale, scaled by the tooth scale.
TEST_F(SingleTeeth, PlacementTurnsAndLiftsByJaw) {
    using Nodes = std::vector<std::array<double, 2>>;
    const Nodes straight{{-30.0, -20.0}, {-10.0, -20.0}, {10.0, -20.0}, {30.0, -20.0}};
    // Tangent (1, 1, 0) / sqrt 2 at the tooth: 135 degrees from (0, -1, 0).
    const Nodes diagonal{{-30.0, -50.0}, {30.0, 10.0}};
    struct Case {
        const char* number;
        std::optional<Nodes> curve;  // none: no transverse curve
        double angle;
    };
    const std::vector<Case> cases{{"16", std::nullopt, 0.0},
                                  {"161", std::nullopt, 0.0},
                                  {"36", std::nullopt, 180.0},
                                  {"461", std::nullopt, 180.0},
                                  {"16", straight, 180.0},
                                  {"36", straight, 180.0},
                                  {"16", Nodes{{-30.0, -20.0}, {30.0, -20.0}}, 180.0},  // two nodes make a curve
                                  {"16", Nodes{{-30.0, -20.0}}, 0.0},                    // one node does not
                                  {"36", Nodes{{-30.0, -20.0}}, 180.0},
                                  {"26", diagonal, 225.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.curve ? " with " + std::to_string(c.curve->size()) + " nodes" : " without curve"));
        if (c.curve) transverseCurve(*c.curve);
        else filter->bindPlanningViews(nullptr, nullptr);
        const QString number = QString::fromLatin1(c.number);
        vtkActor* tooth = add(number, 5, -20, 3, true);
        ASSERT_NE(tooth, nullptr);
        double orientation[3];
        tooth->GetOrientation(orientation);
        // 180 and -180 are the same turn.
        EXPECT_NEAR(std::cos(orientation[2] * M_PI / 180), std::cos(c.angle * M_PI / 180), 1e-3);
        EXPECT_NEAR(std::sin(orientation[2] * M_PI / 180), std::sin(c.angle * M_PI / 180), 1e-3);
        const double e = shapeHeight(number);
        const bool maxillary = number.startsWith(QLatin1Char('1')) || number.startsWith(QLatin1Char('2'));
        double position[3];
        tooth->GetPosition(position);
        EXPECT_DOUBLE_EQ(position[0], 5);
        EXPECT_DOUBLE_EQ(position[1], -20);
        EXPECT_NEAR(position[2], 3 + (maxillary ? 1 - e / 2 : e / 2 - 1), 1e-9);
        EXPECT_EQ(scaleOf(tooth), (std::array<double, 3>{1.1, 1.1, 1.1}));
        EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), tooth);
        EXPECT_EQ(colourOf(tooth), (std::array<double, 3>{249, 255, 194}));
        EXPECT_TRUE(tooth->GetPickable() && tooth->GetDragable());
        EXPECT_EQ(actors()->toothActorNumbers.last(), number);
    }
    // Without undo (a restore) the tooth is never turned.
    straightTransverseCurve();
    double orientation[3];
    add(QStringLiteral("36"))->GetOrientation(orientation);
    EXPECT_DOUBLE_EQ(orientation[2], 0.0);
}

// Extractors are scaled to their position's standard width (position 8 takes position 7's) with
// 0.15 mm on each side, shown half transparent and marked for extraction; other shapes keep their
// own size and no mark. A shape without a file places nothing.
TEST_F(SingleTeeth, ExtractorsTakeTheirPositionsWidth) {
    struct Case {
        const char* number;
        double width;
    };
    for (const Case& c : std::vector<Case>{{"468", 11.93}, {"478", 9.63}, {"168", 9.97}, {"128", 6.21}, {"288", 9.3}, {"388", 9.63}}) {
        SCOPED_TRACE(c.number);
        vtkActor* extractor = add(QString::fromLatin1(c.number));
        ASSERT_NE(extractor, nullptr);
        EXPECT_NEAR(xExtent(extractor), c.width, 1e-4);
        EXPECT_DOUBLE_EQ(extractor->GetProperty()->GetOpacity(), 0.5);
        EXPECT_TRUE(mx::teeth::Placement(view).isToothActorToExtract(extractor));
    }
    vtkActor* crown = add(QStringLiteral("461"));
    EXPECT_FALSE(mx::teeth::Placement(view).isToothActorToExtract(crown));
    EXPECT_DOUBLE_EQ(crown->GetProperty()->GetOpacity(), 1.0);
    // The shared shape is never changed by a tooth's scaling.
    double b[6];
    mx::teeth::pluginShapes().shapeForShapeNumber(QStringLiteral("468"))->GetBounds(b);
    EXPECT_GT(std::abs(b[1] - b[0] - 11.93), 1e-3);

    const int count = actors()->toothActors.size();
    platform::LogCapture log;
    for (const char* missing : {"1", "1611", "99", "168x"}) EXPECT_EQ(add(QString::fromLatin1(missing)), nullptr) << missing;
    EXPECT_TRUE(log.contains("*** missing STL ressource"));
    EXPECT_EQ(actors()->toothActors.size(), count);
    expectListsInStep();
}

// Scale of all teeth: a negative axis keeps each tooth's own factor.
TEST_F(SingleTeeth, ScaleOfAllTeethKeepsNegativeAxes) {
    vtkActor* a = add(QStringLiteral("11"));
    vtkActor* b = add(QStringLiteral("21"));
    mx::teeth::Scale(view).setScale({1.0, 1.1, 1.1}, a, false);
    mx::teeth::Scale(view).setScale({0.9, 0.8, 0.8}, b, false);
    const std::array<double, 3> asked{1.2, -999.0, -999.0};
    mx::teeth::Scale(view).setScaleToAllTeeth(asked);
    EXPECT_EQ(scaleOf(a), (std::array<double, 3>{1.2, 1.1, 1.1}));
    EXPECT_EQ(scaleOf(b), (std::array<double, 3>{1.2, 0.8, 0.8}));
    mx::teeth::Scale(view).setScaleToAllTeeth({-1.0, 0.7, -0.5});
    EXPECT_EQ(scaleOf(a), (std::array<double, 3>{1.2, 0.7, 1.1}));
}

// A shape change replaces number and mesh together, keeps the pose, marks or unmarks the tooth for
// extraction; a shape without a file changes neither number nor mesh; without a selection nothing.
TEST_F(SingleTeeth, ShapeChangeKeepsNumberAndMeshInStep) {
    vtkActor* tooth = add(QStringLiteral("16"), 4, -10, 2);
    mx::teeth::Scale(view).setScale({0.9, 1.0, 1.2}, tooth, false);
    double before[3];
    tooth->GetPosition(before);
    struct Case {
        const char* number;
        bool changes;
        bool extract;
        double opacity;
    };
    const std::vector<Case> cases{{"161", true, false, 1.0}, {"168", true, true, 0.5}, {"16", true, false, 0.5},
                                  {"99", false, false, 0.5}, {"1611", false, false, 0.5}, {"163", true, false, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString was = actors()->toothActorNumbers.first();
        vtkPolyData* mesh = meshOf(tooth);
        mx::teeth::Placement(view).setCurrentToothActorShapeNumber(QString::fromLatin1(c.number));
        EXPECT_EQ(actors()->toothActorNumbers.first(), c.changes ? QString::fromLatin1(c.number) : was);
        EXPECT_EQ(meshOf(tooth) != mesh, c.changes);
        EXPECT_EQ(mx::teeth::Placement(view).isToothActorToExtract(tooth), c.extract);
        EXPECT_DOUBLE_EQ(tooth->GetProperty()->GetOpacity(), c.opacity);
        double now[3];
        tooth->GetPosition(now);
        EXPECT_EQ(std::vector<double>(now, now + 3), std::vector<double>(before, before + 3));
        EXPECT_EQ(scaleOf(tooth), (std::array<double, 3>{0.9, 1.0, 1.2}));
    }
    EXPECT_NEAR(xExtent(tooth), xExtent(add(QStringLiteral("163"))), 1e-9);

    mx::teeth::Deletion(view).deleteToothActor(add(QStringLiteral("11")));
    ASSERT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    mx::teeth::Placement(view).setCurrentToothActorShapeNumber(QStringLiteral("161"));
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{QStringLiteral("163"), QStringLiteral("163")}));
}

// The properties dictionary: "<index>-<number>" keys, ten numbers with the selected (or else the
// previously selected) tooth flagged; arch teeth are left out. Restoring takes the number after
// the first "-", the pose of the entry, and selects the flagged tooth, pale.
TEST_F(SingleTeeth, PropertiesDictionaryRoundTrip) {
    for (const char* number : {"11", "21", "31"}) add(QString::fromLatin1(number));
    vtkActor* crown = add(QStringLiteral("161"), 1, 2, 3);
    std::optional<QVariantMap> props = mx::teeth::ToothChanges(view).getAllToothPropsDictionary();
    ASSERT_TRUE(props);
    EXPECT_EQ(props->keys(), (QStringList{"0-11", "1-21", "2-31", "3-161"}));
    const QVariantList crownPose = props->value(QStringLiteral("3-161")).toList();
    ASSERT_EQ(crownPose.size(), 10);
    EXPECT_EQ(crownPose[9].toDouble(), 1.0);
    EXPECT_EQ(props->value(QStringLiteral("0-11")).toList()[9].toDouble(), 0.0);
    double position[3];
    crown->GetPosition(position);
    EXPECT_DOUBLE_EQ(crownPose[2].toDouble(), position[2]);

    // No selection: the tooth selected when the add mode started carries the flag.
    mx::teeth::ToolModes(view).setShouldAddTooth(true);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_EQ(mx::teeth::ToothChanges(view).getAllToothPropsDictionary()->value(QStringLiteral("3-161")).toList()[9].toDouble(), 1.0);
    mx::teeth::ToolModes(view).setShouldAddTooth(false);
    // Arch teeth are no single teeth.
    actors()->toothArchActors.append(actors()->toothActors[1]);
    EXPECT_FALSE(mx::teeth::ToothChanges(view).getAllToothPropsDictionary()->contains(QStringLiteral("1-21")));
    actors()->toothArchActors.clear();
    actors()->toothActorNumbers.removeLast();
    EXPECT_FALSE(mx::teeth::ToothChanges(view).getAllToothPropsDictionary());
    actors()->toothActorNumbers.append(QStringLiteral("161"));

    // Keys name the shape after the first "-": 10-16 the shell 16, 3-161 the crown 161.
    mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(QVariantMap{{"10-16", pose(5, 6, 7)}, {"3-161", pose(-5, 0, 2)}});
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{"16", "161"}));  // in the dictionary's key order
    actors()->toothActors[actors()->toothActorNumbers.indexOf(QStringLiteral("16"))]->GetPosition(position);
    EXPECT_EQ(std::vector<double>(position, position + 3), (std::vector<double>{5, 6, 7}));
    expectListsInStep();

    // Three teeth, the first flagged: the first is selected, pale; the others white.
    mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(
        QVariantMap{{"0-11", pose(0, 0, 0, true)}, {"1-21", pose(10, 0, 0)}, {"2-31", pose(20, 0, 0)}});
    ASSERT_EQ(actors()->toothActors.size(), 3);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), actors()->toothActors[0].GetPointer());
    EXPECT_EQ(colourOf(actors()->toothActors[0]), (std::array<double, 3>{249, 255, 194}));
    for (int i : {1, 2}) EXPECT_EQ(colourOf(actors()->toothActors[i]), (std::array<double, 3>{255, 255, 255}));
    // No flag: the last tooth placed; a missing shape is skipped; a value that is no pose ends it.
    platform::LogCapture log;
    mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(
        QVariantMap{{"0-11", pose(0, 0, 0)}, {"1-99", pose(1, 0, 0)}, {"2-21", pose(2, 0, 0)}, {"3-22", QVariant()}, {"4-23", pose(4, 0, 0)}});
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{"11", "21"}));
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), actors()->toothActors[1].GetPointer());
    EXPECT_TRUE(log.contains("Restore toothNumber:99"));
    EXPECT_TRUE(log.contains("***** ERROR in restoreAllToothWithPropsDictionary"));
    // An empty pose ends it as well.
    mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(QVariantMap{{"0-11", pose(0, 0, 0)}, {"1-21", QVariantList()}, {"2-22", pose(2, 0, 0)}});
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{"11"}));
    mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(std::nullopt);
    EXPECT_TRUE(actors()->toothActors.isEmpty());
}

// "Tooth Change" undo and redo bring the single teeth back through their properties.
TEST_F(SingleTeeth, UndoOfAPlacementRemovesTheTooth) {
    add(QStringLiteral("11"), 0, 0, 0, true);
    filter->undoManager()->undoManager()->endGrouping();
    add(QStringLiteral("21"), 8, 0, 0, true);
    filter->undoManager()->undoManager()->endGrouping();
    ASSERT_EQ(actors()->toothActors.size(), 2);
    filter->undoManager()->undo();
    EXPECT_EQ(actors()->toothActorNumbers, QStringList{QStringLiteral("11")});
    filter->undoManager()->redo();
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{QStringLiteral("11"), QStringLiteral("21")}));
    double position[3];
    actors()->toothActors[1]->GetPosition(position);
    EXPECT_NEAR(position[0], 8, 1e-9);
}

// Single teeth and an arch never coexist: adding a tooth beside arch teeth is refused with an
// alert; an arch asks before it deletes single teeth (Cancel keeps them).
TEST_F(SingleTeeth, SingleTeethAndArchExcludeEachOther) {
    add(QStringLiteral("11"));
    add(QStringLiteral("21"));
    EXPECT_TRUE(mx::teeth::Placement(view).addToothAllowed());

    mxtest::expectAlert().message(QStringLiteral("Delete all teeth")).press(QStringLiteral("Cancel"));
    EXPECT_FALSE(mx::teeth::Placement(view).addTeethArchAllowed());
    EXPECT_EQ(actors()->toothActors.size(), 2);

    mxtest::expectAlert().message(QStringLiteral("Delete all teeth")).press(QStringLiteral("OK"));
    EXPECT_TRUE(mx::teeth::Placement(view).addTeethArchAllowed());
    filter->undoManager()->undoManager()->endGrouping();
    EXPECT_TRUE(actors()->toothActors.isEmpty());
    // The deletion can be undone.
    filter->undoManager()->undo();
    EXPECT_EQ(actors()->toothActors.size(), 2);

    // Arch teeth only: no question.
    for (const mx::MXActorPtr& actor : actors()->toothActors) actors()->toothArchActors.append(actor);
    EXPECT_TRUE(mx::teeth::Placement(view).addTeethArchAllowed());
    mxtest::expectAlert().message(QStringLiteral("Operation not allowed"));
    EXPECT_FALSE(mx::teeth::Placement(view).addToothAllowed());
}

// Selection colours, the last tooth selected, deletion of the selected tooth and of all teeth.
TEST_F(SingleTeeth, SelectionAndDeletion) {
    vtkActor* a = add(QStringLiteral("11"));
    vtkActor* b = add(QStringLiteral("21"));
    vtkActor* c = add(QStringLiteral("168"));
    mx::teeth::Selection(view).selectToothActor(a, false);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), a);
    EXPECT_EQ(colourOf(a), (std::array<double, 3>{253, 243, 104}));
    EXPECT_EQ(colourOf(b), (std::array<double, 3>{255, 255, 255}));
    mx::teeth::Selection(view).unselectAllTeeth();
    EXPECT_EQ(colourOf(a), (std::array<double, 3>{249, 255, 194}));
    // A prop that is no tooth changes nothing.
    mx::teeth::Selection(view).selectToothActor(nullptr, false);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), a);

    mx::teeth::Deletion(view).deleteCurrentToothActor();
    EXPECT_EQ(actors()->toothActorNumbers, (QStringList{"21", "168"}));
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), c);
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
    mx::teeth::Deletion(view).deleteToothActor(c);
    EXPECT_TRUE(actors()->toothActorsToExtract.isEmpty());
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    mx::teeth::Deletion(view).deleteCurrentToothActor();  // nothing selected: nothing deleted
    EXPECT_EQ(actors()->toothActors.size(), 1);

    mx::teeth::Selection(view).selectLastToothActor();
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), b);
    mx::teeth::ToolModes(view).setShouldAddTooth(true);
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    EXPECT_TRUE(actors()->toothActors.isEmpty());
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    // The previously selected tooth went with the others: nothing is flagged any more.
    add(QStringLiteral("11"));
    mx::teeth::ToolModes(view).setShouldAddTooth(true);
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    EXPECT_TRUE(mx::teeth::ToothChanges(view).getAllToothPropsDictionary()->isEmpty());
}

// Which operations take a "Tooth Change" snapshot: a press on a tooth only while the arch record
// has no curve (afterwards the arch's own undo holds the teeth); a shape that does not exist none.
TEST_F(SingleTeeth, SnapshotsOfSingleTeethChanges) {
    vtkActor* tooth = add(QStringLiteral("11"));
    mx::MXUndoManager* undo = filter->undoManager();
    const auto snapshots = [&] {
        int n = 0;
        for (const mx::MXUndoRegistration& r : undo->registrations()) n += r.action == QLatin1String("registerUndoMXTooth") ? 1 : 0;
        undo->clearRegistrations();
        return n;
    };
    snapshots();
    mx::teeth::Selection(view).selectToothActor(tooth);
    EXPECT_EQ(snapshots(), 1);
    teeth().get3DTeeth()->curvedPath = std::make_unique<CPRCurvedPath>();
    mx::teeth::Selection(view).selectToothActor(tooth);
    EXPECT_EQ(snapshots(), 0);
    mx::teeth::Placement(view).setCurrentToothActorShapeNumber(QStringLiteral("99"));
    EXPECT_EQ(snapshots(), 0);
    mx::teeth::Placement(view).setCurrentToothActorShapeNumber(QStringLiteral("111"));
    mx::teeth::Scale(view).setScaleToAllTeeth({1, 1, 1});
    mx::teeth::Scale(view).setScale({1, 1, 1}, tooth, false);
    EXPECT_EQ(snapshots(), 2);
    mx::teeth::Deletion(view).deleteCurrentToothActor();
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    EXPECT_EQ(snapshots(), 1);
}

// Random sequences of operations keep toothActors and toothActorNumbers the same length, and the
// arch and extraction lists subsets of the teeth.
TEST_F(SingleTeeth, ListsStayInStepOverRandomOperations) {
    const QStringList numbers{"11", "161", "262", "363", "468", "478", "119", "99", "1", "23"};
    std::mt19937 random(20261215);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::optional<QVariantMap> saved;
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        mx::teeth::ActorSet& a = *actors();
        switch (pick(8)) {
        case 0:
        case 1: add(numbers[pick(numbers.size())], pick(20), pick(20), 0); break;
        case 2:
            if (!a.toothActors.isEmpty()) mx::teeth::Deletion(view).deleteToothActor(a.toothActors[pick(a.toothActors.size())]);
            break;
        case 3:
            if (!a.toothActors.isEmpty()) mx::teeth::Selection(view).selectToothActor(a.toothActors[pick(a.toothActors.size())], false);
            mx::teeth::Placement(view).setCurrentToothActorShapeNumber(numbers[pick(numbers.size())]);
            break;
        case 4: saved = mx::teeth::ToothChanges(view).getAllToothPropsDictionary(); break;
        case 5: mx::teeth::ToothChanges(view).restoreAllToothWithPropsDictionary(saved); break;
        case 6:
            if (pick(3) == 0) mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
            else mx::teeth::Deletion(view).deleteCurrentToothActor();
            break;
        case 7:
            if (!a.toothActors.isEmpty() && a.toothArchActors.size() < 3) a.toothArchActors.append(a.toothActors[pick(a.toothActors.size())]);
            break;
        }
        expectListsInStep();
        if (HasFailure()) return;
    }
}

// The add mode makes tool 101 current and remembers the tool before it and the selection; placing
// with undo (a pick) returns that tool; the teeth-path mode fades the working jaw's teeth and
// stopping it makes every tooth opaque and returns the tool before it.
TEST_F(SingleTeeth, ToolModesReturnToThePreviousTool) {
    mx::SRControllerMXAdd controller(filter->srController());
    controller.mx_selectToolsMatrixCellWithTag(SRToolMove);
    vtkActor* tooth = add(QStringLiteral("11"));
    mx::teeth::ToolModes(view).setShouldAddTooth(true);
    EXPECT_TRUE(mx::teeth::ToolModes(view).shouldAddTooth());
    EXPECT_EQ(controller.mx_getMXCurrentTool(), mx::MXSRToolTooth);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_EQ(colourOf(tooth), (std::array<double, 3>{255, 255, 255}));
    // The pick of tool 101 places the tooth window's shape (first the sixth tooth of the working
    // jaw as a crown) and returns the tool before the add mode.
    const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTooth);
    ASSERT_TRUE(handlers && handlers->pick);
    const double point[3] = {1, 2, 3};
    handlers->pick(view, 0, point);
    ASSERT_EQ(actors()->toothActors.size(), 2);
    const mx::MXToothWindowController* window = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().toothWindow.get();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(actors()->toothActorNumbers.last(), window->toothShapeNumber());
    EXPECT_TRUE(window->toothShapeNumber() == QLatin1String("161") || window->toothShapeNumber() == QLatin1String("461"));
    EXPECT_EQ(controller.mx_getMXCurrentTool(), SRToolMove);
    mx::teeth::ToolModes(view).setShouldAddTooth(false);
    EXPECT_FALSE(mx::teeth::Placement(view).shouldAddToothAtPoint(point));
    EXPECT_EQ(actors()->toothActors.size(), 2);

    add(QStringLiteral("21"), 0, 0, 0, true);
    EXPECT_EQ(controller.mx_getMXCurrentTool(), SRToolMove);
    mx::teeth::ToolModes(view).setShouldAddTooth(false);
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());

    mx::MXModelServices::shared()->setIsMaxillary(view, false);
    add(QStringLiteral("31"));
    mx::teeth::ToolModes(view).startAddingArchPoints();
    EXPECT_EQ(controller.mx_getMXCurrentTool(), mx::MXSRToolTeethPath);
    EXPECT_DOUBLE_EQ(actors()->toothActors[3]->GetProperty()->GetOpacity(), 0.4);
    EXPECT_DOUBLE_EQ(actors()->toothActors[0]->GetProperty()->GetOpacity(), 1.0);
    mx::teeth::ToolModes(view).stopAddingArchPoints();
    EXPECT_EQ(controller.mx_getMXCurrentTool(), SRToolMove);
    EXPECT_DOUBLE_EQ(actors()->toothActors[3]->GetProperty()->GetOpacity(), 1.0);
}

// The tooth window's side in the view: the models that can be dragged are fixed while it shows and
// exactly those are freed at its close (a locked model stays locked), which also ends the add mode
// and the selection; releasing the view's teeth frees them as well.
TEST_F(SingleTeeth, ToothWindowFixesTheModelsWhileItShows) {
    mx::SRViewMXModels models(view);
    for (const int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorAntagonist}) {
        if (models.importedActorAtIndex(slot)) mx::models::Import(view).deleteImportedActorAtIndex(slot, false);
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(slot, mxtest::denseBoxMesh(-14, 14, -6, 6, 0, 8), false, QString()));
    }
    mx::models::Locks(view).lockStudyModel(false);
    mx::models::Locks(view).lockAntagonist(true);
    vtkActor* study = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    vtkActor* antagonist = models.importedActorAtIndex(mx::MXImportedActorAntagonist);
    vtkActor* tooth = add(QStringLiteral("11"));
    mx::teeth::ToothWindow(view).openAddToothWindowController();
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), tooth);
    EXPECT_EQ(colourOf(tooth), (std::array<double, 3>{249, 255, 194}));
    EXPECT_FALSE(study->GetDragable());
    EXPECT_FALSE(antagonist->GetDragable());
    mx::teeth::ToolModes(view).setShouldAddTooth(true);
    mx::teeth::ToothWindow(view).toothWindowDidClose();
    EXPECT_TRUE(study->GetDragable());
    EXPECT_FALSE(antagonist->GetDragable());
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_EQ(colourOf(tooth), (std::array<double, 3>{255, 255, 255}));

    mx::teeth::ToothWindow(view).openAddToothWindowController();
    EXPECT_FALSE(study->GetDragable());
    teeth().closeAndRelease3DTooth();
    EXPECT_TRUE(study->GetDragable());
    EXPECT_FALSE(antagonist->GetDragable());
    // Loaded again, the view's teeth start with no selection, the add mode off and a new arch.
    auto& state = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>();
    state.shouldAddTooth = true;
    state.selectedTooth = tooth;
    state.previousSelectedTooth = tooth;
    teeth().load3DTooth();
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_EQ(state.previousSelectedTooth.GetPointer(), nullptr);
    ASSERT_TRUE(teeth().get3DTeeth());
    EXPECT_EQ(teeth().get3DTeeth()->numberOfTeeth, 14);
}

// The guide build's swap: the crowns marked for extraction take their pontic mesh and get their
// crown mesh back; numbers never change, other teeth are not touched.
TEST_F(SingleTeeth, CrownsToExtractSwapToPonticsAndBack) {
    auto cells = [](vtkActor* actor) { return meshOf(actor)->GetNumberOfCells(); };
    auto shapeCells = [](const char* number) {
        return mx::teeth::pluginShapes().shapeForShapeNumber(QString::fromLatin1(number))->GetNumberOfCells();
    };
    ASSERT_NE(shapeCells("161"), shapeCells("162"));
    vtkActor* crown = add(QStringLiteral("161"));
    vtkActor* pontic = add(QStringLiteral("262"));
    vtkActor* kept = add(QStringLiteral("361"));
    vtkActor* shell = add(QStringLiteral("41"));
    vtkActor* other = add(QStringLiteral("461"));
    for (vtkActor* actor : {crown, pontic, shell, other}) mx::teeth::Placement(view).setToothActorToExtract(actor, true);
    mx::teeth::Placement(view).setToothActorToExtract(other, false);
    mx::teeth::Placement(view).setToothActorToExtract(crown, true);  // already marked: once
    EXPECT_EQ(actors()->toothActorsToExtract.size(), 3);
    (void)kept;

    const QStringList numbers = mx::teeth::Pontics(view).arrayCrownNumbers();
    EXPECT_EQ(numbers, QStringList{QStringLiteral("161")});
    const mx::MXActorArray swapped = mx::teeth::Pontics(view).arrayChangeCrownToPontic();
    ASSERT_EQ(swapped.size(), 1);
    EXPECT_EQ(swapped[0].GetPointer(), crown);
    EXPECT_EQ(cells(crown), shapeCells("162"));
    EXPECT_EQ(cells(other), shapeCells("461"));
    EXPECT_EQ(actors()->toothActorNumbers.first(), QStringLiteral("161"));
    mx::teeth::Pontics(view).changePonticToCrownWithActorArray(swapped, numbers);
    EXPECT_EQ(cells(crown), shapeCells("161"));
}

// Single teeth are kept with the plan and placed again when it is reopened.
TEST_F(SingleTeeth, ReopenedPlanHasItsSingleTeeth) {
    add(QStringLiteral("11"), 3, -20, 5);
    vtkActor* crown = add(QStringLiteral("461"), -4, -18, 2);
    mx::teeth::Scale(view).setScale({1.0, 1.2, 1.3}, crown, false);
    stop();
    start();
    view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(actors()->toothActorNumbers, (QStringList{"11", "461"}));
    double position[3];
    actors()->toothActors[1]->GetPosition(position);
    EXPECT_NEAR(position[0], -4, 1e-6);
    EXPECT_NEAR(position[1], -18, 1e-6);
    const std::array<double, 3> scale = scaleOf(actors()->toothActors[1]);
    EXPECT_NEAR(scale[1], 1.2, 1e-6);
    EXPECT_NEAR(scale[2], 1.3, 1e-6);
    // The last placed tooth was selected when the plan was written.
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), actors()->toothActors[1].GetPointer());
}

}  // namespace singleteeth_test
