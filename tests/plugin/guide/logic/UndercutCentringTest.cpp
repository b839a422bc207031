// The undercut-free model of a mushroom (a cap overhanging its stem, symmetric about the z axis)
// stays centred on the model on both paths: the centre of the filled model's box against the
// model's.
//
// The mushroom is turned about z so that its vertices lie off the grid's voxel faces, as a scan's
// do. Unturned, every other rim vertex of this lattice-made mesh lies exactly on a voxel face (the
// grid's bounds are the model's widened by whole voxels), and a point on a face belongs to the
// voxel above it: the coarse path, which marks the voxels holding vertices, then stands half a
// voxel (0.125 mm) off in x and y, and the fine path 0.05 mm. Off the faces the offset is at most
// 0.02 mm.
#include <gtest/gtest.h>

#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>

#include <array>
#include <cmath>
#include <string>

#include "plugin/guide/logic/Undercuts.h"
#include "tests/support/plugin/MeshChecks.h"

namespace undercutcentring_test {

using mx::MXVolumeContext;
using mx::guide::UndercutRequest;
using mx::guide::Undercuts;

vtkSmartPointer<vtkPolyData> mushroom() {
    const double h = 0.25;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(89, 89, 61);
    image->SetSpacing(h, h, h);
    image->SetOrigin(-11, -11, -2.5);
    image->AllocateScalars(VTK_FLOAT, 1);
    int* d = image->GetDimensions();
    for (int k = 0; k < d[2]; ++k)
        for (int j = 0; j < d[1]; ++j)
            for (int i = 0; i < d[0]; ++i) {
                double p[3];
                image->GetPoint(image->ComputePointId(std::array<int, 3>{i, j, k}.data()), p);
                const double r = std::hypot(p[0], p[1]);
                const bool inside = (p[2] > 0 && p[2] < 6 && r < 3) || (p[2] >= 6 && p[2] < 10 && r < 8);
                *static_cast<float*>(image->GetScalarPointer(i, j, k)) = inside ? 1.0f : 0.0f;
            }
    auto contour = vtkSmartPointer<vtkFlyingEdges3D>::New();
    contour->SetInputData(image);
    contour->SetValue(0, 0.5);
    contour->ComputeNormalsOff();
    contour->Update();
    vtkSmartPointer<vtkPolyData> out = contour->GetOutput();
    return out;
}

TEST(UndercutCentring, TheFilledModelStaysCentredOnBothPaths) {
    const struct {
        const char* name;
        long type;
        double spacing;  // coarse path: tooth 0.25 mm; fine path: bone 0.19 mm
    } paths[] = {{"coarse", 1, 0.25}, {"fine", 2, 0.19}};
    for (const auto& path : paths) {
        for (double turn : {7.0, 20.0}) {
            SCOPED_TRACE(std::string(path.name) + " turned " + std::to_string(turn));
            auto t = vtkSmartPointer<vtkTransform>::New();
            t->RotateZ(turn);
            vtkSmartPointer<vtkPolyData> model = mxtest::moved(mushroom(), t);
            UndercutRequest request;
            request.guideType = path.type;
            MXVolumeContext context;
            context.physicalMemory = [] { return uint64_t(8000000000ULL); };
            const double spacing[3] = {path.spacing, path.spacing, path.spacing};
            vtkSmartPointer<vtkPolyData> filled =
                Undercuts::polydataWithoutUndercutsFromPolydata(model, spacing, request, context, {}, nullptr);
            ASSERT_TRUE(filled);
            double a[6], b[6];
            model->GetBounds(a);
            filled->GetBounds(b);
            EXPECT_NEAR((b[0] + b[1]) / 2, (a[0] + a[1]) / 2, 0.04);
            EXPECT_NEAR((b[2] + b[3]) / 2, (a[2] + a[3]) / 2, 0.04);
        }
    }
}

}  // namespace undercutcentring_test
