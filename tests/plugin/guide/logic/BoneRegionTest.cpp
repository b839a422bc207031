// The region of a bone surface a bone-supported guide rests on: a jaw's bone, a thin loose splinter
// nearer to the first node than any bone, a loose blob beside the bone, and another bone (a skull)
// on which one node was clicked.
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkCubeSource.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include <vector>

#include "plugin/guide/logic/BoneRegion.h"

namespace boneregion_test {

using mx::guide::BoneRegion;

// A closed box whose faces share their corners (as an iso-surface's triangles share their points).
vtkSmartPointer<vtkPolyData> box(double x0, double x1, double y0, double y1, double z0, double z1) {
    auto cube = vtkSmartPointer<vtkCubeSource>::New();
    cube->SetBounds(x0, x1, y0, y1, z0, z1);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(cube->GetOutputPort());
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputConnection(triangles->GetOutputPort());
    clean->Update();
    return clean->GetOutput();
}

// A closed needle 0.02 mm across, from foot up by length.
vtkSmartPointer<vtkPolyData> splinter(const double foot[3], double length) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(foot[0] - 0.01, foot[1] - 0.01, foot[2]);
    points->InsertNextPoint(foot[0] + 0.01, foot[1] - 0.01, foot[2]);
    points->InsertNextPoint(foot[0], foot[1] + 0.01, foot[2]);
    points->InsertNextPoint(foot[0], foot[1], foot[2] + length);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& f : {std::array<vtkIdType, 3>{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}) polys->InsertNextCell(3, f.data());
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

vtkSmartPointer<vtkPolyData> joined(const std::vector<vtkSmartPointer<vtkPolyData>>& parts) {
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    for (const auto& part : parts) append->AddInputData(part);
    append->Update();
    return append->GetOutput();
}

void expectBounds(vtkPolyData* mesh, const std::array<double, 6>& expected) {
    ASSERT_NE(mesh, nullptr);
    double b[6];
    mesh->GetBounds(b);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[size_t(i)], 1e-6) << "bound " << i;
}

// The jaw (40 x 10 x 10 mm, its top at z 10) with four nodes on its top, the first at x 2; the
// splinter stands 0.005 mm from the first node; a 2 mm blob lies 3 mm beside the jaw; the skull
// (60 x 40 x 20 mm) lies 30 mm above, with one node on it.
TEST(BoneRegion, TheRegionWithTheMostSurfaceAroundTheNodesNeverALoosePiece) {
    const double foot[3] = {2.005, 5.0, 10.0};
    const vtkSmartPointer<vtkPolyData> jaw = box(0, 40, 0, 10, 0, 10), skull = box(-10, 50, -15, 25, 40, 60);
    const vtkSmartPointer<vtkPolyData> surface =
        joined({splinter(foot, 0.6), skull, box(43, 45, 4, 6, 4, 6), jaw});
    std::vector<BoneRegion::Node> nodes = {{2, 5, 10}, {14, 5, 10}, {26, 5, 10}, {38, 5, 10}, {20, 5, 40}};
    expectBounds(BoneRegion::under(surface, nodes, false), {0, 40, 0, 10, 0, 10});
    // With the loose pieces on and beside it: the splinter (standing out of the jaw) and the blob.
    expectBounds(BoneRegion::under(surface, nodes, true), {0, 45, 0, 10, 0, 10.6});
    // Only the polygons kept, and their points.
    const vtkSmartPointer<vtkPolyData> bone = BoneRegion::under(surface, nodes, false);
    EXPECT_EQ(bone->GetNumberOfPoints(), jaw->GetNumberOfPoints());
    EXPECT_EQ(bone->GetNumberOfPolys(), jaw->GetNumberOfPolys());

    // Most nodes on the skull: the skull.
    nodes = {{2, 5, 10}, {0, 0, 60}, {20, 0, 60}, {40, 0, 60}};
    expectBounds(BoneRegion::under(surface, nodes, false), {-10, 50, -15, 25, 40, 60});
    // No region near a node: the one with the vertex nearest to a node, never the splinter
    // (nearer than the jaw's corners to a node above it).
    nodes = {{2.0, 5.0, 25.0}};
    expectBounds(BoneRegion::under(surface, nodes, false), {0, 40, 0, 10, 0, 10});
    // Two regions holding as much of the surroundings (a node on each): the one at the first node.
    const vtkSmartPointer<vtkPolyData> twins = joined({box(0, 20, 0, 10, 0, 10), box(50, 70, 0, 10, 0, 10)});
    for (const double first : {10.0, 60.0}) {
        SCOPED_TRACE(first);
        const vtkSmartPointer<vtkPolyData> chosen = BoneRegion::under(twins, {{first, 5, 10}, {70 - first, 5, 10}}, false);
        expectBounds(chosen, {first - 10, first + 10, 0, 10, 0, 10});
    }
    // Nothing but loose pieces: the one nearest to the node.
    expectBounds(BoneRegion::under(joined({splinter(foot, 0.6), box(43, 45, 4, 6, 4, 6)}), {{44, 5, 7}}, false),
                 {43, 45, 4, 6, 4, 6});
    // Without a node or a polygon: nothing.
    EXPECT_EQ(BoneRegion::under(surface, {}, false), nullptr);
    EXPECT_EQ(BoneRegion::under(vtkSmartPointer<vtkPolyData>::New(), {{0, 0, 0}}, false), nullptr);
    EXPECT_EQ(BoneRegion::under(nullptr, {{0, 0, 0}}, false), nullptr);
}

// A loose piece is one smaller than the limit along every axis: a bone as large as the limit along
// one axis stands for the bone.
TEST(BoneRegion, ALoosePieceIsSmallerThanTheLimitAlongEveryAxis) {
    const double size = BoneRegion::kLoosePieceSize;
    for (const auto& [length, loose] : {std::pair{size - 0.01, true}, std::pair{size, false}}) {
        SCOPED_TRACE(length);
        // The piece holds the node; the large region lies 20 mm away.
        const vtkSmartPointer<vtkPolyData> surface = joined({box(0, length, 0, 1, 0, 1), box(30, 70, 0, 10, 0, 10)});
        const vtkSmartPointer<vtkPolyData> chosen = BoneRegion::under(surface, {{0.5, 0.5, 1.0}}, false);
        ASSERT_NE(chosen, nullptr);
        double b[6];
        chosen->GetBounds(b);
        EXPECT_EQ(b[0], loose ? 30.0 : 0.0);
    }
}

// A flat sheet of small triangles in the plane x = 0, over y0..y1 and z0..z1.
vtkSmartPointer<vtkPolyData> sheet(double y0, double y1, double z0, double z1) {
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(0, y0, z0);
    plane->SetPoint1(0, y1, z0);
    plane->SetPoint2(0, y0, z1);
    plane->SetResolution(40, 40);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(plane->GetOutputPort());
    triangles->Update();
    return triangles->GetOutput();
}

// The surroundings are a ball about the node, whichever way a region lies from it: of two sheets
// meeting at the node, the one reaching 1 mm past it holds more of the ball than the one that ends
// there, whichever comes first; the first sheet alone with the node ahead of it holds it all.
TEST(BoneRegion, TheSurroundingsAreABallAboutTheNode) {
    for (const bool wideFirst : {true, false}) {
        SCOPED_TRACE(wideFirst);
        const vtkSmartPointer<vtkPolyData> wide = sheet(-1, 8, 0, 8), narrow = sheet(0, 8, -8, 0);
        const vtkSmartPointer<vtkPolyData> surface = wideFirst ? joined({wide, narrow}) : joined({narrow, wide});
        const vtkSmartPointer<vtkPolyData> chosen = BoneRegion::under(surface, {{0, 0, 0}}, false);
        expectBounds(chosen, {0, 0, -1, 8, 0, 8});
    }
}

// Triangles joined through one corner only are one region, whichever corner of theirs it is.
TEST(BoneRegion, TrianglesSharingOneCornerAreOneRegion) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const auto& p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 0, 0}, {20, -10, 0}})
        points->InsertNextPoint(p.data());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    // Point 1 is the second corner of both.
    for (const auto& f : {std::array<vtkIdType, 3>{0, 1, 2}, {3, 1, 4}}) polys->InsertNextCell(3, f.data());
    auto bowtie = vtkSmartPointer<vtkPolyData>::New();
    bowtie->SetPoints(points);
    bowtie->SetPolys(polys);
    const vtkSmartPointer<vtkPolyData> chosen = BoneRegion::under(bowtie, {{1, 1, 0}}, false);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetNumberOfPolys(), 2);
    expectBounds(chosen, {0, 20, -10, 10, 0, 0});
}

// The specks of a noisy CT's bone surface, pieces that fit within a voxel of the guide's grid,
// are left out of it; a piece as large as a voxel along its diagonal and a thin splinter longer
// than that stay, and so does the bone. A voxel of 0.25 mm (exact in binary: the cube of that side
// has the voxel's diagonal exactly).
TEST(BoneRegion, WithoutSpecksLeavesOutThePiecesThatFitWithinAVoxel) {
    const double voxel = 0.25;
    const double foot[3] = {2, 5, 10};
    const vtkSmartPointer<vtkPolyData> jaw = box(0, 40, 0, 10, 0, 10);
    const vtkSmartPointer<vtkPolyData> speck = box(20, 20.03, 5, 5.02, 11, 11.04);
    const vtkSmartPointer<vtkPolyData> justSmaller = box(21, 21.25, 5, 5.25, 11, 11.2499);
    const vtkSmartPointer<vtkPolyData> voxelSized = box(22, 22.25, 5, 5.25, 11, 11.25);
    const vtkSmartPointer<vtkPolyData> needle = splinter(foot, 0.6);
    const vtkSmartPointer<vtkPolyData> surface = joined({speck, jaw, justSmaller, needle, voxelSized});
    const vtkSmartPointer<vtkPolyData> kept = BoneRegion::withoutSpecks(surface, voxel);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetNumberOfPolys(), jaw->GetNumberOfPolys() + needle->GetNumberOfPolys() + voxelSized->GetNumberOfPolys());
    // Where each piece lies: nothing of the two small ones, all of the others.
    const auto pointsWithin = [&kept](double x0, double x1) {
        int n = 0;
        for (vtkIdType i = 0; i < kept->GetNumberOfPoints(); ++i) n += kept->GetPoint(i)[0] >= x0 && kept->GetPoint(i)[0] <= x1 && kept->GetPoint(i)[2] > 10.5;
        return n;
    };
    EXPECT_EQ(pointsWithin(19.9, 21.5), 0);
    EXPECT_EQ(pointsWithin(21.9, 22.3), voxelSized->GetNumberOfPoints());
    expectBounds(kept, {0, 40, 0, 10, 0, 11.25});
    // At a voxel half as large, the piece that was just smaller stays too; the speck never does.
    const vtkSmartPointer<vtkPolyData> finer = BoneRegion::withoutSpecks(surface, voxel / 2);
    EXPECT_EQ(finer->GetNumberOfPolys(), surface->GetNumberOfPolys() - speck->GetNumberOfPolys());
    // Without a speck: the surface itself; without a voxel (or a surface): as given.
    const vtkSmartPointer<vtkPolyData> clean = joined({jaw, needle});
    EXPECT_EQ(BoneRegion::withoutSpecks(clean, voxel), clean);
    EXPECT_EQ(BoneRegion::withoutSpecks(surface, 0.0), surface);
    EXPECT_EQ(BoneRegion::withoutSpecks(nullptr, voxel), nullptr);
}

}  // namespace boneregion_test
