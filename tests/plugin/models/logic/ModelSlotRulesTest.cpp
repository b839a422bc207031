// The model slots' fixed rules: the actor names, the model names the user reads, the model file keys
// (only slots 0 to 3 have files) and the surface area an import needs (polygons as fans, degenerate
// triangles adding nothing).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include "plugin/models/logic/MXModelSlots.h"
#include "tests/support/plugin/BoxMeshes.h"

using mx::MXModelSlots;

namespace {

TEST(ModelSlotRules, NamesAndKeysOfEachSlot) {
    const struct {
        int slot;
        const char* actor;
        const char* model;
        const char* key;
    } cases[] = {
        {-1, "", "Occlusion", ""},
        {0, "MXSRStudyModelActor", "Working Model", "MXSRTSStudyModelKey"},
        {1, "MXSRWaxUpModelActor", "Wax-up Model", "MXSRTSWaxUpModelKey"},
        {2, "MXSRAntagonistActor", "Antagonist Model", "MXSRTSAntagonistModelKey"},
        {3, "MXSRBiteActor", "Occlusion", "MXSRTSBiteModelKey"},
        {4, "MXSRBooleanObjectAActor", "Occlusion", ""},
        {5, "MXSRBooleanObjectBActor", "Occlusion", ""},
        {6, "MXSRBooleanObjectCActor", "Occlusion", ""},
        {7, "", "Occlusion", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(MXModelSlots::actorName(c.slot), QString::fromLatin1(c.actor));
        EXPECT_EQ(MXModelSlots::modelName(c.slot), QString::fromLatin1(c.model));
        EXPECT_EQ(MXModelSlots::keyForIndexOfImportedActor(c.slot), QString::fromLatin1(c.key));
    }
}

// A mesh of the given points and one polygon through all of them.
vtkSmartPointer<vtkPolyData> polygon(const std::vector<std::array<double, 3>>& corners) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    polys->InsertNextCell(vtkIdType(corners.size()));
    for (const auto& p : corners) polys->InsertCellPoint(points->InsertNextPoint(p.data()));
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

TEST(ModelSlotRules, SurfaceAreaCountsEveryPolygonAsAFan) {
    // A 4 x 3 quad as one polygon, a box of 10 x 8 x 6, a triangle collapsed to a line, a bare line.
    EXPECT_NEAR(MXModelSlots::surfaceArea(polygon({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}})), 12.0, 1e-12);
    EXPECT_NEAR(MXModelSlots::surfaceArea(mxtest::boxMesh(0, 10, 0, 8, 0, 6)), 2 * (80 + 60 + 48), 1e-9);
    EXPECT_EQ(MXModelSlots::surfaceArea(polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})), 0.0);
    EXPECT_EQ(MXModelSlots::surfaceArea(polygon({{0, 0, 0}, {1, 1, 1}})), 0.0);
    EXPECT_EQ(MXModelSlots::surfaceArea(vtkSmartPointer<vtkPolyData>::New()), 0.0);
}

}  // namespace
