// A curve drawn by hand with the curve tool on the axial view and finished as the user finishes it
// (a double click, or Return): the workspace makes it planar at its nodes' mean height, centres the
// views on it, spaces its sections 4 mm apart two seconds later and then opens the 3D window.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <numeric>

#include "plugin/cpr/WorkspaceSplitViews.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRCamera.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/SplitView.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/MXCPRClusterView.h"
#include "plugin/core/MXConstants.h"

namespace {

class CurveDrawing : public pluginfx::PluginRunTest {
protected:
    CPRController* controller() const { return filter->cprController(); }
    CPRMPRDCMView* axial() const { return controller()->mprView2; }

    // The axial view's point that shows the patient point `p` (its x and y).
    QPointF viewPointOf(N3Vector p) const {
        const double d[3] = {p.x, p.y, p.z};
        return axial()->ConvertFromDICOM2NSView(d);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at + QPointF(axial()->mapTo(axial()->window(), QPoint(0, 0))),
                          at + QPointF(axial()->mapToGlobal(QPoint(0, 0))), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(axial(), &event);
    }
    void click(QPointF at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2.0, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A run started afresh on the phantom without a stored curve.
    void startWithoutStoredCurve() {
        if (mx::MaxillonPluginFilter::isPluginON()) stop();
        QDir(QDir(documents()).filePath(QStringLiteral("3DSTATE"))).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
        ASSERT_EQ(startWithoutCurve(), 0);
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return axial()->isVisible() && axial()->width() > 100; }));
        mxtest::clock().drain();
    }
    std::vector<double> heights() const {
        std::vector<double> z;
        for (const N3Vector& n : controller()->curvedPath()->nodes()) z.push_back(n.z);
        return z;
    }
};

TEST_F(CurveDrawing, AFinishedCurveIsMadePlanarCentredSpacedAndOpensThe3DWindow) {
    for (const bool finishWithReturn : {false, true}) {
        SCOPED_TRACE(finishWithReturn ? "finished with Return" : "finished with a double click");
        // No stored curve: the run starts without one.
        ASSERT_NO_FATAL_FAILURE(startWithoutStoredCurve());
        // The user picks the curve tool in the window's tool bar.
        QAction* curveTool = controller()->toolsMatrix->cellWithTag(CPRCurvedPathTool);
        ASSERT_NE(curveTool, nullptr);
        curveTool->trigger();
        mxtest::clock().drain();
        ASSERT_EQ(axial()->currentTool(), CPRCurvedPathTool);
        ASSERT_EQ(filter->srController(), nullptr);
        // The user panned the axial view before drawing.
        axial()->camera()->setWindowCenter(0.2, -0.15);

        // Four nodes clicked along the arch, then the second dragged aside after the axial plane
        // was moved up 3 mm: it lies 3 mm above the others.
        const std::vector<N3Vector> arch = pluginfx::archNodes(5);
        for (size_t i = 0; i + 1 < arch.size(); ++i) click(viewPointOf(arch[i]));
        ASSERT_EQ(controller()->curvedPath()->nodeCount(), 4);
        ASSERT_TRUE(controller()->curvedPathCreationMode());
        const N3Vector centre = controller()->mprCenter();
        controller()->setMprCenter(N3VectorMake(centre.x, centre.y, centre.z + 3.0));
        drag(viewPointOf(controller()->curvedPath()->nodes()[1]), viewPointOf(controller()->curvedPath()->nodes()[1]) + QPointF(3, 0));
        std::vector<double> z = heights();
        ASSERT_NEAR(z[1] - z[0], 3.0, 0.5);  // not planar

        // One more node, then the curve finished with a double click (its second click), or Return.
        click(viewPointOf(arch.back()));
        z = heights();
        ASSERT_EQ(z.size(), 5u);
        const double mean = std::accumulate(z.begin(), z.end(), 0.0) / 5.0;
        if (finishWithReturn) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(axial(), &press);
        } else {
            mouse(QEvent::MouseButtonDblClick, viewPointOf(arch.back()), Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, viewPointOf(arch.back()), Qt::LeftButton, Qt::NoButton);
        }
        ASSERT_FALSE(controller()->curvedPathCreationMode());
        mxtest::clock().drain();
        // Planar at the mean height of its nodes, in the window and in the panoramic view.
        ASSERT_EQ(controller()->curvedPath()->nodeCount(), 5);
        for (double h : heights()) EXPECT_NEAR(h, mean, 1e-6);
        CPRStraightenedView* panoramic = controller()->cprView->reformationView();
        for (const N3Vector& n : panoramic->curvedPath()->nodes()) EXPECT_NEAR(n.z, mean, 1e-6);
        // The views centred: the axial view's pan is gone.
        EXPECT_DOUBLE_EQ(axial()->camera()->windowCenterX(), 0.0);
        EXPECT_DOUBLE_EQ(axial()->camera()->windowCenterY(), 0.0);
        // Two seconds later the sections are 4 mm apart; three more and the 3D window is there.
        mxtest::clock().advance(1.9);
        EXPECT_NE(panoramic->curvedPath()->transverseSectionSpacing(), mx::MXTransverseSectionSpacing);
        mxtest::clock().advance(0.2);
        EXPECT_EQ(panoramic->curvedPath()->transverseSectionSpacing(), mx::MXTransverseSectionSpacing);
        EXPECT_EQ(controller()->curvedPath()->transverseSectionSpacing(), mx::MXTransverseSectionSpacing);
        EXPECT_EQ(filter->srController(), nullptr);
        mxtest::clock().advance(3.0);
        EXPECT_NE(filter->srController(), nullptr);
        stop();
    }
}

// A curve finished with two nodes is no arch curve yet: the window keeps the layout without curve
// (the sections' cluster out of sight); finished with three it takes the curve layout.
TEST_F(CurveDrawing, ACurveFinishedWithTwoNodesKeepsTheLayoutWithoutCurve) {
    for (const size_t nodes : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(::testing::Message() << nodes << " nodes");
        ASSERT_NO_FATAL_FAILURE(startWithoutStoredCurve());
        SplitView* s2 = controller()->horizontalSplit2;
        QWidget* cluster = filter->cprExtensions()->splitViews().clusterView();
        ASSERT_TRUE(s2->isSubviewCollapsed(cluster));
        controller()->toolsMatrix->cellWithTag(CPRCurvedPathTool)->trigger();
        mxtest::clock().drain();
        const std::vector<N3Vector> arch = pluginfx::archNodes(int(nodes));
        for (const N3Vector& node : arch) click(viewPointOf(node));
        ASSERT_EQ(size_t(controller()->curvedPath()->nodeCount()), nodes);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(axial(), &press);
        ASSERT_FALSE(controller()->curvedPathCreationMode());
        mxtest::clock().drain();
        QApplication::processEvents();
        EXPECT_EQ(s2->isSubviewCollapsed(cluster), nodes < 3);
        EXPECT_EQ(s2->isSubviewCollapsed(controller()->mprView3), nodes >= 3);
        stop();
    }
}

}  // namespace
