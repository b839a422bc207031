// The gum bar's prism chain on straight gum curves along +x (tangent (1, 0, 0), lateral (0, -1, 0),
// up (0, 0, 1)): which gum entries each node reads, the corners per jaw, the distal offset at the
// curve's ends, the mesh's faces and closedness, the refused ranges and the smoothed bar; and the
// gum curves through tooth points (node counts, heights per jaw, end-node lengths, the same curves
// as made one node at a time).
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkTriangleFilter.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/models/logic/CellChain.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/GumCurves.h"
#include "plugin/teeth/logic/GumPrisms.h"
#include "tests/support/plugin/MeshChecks.h"

namespace gumprismstest {

using mx::MX3DTeeth;
using mx::teeth::GumCurves;
using mx::teeth::GumPrisms;

// A straight curve of `nodes` nodes 2 mm apart along +x, at side y and height z.
std::unique_ptr<CPRCurvedPath> straight(int nodes, double y, double z) {
    auto curve = std::make_unique<CPRCurvedPath>();
    for (int i = 0; i < nodes; ++i) curve->addPatientNode(N3VectorMake(2.0 * i, y, z));
    return curve;
}

// A record with the five gum curves of `nodes` nodes: G1 on the x axis, G2 / G3 at y = -5 / +5 and
// z = 3, G4 / G5 at y = -6 / +6 and z = 8 (the lingual curves on the lateral side, +L = -y). Every gum value 0, the lists as long as the nodes need.
std::shared_ptr<MX3DTeeth> record(int nodes, bool maxillary = true) {
    auto teeth = std::make_shared<MX3DTeeth>();
    teeth->isMaxillary = maxillary;
    teeth->gumCurvedPath = straight(nodes, 0, 0);
    teeth->gumCurvedPath2 = straight(nodes, -5, 3);
    teeth->gumCurvedPath3 = straight(nodes, 5, 3);
    teeth->gumCurvedPath4 = straight(nodes, -6, 8);
    teeth->gumCurvedPath5 = straight(nodes, 6, 8);
    teeth->numberOfTeeth = (nodes - 1) / 3;
    teeth->checkGumShapeArrays();
    return teeth;
}

std::array<double, 3> corner(vtkPoints* points, int node, int k) {
    std::array<double, 3> p{};
    points->GetPoint(6 * node + k, p.data());
    return p;
}

void expectPoint(const std::array<double, 3>& actual, const std::array<double, 3>& expected) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5) << "axis " << k;
}

QVariantList values(const std::vector<double>& list) {
    QVariantList out;
    for (double v : list) out << v;
    return out;
}

TEST(GumPrisms, NodesReadTheirGapAndToothEntriesFromTheRangesStart) {
    // Entries as (gap?, index) per node of the range; "g0" a gap entry 0, "t1" a tooth entry 1.
    struct Case {
        int first, last;
        const char* entries;
    };
    for (const Case& c : {Case{0, 6, "g0 t0 t0 g1 t1 t1 g2"}, Case{3, 6, "g0 t0 t0 g1"}, Case{1, 3, "t0 t0 g0"},
                          Case{2, 6, "t0 g0 t0 t0 g1"}, Case{4, 4, "t0"}, Case{5, 4, ""}}) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        QStringList got;
        for (const GumPrisms::Entry& e : GumPrisms::entriesForRange(c.first, c.last))
            got << QStringLiteral("%1%2").arg(e.interdental ? QLatin1Char('g') : QLatin1Char('t')).arg(e.index);
        EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), c.entries);
    }
    QStringList fourteen;
    for (const GumPrisms::Entry& e : GumPrisms::entriesForRange(0, 42)) fourteen << QString::number(e.index);
    EXPECT_EQ(fourteen.mid(39).join(QLatin1Char(' ')).toStdString(), "13 13 13 14");

    // Heights that differ per entry show which entry each middle corner took (maxilla: X lingual
    // z = b - h with b = -0.1 between teeth, 1.5 on a tooth).
    const auto teeth = record(7);
    teeth->gumInterdentalHeights = values({0.1, 0.2, 0.3});
    teeth->gumToothHeights = values({0.01, 0.02});
    const auto points = GumPrisms::hexagonalPrismPoints(0, 6, 0.0f, *teeth, true);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->GetNumberOfPoints(), 42);
    const double expected[7] = {-0.2, 1.49, 1.49, -0.3, 1.48, 1.48, -0.4};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(corner(points, i, 0)[2], expected[i], 1e-5) << "node " << i;

    // A range from node 3 counts its entries from 0 again, while the node kinds follow the index.
    const auto from3 = GumPrisms::hexagonalPrismPoints(3, 6, 0.0f, *teeth, true);
    ASSERT_TRUE(from3);
    const double expected3[4] = {-0.2, 1.49, 1.49, -0.3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(corner(from3, i, 0)[2], expected3[i], 1e-5) << "node " << 3 + i;
}

// With every gum value 0: the middle corners 1.5 above a tooth node (0.1 below a gap node) on the
// maxilla, mirrored on the mandible, 1.0 (1.5) to either side; the Y corners 0.1 from G2 along +L
// and from G3 along -L at a tooth node, 0.2 the other way at a gap node; the Z corners on G4 / G5. The view's jaw turns the middle
// corners, the arch's jaw the depth (0 here: no effect).
TEST(GumPrisms, CornersWithEveryGumValueZeroInBothJaws) {
    for (const bool viewMaxillary : {true, false})
        for (const bool archMaxillary : {true, false}) {
            SCOPED_TRACE(testing::Message() << "view maxillary " << viewMaxillary << ", arch maxillary " << archMaxillary);
            const auto teeth = record(4, archMaxillary);
            const auto points = GumPrisms::hexagonalPrismPoints(1, 3, 0.0f, *teeth, viewMaxillary);
            ASSERT_TRUE(points);
            const double up = viewMaxillary ? 1.0 : -1.0;
            // Node 1, a tooth node at x = 2.
            const std::array<std::array<double, 3>, 6> tooth{{{2, -1.0, 1.5 * up},
                                                              {2, -5.1, 3},
                                                              {2, -6, 8},
                                                              {2, 6, 8},
                                                              {2, 5.1, 3},
                                                              {2, 1.0, 1.5 * up}}};
            for (int k = 0; k < 6; ++k) expectPoint(corner(points, 0, k), tooth[k]);
            // Node 3, a gap node at x = 6 and the curve's last node (no distal offset here).
            const std::array<std::array<double, 3>, 6> gap{{{6, -1.5, -0.1 * up},
                                                            {6, -4.8, 3},
                                                            {6, -6, 8},
                                                            {6, 6, 8},
                                                            {6, 4.8, 3},
                                                            {6, 1.5, -0.1 * up}}};
            for (int k = 0; k < 6; ++k) expectPoint(corner(points, 2, k), gap[k]);
        }
}

TEST(GumPrisms, GumValuesMoveTheCornersByJaw) {
    struct Case {
        bool viewMaxillary, archMaxillary;
        double middleZ, sideZ;
    };
    // Tooth node 1: gum height 2 and tooth height 0.5 give H = 1.5 - 2 - 0.5 = -1.0; a depth of 1
    // plus 0.25 lifts Z along U for a maxillary arch, lowers it for a mandibular one.
    for (const Case& c : {Case{true, true, -1.0, 9.25}, Case{false, true, 1.0, 9.25}, Case{true, false, -1.0, 6.75},
                          Case{false, false, 1.0, 6.75}}) {
        SCOPED_TRACE(testing::Message() << c.viewMaxillary << c.archMaxillary);
        const auto teeth = record(4, c.archMaxillary);
        teeth->gumHeight = 2.0;
        teeth->gumToothHeights = values({0.5});
        teeth->gumDepth = 1.0;
        teeth->gumToothDepths = values({0.25});
        teeth->gumLWidth = 0.5;
        teeth->gumToothLWidths = values({0.25});
        teeth->gumVWidth = 2.0;
        teeth->gumToothVWidths = values({-1.0});
        const auto points = GumPrisms::hexagonalPrismPoints(0, 3, 0.0f, *teeth, c.viewMaxillary);
        ASSERT_TRUE(points);
        expectPoint(corner(points, 1, 0), {2, -1.0, c.middleZ});
        expectPoint(corner(points, 1, 5), {2, 1.0, c.middleZ});
        // Y: W + q = 0.75 + 0.1 lingual, 1.0 + 0.1 vestibular; Z: W = 0.75 and 1.0.
        expectPoint(corner(points, 1, 1), {2, -5.85, 3});
        expectPoint(corner(points, 1, 4), {2, 6.1, 3});
        expectPoint(corner(points, 1, 2), {2, -6.75, c.sideZ});
        expectPoint(corner(points, 1, 3), {2, 7.0, c.sideZ});
    }
}

// Each side takes its own widths at every node: the lingual corners the lingual lists, the
// vestibular corners the vestibular lists, per tooth and per gap (four lists of other values).
TEST(GumPrisms, EachSideTakesItsOwnToothAndGapWidths) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        const auto teeth = record(7, maxillary);
        teeth->gumLWidth = 0.5;
        teeth->gumVWidth = 1.0;
        teeth->gumInterdentalLWidths = values({0.1, 0.2, 0.3});
        teeth->gumInterdentalVWidths = values({1.1, 1.2, 1.3});
        teeth->gumToothLWidths = values({0.01, 0.02});
        teeth->gumToothVWidths = values({0.51, 0.52});
        const auto points = GumPrisms::hexagonalPrismPoints(0, 6, 0.0f, *teeth, maxillary);
        ASSERT_TRUE(points);
        // Node: (is a gap, lingual entry, vestibular entry).
        const struct {
            bool gap;
            double lingual, vestibular;
        } nodes[7] = {{true, 0.1, 1.1},   {false, 0.01, 0.51}, {false, 0.01, 0.51}, {true, 0.2, 1.2},
                      {false, 0.02, 0.52}, {false, 0.02, 0.52}, {true, 0.3, 1.3}};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const double q = nodes[i].gap ? -0.2 : 0.1;
            const double wl = 0.5 + nodes[i].lingual, wv = 1.0 + nodes[i].vestibular;
            EXPECT_NEAR(corner(points, i, 1)[1], -5.0 - (wl + q), 1e-5);  // Y lingual, from G2 along +L
            EXPECT_NEAR(corner(points, i, 2)[1], -6.0 - wl, 1e-5);        // Z lingual, from G4
            EXPECT_NEAR(corner(points, i, 3)[1], 6.0 + wv, 1e-5);         // Z vestibular, from G5
            EXPECT_NEAR(corner(points, i, 4)[1], 5.0 + (wv + q), 1e-5);   // Y vestibular, from G3 along -L
        }
    }
}

TEST(GumPrisms, DistalOffsetPushesOnlyTheCurvesEndRings) {
    const auto teeth = record(7);
    const auto whole = GumPrisms::hexagonalPrismPoints(0, 6, 2.0f, *teeth, true);
    ASSERT_TRUE(whole);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(corner(whole, 0, k)[0], -2.0, 1e-5);
        EXPECT_NEAR(corner(whole, 1, k)[0], 2.0, 1e-5);
        EXPECT_NEAR(corner(whole, 5, k)[0], 10.0, 1e-5);
        EXPECT_NEAR(corner(whole, 6, k)[0], 14.0, 1e-5);
    }
    // A range that stops short of the curve's last node is not extended at its end.
    const auto part = GumPrisms::hexagonalPrismPoints(0, 3, 2.0f, *teeth, true);
    ASSERT_TRUE(part);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(corner(part, 0, k)[0], -2.0, 1e-5);
        EXPECT_NEAR(corner(part, 3, k)[0], 6.0, 1e-5);
    }
}

TEST(GumPrisms, AChainOfKPrismsIsClosedWith6KQuadsAndTwoHexagons) {
    for (const int nodes : {2, 4, 7, 43}) {
        SCOPED_TRACE(nodes);
        const auto teeth = record(nodes);
        const auto mesh = GumPrisms::hexagonalPrisms(0, nodes - 1, 2.0, teeth.get(), true);
        ASSERT_TRUE(mesh);
        int quads = 0, hexagons = 0, others = 0;
        for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
            const vtkIdType size = mesh->GetCell(c)->GetNumberOfPoints();
            (size == 4 ? quads : size == 6 ? hexagons : others)++;
        }
        EXPECT_EQ(quads, 6 * (nodes - 1));
        EXPECT_EQ(hexagons, 2);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
        EXPECT_EQ(mxtest::shells(mesh), 1);

        // The shown bar: triangulated (12k + 8 triangles), subdivided three times (x 64), closed.
        const auto smooth = GumPrisms::smoothedGumBar(mesh);
        ASSERT_TRUE(smooth);
        EXPECT_EQ(smooth->GetNumberOfCells(), 64 * (12 * (nodes - 1) + 8));
        EXPECT_EQ(mxtest::boundaryEdgeCount(smooth), 0);
    }
}

TEST(GumPrisms, RefusedRangesAndCurvesGiveNothing) {
    const auto teeth = record(7);
    struct Case {
        int first, last;
    };
    for (const Case& c : {Case{0, 7}, Case{-1, 6}, Case{4, 3}}) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        EXPECT_FALSE(GumPrisms::hexagonalPrisms(c.first, c.last, 2.0, teeth.get(), true));
    }
    EXPECT_TRUE(GumPrisms::hexagonalPrisms(0, 6, 2.0, teeth.get(), true));
    EXPECT_FALSE(GumPrisms::hexagonalPrisms(0, 6, 2.0, nullptr, true));
    // A single node makes no prism, nor does a middle curve of one node.
    EXPECT_FALSE(GumPrisms::hexagonalPrisms(3, 3, 2.0, teeth.get(), true));
    const auto one = record(1);
    EXPECT_FALSE(GumPrisms::hexagonalPrismPoints(0, 0, 2.0f, *one, true));
    // A side curve missing or shorter than the range.
    for (int c = 2; c <= 5; ++c) {
        SCOPED_TRACE(c);
        auto shortSide = record(7);
        std::unique_ptr<CPRCurvedPath>* side[4] = {&shortSide->gumCurvedPath2, &shortSide->gumCurvedPath3,
                                                   &shortSide->gumCurvedPath4, &shortSide->gumCurvedPath5};
        *side[c - 2] = straight(6, 0, 0);
        EXPECT_FALSE(GumPrisms::hexagonalPrisms(0, 6, 2.0, shortSide.get(), true));
        EXPECT_TRUE(GumPrisms::hexagonalPrisms(0, 5, 2.0, shortSide.get(), true));
        side[c - 2]->reset();
        EXPECT_FALSE(GumPrisms::hexagonalPrisms(0, 5, 2.0, shortSide.get(), true));
    }
    const auto noMiddle = record(7);
    noMiddle->gumCurvedPath.reset();
    EXPECT_FALSE(GumPrisms::hexagonalPrisms(0, 6, 2.0, noMiddle.get(), true));
    // Too few corners for the range.
    const auto corners = GumPrisms::hexagonalPrismPoints(0, 3, 0.0f, *teeth, true);
    EXPECT_FALSE(mx::cellChain(VTK_HEXAGONAL_PRISM, 4, corners));
    EXPECT_FALSE(GumPrisms::smoothedGumBar(nullptr));
}

// The shown bar made by VTK's filters alone: triangles, then three rounds of one linear subdivision
// and Laplacian smoothing (14, 15, 15 iterations, relaxation 0.1, boundary and feature edges kept).
vtkSmartPointer<vtkPolyData> barByVtkFilters(vtkPolyData* prisms) {
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(prisms);
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    for (const int iterations : {14, 15, 15}) {
        auto subdivision = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
        subdivision->SetNumberOfSubdivisions(1);
        subdivision->SetInputData(mesh);
        auto smoothing = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
        smoothing->SetInputConnection(subdivision->GetOutputPort());
        smoothing->SetNumberOfIterations(iterations);
        smoothing->SetRelaxationFactor(0.1);
        smoothing->FeatureEdgeSmoothingOff();
        smoothing->BoundarySmoothingOff();
        smoothing->Update();
        mesh = smoothing->GetOutput();
    }
    return mesh;
}

// The largest distance between points of the same id (mm); infinite when the meshes differ in
// points or triangles.
double largestPointShift(vtkPolyData* a, vtkPolyData* b) {
    if (a->GetNumberOfPoints() != b->GetNumberOfPoints() || a->GetNumberOfCells() != b->GetNumberOfCells())
        return INFINITY;
    for (vtkIdType c = 0; c < a->GetNumberOfCells(); ++c) {
        vtkIdList* x = a->GetCell(c)->GetPointIds();
        vtkIdList* y = b->GetCell(c)->GetPointIds();
        if (x->GetNumberOfIds() != y->GetNumberOfIds()) return INFINITY;
        for (vtkIdType k = 0; k < x->GetNumberOfIds(); ++k)
            if (x->GetId(k) != y->GetId(k)) return INFINITY;
    }
    double largest = 0.0;
    for (vtkIdType i = 0; i < a->GetNumberOfPoints(); ++i) {
        double p[3], q[3];
        a->GetPoint(i, p);
        b->GetPoint(i, q);
        largest = std::max(largest, std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                              (p[2] - q[2]) * (p[2] - q[2])));
    }
    return largest;
}

TEST(GumPrisms, TheSmoothedBarIsTheBarOfVtksFilters) {
    // Bars of both jaws with gum entries that differ from node to node, so that every prism has a
    // shape of its own; and the same chain with one face taken away (an open mesh).
    for (const bool maxillary : {true, false})
        for (const int nodes : {2, 7, 43}) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla " : "mandible ") << nodes << " nodes");
            const auto teeth = record(nodes, maxillary);
            for (QVariantList* list : teeth->gumShapeArrays())
                for (int k = 0; k < list->size(); ++k) (*list)[k] = 0.15 * ((k * 7) % 5) - 0.2;
            teeth->gumHeight = 0.4;
            teeth->gumDepth = 1.2;
            const auto prisms = GumPrisms::hexagonalPrisms(0, nodes - 1, 2.0, teeth.get(), maxillary);
            ASSERT_TRUE(prisms);
            const auto bar = GumPrisms::smoothedGumBar(prisms);
            ASSERT_TRUE(bar);
            EXPECT_LT(largestPointShift(bar, barByVtkFilters(prisms)), 1e-4);

            auto open = vtkSmartPointer<vtkPolyData>::New();
            open->SetPoints(prisms->GetPoints());
            auto faces = vtkSmartPointer<vtkCellArray>::New();
            for (vtkIdType c = 1; c < prisms->GetNumberOfCells(); ++c) faces->InsertNextCell(prisms->GetCell(c)->GetPointIds());
            open->SetPolys(faces);
            const auto openBar = GumPrisms::smoothedGumBar(open);
            ASSERT_TRUE(openBar);
            EXPECT_GT(mxtest::boundaryEdgeCount(openBar), 0);
            EXPECT_LT(largestPointShift(openBar, barByVtkFilters(open)), 1e-4);
        }
}

// Tooth points on an arc of the xy plane at height z, 8 mm apart.
std::vector<N3Vector> arcPoints(int n, double z) {
    std::vector<N3Vector> points;
    for (int k = 0; k < n; ++k) {
        const double a = 3.14159 * (0.15 + 0.7 * k / std::max(1, n - 1));
        points.push_back(N3VectorMake(-30.0 * std::cos(a), 30.0 - 30.0 * std::sin(a), z));
    }
    return points;
}

TEST(GumCurves, AnArchOfNTeethGives3NPlus1Nodes) {
    // 4n + 1 nodes before every fourth is removed from the end.
    for (const int n : {2, 3, 6, 14})
        for (const double z : {0.0, 3.0, -3.0, 8.0, -8.0}) {
            SCOPED_TRACE(testing::Message() << n << " teeth, z " << z);
            QVariantList widths;
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                widths << 7.0 + 0.1 * k;
                sum += 7.0 + 0.1 * k;
            }
            const auto curve = GumCurves::curveThroughTeeth(arcPoints(n, z), 11.0, 6.0, widths, sum, z);
            ASSERT_TRUE(curve);
            // Two teeth give the far curves no node after the last tooth: one node fewer.
            EXPECT_EQ(curve->nodeCount(), n == 2 && std::fabs(z) > 4 ? 3 * n : 3 * n + 1);
            for (const N3Vector& node : curve->nodes()) EXPECT_NEAR(node.z, z, 1e-6);
        }
    // Fewer than two teeth: the points alone.
    EXPECT_EQ(GumCurves::curveThroughTeeth({}, 1, 1, {}, 0, 0)->nodeCount(), 0);
    EXPECT_EQ(GumCurves::curveThroughTeeth(arcPoints(1, 0), 1, 1, {7.0}, 7.0, 0)->nodeCount(), 1);
}

TEST(GumCurves, EndNodesLieHalfTheirLengthsBeyondTheEndTeeth) {
    // Two teeth on the x axis: the end nodes lie 5.5 before the first and 3 after the last.
    const std::vector<N3Vector> points{N3VectorMake(0, 0, 0), N3VectorMake(10, 0, 0)};
    const auto curve = GumCurves::curveThroughTeeth(points, 11.0, 6.0, {6.0, 6.0}, 12.0, 0.0);
    ASSERT_EQ(curve->nodeCount(), 7);
    EXPECT_NEAR(curve->nodes().front().x, -5.5, 1e-6);
    EXPECT_NEAR(curve->nodes().back().x, 13.0, 1e-6);
}

TEST(GumCurves, HeightsSidesAndEndLengths) {
    struct Case {
        int curve;
        double maxillaryZ, mandibularZ, y;
    };
    for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 3, -3, -1}, Case{3, 3, -3, 1}, Case{4, 8, -8, -1}, Case{5, 8, -8, 1}}) {
        SCOPED_TRACE(c.curve);
        EXPECT_EQ(GumCurves::heightOfCurve(c.curve, true), c.maxillaryZ);
        EXPECT_EQ(GumCurves::heightOfCurve(c.curve, false), c.mandibularZ);
        EXPECT_EQ(GumCurves::sideOfCurve(c.curve), c.y);
    }
    // x max - scale x * x min, not the scaled width: -1 after the last tooth, +4 before the first.
    EXPECT_DOUBLE_EQ(GumCurves::lastEndLength(-3.0, 4.0, 1.1), 4.0 + 3.3 - 1.0);
    EXPECT_DOUBLE_EQ(GumCurves::firstEndLength(-3.0, 4.0, 1.1), 4.0 + 3.3 + 4.0);
    EXPECT_DOUBLE_EQ(GumCurves::lastEndLength(-3.0, 5.0, 1.0), 7.0);
}

// The gum curve made one node at a time: every tooth point inserted into the curve and every node
// removed from it on its own, the path built again after each.
std::unique_ptr<CPRCurvedPath> curveOneNodeAtATime(const std::vector<N3Vector>& toothPoints, double firstLength,
                                                   double lastLength, const QVariantList& widths, double widthSum, double z) {
    auto curve = std::make_unique<CPRCurvedPath>();
    mx::CPRCurvedPathMXAdd add(curve.get());
    for (const N3Vector& p : toothPoints) add.mx_insertPatientNode(p);
    if (toothPoints.size() < 2) return curve;
    const auto endNode = [&](int node, double length, double direction) {
        const double r = curve->relativePositionForNodeAtIndex(node);
        const N3Vector p = curve->bezierPath().vectorAtRelativePosition(r);
        const N3Vector t = curve->bezierPath().tangentAtRelativePosition(r);
        add.mx_insertPatientNode(N3VectorAdd(p, N3VectorScalarMultiply(t, direction * length / 2.0)));
    };
    endNode(curve->nodeCount() - 1, lastLength, 1.0);
    endNode(0, firstLength, -1.0);
    const int n = curve->nodeCount();
    const double length = curve->bezierPath().length();
    std::vector<double> r;
    for (int i = 1; i <= n - 2; ++i) r.push_back(add.closestRelativePositionFromPoint(curve->nodes()[std::size_t(i)], 0.01));
    const int teeth = int(r.size());
    if (std::fabs(z) < 4.0) {
        for (int k = 0; k < teeth; ++k) {
            const double w = widths.value(k).toDouble();
            add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] - w / 6.0 / length);
            add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] + w / 6.0 / length);
            if (k != teeth - 1) add.mx_insertNodeAtRelativePosition(r[std::size_t(k)] + (w / 2.0) / widthSum);
        }
    } else {
        for (int k = 1; k < teeth; ++k) {
            const double a = r[std::size_t(k - 1)], b = r[std::size_t(k)];
            for (const double f : {0.15, 0.5, 0.85}) add.mx_insertNodeAtRelativePosition(a + f * (b - a));
            if (k == 1)
                add.mx_insertNodeAtRelativePosition(0.6 * a);
            else if (k == teeth - 1)
                add.mx_insertNodeAtRelativePosition(b + 0.3 * (1.0 - b));
        }
    }
    for (int i = curve->nodeCount() - 3; i > 0; i -= 4) curve->removeNodeAtIndex(i);
    return curve;
}

TEST(GumCurves, TheCurvesAreTheCurvesMadeOneNodeAtATime) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // How the tooth points come: in arch order, the second and third swapped (the third goes in
    // between), from the last tooth to the first (each goes before the first node), with a point
    // that is not finite among them (x not a number, or z infinite).
    enum class Order { Arch, Swapped, Reversed, WithNaN, WithInfinity };
    for (const bool maxillary : {true, false})
        for (int gumCurve = 1; gumCurve <= 5; ++gumCurve)
            for (const int n : {0, 1, 2, 3, 7, 14, 16})
                for (const Order order : {Order::Arch, Order::Swapped, Order::Reversed, Order::WithNaN, Order::WithInfinity}) {
                    SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla" : "mandible") << ", curve " << gumCurve << ", "
                                                    << n << " teeth, order " << int(order));
                    const double z = GumCurves::heightOfCurve(gumCurve, maxillary);
                    const double side = GumCurves::sideOfCurve(gumCurve);
                    // Teeth of different widths on an arch, pushed in and out a little.
                    std::vector<N3Vector> points = arcPoints(n, z);
                    QVariantList widths;
                    double sum = 0.0;
                    for (int k = 0; k < n; ++k) {
                        const double push = side * 1.5 + 0.35 * ((k * 7) % 5) - 0.6;
                        points[std::size_t(k)].x *= 1.0 + push / 30.0;
                        points[std::size_t(k)].y += push;
                        widths << 6.0 + 0.45 * ((k * 3) % 4);
                        sum += 6.0 + 0.45 * ((k * 3) % 4);
                    }
                    if (order == Order::Swapped && n >= 3) std::swap(points[1], points[2]);
                    if (order == Order::Reversed) std::reverse(points.begin(), points.end());
                    if (order == Order::WithNaN) points.insert(points.begin() + std::min<std::ptrdiff_t>(1, n), N3VectorMake(nan, 0, z));
                    if (order == Order::WithInfinity) points.insert(points.begin() + std::min<std::ptrdiff_t>(2, n), N3VectorMake(1, 2, inf));
                    const double first = 11.0 + 0.5 * gumCurve, last = 6.0 - 0.3 * gumCurve;
                    const auto made = GumCurves::curveThroughTeeth(points, first, last, widths, sum, z);
                    const auto expected = curveOneNodeAtATime(points, first, last, widths, sum, z);
                    ASSERT_TRUE(made);
                    ASSERT_EQ(made->nodeCount(), expected->nodeCount());
                    for (int k = 0; k < made->nodeCount(); ++k) {
                        const N3Vector a = made->nodes()[std::size_t(k)], b = expected->nodes()[std::size_t(k)];
                        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "node " << k;
                    }
                    // The same path: its length and its points, to the bit.
                    EXPECT_EQ(made->bezierPath().length(), expected->bezierPath().length());
                    for (const double r : {0.0, 0.13, 0.5, 0.77, 1.0}) {
                        const N3Vector a = made->bezierPath().vectorAtRelativePosition(r);
                        const N3Vector b = expected->bezierPath().vectorAtRelativePosition(r);
                        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "at " << r;
                    }
                }
}

}  // namespace gumprismstest
