// Geometry along curves and segments of the guide's logic: the six planes of a box.
#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkPlanes.h>
#include <vtkPoints.h>

#include <utility>

#include "host/imaging/N3Geometry.h"
#include "plugin/guide/logic/ClipPlanes.h"

namespace curvegeometry_test {

using mx::guide::ClipPlanes;

TEST(CurveGeometry, PlanesOfABox) {
    // The unit cube, and a box 2 x 3 x 4 moved away from the origin: unit normals either way.
    for (const auto& [size, offset] : {std::pair{N3Vector{1, 1, 1}, N3Vector{0, 0, 0}},
                                       std::pair{N3Vector{2, 3, 4}, N3Vector{-5, 7, 1.5}}}) {
        double corners[8][3];
        const double base[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 8; ++i) {
            corners[i][0] = offset.x + size.x * base[i % 4][0];
            corners[i][1] = offset.y + size.y * base[i % 4][1];
            corners[i][2] = offset.z + (i < 4 ? 0.0 : size.z);
        }
        const double normals[6][3] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        const int origins[6] = {0, 1, 2, 3, 4, 5};
        for (const bool reverse : {false, true}) {
            SCOPED_TRACE(reverse);
            vtkSmartPointer<vtkPlanes> planes = ClipPlanes::planesForPoints(corners, reverse);
            ASSERT_NE(planes, nullptr);
            ASSERT_EQ(planes->GetNumberOfPlanes(), 6);
            vtkDataArray* n = planes->GetNormals();
            ASSERT_EQ(n->GetNumberOfTuples(), 6);
            for (int p = 0; p < 6; ++p) {
                SCOPED_TRACE(p);
                const double sign = reverse ? -1.0 : 1.0;
                double normal[3], origin[3];
                n->GetTuple(p, normal);
                planes->GetPoints()->GetPoint(p, origin);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(normal[k], sign * normals[p][k], 1e-12);
                    EXPECT_EQ(origin[k], corners[origins[p]][k]);
                }
            }
            // Without reverse the normals point into the box: the centre lies on their positive side.
            const double centre[3] = {offset.x + size.x / 2, offset.y + size.y / 2, offset.z + size.z / 2};
            for (int p = 0; p < 6; ++p) {
                double normal[3], origin[3];
                n->GetTuple(p, normal);
                planes->GetPoints()->GetPoint(p, origin);
                const double side = (centre[0] - origin[0]) * normal[0] + (centre[1] - origin[1]) * normal[1] +
                                    (centre[2] - origin[2]) * normal[2];
                EXPECT_GT(reverse ? -side : side, 0.0) << p;
            }
        }
    }
}

}  // namespace curvegeometry_test
