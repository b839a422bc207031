// The chain of cells along rings of corners: hexahedra (rings of four) and hexagonal prisms (rings
// of six) make one closed surface that encloses the cells' volume and spans the corners; the
// corners it needs (ring x (cells + 1)) at the limit and one short, no cell, no corners and a type
// that makes no chain.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <vtkCellType.h>
#include <vtkMassProperties.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTriangleFilter.h>

#include "plugin/models/logic/CellChain.h"
#include "tests/support/plugin/MeshChecks.h"

namespace cellchaintest {

using mx::cellChain;

struct Chain {
    const char* what;
    VTKCellType type;
    int ring;
    double crossSection;  // the area of a ring, mm^2
};

// Rings of `ring` corners on a circle of radius 1 (centre on the x axis, 2 mm apart along x): a
// ring of four is a square of side sqrt(2), a ring of six a regular hexagon of side 1.
vtkSmartPointer<vtkPoints> rings(int ring, int count) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int r = 0; r < count; ++r)
        for (int k = 0; k < ring; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / ring;
            points->InsertNextPoint(2.0 * r, std::cos(angle), std::sin(angle));
        }
    return points;
}

double volumeOf(vtkPolyData* mesh) {
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(mesh);
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputConnection(triangles->GetOutputPort());
    mass->Update();
    return mass->GetVolume();
}

const Chain kChains[] = {
    {"hexahedra", VTK_HEXAHEDRON, 4, 2.0},
    {"hexagonal prisms", VTK_HEXAGONAL_PRISM, 6, 1.5 * std::sqrt(3.0)},
};

TEST(CellChain, EnclosesItsCellsInOneClosedSurface) {
    for (const Chain& chain : kChains) {
        EXPECT_EQ(mx::cellChainRingSize(chain.type), chain.ring) << chain.what;
        for (const int cells : {1, 3}) {
            SCOPED_TRACE(std::string(chain.what) + ", cells " + std::to_string(cells));
            const vtkSmartPointer<vtkPoints> corners = rings(chain.ring, cells + 1);
            const vtkSmartPointer<vtkPolyData> mesh = cellChain(chain.type, cells, corners);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mxtest::openEdges(mesh), 0);
            EXPECT_EQ(mxtest::shells(mesh), 1);
            EXPECT_NEAR(volumeOf(mesh), chain.crossSection * 2.0 * cells, 1e-5);  // single-precision corners
            double bounds[6], expected[6];
            mesh->GetBounds(bounds);
            corners->GetBounds(expected);
            for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(bounds[i], expected[i]) << i;
        }
    }
}

TEST(CellChain, NeedsARingOfCornersPerCellAndOneMore) {
    for (const Chain& chain : kChains) {
        SCOPED_TRACE(chain.what);
        const vtkSmartPointer<vtkPoints> corners = rings(chain.ring, 3);
        EXPECT_NE(cellChain(chain.type, 2, corners), nullptr);
        // Extra corners are not used: the chain of one cell ends at the second ring.
        const vtkSmartPointer<vtkPolyData> one = cellChain(chain.type, 1, corners);
        ASSERT_NE(one, nullptr);
        EXPECT_NEAR(volumeOf(one), chain.crossSection * 2.0, 1e-5);  // single-precision corners
        EXPECT_EQ(cellChain(chain.type, 3, corners), nullptr);
        // One corner short of two cells.
        const vtkSmartPointer<vtkPoints> short2 = rings(chain.ring, 3);
        short2->SetNumberOfPoints(3 * chain.ring - 1);
        EXPECT_EQ(cellChain(chain.type, 2, short2), nullptr);
        EXPECT_EQ(cellChain(chain.type, 0, corners), nullptr);
        EXPECT_EQ(cellChain(chain.type, -1, corners), nullptr);
        EXPECT_EQ(cellChain(chain.type, 1, nullptr), nullptr);
    }
    // A cell type that makes no chain.
    EXPECT_EQ(mx::cellChainRingSize(VTK_TETRA), 0);
    EXPECT_EQ(cellChain(VTK_TETRA, 1, rings(4, 2)), nullptr);
    EXPECT_EQ(cellChain(VTK_WEDGE, 1, rings(3, 2)), nullptr);
}

}  // namespace cellchaintest
