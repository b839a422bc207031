// The extraction's meshes on open scans of both jaws, wound either way, with a closed tooth over a
// crown and across the scan's border: the working model without the tooth (nothing of it inside
// the tooth or over the old surface, a socket under the tooth, the rest as it was, no new hole),
// and the preview cut from the decimated clip in the same way.
#include <gtest/gtest.h>

#include <QString>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkCleanPolyData.h>
#include <vtkIdList.h>
#include <vtkMath.h>
#include <vtkOBBTree.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangle.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "tests/support/plugin/ExtractionChecks.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace extractionmeshes_test {

using mx::teeth::ExtractionMeshes;

// A closed tooth of 6.8 x 6.4 x 14 mm standing on the gum at (x, 0): from 2 mm into the jaw to
// well over the crown (the occlusal side up for the mandible, down for the maxilla).
vtkSmartPointer<vtkPolyData> toothAt(double x, bool maxillary) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(0.5);
    sphere->SetThetaResolution(40);
    sphere->SetPhiResolution(40);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    const double centre = mxtest::scanGum(0.0) - 2.0 + 7.0;
    transform->Translate(x, 0.0, maxillary ? -centre : centre);
    transform->Scale(6.8, 6.4, 14.0);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputConnection(sphere->GetOutputPort());
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> tooth = filter->GetOutput();
    return tooth;
}

struct Case {
    const char* name;
    bool maxillary;
    bool woundOut;
    double x;  // where the tooth stands
};

const Case kCases[] = {
    {"mandible, wound out, over the middle crown", false, true, 0.0},
    {"mandible, wound in, over the middle crown", false, false, 0.0},
    {"maxilla, wound out, over the middle crown", true, true, 0.0},
    {"maxilla, wound in, over the middle crown", true, false, 0.0},
    {"mandible, wound out, across the scan's border", false, true, 14.0},
    {"maxilla, wound in, across the scan's border", true, false, 14.0},
    {"mandible, wound in, beside a crown", false, false, 4.2},
};

// The working model loses the tooth's volume; outside the tooth's grown box it is as it was.
TEST(ExtractionMeshes, ModelWithoutToothOnOpenScansOfBothJaws) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(c.maxillary, c.woundOut);
        vtkSmartPointer<vtkPolyData> tooth = toothAt(c.x, c.maxillary);
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        mxtest::expectToothExtracted(scan, model, tooth, c.maxillary, ExtractionMeshes::kClipMargin);
    }
}

// The preview is the same cut on the decimated clip: nothing inside the tooth or over the old
// surface, the clip's open rim without a new loop, and it lies on the extraction's result.
TEST(ExtractionMeshes, PreviewIsTheExtractionsCut) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(c.maxillary, c.woundOut);
        vtkSmartPointer<vtkPolyData> tooth = toothAt(c.x, c.maxillary);
        vtkSmartPointer<vtkPolyData> clip = ExtractionMeshes::clipAroundTooth(scan, tooth);
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(clip, tooth, c.maxillary);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        mxtest::ToothVolume volume(tooth);
        mxtest::OcclusalHeight old(clip, c.maxillary);
        double deepest = 0.0, highest = -1e9;
        for (vtkIdType i = 0; i < preview->GetNumberOfPoints(); ++i) {
            double p[3], height = 0.0;
            preview->GetPoint(i, p);
            deepest = std::min(deepest, volume.signedDistance(p));
            if (old.at(p[0], p[1], &height)) highest = std::max(highest, old.above(p[2], height));
        }
        EXPECT_GT(deepest, -0.01);
        EXPECT_LT(highest, 0.01);
        EXPECT_EQ(mxtest::openRim(preview).loops, mxtest::openRim(clip).loops);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(preview), 0);
        // The extraction's surface within the box, as the preview showed it (the preview's clip is
        // decimated: its vertices lie on the extraction's surface within a tenth of a millimetre).
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
    }
}

// A flat open grid at z = 0 over [-half, half] mm in both directions with steps of `step` mm, its
// triangles facing up, and a cone of `height` mm and base radius 0.5 mm standing on it at
// (0.1, 0.1) (none without height).
vtkSmartPointer<vtkPolyData> plateWithSpike(double half, double step, double height) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const int n = int(std::lround(2 * half / step)) + 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = -half + i * step, y = -half + j * step;
            const double r = std::hypot(x - 0.1, y - 0.1);
            points->InsertNextPoint(x, y, height * std::max(0.0, 1.0 - r / 0.5));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const vtkIdType a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d};
            polys->InsertNextCell(3, t1);
            polys->InsertNextCell(3, t2);
        }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// A closed surface of triangles between the given corners (each triangle facing out).
vtkSmartPointer<vtkPolyData> solid(const std::vector<std::array<double, 3>>& corners, const std::vector<std::array<vtkIdType, 3>>& faces) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const auto& c : corners) points->InsertNextPoint(c.data());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& f : faces) polys->InsertNextCell(3, f.data());
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// Where one surface crosses the other between the other's points, only one of the two cuts
// sees the crossing; the small rim it leaves is closed, so that no hole opens:
// - a spike of the scan into a coarse tooth's face (between the tooth's corners): the scan's rim
//   is closed on the tooth's face, flat, and the spike's tip is gone;
// - a coarse tooth's tip through the scan between the scan's points: the socket's rim is closed
//   just under the scan (within the tip's height of the tooth's surface).
TEST(ExtractionMeshes, CrossingsBetweenTheOtherSurfacesPointsAreClosed) {
    {
        SCOPED_TRACE("the scan's spike into the tooth's face");
        vtkSmartPointer<vtkPolyData> scan = plateWithSpike(5.0, 0.5, 3.0);
        vtkSmartPointer<vtkPolyData> cube = solid({{-3, -3, 1}, {3, -3, 1}, {3, 3, 1}, {-3, 3, 1}, {-3, -3, 7}, {3, -3, 7}, {3, 3, 7}, {-3, 3, 7}},
                                                  {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, cube, false);
        mxtest::expectToothExtracted(scan, model, cube, false, ExtractionMeshes::kClipMargin);
        double b[6];
        model->GetBounds(b);
        EXPECT_NEAR(b[5], 1.0, 1e-3);
    }
    {
        SCOPED_TRACE("the tooth's tip through the scan");
        vtkSmartPointer<vtkPolyData> scan = plateWithSpike(10.0, 2.0, 0.0);
        // An octahedron whose top corner stands 0.2 mm over the scan, inside one of its triangles.
        vtkSmartPointer<vtkPolyData> tip = solid({{0.3, 0.2, 0.2}, {0.3, 0.2, -6.2}, {3.3, 0.2, -3}, {0.3, 3.2, -3}, {-2.7, 0.2, -3}, {0.3, -2.8, -3}},
                                                 {{0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {1, 3, 2}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5}});
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tip, false);
        EXPECT_EQ(mxtest::openRim(model).loops, mxtest::openRim(scan).loops);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(model), 0);
        mxtest::ToothVolume volume(tip);
        for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
            double p[3];
            model->GetPoint(i, p);
            ASSERT_GT(volume.signedDistance(p), -0.2) << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

// Two prongs of one tooth through one large triangle of a coarse clip (the preview's cut): the
// first across the triangle's side (a curve from side to side), the second wholly inside it (a
// closed curve). Each leaves its socket where it stands, its rim joined to the face of the triangle
// around it, and the rest of the clip as it was. A loose piece of the scan wholly inside the tooth
// goes, the rest of the scan stays as it was.
TEST(ExtractionMeshes, ClosedCurvesInsideAScanTriangleAndLoosePieces) {
    {
        SCOPED_TRACE("two prongs through one triangle");
        // Two triangles over [-10, 10]², split along the diagonal y = x; both prongs stand mostly
        // in the one under it (x > y).
        vtkSmartPointer<vtkPolyData> scan = plateWithSpike(10.0, 20.0, 0.0);
        auto both = vtkSmartPointer<vtkAppendPolyData>::New();
        both->AddInputData(mxtest::boxMesh(-1.3, 0.7, -0.8, 1.2, -3, 3));
        both->AddInputData(mxtest::boxMesh(4, 6, -6, -4, -3, 3));
        both->Update();
        vtkSmartPointer<vtkPolyData> tooth = both->GetOutput();
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::cutTooth(scan, tooth, false);
        ASSERT_GT(model->GetNumberOfPolys(), 0);
        EXPECT_EQ(mxtest::openRim(model).loops, 1);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(model), 0);
        mxtest::ToothVolume volume(tooth);
        for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
            double p[3];
            model->GetPoint(i, p);
            EXPECT_GT(volume.signedDistance(p), -1e-6) << p[0] << " " << p[1] << " " << p[2];
            EXPECT_LT(p[2], 1e-9) << p[0] << " " << p[1] << " " << p[2];
        }
        // The first surface met from above: each socket's floor, and the plate around them.
        mxtest::OcclusalHeight top(model, false);
        const struct {
            double x, y, z;
        } heights[] = {{-0.3, 0.2, -3.0}, {5.1, -4.9, -3.0}, {-5.1, 4.9, 0.0}, {3.1, -3.3, 0.0}, {8.1, -7.9, 0.0}, {5.1, -6.7, 0.0}};
        for (const auto& h : heights) {
            double z = 1e9;
            ASSERT_TRUE(top.at(h.x, h.y, &z)) << h.x << " " << h.y;
            EXPECT_NEAR(z, h.z, 1e-6) << h.x << " " << h.y;
        }
    }
    {
        SCOPED_TRACE("a loose piece inside the tooth");
        vtkSmartPointer<vtkPolyData> plate = plateWithSpike(5.0, 0.5, 0.0);
        auto moved = vtkSmartPointer<vtkTransform>::New();
        moved->Translate(30.0, 0.0, 0.0);
        auto apart = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
        apart->SetInputData(plate);
        apart->SetTransform(moved);
        auto scan = vtkSmartPointer<vtkAppendPolyData>::New();
        scan->AddInputConnection(apart->GetOutputPort());
        scan->AddInputData(mxtest::boxMesh(-0.5, 0.5, -0.5, 0.5, 0.0, 1.0));
        scan->Update();
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan->GetOutput(), mxtest::boxMesh(-2, 2, -2, 2, -3, 3), false);
        apart->Update();
        ASSERT_GT(model->GetNumberOfPolys(), 0);
        EXPECT_EQ(mxtest::surfaceDistance(model, apart->GetOutput()).max, 0.0);
    }
}

// A slab 5 mm thick cut off at the jaw's end (open there, as a scan cut above the gum), flat on the
// teeth's side: the mandible's from z -5 up to 0, the maxilla's its mirror image.
vtkSmartPointer<vtkPolyData> slabCutAtTheJaw(bool maxillary) {
    const double end = maxillary ? 5.0 : -5.0;
    vtkSmartPointer<vtkPolyData> box = maxillary ? mxtest::denseBoxMesh(-6, 6, -5, 5, 0, 5, 0.5) : mxtest::denseBoxMesh(-6, 6, -5, 5, -5, 0, 0.5);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType c = 0; c < box->GetNumberOfCells(); ++c) {
        box->GetCellPoints(c, ids);
        bool atTheEnd = true;
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) atTheEnd = atTheEnd && box->GetPoint(ids->GetId(k))[2] == end;
        if (!atTheEnd) polys->InsertNextCell(ids);
    }
    auto open = vtkSmartPointer<vtkPolyData>::New();
    open->SetPoints(box->GetPoints());
    open->SetPolys(polys);
    // Only the points its triangles use.
    auto used = vtkSmartPointer<vtkCleanPolyData>::New();
    used->SetInputData(open);
    used->PointMergingOff();
    used->Update();
    vtkSmartPointer<vtkPolyData> slab = used->GetOutput();
    return slab;
}

// Two box teeth through a flat slab cut at the jaw's end, the second overlapping the first's socket
// (turned about the jaw's axis or not): both stand past the cut, so that their sockets end past it,
// and their walls cross the slab's flat face and the first socket's end along straight rows. Each
// extraction leaves a 2-manifold model (nothing folded flat along those rows, no two socket ends in
// one plane folded onto each other), its open border where the slab's was, the tooth's volume gone.
TEST(ExtractionMeshes, OverlappingBoxTeethInTurnThroughASlabCutAtTheJaw) {
    for (const bool maxillary : {false, true})
        for (const double turn : {0.0, 7.0, 20.0}) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla" : "mandible") << ", the second turned by " << turn << " degrees");
            vtkSmartPointer<vtkPolyData> slab = slabCutAtTheJaw(maxillary);
            const double z0 = maxillary ? -3.0 : -8.0, z1 = maxillary ? 8.0 : 3.0;
            vtkSmartPointer<vtkPolyData> first = mxtest::boxMesh(-2.3, 0.7, -1.9, 2.1, z0, z1);
            auto turned = vtkSmartPointer<vtkTransform>::New();
            turned->Translate(0.37, 0.0, 0.0);
            turned->RotateZ(turn);
            vtkSmartPointer<vtkPolyData> second = mxtest::moved(mxtest::boxMesh(-0.4, 2.6, -1.63, 1.57, z0, z1), turned);
            vtkSmartPointer<vtkPolyData> model = slab;
            for (vtkPolyData* tooth : {first.Get(), second.Get()}) {
                SCOPED_TRACE(tooth == first ? "the first" : "the second");
                std::string refusal;
                vtkSmartPointer<vtkPolyData> next = ExtractionMeshes::modelWithoutTooth(model, tooth, maxillary, &refusal);
                ASSERT_GT(next->GetNumberOfPolys(), 0) << refusal;
                EXPECT_LT(mxtest::borderStray(slab, next, maxillary), 1e-9) << "an open edge away from the slab's border";
                EXPECT_EQ(mxtest::openRim(next).loops, 1);
                mxtest::expectToothExtracted(model, next, tooth, maxillary, ExtractionMeshes::kClipMargin, 1e-6, maxillary ? 5.0 : -5.0);
                model = next;
            }
        }
}

// A tooth away from the scan takes nothing; a scan wholly inside the tooth leaves nothing.
TEST(ExtractionMeshes, NothingToCutOrNothingLeft) {
    vtkSmartPointer<vtkPolyData> scan = mxtest::openJawScan(false, true, 1.0);
    vtkSmartPointer<vtkPolyData> away = toothAt(40.0, false);
    vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, away, false);
    EXPECT_EQ(mxtest::surfaceDistance(model, scan).max, 0.0);
    EXPECT_EQ(ExtractionMeshes::cutTooth(ExtractionMeshes::clipAroundTooth(scan, away), away, false)->GetNumberOfPoints(), 0);

    auto big = vtkSmartPointer<vtkSphereSource>::New();
    big->SetRadius(40.0);
    big->SetThetaResolution(30);
    big->SetPhiResolution(30);
    big->Update();
    EXPECT_EQ(ExtractionMeshes::modelWithoutTooth(scan, big->GetOutput(), false)->GetNumberOfPoints(), 0);
}

}  // namespace extractionmeshes_test

namespace extractionmeshes_library_test {

using mx::teeth::ExtractionMeshes;
using mx::teeth::ShapeCache;
using mx::teeth::Shapes;

// The bundle's tooth shapes, read as the plug-in reads them.
ShapeCache& library() {
    static ShapeCache cache([](const QString& name) { return QStringLiteral(MX_TEETH_FOLDER "/") + name + QStringLiteral(".stl"); });
    return cache;
}

// A library shape with its frame's origin (the cervical margin on the long axis) moved to (x, 0, z)
// and scaled by `scale` about it (the tooth window's scale); an extractor scaled over its tooth as
// placing scales it first.
vtkSmartPointer<vtkPolyData> placed(const QString& number, double x, double z, double scale = 1.0) {
    vtkSmartPointer<vtkPolyData> shape = library().shapeForShapeNumber(number);
    if (!shape) return nullptr;
    if (Shapes::isExtractorShapeNumber(number)) shape = Shapes::scaledToWidth(shape, Shapes::extractorWidthForShapeNumber(number));
    if (!shape) return nullptr;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->Translate(x, 0.0, z);
    transform->Scale(scale, scale, scale);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(shape);
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// How a ridge scan goes on from its border away from the teeth (down for the mandible, up for the
// maxilla) to its base: not at all (an open scan); by walls of narrow strips to a base fanned from
// its centre (Fine); by walls and a flat base of as few large triangles as close it (Coarse: the base
// is two triangles); by walls of rows of narrow strips that end open at the base's height (Cut: a
// scan whose open border is a horizontal cut through a closed solid, not a height field).
enum class Sides { Open, Fine, Coarse, Cut };

// Three library crowns in a row on a gum ridge along x, the middle one over x = 0, as a scanner sees
// them from the occlusal side: the ridge (mxtest::scanGum, mirrored for the maxilla) with the
// crowns' cervical margins 0.5 mm under its crest, sampled on a grid of `step` mm over the crowns
// and 3 mm beyond, 2 x `halfWidth` mm wide (y -halfWidth..halfWidth), with its sides `depth` mm
// under the crest. Wound out of the jaw.
struct Ridge {
    bool maxillary;
    const char* left;    // the crowns' numbers, from -x to +x
    const char* middle;
    const char* right;
    double gap;          // between the middle crown and each neighbour (mm; negative: they overlap)
    double step;
    Sides sides;
    double depth = 25.0;
    double halfWidth = 8.0;
    // As a scanner's file holds a scan: the cut's height varies along the border by up to this much
    // (mm), every point moved along z by up to `noise` mm, the points in single precision.
    double cutWave = 0.0;
    double noise = 0.0;

    bool closed() const { return sides == Sides::Fine || sides == Sides::Coarse; }
};

// The height of the crowns' margins, and of the base of a closed scan (mm, the mandible's: the
// maxilla's are their mirror images).
double marginHeight() { return mxtest::scanGum(0.0) - 0.5; }
double baseHeight(const Ridge& r) { return mxtest::scanGum(0.0) - r.depth; }

using Flat = std::array<double, 2>;

// Triangles covering a simple polygon (in order, either way round) by cutting off ears with an
// area, none with another corner of the polygon on it: corners in a straight row stay corners of
// the triangles, so that the sides they share with other faces stay whole.
std::vector<std::array<size_t, 3>> earsOf(const std::vector<Flat>& polygon) {
    auto turn = [](const Flat& a, const Flat& b, const Flat& c) { return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]); };
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) area += turn({0, 0}, polygon[i], polygon[(i + 1) % polygon.size()]);
    std::vector<size_t> left(polygon.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = area > 0 ? i : left.size() - 1 - i;
    std::vector<std::array<size_t, 3>> out;
    while (left.size() > 3) {
        const size_t m = left.size();
        bool cut = false;
        for (size_t k = 0; k < m && !cut; ++k) {
            const Flat &a = polygon[left[(k + m - 1) % m]], &b = polygon[left[k]], &c = polygon[left[(k + 1) % m]];
            if (turn(a, b, c) <= 1e-12) continue;
            bool clear = true;
            for (size_t j = 0; j < m && clear; ++j) {
                if (j == k || j == (k + 1) % m || j == (k + m - 1) % m) continue;
                const Flat& q = polygon[left[j]];
                if (turn(a, b, q) >= -1e-12 && turn(b, c, q) >= -1e-12 && turn(c, a, q) >= -1e-12) clear = false;
            }
            if (!clear) continue;
            out.push_back({left[(k + m - 1) % m], left[k], left[(k + 1) % m]});
            left.erase(left.begin() + long(k));
            cut = true;
        }
        if (!cut) return {};
    }
    out.push_back({left[0], left[1], left[2]});
    return out;
}

// Where the ridge's three crowns stand along x (their long axes): the left, the middle (0) and the
// right one.
std::array<double, 3> crownPlaces(const Ridge& r) {
    const double width = Shapes::widthForToothShapeNumber(QString::fromLatin1(r.middle));
    const double leftWidth = Shapes::widthForToothShapeNumber(QString::fromLatin1(r.left));
    const double rightWidth = Shapes::widthForToothShapeNumber(QString::fromLatin1(r.right));
    return {-width / 2 - r.gap - leftWidth / 2, 0.0, width / 2 + r.gap + rightWidth / 2};
}

vtkSmartPointer<vtkPolyData> ridgeScan(const Ridge& r) {
    const bool up = !r.maxillary;
    const double leftWidth = Shapes::widthForToothShapeNumber(QString::fromLatin1(r.left));
    const double rightWidth = Shapes::widthForToothShapeNumber(QString::fromLatin1(r.right));
    const double leftX = crownPlaces(r)[0], rightX = crownPlaces(r)[2];
    // The crowns with their crowns up (the maxilla's mirrored), merged into one mesh to cast on.
    auto crowns = vtkSmartPointer<vtkAppendPolyData>::New();
    const double z = up ? marginHeight() : -marginHeight();
    const struct {
        const char* number;
        double x;
    } teeth[] = {{r.left, leftX}, {r.middle, 0.0}, {r.right, rightX}};
    for (const auto& t : teeth) crowns->AddInputData(placed(QString::fromLatin1(t.number) + QLatin1Char('1'), t.x, z));
    crowns->Update();
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(crowns->GetOutput());
    locator->BuildLocator();
    const double x0 = leftX - leftWidth / 2 - 3.0, x1 = rightX + rightWidth / 2 + 3.0;
    const int nx = int(std::ceil((x1 - x0) / r.step)) + 1, ny = int(std::lround(2 * r.halfWidth / r.step)) + 1;
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = x0 + i * r.step, y = -r.halfWidth + j * r.step;
            // The crowns' surface first met from the occlusal side, or the gum.
            double height = mxtest::scanGum(y);
            double from[3] = {x, y, up ? 100.0 : -100.0}, to[3] = {x, y, up ? -100.0 : 100.0}, hit[3], pcoords[3], t = 0;
            int subId = 0;
            if (locator->IntersectWithLine(from, to, 1e-9, t, hit, pcoords, subId)) height = std::max(height, up ? hit[2] : -hit[2]);
            points->InsertNextPoint(x, y, height);
        }
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const vtkIdType a = j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d};
            polys->InsertNextCell(3, t1);
            polys->InsertNextCell(3, t2);
        }
    // The border, counter-clockwise seen from above, from corner to corner.
    std::vector<vtkIdType> border;
    for (int i = 0; i + 1 < nx; ++i) border.push_back(i);
    for (int j = 0; j + 1 < ny; ++j) border.push_back(j * nx + nx - 1);
    for (int i = nx - 1; i > 0; --i) border.push_back((ny - 1) * nx + i);
    for (int j = ny - 1; j > 0; --j) border.push_back(j * nx);
    const double base = baseHeight(r);
    if (r.sides == Sides::Fine || r.sides == Sides::Cut) {
        // Each border point joined to one under it on the base (through rows about `step` apart
        // for a cut scan); a closed scan's base a fan around its centre.
        const int rows = r.sides == Sides::Cut ? int(std::ceil(r.depth / r.step)) : 1;
        std::vector<vtkIdType> above = border;
        for (int row = 1; row <= rows; ++row) {
            std::vector<vtkIdType> under;
            for (const vtkIdType id : border) {
                double p[3];
                points->GetPoint(id, p);
                const double end = base + r.cutWave * std::sin(0.9 * p[0] + 0.5 * p[1]);
                under.push_back(points->InsertNextPoint(p[0], p[1], p[2] + (end - p[2]) * row / rows));
            }
            for (size_t k = 0; k < border.size(); ++k) {
                const size_t n = (k + 1) % border.size();
                const vtkIdType w1[3] = {above[n], above[k], under[k]}, w2[3] = {above[n], under[k], under[n]};
                polys->InsertNextCell(3, w1);
                polys->InsertNextCell(3, w2);
            }
            above = under;
        }
        if (r.sides == Sides::Fine) {
            const vtkIdType centre = points->InsertNextPoint((x0 + x1) / 2, 0.0, base);
            for (size_t k = 0; k < border.size(); ++k) {
                const vtkIdType f[3] = {centre, above[(k + 1) % border.size()], above[k]};
                polys->InsertNextCell(3, f);
            }
        }
    } else if (r.sides == Sides::Coarse) {
        // Each side a wall from its border down to the base's two corners under its ends, cut into
        // as few triangles as cover it; the base two triangles.
        const double y0 = -r.halfWidth, y1 = r.halfWidth;
        const vtkIdType corner[4] = {points->InsertNextPoint(x0, y0, base), points->InsertNextPoint(x1, y0, base),
                                     points->InsertNextPoint(x1, y1, base), points->InsertNextPoint(x0, y1, base)};
        const size_t starts[5] = {0, size_t(nx - 1), size_t(nx - 1 + ny - 1), size_t(2 * (nx - 1) + ny - 1), border.size()};
        for (int side = 0; side < 4; ++side) {
            std::vector<vtkIdType> wall;
            for (size_t k = starts[side]; k <= starts[side + 1]; ++k) wall.push_back(border[k % border.size()]);
            wall.push_back(corner[(side + 1) % 4]);
            wall.push_back(corner[side]);
            // In the wall's plane: along it and up.
            std::vector<Flat> flat;
            for (const vtkIdType id : wall) {
                double p[3];
                points->GetPoint(id, p);
                flat.push_back({side % 2 == 0 ? p[0] : p[1], p[2]});
            }
            const double out[2] = {side == 1 ? 1.0 : side == 3 ? -1.0 : 0.0, side == 0 ? -1.0 : side == 2 ? 1.0 : 0.0};
            for (const auto& t : earsOf(flat)) {
                vtkIdType ids[3] = {wall[t[0]], wall[t[1]], wall[t[2]]};
                double a[3], b[3], c[3], n[3];
                points->GetPoint(ids[0], a);
                points->GetPoint(ids[1], b);
                points->GetPoint(ids[2], c);
                vtkTriangle::ComputeNormal(a, b, c, n);
                if (n[0] * out[0] + n[1] * out[1] < 0) std::swap(ids[1], ids[2]);
                polys->InsertNextCell(3, ids);
            }
        }
        const vtkIdType f1[3] = {corner[0], corner[2], corner[1]}, f2[3] = {corner[0], corner[3], corner[2]};
        polys->InsertNextCell(3, f1);
        polys->InsertNextCell(3, f2);
    }
    if (r.noise > 0.0) {
        auto single = vtkSmartPointer<vtkPoints>::New();
        single->SetDataTypeToFloat();
        for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
            double p[3];
            points->GetPoint(i, p);
            // A hash of the point's index, in -1..1.
            const double shake = std::fmod(std::fabs(std::sin(double(i) * 12.9898 + 78.233) * 43758.5453), 1.0) * 2.0 - 1.0;
            single->InsertNextPoint(p[0], p[1], p[2] + r.noise * shake);
        }
        points = single;
    }
    // The maxilla's: mirrored back, each triangle turned so that it still faces out.
    if (!up) {
        for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
            double p[3];
            points->GetPoint(i, p);
            points->SetPoint(i, p[0], p[1], -p[2]);
        }
        auto turned = vtkSmartPointer<vtkCellArray>::New();
        auto ids = vtkSmartPointer<vtkIdList>::New();
        for (polys->InitTraversal(); polys->GetNextCell(ids);) {
            const vtkIdType t[3] = {ids->GetId(0), ids->GetId(2), ids->GetId(1)};
            turned->InsertNextCell(3, t);
        }
        polys = turned;
    }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// The volume a closed surface wound out of its solid encloses (mm3).
double enclosedVolume(vtkPolyData* mesh) {
    double volume = 0.0;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        if (ids->GetNumberOfIds() != 3) continue;
        double a[3], b[3], c[3], bc[3];
        mesh->GetPoint(ids->GetId(0), a);
        mesh->GetPoint(ids->GetId(1), b);
        mesh->GetPoint(ids->GetId(2), c);
        vtkMath::Cross(b, c, bc);
        volume += vtkMath::Dot(a, bc) / 6.0;
    }
    return volume;
}

// The volume of the part of the tooth inside a closed ridge scan (mm3): along vertical lines through
// the centres of a grid of 0.05 mm over the tooth's footprint, the length inside both. The scan's
// solid runs from its base up to the surface first met from the occlusal side (mirrored for the
// maxilla); the tooth's from the surface first met from below to the one first met from above (its
// sections grow from the root's end and shrink towards the crown's top: each vertical line runs
// through it once).
double sharedVolume(vtkPolyData* tooth, vtkPolyData* closedScan, bool maxillary, double baseHeight) {
    mxtest::OcclusalHeight top(closedScan, maxillary), toothTop(tooth, false), toothBottom(tooth, true);
    const double base = maxillary ? -baseHeight : baseHeight;
    double b[6];
    tooth->GetBounds(b);
    const double h = 0.05;
    double volume = 0.0;
    // Off the grids of the meshes, so that no line runs along an edge.
    for (double x = b[0] + h * 0.5137; x < b[1]; x += h)
        for (double y = b[2] + h * 0.4711; y < b[3]; y += h) {
            double height = 0.0, high = 0.0, low = 0.0;
            if (!top.at(x, y, &height) || !toothTop.at(x, y, &high) || !toothBottom.at(x, y, &low)) continue;
            volume += h * h * std::max(0.0, std::min(high, std::max(base, height)) - std::max(low, std::min(base, height)));
        }
    return volume;
}

// The library extractor over the middle of three library crowns on a gum ridge, standing on the
// middle crown's margin, moved along the row or made smaller with the tooth window's scale, so
// that a corner or a side of the crown stands outside it: whatever part of the crown stands outside
// the extractor and whichever neighbour the extractor touches or cuts into, the extraction takes the
// extractor's volume out of the scan and adds no hole: nothing inside the extractor, nothing over
// the old surface, a socket under it, the rest as it was, the open rim as it was; a closed scan
// stays closed and loses the extractor's share of its volume. Incisors, canines, premolars and
// molars of both jaws; neighbours apart, touching and overlapping; a fine scan under the coarse
// extractor, and a scan coarser than the extractor.
TEST(ExtractionMeshes, LibraryExtractorOverLibraryCrownsOnAGumRidge) {
    const struct {
        const char* name;
        Ridge ridge;
        double offset;  // of the extractor along the row (mm)
        double scale;   // of the extractor
    } cases[] = {
        {"maxilla, 11, neighbours 0.3 mm apart", {true, "21", "11", "12", 0.3, 0.25, Sides::Open}, 0.0, 1.0},
        {"maxilla, 11 at 0.98 moved 0.4 mm into 12", {true, "21", "11", "12", 0.3, 0.25, Sides::Open}, 0.4, 0.98},
        {"maxilla, 25 moved 0.5 mm into 24", {true, "26", "25", "24", 0.3, 0.25, Sides::Open}, 0.5, 1.0},
        {"maxilla, 13 at 0.98, neighbours touching", {true, "14", "13", "12", 0.0, 0.25, Sides::Open}, 0.0, 0.98},
        {"mandible, 35 at 0.96 moved 0.4 mm, neighbours touching", {false, "36", "35", "34", 0.0, 0.25, Sides::Open}, 0.4, 0.96},
        {"mandible, 35 moved 0.3 mm, neighbours touching", {false, "36", "35", "34", 0.0, 0.25, Sides::Open}, 0.3, 1.0},
        {"mandible, 41 at 0.96, neighbours overlapping by 0.2 mm", {false, "31", "41", "42", -0.2, 0.25, Sides::Open}, 0.0, 0.96},
        {"mandible, 31 moved 0.4 mm, neighbours 0.1 mm apart", {false, "32", "31", "41", 0.1, 0.25, Sides::Open}, -0.4, 1.0},
        {"maxilla, 16 at 0.98 moved 0.4 mm, a fine scan", {true, "17", "16", "15", 0.3, 0.1, Sides::Open}, 0.4, 0.98},
        {"mandible, 36 moved 0.3 mm, a coarse scan", {false, "37", "36", "35", 0.0, 0.7, Sides::Open}, -0.3, 1.0},
        {"maxilla, 11, neighbours 0.3 mm apart, closed", {true, "21", "11", "12", 0.3, 0.25, Sides::Fine}, 0.0, 1.0},
        {"maxilla, 11 at 0.98 moved 0.4 mm into 12, closed", {true, "21", "11", "12", 0.3, 0.25, Sides::Fine}, 0.4, 0.98},
        {"maxilla, 25 moved 0.5 mm into 24, closed", {true, "26", "25", "24", 0.3, 0.25, Sides::Fine}, 0.5, 1.0},
        {"mandible, 35 at 0.96 moved 0.4 mm, neighbours touching, closed", {false, "36", "35", "34", 0.0, 0.25, Sides::Fine}, 0.4, 0.96},
        {"mandible, 46 at 0.98 moved 0.4 mm, closed", {false, "47", "46", "45", 0.3, 0.25, Sides::Fine}, 0.4, 0.98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ridge& r = c.ridge;
        vtkSmartPointer<vtkPolyData> scan = ridgeScan(r);
        vtkSmartPointer<vtkPolyData> extractor =
            placed(QString::fromLatin1(r.middle) + QLatin1Char('8'), c.offset, r.maxillary ? -marginHeight() : marginHeight(), c.scale);
        ASSERT_TRUE(extractor);
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, extractor, r.maxillary);
        mxtest::expectToothExtracted(scan, model, extractor, r.maxillary, ExtractionMeshes::kClipMargin);
        if (r.closed()) {
            EXPECT_EQ(mxtest::openRim(model).edges.size(), 0u) << "the closed scan is open";
            const double lost = enclosedVolume(scan) - enclosedVolume(model);
            const double share = sharedVolume(extractor, scan, r.maxillary, baseHeight(r));
            EXPECT_NEAR(lost, share, 0.01 * share);
        }
        // The preview is cut the same way.
        vtkSmartPointer<vtkPolyData> clip = ExtractionMeshes::clipAroundTooth(scan, extractor);
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(clip, extractor, r.maxillary);
        EXPECT_EQ(mxtest::openRim(preview).loops, mxtest::openRim(clip).loops) << "the preview has a hole";
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(preview), 0);
        // Where the preview lies: on the extraction's surface (its clip is decimated: within a tenth
        // of a millimetre).
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        ASSERT_FALSE(apart.empty());
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
    }
}

// Whether `p` lies inside the solid the closed surface `tree` was built on encloses: most of three
// rays from it, in directions off every axis, cross the surface an odd number of times.
bool insideTheSolid(vtkOBBTree* tree, const double p[3]) {
    const double directions[3][3] = {{0.5773, 0.6011, 0.5529}, {-0.7071, 0.3122, -0.6345}, {0.2311, -0.8893, 0.3945}};
    int odd = 0;
    auto hits = vtkSmartPointer<vtkPoints>::New();
    auto cells = vtkSmartPointer<vtkIdList>::New();
    for (const auto& d : directions) {
        const double far[3] = {p[0] + 1000.0 * d[0], p[1] + 1000.0 * d[1], p[2] + 1000.0 * d[2]};
        tree->IntersectWithLine(p, far, hits, cells);
        odd += int(cells->GetNumberOfIds() % 2);
    }
    return odd >= 2;
}

// How far the vertices of `after` lie outside the solid a closed surface `before` encloses (mm): the
// farthest, and how many lie outside by more than `tolerance`.
struct Outside {
    double farthest = 0.0;
    vtkIdType count = 0;
};

Outside outsideTheSolid(vtkPolyData* before, vtkPolyData* after, double tolerance) {
    const std::vector<double> apart = mxtest::vertexDistances(after, before);
    auto tree = vtkSmartPointer<vtkOBBTree>::New();
    tree->SetDataSet(before);
    tree->BuildLocator();
    Outside out;
    for (vtkIdType i = 0; i < after->GetNumberOfPoints(); ++i) {
        if (apart[size_t(i)] <= tolerance) continue;
        double p[3];
        after->GetPoint(i, p);
        if (insideTheSolid(tree, p)) continue;
        ++out.count;
        out.farthest = std::max(out.farthest, apart[size_t(i)]);
    }
    return out;
}

// A closed model whose flat base is two triangles 8 to 14 mm under the gum, a library extractor of
// a molar, an incisor or a canine whose root runs through that base; and a closed model whose side
// walls, a few large triangles each, stand 5 to 6 mm from a molar's axis (across or beside the
// extractor). Both jaws. The model stays closed, no vertex lies outside the old solid or inside the
// extractor, it loses the extractor's share of its volume (a root through the base leaves a hole
// through the model), everything outside the extractor's box stays where it was, and the preview
// lies on the result.
TEST(ExtractionMeshes, ExtractorsThroughACoarseBaseOrBesideACoarseWall) {
    const struct {
        const char* name;
        Ridge ridge;
    } cases[] = {
        {"mandible, 46 through a base of two triangles 10 mm under the gum", {false, "47", "46", "45", 0.3, 0.25, Sides::Coarse, 10.0}},
        {"maxilla, 16 through a base of two triangles 8 mm over the gum", {true, "17", "16", "15", 0.3, 0.25, Sides::Coarse, 8.0}},
        {"maxilla, 11 through a base of two triangles 12 mm over the gum", {true, "21", "11", "12", 0.3, 0.25, Sides::Coarse, 12.0}},
        {"mandible, 33 through a base of two triangles 14 mm under the gum", {false, "34", "33", "32", 0.3, 0.25, Sides::Coarse, 14.0}},
        {"maxilla, 13 through a base of two triangles 11 mm over the gum", {true, "14", "13", "12", 0.3, 0.25, Sides::Coarse, 11.0}},
        {"mandible, 36, coarse walls 5.5 mm from its axis", {false, "37", "36", "35", 0.3, 0.25, Sides::Coarse, 25.0, 5.5}},
        {"maxilla, 26, coarse walls 5.5 mm from its axis", {true, "25", "26", "27", 0.3, 0.25, Sides::Coarse, 25.0, 5.5}},
        {"mandible, 46, coarse walls 6 mm from its axis", {false, "47", "46", "45", 0.3, 0.25, Sides::Coarse, 25.0, 6.0}},
        {"maxilla, 16, coarse walls 4.5 mm from its axis, across the extractor", {true, "17", "16", "15", 0.3, 0.25, Sides::Coarse, 25.0, 4.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ridge& r = c.ridge;
        vtkSmartPointer<vtkPolyData> scan = ridgeScan(r);
        ASSERT_EQ(mxtest::openRim(scan).edges.size(), 0u);
        ASSERT_EQ(mxtest::edgesRunTwiceTheSameWay(scan), 0);
        vtkSmartPointer<vtkPolyData> extractor =
            placed(QString::fromLatin1(r.middle) + QLatin1Char('8'), 0.0, r.maxillary ? -marginHeight() : marginHeight());
        ASSERT_TRUE(extractor);
        std::string refusal;
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, extractor, r.maxillary, &refusal);
        ASSERT_GT(model->GetNumberOfPolys(), 0) << refusal;
        EXPECT_EQ(mxtest::openRim(model).edges.size(), 0u) << "the closed model is open";
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(model), 0);
        const Outside outside = outsideTheSolid(scan, model, 0.05);
        EXPECT_EQ(outside.count, 0) << "vertices outside the old solid, the farthest " << outside.farthest << " mm";
        mxtest::ToothVolume volume(extractor);
        double deepest = 0.0;
        for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
            double p[3];
            model->GetPoint(i, p);
            deepest = std::min(deepest, volume.signedDistance(p));
        }
        EXPECT_GT(deepest, -0.01) << "a vertex inside the extractor";
        const double lost = enclosedVolume(scan) - enclosedVolume(model);
        const double share = sharedVolume(extractor, scan, r.maxillary, baseHeight(r));
        EXPECT_NEAR(lost, share, 0.01 * share);
        // Outside the box the model is where it was: every vertex there lies on the old surface.
        double box[6];
        extractor->GetBounds(box);
        for (int i = 0; i < 6; ++i) box[i] += i % 2 ? ExtractionMeshes::kClipMargin : -ExtractionMeshes::kClipMargin;
        auto away = vtkSmartPointer<vtkPoints>::New();
        for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i)
            if (!mxtest::insideBox(model->GetPoint(i), box)) away->InsertNextPoint(model->GetPoint(i));
        auto awayMesh = vtkSmartPointer<vtkPolyData>::New();
        awayMesh->SetPoints(away);
        const std::vector<double> moved = mxtest::vertexDistances(awayMesh, scan);
        ASSERT_FALSE(moved.empty());
        EXPECT_LT(*std::max_element(moved.begin(), moved.end()), 1e-5);
        // The preview is cut the same way.
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(ExtractionMeshes::clipAroundTooth(scan, extractor), extractor, r.maxillary);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
        EXPECT_EQ(outsideTheSolid(scan, preview, 0.05).count, 0);
    }
}

// A scan whose open border is a horizontal cut through a closed solid, as an intra-oral scan cut
// above the gum (the maxilla's) or under it (the mandible's): the extractor's root stands past the
// cut. The crown goes, the socket ends where the scan ends (nothing beyond its open border), no
// hole opens, nothing lies inside the extractor or over the old surface; the preview alike.
TEST(ExtractionMeshes, ExtractorsThroughAScanCutAboveTheGum) {
    const struct {
        const char* name;
        Ridge ridge;
    } cases[] = {
        {"maxilla, 16, cut 6 mm over the gum", {true, "17", "16", "15", 0.3, 0.25, Sides::Cut, 6.0}},
        {"maxilla, 11, cut 8 mm over the gum", {true, "21", "11", "12", 0.3, 0.25, Sides::Cut, 8.0}},
        {"maxilla, 23, cut 7 mm over the gum, a narrow ridge", {true, "22", "23", "24", 0.3, 0.25, Sides::Cut, 7.0, 6.0}},
        {"mandible, 46, cut 6 mm under the gum", {false, "47", "46", "45", 0.3, 0.25, Sides::Cut, 6.0}},
        {"mandible, 33, cut 8 mm under the gum", {false, "34", "33", "32", 0.3, 0.25, Sides::Cut, 8.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ridge& r = c.ridge;
        vtkSmartPointer<vtkPolyData> scan = ridgeScan(r);
        ASSERT_EQ(mxtest::openRim(scan).loops, 1);
        vtkSmartPointer<vtkPolyData> extractor =
            placed(QString::fromLatin1(r.middle) + QLatin1Char('8'), 0.0, r.maxillary ? -marginHeight() : marginHeight());
        ASSERT_TRUE(extractor);
        const double cut = r.maxillary ? -baseHeight(r) : baseHeight(r);
        double t[6];
        extractor->GetBounds(t);
        ASSERT_GT(r.maxillary ? t[5] - cut : cut - t[4], 1.0) << "the root does not stand past the cut";
        std::string refusal;
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, extractor, r.maxillary, &refusal);
        ASSERT_GT(model->GetNumberOfPolys(), 0) << refusal;
        mxtest::expectToothExtracted(scan, model, extractor, r.maxillary, ExtractionMeshes::kClipMargin, 0.01, cut);
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(ExtractionMeshes::clipAroundTooth(scan, extractor), extractor, r.maxillary);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        for (vtkPolyData* mesh : {model.GetPointer(), preview.GetPointer()}) {
            double b[6];
            mesh->GetBounds(b);
            EXPECT_LT(r.maxillary ? b[5] - cut : cut - b[4], 0.05) << "beyond the scan's open border";
        }
        const std::vector<double> apart = mxtest::vertexDistances(preview, model);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
    }
}

// Neighbours extracted in turn from a scan cut above the gum (the maxilla's) or under it (the
// mandible's), their roots standing past the cut, each from what the extractions before left: after
// every extraction the model is 2-manifold (no edge of zero length, no triangle folded flat, no edge
// of more than two triangles, no sheets touching at a point), its open border lies where the scan's
// did (no open edge it did not have; where a root stands through the ridge's side past the cut, the
// socket's rim runs on along that side), and it has lost the extractor as a single extraction takes
// it. Both jaws, either order, neighbours apart, touching and
// overlapping, sockets whose ends overlap past the cut, a narrow ridge, three in a row, and scans as
// a scanner's file holds them (single precision, noise, a cut of uneven height).
TEST(ExtractionMeshes, NeighboursExtractedInTurnFromAScanCutAboveTheGum) {
    auto scanned = [](Ridge r) {
        r.cutWave = 1.0;
        r.noise = 0.02;
        return r;
    };
    const struct {
        const char* name;
        Ridge ridge;
        std::vector<int> order;  // the crowns extracted, in turn (0 left, 1 middle, 2 right)
        std::array<double, 3> at = {0.0, 0.0, 0.0};  // where the scene lies (a CT's patient space)
    } cases[] = {
        {"maxilla, 11 then 12, cut 8 mm over the gum", {true, "21", "11", "12", 0.2, 0.25, Sides::Cut, 8.0}, {1, 2}},
        {"maxilla, 12 then 11, their sockets' ends overlapping past a cut 2.5 mm over the gum", {true, "21", "11", "12", -1.5, 0.25, Sides::Cut, 2.5, 4.0}, {2, 1}},
        {"maxilla, 11 then 12 then 21, touching, a scanner's file cut 5 mm over the gum",
         scanned({true, "21", "11", "12", 0.0, 0.25, Sides::Cut, 5.0}), {1, 2, 0}},
        {"maxilla, 23 then 22, a narrow ridge cut 3 mm over the gum, roots through its sides", {true, "22", "23", "24", -0.8, 0.25, Sides::Cut, 3.0, 3.0}, {1, 0}},
        {"maxilla, 21 then 11, a scanner's file cut 4 mm over the gum, far from the origin",
         scanned({true, "21", "11", "12", -0.5, 0.25, Sides::Cut, 4.0, 5.0}), {0, 1}, {163.7, -141.3, 178.9}},
        {"mandible, 41 then 42, overlapping by 0.2 mm, cut 8 mm under the gum", {false, "31", "41", "42", -0.2, 0.25, Sides::Cut, 8.0}, {1, 2}},
        {"mandible, 46 then 45, their sockets' ends overlapping past a scanner's file cut 3 mm under the gum",
         scanned({false, "47", "46", "45", -1.5, 0.25, Sides::Cut, 3.0, 5.0}), {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ridge& r = c.ridge;
        auto scene = vtkSmartPointer<vtkTransform>::New();
        scene->Translate(c.at.data());
        vtkSmartPointer<vtkPolyData> scan = mxtest::moved(ridgeScan(r), scene);
        ASSERT_EQ(mxtest::openRim(scan).loops, 1);
        // The cut: the scan's farthest point from the teeth.
        double bounds[6];
        scan->GetBounds(bounds);
        const double cut = r.maxillary ? bounds[5] : bounds[4];
        const std::array<double, 3> at = crownPlaces(r);
        const char* numbers[3] = {r.left, r.middle, r.right};
        vtkSmartPointer<vtkPolyData> model = scan;
        for (const int crown : c.order) {
            SCOPED_TRACE(testing::Message() << "extracting " << numbers[crown]);
            vtkSmartPointer<vtkPolyData> placedExtractor =
                placed(QString::fromLatin1(numbers[crown]) + QLatin1Char('8'), at[size_t(crown)], r.maxillary ? -marginHeight() : marginHeight());
            ASSERT_TRUE(placedExtractor);
            vtkSmartPointer<vtkPolyData> extractor = mxtest::moved(placedExtractor, scene);
            std::string refusal;
            vtkSmartPointer<vtkPolyData> next = ExtractionMeshes::modelWithoutTooth(model, extractor, r.maxillary, &refusal);
            ASSERT_GT(next->GetNumberOfPolys(), 0) << refusal;
            EXPECT_LT(mxtest::borderStray(scan, next, r.maxillary), 1e-5) << "an open edge away from the scan's border";
            EXPECT_EQ(mxtest::openRim(next).loops, 1);
            mxtest::expectToothExtracted(model, next, extractor, r.maxillary, ExtractionMeshes::kClipMargin, 0.01, cut);
            model = next;
        }
    }
}

// Neighbours extracted in turn from the jaw phantom's intra-oral scan (an open sheet seen from the
// occlusal side, its rim where the scanner stopped seeing), both jaws: a closed extractor over
// each tooth, from 4 mm over its crown tip to 4 mm into the bone (past the scan's end), wider than
// the crown along and across the arch (so that neighbours' extractors overlap at their contact). After every
// extraction the model is 2-manifold, its open border lies where the scan's did (or on down its
// sides), and it has lost the extractor as a single extraction takes it.
TEST(ExtractionMeshes, NeighboursExtractedInTurnFromThePhantomsScan) {
    const struct {
        mx::phantom::Jaw jaw;
        std::vector<int> teeth;  // extracted in turn
    } cases[] = {{mx::phantom::Jaw::Maxilla, {11, 12}}, {mx::phantom::Jaw::Mandible, {45, 44}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(mx::phantom::jawName(c.jaw));
        mx::phantom::Parameters parameters;
        parameters.jaw = c.jaw;
        const std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters);
        ASSERT_TRUE(volume.has_value());
        const mx::phantom::Geometry& g = volume->geometry;
        const bool maxillary = c.jaw == mx::phantom::Jaw::Maxilla;
        const vtkSmartPointer<vtkPolyData> scan = mxtest::toPolyData(mx::phantom::intraOralScan(g, mx::phantom::ScanParameters{}));
        // Where the scan ends towards the jaw (the extractors reach past it).
        double bounds[6];
        scan->GetBounds(bounds);
        const double end = maxillary ? bounds[5] : bounds[4];
        vtkSmartPointer<vtkPolyData> model = scan;
        for (const int number : c.teeth) {
            SCOPED_TRACE(testing::Message() << "extracting " << number);
            const mx::phantom::Tooth* t = g.tooth(number);
            ASSERT_TRUE(t && t->present);
            // An ellipsoid along the tooth's axis, turned along the arch.
            const double beyond = g.toothDirection * 4.0, into = g.toothDirection * 4.0;
            const double top = t->crownTip.z + beyond, bottom = t->crest.z - into;
            const mx::phantom::Point3 along = g.archTangent(t->arcPosition);
            auto sphere = vtkSmartPointer<vtkSphereSource>::New();
            sphere->SetRadius(0.5);
            sphere->SetThetaResolution(48);
            sphere->SetPhiResolution(32);
            auto transform = vtkSmartPointer<vtkTransform>::New();
            transform->Translate(t->crest.x, t->crest.y, (top + bottom) / 2);
            transform->RotateZ(std::atan2(along.y, along.x) * 180.0 / M_PI);
            // Its widest section at its middle, a little wider than the crown there, so that it is
            // about as wide as the crown plus the clearance at the crown's tip.
            const double height = std::fabs(top - bottom);
            transform->Scale((t->mesioDistal + 0.6) * 1.15, (t->buccoLingual + 0.6) * 1.15, height);
            auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
            filter->SetInputConnection(sphere->GetOutputPort());
            filter->SetTransform(transform);
            filter->Update();
            vtkSmartPointer<vtkPolyData> extractor = filter->GetOutput();
            std::string refusal;
            vtkSmartPointer<vtkPolyData> next = ExtractionMeshes::modelWithoutTooth(model, extractor, maxillary, &refusal);
            ASSERT_GT(next->GetNumberOfPolys(), 0) << refusal;
            EXPECT_LT(mxtest::borderStray(scan, next, maxillary), 1e-5) << "an open edge away from the scan's border";
            EXPECT_EQ(mxtest::openRim(next).loops, mxtest::openRim(scan).loops);
            mxtest::expectToothExtracted(model, next, extractor, maxillary, ExtractionMeshes::kClipMargin, 0.01, end);
            model = next;
        }
    }
}

// The scan and the tooth meeting exactly, as meshes made on one grid do: a box tooth whose upright
// edges run through the scan's points and whose side faces hold the scan's edges, on an open plate
// and a closed slab of both jaws, across the plate's border, and standing with its base exactly on
// the plate. Each crossing that falls on a point of the other surface becomes that point: no hole
// opens, a closed slab stays closed and loses exactly the box's share, nothing stands over the old
// surface; a box only resting on the plate takes nothing.
TEST(ExtractionMeshes, SurfacesMeetingExactlyAddNoHole) {
    const struct {
        const char* name;
        bool maxillary;
        bool closed;      // a slab 5 mm thick under the plate's plane (over it for the maxilla)
        double box[6];    // the tooth
        double share;     // of the closed slab inside the box (mm3)
    } cases[] = {
        {"mandible, open, the box's edges through the plate's points", false, false, {-2, 2, -2, 2, -3, 3}, 0.0},
        {"maxilla, open, the box's edges through the plate's points", true, false, {-2, 2, -2, 2, -3, 3}, 0.0},
        {"mandible, open, across the plate's border", false, false, {3, 7, -2, 2, -3, 3}, 0.0},
        {"mandible, closed", false, true, {-2, 2, -2, 2, -3, 3}, 48.0},
        {"maxilla, closed", true, true, {-2, 2, -2, 2, -3, 3}, 48.0},
        {"mandible, closed, a side of the box in a side of the slab", false, true, {3, 5, -2, 2, -3, 3}, 24.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vtkSmartPointer<vtkPolyData> scan = c.closed ? (c.maxillary ? mxtest::denseBoxMesh(-5, 5, -5, 5, 0, 5, 0.5)
                                                                    : mxtest::denseBoxMesh(-5, 5, -5, 5, -5, 0, 0.5))
                                                     : extractionmeshes_test::plateWithSpike(5.0, 0.5, 0.0);
        vtkSmartPointer<vtkPolyData> tooth = mxtest::boxMesh(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, tooth, c.maxillary);
        // A side of the box in a side of the slab leaves a wall of no thickness there.
        const bool faceOnFace = c.box[1] == 5.0;
        mxtest::expectToothExtracted(scan, model, tooth, c.maxillary, ExtractionMeshes::kClipMargin, 1e-6,
                                     std::numeric_limits<double>::quiet_NaN(), faceOnFace);
        if (c.closed) {
            EXPECT_EQ(mxtest::openRim(model).edges.size(), 0u) << "the closed slab is open";
            EXPECT_NEAR(enclosedVolume(scan) - enclosedVolume(model), c.share, 1e-6);
        }
        vtkSmartPointer<vtkPolyData> clip = ExtractionMeshes::clipAroundTooth(scan, tooth);
        vtkSmartPointer<vtkPolyData> preview = ExtractionMeshes::cutTooth(clip, tooth, c.maxillary);
        EXPECT_EQ(mxtest::openRim(preview).loops, mxtest::openRim(clip).loops) << "the preview has a hole";
    }
    {
        SCOPED_TRACE("a box resting on the plate");
        vtkSmartPointer<vtkPolyData> scan = extractionmeshes_test::plateWithSpike(5.0, 0.5, 0.0);
        vtkSmartPointer<vtkPolyData> model = ExtractionMeshes::modelWithoutTooth(scan, mxtest::boxMesh(-2, 2, -2, 2, 0, 3), false);
        EXPECT_EQ(mxtest::surfaceDistance(model, scan).max, 0.0);
        EXPECT_EQ(mxtest::openRim(model).loops, 1);
        EXPECT_EQ(mxtest::edgesRunTwiceTheSameWay(model), 0);
    }
}

}  // namespace extractionmeshes_library_test

