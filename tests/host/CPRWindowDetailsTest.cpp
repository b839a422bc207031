// Details of the curved-reformation window on the phantom jaw: editing the tools matrix's columns,
// the MPR views' camera and renderer, mirrored panoramic and transverse pictures, and the
// panoramic image turned about the curve.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>

#include <cmath>
#include <cstring>
#include <memory>

#include "tests/support/host/CPRWindowFixture.h"
#include "host/cpr/CPRCamera.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRVRView.h"
#include "host/cpr/CPRView.h"
#include "host/widgets/ButtonMatrix.h"

namespace {

using mx::phantom::Geometry;

using viewerfx::toN3;

using CPRWindowDetailsTest = mxtest::CPRWindowFixture;

// ---- Tools matrix --------------------------------------------------------------------------

// The set-up's edit: the column of tag 32 goes, an empty cell comes first, the count stays.
TEST_F(CPRWindowDetailsTest, ToolsMatrixColumnOfTag32IsReplacedByAnEmptyFirstCell) {
    ButtonMatrix* m = controller->toolsMatrix;
    const int columns = m->numberOfColumns();
    controller->setToolIndex(28);
    int column32 = -1;
    for (int c = 0; c < m->numberOfColumns(); ++c)
        if (ButtonMatrix::tagOfCell(m->cellAtRow(0, c)) == 32) column32 = c;
    ASSERT_GE(column32, 0);
    ASSERT_TRUE(m->removeColumn(column32));
    ASSERT_TRUE(m->insertColumn(0));
    ASSERT_TRUE(m->putCell(new QAction(), 0, 0));

    EXPECT_EQ(m->numberOfColumns(), columns);
    EXPECT_EQ(m->cellWithTag(32), nullptr);
    EXPECT_EQ(ButtonMatrix::tagOfCell(m->cellAtRow(0, 0)), -1);
    // Tag look-ups never find the empty cell: tag 0 is still the window-level cell.
    ASSERT_NE(m->cellWithTag(0), nullptr);
    EXPECT_NE(m->cellWithTag(0), m->cellAtColumn(0));
    // The selection moved with its cell, and the window's tools still work through the matrix.
    EXPECT_EQ(m->selectedTag(), 28);
    EXPECT_TRUE(m->cellWithTag(28)->isChecked());
    int zoom = -1;
    for (int c = 0; c < m->numberOfColumns(); ++c)
        if (ButtonMatrix::tagOfCell(m->cellAtColumn(c)) == 2) zoom = c;
    m->performClickOnColumn(zoom);
    EXPECT_EQ(controller->toolIndex(), 2);
    EXPECT_FALSE(m->cellWithTag(28)->isChecked());
}

TEST_F(CPRWindowDetailsTest, ToolsMatrixColumnEditsOutsideTheMatrixChangeNothing) {
    ButtonMatrix matrix;
    matrix.addCell(7, "A");
    matrix.addCell(8, "B");
    matrix.selectCellWithTag(8);
    EXPECT_FALSE(matrix.removeColumn(2));
    EXPECT_FALSE(matrix.removeColumn(-1));
    EXPECT_FALSE(matrix.insertColumn(3));
    EXPECT_FALSE(matrix.putCell(nullptr, 1, 0));
    EXPECT_FALSE(matrix.putCell(nullptr, 0, 2));
    EXPECT_EQ(matrix.cellAtRow(1, 0), nullptr);
    EXPECT_EQ(matrix.numberOfColumns(), 2);
    // Appending at the end, then removing the selected column drops the selection.
    ASSERT_TRUE(matrix.insertColumn(2));
    EXPECT_EQ(matrix.numberOfColumns(), 3);
    EXPECT_EQ(matrix.selectedColumn(), 1);
    ASSERT_TRUE(matrix.removeColumn(1));
    EXPECT_EQ(matrix.selectedTag(), -1);
    // A cell put in place of another takes its column; its tag is found.
    QAction* cell = new QAction("C");
    cell->setProperty("mxCellTag", 9);
    ASSERT_TRUE(matrix.putCell(cell, 0, 0));
    EXPECT_EQ(matrix.cellWithTag(7), nullptr);
    EXPECT_EQ(matrix.cellWithTag(9), cell);
    EXPECT_EQ(cell->parent(), &matrix);
}

// ---- Camera and renderer of the MPR views ---------------------------------------------------

TEST_F(CPRWindowDetailsTest, CameraReadsBackAndItsWindowCentreMovesThePicture) {
    showWindow();
    CPRMPRDCMView* view = controller->mprView2;
    CPRCamera* camera = view->camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewUp(), Point3D(0, -1, 0));
    EXPECT_EQ(controller->mprView3->camera()->viewUp(), Point3D(0, 0, 1));
    camera->setViewUp(Point3D(0.5f, -0.5f, 0.25f));
    camera->setRollAngle(12.5);
    EXPECT_EQ(camera->viewUp(), Point3D(0.5f, -0.5f, 0.25f));
    EXPECT_DOUBLE_EQ(camera->rollAngle(), 12.5);

    // Window centre (0.5, -0.25): the picture moves a quarter width right and an eighth height down,
    // and the conversions with it.
    const QPointF p(40.0, 60.0);
    const QPointF before = view->ConvertFromGL2NSView(p);
    camera->setWindowCenterX(0.5);
    camera->setWindowCenterY(-0.25);
    const QPointF after = view->ConvertFromGL2NSView(p);
    EXPECT_NEAR(after.x() - before.x(), view->width() / 4.0, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), view->height() / 8.0, 1e-6);
    const QPointF back = view->ConvertFromNSView2GL(after);
    EXPECT_NEAR(back.x(), p.x(), 1e-6);
    EXPECT_NEAR(back.y(), p.y(), 1e-6);
    double dicom[3];
    ASSERT_TRUE(view->ConvertFromNSView2DICOM(after, dicom));
    const QPointF again = view->ConvertFromDICOM2NSView(dicom);
    EXPECT_NEAR(again.x(), after.x(), 1e-6);

    // Force update: set until the view has drawn.
    camera->setForceUpdate(true);
    EXPECT_TRUE(camera->forceUpdate());
    view->display();
    EXPECT_FALSE(camera->forceUpdate());

    // resetImage puts angle, camera and zoom back.
    view->setAngleMPR(30.0f);
    view->setScaleValue(view->scaleValue() * 3.0f);
    const float zoomed = view->scaleValue();
    view->vrView()->resetImage(controller.get());
    EXPECT_EQ(view->angleMPR(), 0.0f);
    EXPECT_EQ(camera->viewUp(), Point3D(0, -1, 0));
    EXPECT_EQ(camera->rollAngle(), 0.0);
    EXPECT_EQ(camera->windowCenterX(), 0.0);
    EXPECT_LT(view->scaleValue(), zoomed);
}

TEST_F(CPRWindowDetailsTest, RendererWindowCentreBringsThePointToTheViewCentreAndToolsForward) {
    showWindow();
    CPRMPRDCMView* view = controller->mprView2;
    CPRVRView* vr = view->vrView();
    ASSERT_NE(vr, nullptr);
    vr->setCurrentTool(3);
    EXPECT_EQ(view->currentTool(), 3);
    EXPECT_EQ(vr->currentTool(), 3);
    EXPECT_FLOAT_EQ(vr->lowResLODFactor(), 1.0f);

    const QPointF target(view->width() / 2.0 - 37.0, view->height() / 2.0 + 21.0);
    const QPointF shown = view->ConvertFromNSView2GL(target);
    vr->setWindowCenter(view->convertPointToBacking(target));
    EXPECT_EQ(vr->windowCenter(), view->convertPointToBacking(target));
    const QPointF centre = view->ConvertFromGL2NSView(shown);
    EXPECT_NEAR(centre.x(), view->width() / 2.0, 1e-3);
    EXPECT_NEAR(centre.y(), view->height() / 2.0, 1e-3);
    view->restoreCamera();  // back to the whole picture
    EXPECT_NEAR(view->origin().x(), 0.0, 1e-6);
}

// ---- Flips ----------------------------------------------------------------------------------

// The grey of the grabbed view at a view point.
int greyAt(const QImage& image, QPointF p) { return qGray(image.pixel(int(std::floor(p.x())), int(std::floor(p.y())))); }

TEST_F(CPRWindowDetailsTest, FlippedPanoramicViewMirrorsThePictureAndKeepsRegionsOnTheAnatomy) {
    drawArchCurve(7, 2.5);
    showWindow();
    CPRStraightenedView* view = controller->cprView->reformationView();
    DCMPix* pix = view->curDCM();
    ASSERT_NE(pix, nullptr);
    const double w = double(pix->pwidth()), h = double(pix->pheight());
    const QImage plain = view->grab().toImage();
    // Image points spread over the picture, with the view points that show them unflipped.
    std::vector<QPointF> points;
    for (double fx : {0.2, 0.35, 0.5, 0.65, 0.8})
        for (double fy : {0.3, 0.45, 0.55, 0.7}) points.push_back(QPointF(std::floor(w * fx), std::floor(h * fy)));

    for (int flips = 1; flips < 4; ++flips) {
        const bool fx = flips & 1, fy = flips & 2;
        view->setXFlipped(fx);
        view->setYFlipped(fy);
        EXPECT_EQ(view->xFlipped(), fx);
        EXPECT_EQ(view->yFlipped(), fy);
        const QImage flipped = view->grab().toImage();
        int same = 0, moved = 0;
        for (const QPointF& p : points) {
            view->setXFlipped(false);
            view->setYFlipped(false);
            const QPointF v0 = view->ConvertFromGL2NSView(p);
            view->setXFlipped(fx);
            view->setYFlipped(fy);
            const QPointF v = view->ConvertFromGL2NSView(p);
            // Mirrored about the image centre's view point.
            const QPointF c = view->ConvertFromGL2NSView(QPointF(w / 2.0 - 0.5, h / 2.0 - 0.5));
            EXPECT_NEAR(v.x(), fx ? 2 * c.x() - v0.x() : v0.x(), 1e-6);
            EXPECT_NEAR(v.y(), fy ? 2 * c.y() - v0.y() : v0.y(), 1e-6);
            const QPointF back = view->ConvertFromNSView2GL(v);
            EXPECT_NEAR(back.x(), p.x(), 1e-6);
            EXPECT_NEAR(back.y(), p.y(), 1e-6);
            // The flipped picture shows the same anatomy at the new place.
            if (std::abs(greyAt(flipped, v) - greyAt(plain, v0)) <= 8) ++same;
            if (std::abs(greyAt(flipped, v0) - greyAt(plain, v0)) > 8) ++moved;
        }
        EXPECT_GE(same, int(points.size()) - 1) << flips;
        EXPECT_GT(moved, 2) << flips;  // the picture really is mirrored
    }

    // A length line drawn with the mouse on the flipped view holds the image points under the
    // pointer, and is drawn there.
    view->setXFlipped(true);
    view->setYFlipped(false);
    view->setCurrentTool(DCMToolLength);
    QWidget* win = controller->window();
    const QPointF a = view->ConvertFromGL2NSView(QPointF(w * 0.3, h * 0.4));
    const QPointF b = view->ConvertFromGL2NSView(QPointF(w * 0.6, h * 0.5));
    const auto event = [&](platform::EventType type, QPointF v) {
        return platform::Event::mouseEvent(type, view->mapTo(win, v.toPoint()), platform::ModifierFlag::DeviceBase, 1, 0, win);
    };
    view->mouseDown(event(platform::EventType::LeftMouseDown, a));
    view->mouseDragged(event(platform::EventType::LeftMouseDragged, b));
    view->mouseUp(event(platform::EventType::LeftMouseUp, b));
    ASSERT_EQ(view->curRoiList().size(), 1u);
    const MyPointList& pts = view->curRoiList()[0]->points();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0]->point().x(), view->ConvertFromNSView2GL(QPointF(a.toPoint())).x(), 1e-6);
    EXPECT_NEAR(pts[1]->point().x(), view->ConvertFromNSView2GL(QPointF(b.toPoint())).x(), 1e-6);
    EXPECT_NEAR(pts[0]->point().x(), w * 0.3, 1.0);  // left of b in the image, right of it on screen
    EXPECT_GT(a.x(), b.x());
    // Unflipping keeps the line on the same image points.
    view->flipHorizontal(nullptr);
    EXPECT_FALSE(view->xFlipped());
    EXPECT_NEAR(view->curRoiList()[0]->points()[0]->point().x(), pts[0]->point().x(), 0.0);
}

TEST_F(CPRWindowDetailsTest, FlippedTransverseViewIsUpsideDownWithConsistentConversions) {
    drawArchCurve(7, 2.5);
    showWindow();
    CPRTransverseView* view = controller->middleTransverseView;
    DCMPix* pix = view->curDCM();
    ASSERT_NE(pix, nullptr);
    const QPointF p(pix->pwidth() * 0.5, pix->pheight() * 0.25);  // above the curve point
    const QPointF v0 = view->ConvertFromGL2NSView(p);
    view->flipVertical(nullptr);
    EXPECT_TRUE(view->yFlipped());
    const QPointF v = view->ConvertFromGL2NSView(p);
    const QPointF c = view->ConvertFromGL2NSView(QPointF(pix->pwidth() / 2.0 - 0.5, pix->pheight() / 2.0 - 0.5));
    EXPECT_NEAR(v.x(), v0.x(), 1e-6);
    EXPECT_NEAR(v.y(), 2 * c.y() - v0.y(), 1e-6);
    EXPECT_GT(v.y(), c.y());  // now drawn below the centre
    double d0[3], d1[3];
    view->setYFlipped(false);
    ASSERT_TRUE(view->ConvertFromNSView2DICOM(v0, d0));
    view->setYFlipped(true);
    ASSERT_TRUE(view->ConvertFromNSView2DICOM(v, d1));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d0[i], d1[i], 1e-6);
    // A new section keeps the flip.
    controller->curvedPath()->setTransverseSectionPosition(0.4f);
    EXPECT_TRUE(view->yFlipped());
    EXPECT_NEAR(view->ConvertFromGL2NSView(p).y(), v.y(), 1e-6);
}

// ---- Panoramic angle ------------------------------------------------------------------------

TEST_F(CPRWindowDetailsTest, StraightenedAngleTurnsThePanoramicSamplingAboutTheCurve) {
    drawArchCurve(7, 2.5);
    controller->setClippingRangeThickness(0.0);  // one sample: each pixel is one point
    CPRStraightenedView* view = controller->cprView->reformationView();
    const auto pixels = [&] {
        const DCMPix* pix = view->curDCM();
        return std::vector<float>(pix->fImage(), pix->fImage() + pix->pwidth() * pix->pheight());
    };
    ASSERT_NE(view->curDCM(), nullptr);
    const std::vector<float> straight = pixels();

    const double angle = 35.0;
    controller->setStraightenedCPRAngle(angle);
    const DCMPix* pix = view->curDCM();
    ASSERT_NE(pix, nullptr);
    const std::vector<float> turned = pixels();
    ASSERT_EQ(turned.size(), straight.size());
    EXPECT_NE(turned, straight);
    // Every pixel holds the volume's value at the point the turned frame gives for it.
    const N3BezierPath& path = view->curvedPath()->bezierPath();
    const CPRGenerator& gen = controller->generator();
    int differing = 0;
    for (long y = 0; y < pix->pheight(); y += 7)
        for (long x = 0; x < pix->pwidth(); x += 11) {
            const N3Vector p = CPRGenerator::panoramicPoint(path, *pix, x, y, angle);
            EXPECT_NEAR(turned[size_t(y * pix->pwidth() + x)], gen.volume().sample(p), 1e-3) << x << " " << y;
            const N3Vector q = CPRGenerator::panoramicPoint(path, *pix, x, y);
            if (std::fabs(gen.volume().sample(p) - gen.volume().sample(q)) > 50) ++differing;
        }
    EXPECT_GT(differing, 20);
    // Back to 0: exactly the first picture.
    controller->setStraightenedCPRAngle(0.0);
    EXPECT_EQ(pixels(), straight);
    // The only reformation type drawn is the straightened one.
    controller->setCprType(0);
    EXPECT_EQ(controller->cprType(), 0);
    EXPECT_EQ(pixels(), straight);
}

// On a straight curve along +x the turn is right-handed about the tangent: at 90 degrees a row
// above the centre lies towards -y (z turned about x), the slab towards +z.
TEST_F(CPRWindowDetailsTest, TurnedPanoramicFrameIsRightHandedAboutTheTangent) {
    // A straight line along +x through the front of the arch, so that the turned rows cross bone.
    const double z = (geometry().boneBottomZ + geometry().boneTopZ) / 2.0;
    const N3Vector front = toN3(geometry().archPoint(0.0, 0.0, z));
    const N3Vector a = N3VectorAdd(front, N3VectorMake(-10, 0, 0)), b = N3VectorAdd(front, N3VectorMake(10, 0, 0));
    CPRCurvedPath line(std::vector<N3Vector>{a, b});
    CPRGenerator::PanoramicGeometry g;
    g.width = 40;
    g.height = 60;
    g.heightSpacing = 0.5;
    g.angleDegrees = 90.0;
    auto pix = controller->generator().panoramicImage(line.bezierPath(), g);
    ASSERT_NE(pix, nullptr);
    const N3Vector c = line.bezierPath().vectorAtRelativePosition(0.5);
    const N3Vector p = CPRGenerator::panoramicPoint(line.bezierPath(), *pix, 20, 26, 90.0);
    EXPECT_NEAR(p.x, c.x, 1e-6);
    EXPECT_NEAR(p.y, c.y - 4 * 0.5, 1e-6);
    EXPECT_NEAR(p.z, c.z, 1e-6);
    // The column at the middle holds the volume along -y (rows above the centre) and +y.
    const VolumeSampler& volume = controller->generator().volume();
    int differing = 0;
    for (long y = 0; y < g.height; ++y) {
        const N3Vector turned = N3VectorAdd(c, N3VectorMake(0, -(30.0 - y) * 0.5, 0));
        EXPECT_NEAR(pix->fImage()[y * 40 + 20], volume.sample(turned), 1e-3) << y;
        const N3Vector upright = N3VectorAdd(c, N3VectorMake(0, 0, (30.0 - y) * 0.5));
        if (std::fabs(volume.sample(turned) - volume.sample(upright)) > 50) ++differing;
    }
    EXPECT_GT(differing, 5);
}

}  // namespace
