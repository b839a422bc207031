// How a closed mesh sits on a surface (measureSurfaceFit): the surface's vertices inside the mesh
// are found with their depth; a cancel request stops the measure at its next poll.
#include <gtest/gtest.h>

#include <vtkCubeSource.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include "plugin/volume/MXSurfaceFit.h"

namespace mx::test {
namespace surfacefit_test {

// A closed 10 mm cube, and a flat sheet of 201 x 201 vertices 0.1 mm apart across its middle that
// reaches 5 mm beyond it on either side: the 100 x 100 vertices within the cube lie inside it.
struct Scene {
    vtkNew<vtkTriangleFilter> cube, sheet;
    Scene() {
        vtkNew<vtkCubeSource> box;
        box->SetBounds(0, 10, 0, 10, 0, 10);
        cube->SetInputConnection(box->GetOutputPort());
        cube->Update();
        vtkNew<vtkPlaneSource> plane;
        plane->SetOrigin(-5.05, -5.05, 5);
        plane->SetPoint1(14.95, -5.05, 5);
        plane->SetPoint2(-5.05, 14.95, 5);
        plane->SetResolution(200, 200);
        sheet->SetInputConnection(plane->GetOutputPort());
        sheet->Update();
    }
};

TEST(SurfaceFit, TheVerticesInsideAreFoundAndACancelStopsTheMeasure) {
    Scene scene;
    int asked = 0;
    SurfaceFitOptions options;
    options.facingReach = 0.0;
    options.cancelled = [&asked] {
        ++asked;
        return false;
    };
    const SurfaceFit fit = measureSurfaceFit(scene.cube->GetOutput(), scene.sheet->GetOutput(), options);
    EXPECT_FALSE(fit.cancelled);
    // The deepest 4.95 mm from the nearest side.
    EXPECT_EQ(fit.inside, 100 * 100);
    EXPECT_NEAR(fit.deepest, 4.95, 1e-6);
    EXPECT_GT(asked, 1);
    for (const int answerAt : {1, 2}) {
        SCOPED_TRACE(answerAt);
        asked = 0;
        options.cancelled = [&asked, answerAt] { return ++asked >= answerAt; };
        const SurfaceFit stopped = measureSurfaceFit(scene.cube->GetOutput(), scene.sheet->GetOutput(), options);
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_EQ(asked, answerAt) << "nothing is asked once the answer is yes";
    }
}

}  // namespace surfacefit_test
}  // namespace mx::test
