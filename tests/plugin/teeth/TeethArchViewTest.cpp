// The arch of teeth in the 3D view: the actors the layout makes (pose, mesh, lists, the record's
// per-tooth tables), the rebuild from the teeth-path points with its alerts, and teeth that stand
// side by side without entering each other.
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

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
#include "plugin/teeth/ToothNormals.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/logic/ArchLayout.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace teetharchviewtest {

using mx::MX3DTeeth;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;

QStringList split(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); }

QVariantList points(const std::vector<std::array<double, 3>>& list) {
    QVariantList values;
    for (const auto& p : list) values << platform::boxed(platform::Point3D{p[0], p[1], p[2]});
    return values;
}

// Points along a line whose first point is the front (smallest y): no tooth-arch curve can be
// made from them.
QVariantList pointsWithoutArch(int count) {
    std::vector<std::array<double, 3>> list;
    for (int k = 0; k < count; ++k) list.push_back({10.0 * k, 5.0 * k, 0.0});
    return points(list);
}

class TeethArchView : public archcurves::ArchViewTest {};

TEST_F(TeethArchView, ActorsTakeTheLayoutsPoseMeshAndPlaceInTheLists) {
    teeth->curvedPath = archcurves::parabola(0.1, 0.002);
    teeth->incisorsVersionAngleLevel = 0.1;
    teeth->postTeethVersionAngleLevel = 0.2;
    SRViewMXTooth(view).setToothScale({1.1, 1.2, 1.3});
    mx::teeth::Arch(view).addTeeth(14, true);

    EXPECT_EQ(set().toothActorNumbers, split("111 121 131 141 141 161 171 211 221 231 241 241 261 271"));
    ASSERT_EQ(set().toothActors.size(), 14);
    EXPECT_EQ(set().toothArchActors, set().toothActors);
    EXPECT_EQ(teeth->toothPropsDictionary.keys(), split("11 12 13 14 15 16 17 21 22 23 24 25 26 27"));
    EXPECT_EQ(teeth->actorForToothNumber.keys(), split("11 12 13 14 15 16 17 21 22 23 24 25 26 27"));
    EXPECT_EQ(teeth->widths.size(), 14);

    const mx::teeth::ArchLayoutResult layout = mx::teeth::layOutArch(*teeth, 14, true, {1.1, 1.2, 1.3}, [](const QString& shape) {
        std::optional<std::array<double, 6>> bounds;
        if (const auto mesh = mx::teeth::pluginToothNormals().meshForShapeNumber(shape)) bounds = mesh->bounds;
        return bounds;
    });
    ASSERT_EQ(layout.teeth.size(), 14u);
    EXPECT_NEAR(teeth->widthSum, layout.widthSum, 1e-12);
    const double opacity = mx::view3d::Opacity::get(view, QStringLiteral("teethMaxillary"));
    for (const mx::teeth::ArchToothPose& pose : layout.teeth) {
        SCOPED_TRACE(pose.toothNumber.toStdString());
        const int index = teeth->actorForToothNumber.value(pose.toothNumber, -1);
        ASSERT_GE(index, 0);
        vtkActor* actor = set().toothArchActors[index];
        EXPECT_EQ(set().toothActorNumbers[index], pose.shapeNumber);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(actor->GetOrigin()[k], pose.origin[k]);
            EXPECT_DOUBLE_EQ(actor->GetPosition()[k], pose.position[k]);
            EXPECT_DOUBLE_EQ(actor->GetScale()[k], pose.scale[k]);
        }
        // The turns in the order z, x, y, each about the actor's own axes.
        auto turns = vtkSmartPointer<vtkTransform>::New();
        turns->PreMultiply();
        turns->RotateZ(pose.rotateZ);
        turns->RotateX(pose.rotateX);
        turns->RotateY(pose.rotateY);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(actor->GetOrientation()[k], turns->GetOrientation()[k], 1e-6);
        // The pose kept in the record is the actor's own.
        const QVariantList props = teeth->toothPropsDictionary.value(pose.toothNumber).toList();
        ASSERT_EQ(props.size(), 10);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(props[k].toDouble(), actor->GetPosition()[k], 1e-9);
            EXPECT_NEAR(props[3 + k].toDouble(), actor->GetOrientation()[k], 1e-9);
            EXPECT_NEAR(props[6 + k].toDouble(), actor->GetScale()[k], 1e-9);
        }
        EXPECT_EQ(props[9].toDouble(), 1.0);
        // White, at the jaw's opacity, pickable and draggable, showing the shape with its normals.
        double color[3];
        actor->GetProperty()->GetColor(color);
        EXPECT_EQ(std::vector<double>(color, color + 3), (std::vector<double>{1, 1, 1}));
        EXPECT_DOUBLE_EQ(actor->GetProperty()->GetOpacity(), opacity);
        EXPECT_TRUE(actor->GetPickable());
        EXPECT_TRUE(actor->GetDragable());
        auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper());
        ASSERT_TRUE(mapper);
        auto* mesh = vtkPolyData::SafeDownCast(mapper->GetInput());
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(mesh->GetPointData()->GetNormals());
        EXPECT_EQ(mesh, mx::teeth::pluginToothNormals().meshForShapeNumber(pose.shapeNumber)->normals.Get());
    }
}

TEST_F(TeethArchView, EachShapeIsReadAndItsNormalsComputedOnce) {
    teeth->curvedPath = archcurves::parabola();
    mx::teeth::ToothNormals& normals = mx::teeth::pluginToothNormals();
    mx::teeth::Arch(view).addTeeth(14, true);
    const std::size_t read = mx::teeth::pluginShapes().filesRead();
    const std::size_t computed = normals.normalsComputed();
    for (int k = 0; k < 3; ++k) {
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::teeth::Arch(view).addTeeth(14, true);
    }
    EXPECT_EQ(mx::teeth::pluginShapes().filesRead(), read);
    EXPECT_EQ(normals.normalsComputed(), computed);
    EXPECT_EQ(set().toothActors.size(), 14);
}

// A rebuild with fewer teeth: the record names only the teeth now standing, each by its own actor.
TEST_F(TeethArchView, ARebuildKeepsNoIndexOfAnEarlierLayout) {
    teeth->curvedPath = archcurves::parabola();
    mx::teeth::Arch(view).addTeeth(14, true);
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    mx::teeth::Arch(view).addTeeth(4, true);
    EXPECT_EQ(teeth->actorForToothNumber.keys(), split("11 12 21 22"));
    const QStringList shapes = split("111 121 211 221");
    for (const QString& tooth : teeth->actorForToothNumber.keys()) {
        const int index = teeth->actorForToothNumber.value(tooth);
        ASSERT_LT(index, set().toothArchActors.size());
        EXPECT_EQ(set().toothActorNumbers[index], tooth + QStringLiteral("1"));
    }
    EXPECT_EQ(set().toothActorNumbers, shapes);
}

TEST_F(TeethArchView, CustomPositionsMoveTheirTeeth) {
    teeth->curvedPath = archcurves::parabola();
    mx::teeth::Arch(view).addTeeth(14, true);
    const QVariantList before = teeth->toothPropsDictionary.value(QStringLiteral("23")).toList();
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    teeth->toothExtraPropsDictionary.insert(QStringLiteral("23"), QVariantList{1.0, -2.0, 0.5, 0.0, 0.0, 3.0, 0.0, 0.1, 0.0, 1.0});
    mx::teeth::Arch(view).addTeeth(14, true);
    vtkActor* actor = set().toothArchActors[teeth->actorForToothNumber.value(QStringLiteral("23"))];
    // The record keeps the built pose; the actor shows it with the custom differences added.
    EXPECT_EQ(teeth->toothPropsDictionary.value(QStringLiteral("23")).toList(), before);
    EXPECT_NEAR(actor->GetPosition()[0], before[0].toDouble() + 1.0, 1e-9);
    EXPECT_NEAR(actor->GetPosition()[1], before[1].toDouble() - 2.0, 1e-9);
    EXPECT_NEAR(actor->GetPosition()[2], before[2].toDouble() + 0.5, 1e-9);
    EXPECT_NEAR(actor->GetOrientation()[2], before[5].toDouble() + 3.0, 1e-6);
    EXPECT_NEAR(actor->GetScale()[1], before[7].toDouble() + 0.1, 1e-9);
}

// A shape number without a shape (the suffix "12" gives four characters) lays nothing out: no
// tooth, no width, and the width sum of the last complete layout.
TEST_F(TeethArchView, AMissingShapeStopsTheLayout) {
    teeth->curvedPath = archcurves::parabola();
    mx::teeth::Arch(view).addTeeth(14, true);
    const double sum = teeth->widthSum;
    ASSERT_GT(sum, 40.0);
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    teeth->toothShapeNumber = QStringLiteral("12");
    platform::LogCapture log;
    mx::teeth::Arch(view).addTeeth(14, true);
    EXPECT_TRUE(log.contains("missing STL ressource"));
    EXPECT_TRUE(set().toothActors.isEmpty());
    EXPECT_TRUE(teeth->widths.isEmpty());
    EXPECT_EQ(teeth->widthSum, sum);
}

// The rebuild on the record's user curve (the curve builder leaves a 15-node curve as it is or
// makes it again): the teeth before it go, the tooth scale of the build is kept in the record and
// the automatic scale (which the curve builder may compute again) becomes the tooth scale.
TEST_F(TeethArchView, RebuildFromTheUserCurveWithTheScales) {
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        SRViewMXTooth(view).setToothScale({1.1, 1.1, 1.1});
        teeth->userCurvedPath = archcurves::parabola();
        teeth->isScaleAuto = automatic;
        teeth->autoScale = 1.2;
        teeth->scale = 0.5;
        teeth->numberOfTeeth = 10;
        mx::teeth::Arch(view).buildTeethCurvedPathWithPoints(pointsWithoutArch(3), false);
        EXPECT_EQ(teeth->scale, 1.1);
        EXPECT_EQ(set().toothActors.size(), 10);
        ASSERT_TRUE(teeth->curvedPath);
        EXPECT_EQ(teeth->curvedPath->nodeCount(), 15);
        EXPECT_NE(teeth->curvedPath.get(), teeth->userCurvedPath.get());
        const double a = teeth->autoScale;
        const std::array<double, 3> expected = automatic ? std::array<double, 3>{a, 0.92 * a, 0.92 * a} : std::array<double, 3>{1.1, 1.1, 1.1};
        const std::array<double, 3> scale = SRViewMXTooth(view).getToothScale();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(scale[k], expected[k], 1e-12);
        for (const auto& actor : set().toothActors)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(actor->GetScale()[k], expected[k], 1e-12);
    }
}

// Points that give no tooth-arch curve: three or four build nothing without a word; five or more
// are reported; a user curve without nodes is reported once the path holds seven points.
TEST_F(TeethArchView, PointsWithoutACurveBuildNothingAndAreReported) {
    teeth->curvedPath = archcurves::parabola();
    mx::teeth::Arch(view).addTeeth(14, true);
    for (const int count : {3, 4, 5, 7}) {
        SCOPED_TRACE(count);
        teeth->userCurvedPath.reset();
        if (count > 4)
            mxtest::expectAlert().message(QStringLiteral("Invalid tooth curved path")).informative(
                QStringLiteral("The tooth curved path seems to be invalid. Please draw a valid tooth path."));
        mx::teeth::Arch(view).buildTeethCurvedPathWithPoints(pointsWithoutArch(count), false);
        EXPECT_TRUE(set().toothActors.isEmpty());
        EXPECT_FALSE(teeth->userCurvedPath);
    }

    mx::MX3DPointTool* tool = SRViewMXToothPath(view).teethPathPointTool();
    for (const int held : {6, 7}) {
        SCOPED_TRACE(held);
        tool->point3DPositionArray() = pointsWithoutArch(held);
        teeth->userCurvedPath = std::make_unique<CPRCurvedPath>();
        if (held >= 7) mxtest::expectAlert().message(QStringLiteral("Invalid tooth curved path"));
        mx::teeth::Arch(view).buildTeethCurvedPathWithPoints(pointsWithoutArch(3), false);
        EXPECT_TRUE(set().toothActors.isEmpty());
    }
}

// The extent of a tooth's mesh along a direction, as the actor shows it.
std::pair<double, double> extentAlong(vtkActor* actor, const double origin[3], const double direction[3]) {
    auto* mesh = vtkPolyData::SafeDownCast(vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput());
    vtkMatrix4x4* m = actor->GetMatrix();
    double low = std::numeric_limits<double>::max(), high = -low;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[4] = {0, 0, 0, 1};
        mesh->GetPoint(i, p);
        double w[4];
        m->MultiplyPoint(p, w);
        const double d = (w[0] - origin[0]) * direction[0] + (w[1] - origin[1]) * direction[1] + (w[2] - origin[2]) * direction[2];
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return {low, high};
}

// On a realistic arch of either jaw, neighbouring teeth meet at their contacts: along the line
// between their places they overlap by at most a small part of the narrower tooth (the crowns'
// bulge beyond the contact), never one inside the other, and they stand in arch order.
TEST_F(TeethArchView, NeighbouringTeethDoNotEnterEachOther) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxillary" : "mandibular");
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        teeth->isMaxillary = maxillary;
        teeth->curvedPath = archcurves::parabola();
        SRViewMXTooth(view).setToothScale({1.1, 1.1 * 0.92, 1.1 * 0.92});
        mx::teeth::Arch(view).addTeeth(14, maxillary);
        ASSERT_EQ(set().toothArchActors.size(), 14);
        // Arch order: the first side from its outermost tooth in, then the second side out.
        std::vector<vtkActor*> order;
        for (int j = 6; j >= 0; --j) order.push_back(set().toothArchActors[j]);
        for (int j = 7; j < 14; ++j) order.push_back(set().toothArchActors[j]);
        for (std::size_t j = 0; j + 1 < order.size(); ++j) {
            SCOPED_TRACE(j);
            const double* a = order[j]->GetPosition();
            const double* b = order[j + 1]->GetPosition();
            double d[3] = {b[0] - a[0], b[1] - a[1], 0.0};
            const double length = std::hypot(d[0], d[1]);
            ASSERT_GT(length, 1.0);
            d[0] /= length;
            d[1] /= length;
            const auto ea = extentAlong(order[j], a, d);
            const auto eb = extentAlong(order[j + 1], a, d);
            const double narrower = std::min(ea.second - ea.first, eb.second - eb.first);
            const double overlap = ea.second - eb.first;
            EXPECT_LT(overlap, 0.2 * narrower);
            EXPECT_LT(ea.first, eb.first);
            EXPECT_LT(ea.second, eb.second);
        }
    }
}

}  // namespace teetharchviewtest
