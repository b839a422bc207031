// The shapes placed on a sleeve axis: the sleeve ring, the bundle's unit tube placed between two
// points (and its bounds without a pipeline), the tube cut above each sleeve, and the sleeve tube
// shape of the bundle itself. Every shape turned onto an axis of (0, 0, -1) lies on the -z side.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "plugin/guide/SleeveTubeShape.h"
#include "plugin/guide/logic/SleeveShapes.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "tests/support/plugin/MeshChecks.h"

using mx::MXDrillSleeve;
using mx::guide::SleeveShapes;
using mx::guide::SleeveTubeShape;

namespace sleeveshapes_test {

struct Range {
    double min = 1e300, max = -1e300;
    void add(double v) {
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

// Where a mesh's points lie relative to the line through `start` along the unit `axis`: the
// range of their distances along the axis from start, and of their distances from the line.
struct AxisExtent {
    Range along, radial;
};

AxisExtent extentAbout(vtkPolyData* mesh, const double start[3], const double axis[3]) {
    AxisExtent extent;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        const double d[3] = {p[0] - start[0], p[1] - start[1], p[2] - start[2]};
        const double t = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        const double r[3] = {d[0] - t * axis[0], d[1] - t * axis[1], d[2] - t * axis[2]};
        extent.along.add(t);
        extent.radial.add(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    }
    return extent;
}

Range zRange(vtkPolyData* mesh) {
    Range range;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) range.add(mesh->GetPoint(i)[2]);
    return range;
}

// A sleeve with its collar at `collar` and its implant axis `tangent` (unit).
std::shared_ptr<MXDrillSleeve> sleeveAt(const double collar[3], const double tangent[3], bool anchorPin = false,
                                        bool boneScrew = false) {
    auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
    sleeve->setDrillLength(22.0);
    sleeve->setIsAnchorPinSleeve(anchorPin);
    sleeve->setIsBoneScrewSleeve(boneScrew);
    if (anchorPin || boneScrew) sleeve->setLength(6.0);
    sleeve->setCollarPoint(collar);
    sleeve->setTangent(tangent);
    return sleeve;
}

// A double-precision unit cylinder (radius 0.5, z in [-0.5, 0.5]) with `sides` sides, closed.
vtkSmartPointer<vtkPolyData> doubleUnitCylinder(int sides) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const double pi = 3.141592653589793;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * pi * i / sides;
        points->InsertNextPoint(0.5 * std::cos(a), 0.5 * std::sin(a), -0.5);
        points->InsertNextPoint(0.5 * std::cos(a), 0.5 * std::sin(a), 0.5);
    }
    const vtkIdType bottom = points->InsertNextPoint(0, 0, -0.5), top = points->InsertNextPoint(0, 0, 0.5);
    for (int i = 0; i < sides; ++i) {
        const vtkIdType b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * ((i + 1) % sides), t1 = b1 + 1;
        const vtkIdType cells[4][3] = {{b0, b1, t1}, {b0, t1, t0}, {top, t0, t1}, {bottom, b1, b0}};
        for (const auto& c : cells) polys->InsertNextCell(3, c);
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

void expectBoundsOfPlacedShape(vtkPolyData* unit, double radius, const double s[3], const double e[3]) {
    vtkSmartPointer<vtkPolyData> placed = SleeveShapes::placeShape(unit, radius, s, e, false);
    ASSERT_NE(placed, nullptr);
    double expected[6], bounds[6];
    placed->GetBounds(expected);
    SleeveShapes::placedShapeBounds(unit->GetPoints(), radius, s, e, bounds);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bounds[i], expected[i]) << i;
}

// Signed volume of a closed triangle mesh: positive when every triangle faces outwards.
double signedVolume(vtkPolyData* mesh) {
    double volume = 0.0;
    vtkCellArray* polys = mesh->GetPolys();
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        double a[3], b[3], c[3];
        mesh->GetPoint(ids->GetId(0), a);
        mesh->GetPoint(ids->GetId(1), b);
        mesh->GetPoint(ids->GetId(2), c);
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
    }
    return volume;
}

// Every directed edge once, and its reverse once: consistently oriented and closed.
bool consistentlyOriented(vtkPolyData* mesh) {
    std::map<std::pair<vtkIdType, vtkIdType>, int> edges;
    vtkCellArray* polys = mesh->GetPolys();
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            ++edges[{ids->GetId(k), ids->GetId((k + 1) % ids->GetNumberOfIds())}];
    for (const auto& [edge, count] : edges) {
        if (count != 1) return false;
        const auto reverse = edges.find({edge.second, edge.first});
        if (reverse == edges.end() || reverse->second != 1) return false;
    }
    return true;
}


TEST(SleeveTubeShape, BundleShapeIsAClosedUnitCylinder) {
    vtkPolyData* shape = SleeveTubeShape::unitShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(SleeveTubeShape::unitShape(), shape) << "read once, shared";
    EXPECT_EQ(mxtest::openEdges(shape), 0);
    EXPECT_TRUE(consistentlyOriented(shape));
    const double pi = 3.141592653589793;
    // 64 sides: the prism inscribed in the unit cylinder, faces outwards.
    EXPECT_NEAR(signedVolume(shape), 0.5 * 64 * 0.25 * std::sin(2 * pi / 64), 1e-6);
    const double origin[3] = {0, 0, -0.5}, z[3] = {0, 0, 1};
    const AxisExtent extent = extentAbout(shape, origin, z);
    EXPECT_NEAR(extent.radial.max, 0.5, 1e-7);
    EXPECT_NEAR(extent.along.min, 0.0, 1e-7);
    EXPECT_NEAR(extent.along.max, 1.0, 1e-7);
    const Range zs = zRange(shape);
    EXPECT_EQ(zs.min, -0.5);
    EXPECT_EQ(zs.max, 0.5);
    EXPECT_EQ(shape->GetNumberOfPolys(), 4 * 64);
}

TEST(SleeveTubeShape, MissingShapeIsNullWithTheLogLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::Bundle bundle(dir.path());
    platform::LogCapture log;
    EXPECT_EQ(SleeveTubeShape::readFrom(bundle), nullptr);
    EXPECT_TRUE(log.contains(platform::logLine(platform::LogLevel::Error, "missing ressource")));
    // An empty file is no shape either.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shapes")));
    QFile empty(dir.filePath(QStringLiteral("shapes/c-ext-3.stl")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    log.clear();
    EXPECT_EQ(SleeveTubeShape::readFrom(bundle), nullptr);
    EXPECT_EQ(log.errorCount(), 1u);
    // The staged bundle's copy reads as the shared one does.
    vtkSmartPointer<vtkPolyData> staged = SleeveTubeShape::readFrom(platform::Bundle::plugin());
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(staged->GetNumberOfPoints(), SleeveTubeShape::unitShape()->GetNumberOfPoints());
}

TEST(SleeveShapes, RingOnATiltedAxis) {
    const double s[3] = {1, 2, 3}, axis[3] = {1.0 / 3, -2.0 / 3, 2.0 / 3}, length = 8.0;
    const double e[3] = {s[0] + length * axis[0], s[1] + length * axis[1], s[2] + length * axis[2]};
    vtkSmartPointer<vtkPolyData> ring = SleeveShapes::ring(1.2, 3.5, s, e);
    ASSERT_NE(ring, nullptr);
    const AxisExtent extent = extentAbout(ring, s, axis);
    // Single-precision points, as VTK's sources make them.
    EXPECT_NEAR(extent.along.min, 0.0, 1e-5);
    EXPECT_NEAR(extent.along.max, length, 1e-5);
    EXPECT_NEAR(extent.radial.min, 1.2, 1e-5) << "the inner wall lies on the inner radius";
    EXPECT_NEAR(extent.radial.max, 3.5, 1e-5);
    EXPECT_EQ(mxtest::boundaryEdgeCount(ring), 0);
    EXPECT_EQ(mxtest::shells(ring), 1);
}

// The same rotation rule for every shape: an axis of (0, 0, -1) puts the shape below its start, an
// axis of (0, 0, 1) above (a rotation that left opposite directions alone would put both above).
TEST(SleeveShapes, ShapesLieOnTheSideTheAxisPoints) {
    vtkPolyData* unit = SleeveTubeShape::unitShape();
    ASSERT_NE(unit, nullptr);
    const double s[3] = {5, -3, 10};
    for (const double dz : {-1.0, 1.0}) {
        SCOPED_TRACE(dz);
        const double e[3] = {5, -3, 10 + 6 * dz}, axis[3] = {0, 0, dz};
        const struct {
            const char* name;
            vtkSmartPointer<vtkPolyData> mesh;
            double radius;
        } shapes[] = {
            {"ring", SleeveShapes::ring(1.0, 2.5, s, e), 2.5},
            {"placed", SleeveShapes::placeShape(unit, 2.5, s, e, false), 2.5},
            {"placed subdivided", SleeveShapes::placeShape(unit, 2.5, s, e, true), 2.5},
        };
        for (const auto& shape : shapes) {
            SCOPED_TRACE(shape.name);
            ASSERT_NE(shape.mesh, nullptr);
            const AxisExtent extent = extentAbout(shape.mesh, s, axis);
            EXPECT_NEAR(extent.along.min, 0.0, 1e-5);
            EXPECT_NEAR(extent.along.max, 6.0, 1e-5);
            EXPECT_NEAR(extent.radial.max, shape.radius, 1e-5);
            const Range zs = zRange(shape.mesh);
            EXPECT_NEAR(dz < 0 ? zs.max : zs.min, 10.0, 1e-5);
            EXPECT_NEAR(dz < 0 ? zs.min : zs.max, 10.0 + 6 * dz, 1e-5);
        }
    }
}

TEST(SleeveShapes, TopTubeStandsOverTheSleeveAwayFromTheImplant) {
    const double collar[3] = {4, 6, 20};
    const float thickness = 3.0f;
    for (const double tz : {1.0, -1.0}) {
        SCOPED_TRACE(tz);
        const double tangent[3] = {0, 0, tz};
        const auto sleeve = sleeveAt(collar, tangent);
        double s[3], e[3];
        sleeve->axisSegment(s, e);
        // An ordinary sleeve runs from s to e against the tangent: its axis is (0, 0, -tz).
        ASSERT_NEAR(e[2] - s[2], -tz * sleeve->length(), 1e-12);
        const struct {
            bool preview;
            double radius, nearEnd;
        } cases[] = {{true, sleeve->outerRadius() + 0.44 * 3.0 - 1.0, 3.0}, {false, sleeve->outerRadius(), 0.0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.preview);
            vtkSmartPointer<vtkPolyData> tube = SleeveShapes::topTube(*sleeve, thickness, c.preview);
            ASSERT_NE(tube, nullptr);
            // From e + near T to e - 15 T: along the sleeve's axis from its top, 15 mm away from the
            // implant, starting the guide's thickness back inside in the preview (the preview arch
            // reaches that far on both sides of the surface).
            const double away[3] = {0, 0, -tz};
            const AxisExtent extent = extentAbout(tube, e, away);
            EXPECT_NEAR(extent.along.min, -c.nearEnd, 1e-6);
            EXPECT_NEAR(extent.along.max, 15.0, 1e-6);
            EXPECT_NEAR(extent.radial.max, c.radius, 1e-6);
            const Range zs = zRange(tube);
            if (tz > 0) {
                EXPECT_LE(zs.max, s[2] + 1e-9) << "below the sleeve's start for an axis of (0, 0, -1)";
            } else {
                EXPECT_GE(zs.min, s[2] - 1e-9) << "above the sleeve's start for an axis of (0, 0, 1)";
            }
            EXPECT_EQ(mxtest::boundaryEdgeCount(tube), 0);
        }
    }
}

TEST(SleeveShapes, TopTubeOfPinsAndScrews) {
    const double collar[3] = {0, 0, 0}, tangent[3] = {0, 0, 1};
    for (const auto& [pin, screw] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(pin ? "anchor pin" : "bone screw");
        const auto sleeve = sleeveAt(collar, tangent, pin, screw);
        EXPECT_EQ(SleeveShapes::topTube(*sleeve, 3.0f, true), nullptr) << "left out of the preview";
        double s[3], e[3];
        sleeve->axisSegment(s, e);
        vtkSmartPointer<vtkPolyData> tube = SleeveShapes::topTube(*sleeve, 3.0f, false);
        ASSERT_NE(tube, nullptr);
        // From s to s + 10 T, of the outer radius.
        const AxisExtent extent = extentAbout(tube, s, tangent);
        EXPECT_NEAR(extent.along.min, 0.0, 1e-6);
        EXPECT_NEAR(extent.along.max, 10.0, 1e-6);
        EXPECT_NEAR(extent.radial.max, sleeve->outerRadius(), 1e-6);
    }
}

TEST(SleeveShapes, PlacedShapeHasTheDiameterAndLengthOfTheSegment) {
    vtkPolyData* unit = SleeveTubeShape::unitShape();
    ASSERT_NE(unit, nullptr);
    const double s[3] = {-12, 30, 7}, axis[3] = {0.6, 0.0, -0.8}, length = 9.5;
    const double e[3] = {s[0] + length * axis[0], s[1] + length * axis[1], s[2] + length * axis[2]};
    vtkSmartPointer<vtkPolyData> placed = SleeveShapes::placeShape(unit, 2.2, s, e, false);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetNumberOfPoints(), unit->GetNumberOfPoints());
    EXPECT_EQ(placed->GetNumberOfPolys(), unit->GetNumberOfPolys());
    EXPECT_EQ(mxtest::openEdges(placed), 0);
    const AxisExtent extent = extentAbout(placed, s, axis);
    EXPECT_NEAR(extent.along.min, 0.0, 1e-5);
    EXPECT_NEAR(extent.along.max, length, 1e-5);
    EXPECT_NEAR(extent.radial.max, 2.2, 1e-5);
    // Subdivided once: four triangles for one, the same place.
    vtkSmartPointer<vtkPolyData> fine = SleeveShapes::placeShape(unit, 2.2, s, e, true);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->GetNumberOfPolys(), 4 * unit->GetNumberOfPolys());
    EXPECT_EQ(mxtest::openEdges(fine), 0);
    const AxisExtent fineExtent = extentAbout(fine, s, axis);
    EXPECT_NEAR(fineExtent.along.min, 0.0, 1e-5);
    EXPECT_NEAR(fineExtent.along.max, length, 1e-5);
    // The shared shape is left as it was.
    const double origin[3] = {0, 0, -0.5}, z[3] = {0, 0, 1};
    EXPECT_NEAR(extentAbout(unit, origin, z).radial.max, 0.5, 1e-7);
    EXPECT_EQ(SleeveShapes::placeShape(nullptr, 2.2, s, e, false), nullptr);
}

TEST(SleeveShapes, PlacedShapeBoundsEqualThoseOfThePlacedShape) {
    vtkPolyData* bundleShape = SleeveTubeShape::unitShape();
    ASSERT_NE(bundleShape, nullptr);
    vtkSmartPointer<vtkPolyData> doubleShape = doubleUnitCylinder(40);
    const struct {
        double s[3], e[3], radius;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, 1.0},        {{0, 0, 0}, {0, 0, -10}, 1.5},     {{5, -3, 10}, {9, 1, 2}, 2.7},
        {{-40.5, 12.25, 3}, {-40.5, 12.25, 3.5}, 0.8}, {{1, 2, 3}, {1, 2, 3}, 2.0},  // a point: flat
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        expectBoundsOfPlacedShape(bundleShape, c.radius, c.s, c.e);
        expectBoundsOfPlacedShape(doubleShape, c.radius, c.s, c.e);
    }
    // No points: uninitialised bounds (min above max), as VTK gives for an empty mesh.
    double bounds[6];
    const double s[3] = {0, 0, 0}, e[3] = {0, 0, 1};
    SleeveShapes::placedShapeBounds(nullptr, 1.0, s, e, bounds);
    EXPECT_GT(bounds[0], bounds[1]);
    auto none = vtkSmartPointer<vtkPoints>::New();
    SleeveShapes::placedShapeBounds(none, 1.0, s, e, bounds);
    EXPECT_GT(bounds[4], bounds[5]);
}

}  // namespace sleeveshapes_test
