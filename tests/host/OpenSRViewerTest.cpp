#include <gtest/gtest.h>

#include <QMainWindow>

#include "ViewerFixtures.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/viewer/ViewerController.h"

// The viewer makes the 3D window on its own series, hidden, with its surfaces and the patient's
// name, and keeps it as its child.
TEST(OpenSRViewer, MakesAHiddenSurfaceWindowOnTheViewersSeries) {
    mx::phantom::Parameters parameters;
    parameters.columns = 48;
    parameters.rows = 48;
    parameters.slices = 20;
    parameters.pixelSpacing = 1.2;
    parameters.sliceSpacing = 1.2;
    ViewerController viewer(viewerfx::phantomSeries(parameters));
    SRController* controller = viewer.openSRViewer();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->parent(), &viewer);
    EXPECT_EQ(controller->viewer2D(), &viewer);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_NE(controller->view()->iso(0), nullptr);
    EXPECT_FALSE(controller->currentStudy().name.isEmpty());

    ViewerController bare;
    EXPECT_EQ(bare.openSRViewer(), nullptr);
}
