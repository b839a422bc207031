// The MPR planes of the curved-reformation window as a user reaches them: the window opens on the
// slice the 2D viewer shows; the wheel and the Up / Down / Page Up / Page Down keys of each MPR view
// move its plane slice by slice along its normal, within the volume; each MPR view draws the other
// two planes' lines, and dragging a line moves that plane, while a press with the curve tool, on a
// region or away from the lines does what it did before. All through real Qt events on the views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "host/viewer/ViewerController.h"
#include "platform/Hooks.h"
#include "tests/support/Waits.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tests/support/host/InputFixtures.h"

namespace {

using inputfx::windowPoint;
using inputfx::sendMouse;
using inputfx::drag;
using inputfx::click;
using inputfx::pressKey;

// A series whose spacing differs along each patient axis (x 0.5, y 0.4, z 1.25 mm), placed far from
// the patient origin as a real scan is, and whose voxel values tell every voxel apart.
constexpr int kColumns = 40, kRows = 32, kSlices = 24;
constexpr double kSpacingX = 0.5, kSpacingY = 0.4, kSliceSpacing = 1.25;
constexpr double kOrigin[3] = {-37.0, 61.5, -120.0};

viewerfx::SeriesSpec planesSpec() {
    viewerfx::SeriesSpec spec;
    spec.columns = kColumns;
    spec.rows = kRows;
    spec.slices = kSlices;
    spec.pixelSpacingX = kSpacingX;
    spec.pixelSpacingY = kSpacingY;
    spec.sliceSpacing = kSliceSpacing;
    for (int i = 0; i < 3; ++i) spec.origin[i] = kOrigin[i];
    spec.value = [](int x, int y, int k) { return float(2 * x + 5 * y + 170 * k); };
    return spec;
}

const char* nameOf(MprOrientation o) {
    return o == MprOrientation::Axial ? "axial" : o == MprOrientation::Coronal ? "coronal" : "sagittal";
}

// The patient axis along the plane's normal, and the plane's place in positions() below.
int axisOf(MprOrientation o) { return o == MprOrientation::Axial ? 2 : o == MprOrientation::Coronal ? 1 : 0; }
size_t indexOf(MprOrientation o) { return o == MprOrientation::Axial ? 0 : o == MprOrientation::Coronal ? 1 : 2; }

// The position of the plane that an MPR image shows, read from the image itself.
double shownPosition(CPRMPRDCMView* view) {
    const DCMPix* pix = view->curDCM();
    if (!pix) return NAN;
    const double origin[3] = {pix->originX(), pix->originY(), pix->originZ()};
    return origin[axisOf(view->orientation())];
}

void wheel(QWidget* w, int angle) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(p, QPointF(w->mapToGlobal(QPoint(0, 0))) + p, QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

class CPRMprPlanes : public ::testing::Test {
protected:
    void SetUp() override {
        viewer = std::make_unique<ViewerController>(viewerfx::makeSeries(planesSpec()));
        viewer->setImageIndex(kShownSlice);
        controller = viewer->openCPRViewer();
        ASSERT_NE(controller, nullptr);
        controller->window()->resize(1200, 800);
        controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), mxtest::kGuardMs));
        QApplication::processEvents();
    }
    void TearDown() override {
        platform::Hooks::removeAll();
        viewer.reset();
    }

    std::vector<CPRMPRDCMView*> views() const { return {controller->mprView2, controller->mprView1, controller->mprView3}; }
    // The position of every plane, axial, coronal, sagittal.
    std::vector<double> positions() const {
        return {controller->mprPlanePosition(MprOrientation::Axial), controller->mprPlanePosition(MprOrientation::Coronal),
                controller->mprPlanePosition(MprOrientation::Sagittal)};
    }
    static std::optional<CPRMPRDCMView::PlaneLine> lineOf(CPRMPRDCMView* view, MprOrientation plane) {
        for (const CPRMPRDCMView::PlaneLine& line : view->planeLines())
            if (line.plane == plane) return line;
        return std::nullopt;
    }
    // A point of `plane`'s line in `view`, a fifth of the line from the end farther from where the
    // other line crosses it.
    static QPointF grabPoint(CPRMPRDCMView* view, MprOrientation plane) {
        const CPRMPRDCMView::PlaneLine line = *lineOf(view, plane);
        const QPointF d = line.to - line.from;
        const QPointF a = line.from + 0.2 * d, b = line.from + 0.8 * d;
        const bool horizontal = std::fabs(d.x()) > std::fabs(d.y());
        for (const CPRMPRDCMView::PlaneLine& other : view->planeLines()) {
            if (other.plane == plane) continue;
            const double crossing = horizontal ? other.from.x() : other.from.y();
            const auto distance = [&](const QPointF& p) { return std::fabs((horizontal ? p.x() : p.y()) - crossing); };
            return distance(a) > distance(b) ? a : b;
        }
        return a;
    }
    // A unit vector across `plane`'s line in `view`.
    static QPointF across(CPRMPRDCMView* view, MprOrientation plane) {
        const CPRMPRDCMView::PlaneLine line = *lineOf(view, plane);
        const QPointF d = line.to - line.from;
        const double length = std::hypot(d.x(), d.y());
        return QPointF(-d.y() / length, d.x() / length);
    }
    static double patientCoordinate(CPRMPRDCMView* view, const QPointF& viewPoint, MprOrientation plane) {
        double p[3];
        EXPECT_TRUE(view->ConvertFromNSView2DICOM(viewPoint, p));
        return p[axisOf(plane)];
    }

    static constexpr int kShownSlice = 5;  // far from the middle slice (12)
    std::unique_ptr<ViewerController> viewer;
    CPRController* controller = nullptr;
};

// The window opened from a viewer showing slice k has its axial plane on slice k: the axial view
// shows that slice's voxels.
TEST_F(CPRMprPlanes, TheWindowOpensOnTheSliceTheViewerShows) {
    const DCMPix& slice = *viewer->pixList()->at(kShownSlice);
    ASSERT_NE(std::lround(slice.originZ() - kOrigin[2]), std::lround(kSliceSpacing * (kSlices - 1) / 2.0));
    EXPECT_DOUBLE_EQ(controller->mprPlanePosition(MprOrientation::Axial), slice.originZ());
    const DCMPix* axial = controller->mprView2->curDCM();
    ASSERT_NE(axial, nullptr);
    EXPECT_DOUBLE_EQ(axial->originZ(), slice.originZ());
    ASSERT_EQ(axial->pwidth(), slice.pwidth());
    ASSERT_EQ(axial->pheight(), slice.pheight());
    for (long i = 0; i < axial->pwidth() * axial->pheight(); i += 7)
        ASSERT_NEAR(axial->fImage()[i], slice.fImage()[i], 1e-3) << "pixel " << i;
    // The coronal and sagittal planes pass through the slice's centre.
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Coronal), kOrigin[1] + kSpacingY * (kRows - 1) / 2.0, 1e-6);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Sagittal), kOrigin[0] + kSpacingX * (kColumns - 1) / 2.0, 1e-6);

    // Another slice shown, the first and the last among them: the next window opens there; with a
    // curve drawn in an earlier window, the next one opens at the curve's height instead.
    for (int shown : {0, kSlices - 1}) {
        viewer->setImageIndex(shown);
        ASSERT_EQ(viewer->imageIndex(), shown);
        CPRController* other = viewer->openCPRViewer();
        EXPECT_DOUBLE_EQ(other->mprPlanePosition(MprOrientation::Axial), viewer->pixList()->at(size_t(shown))->originZ())
            << "slice " << shown;
        EXPECT_DOUBLE_EQ(other->mprView2->curDCM()->originZ(), viewer->pixList()->at(size_t(shown))->originZ());
    }
    viewer->setImageIndex(kSlices - 2);
    CPRController* next = viewer->openCPRViewer();
    EXPECT_DOUBLE_EQ(next->mprPlanePosition(MprOrientation::Axial), viewer->pixList()->at(kSlices - 2)->originZ());
    const double curveZ = kOrigin[2] + 17 * kSliceSpacing;
    next->curvedPath()->addPatientNode(N3VectorMake(-30, 65, curveZ));
    next->curvedPath()->addPatientNode(N3VectorMake(-25, 70, curveZ));
    next->curvedPath()->addPatientNode(N3VectorMake(-20, 65, curveZ));
    CPRController* third = viewer->openCPRViewer();
    EXPECT_DOUBLE_EQ(third->mprPlanePosition(MprOrientation::Axial), curveZ);
    EXPECT_DOUBLE_EQ(third->mprView2->curDCM()->originZ(), curveZ);
}

// The wheel and the keys of each view move its own plane by whole slices of that view's normal.
TEST_F(CPRMprPlanes, WheelAndKeysMoveTheViewsPlaneSliceBySlice) {
    struct Input {
        const char* name;
        int key;    // 0: the wheel
        int angle;  // wheel angle in eighths of a degree (120 per notch)
        int slices;
    };
    const std::vector<Input> inputs = {
        {"wheel away", 0, 120, 1},   {"wheel towards", 0, -120, -1}, {"wheel 3 notches", 0, 360, 3},
        {"Up", Qt::Key_Up, 0, 1},    {"Down", Qt::Key_Down, 0, -1},   {"Page Up", Qt::Key_PageUp, 0, 10},
        {"Page Down", Qt::Key_PageDown, 0, -10},
    };
    struct Plane {
        CPRMPRDCMView* view;
        double thickness;  // the volume's spacing along the normal
    };
    for (const Plane& plane : {Plane{controller->mprView2, kSliceSpacing}, Plane{controller->mprView1, kSpacingY},
                               Plane{controller->mprView3, kSpacingX}}) {
        const MprOrientation o = plane.view->orientation();
        EXPECT_DOUBLE_EQ(controller->mprSliceThickness(o), plane.thickness) << nameOf(o);
        const double start = controller->mprPlaneRange(o).first + 12 * plane.thickness;
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(nameOf(o)) + ", " + input.name);
            controller->setMprPlanePosition(o, start);
            const std::vector<double> before = positions();
            plane.view->setFocus();
            if (input.key)
                pressKey(plane.view, input.key);
            else
                wheel(plane.view, input.angle);
            const double expected = start + input.slices * plane.thickness;
            EXPECT_NEAR(controller->mprPlanePosition(o), expected, 1e-9);
            EXPECT_NEAR(shownPosition(plane.view), expected, 1e-9);
            // The other planes stay.
            const std::vector<double> after = positions();
            for (size_t i = 0; i < 3; ++i)
                if (i != indexOf(o)) { EXPECT_EQ(after[i], before[i]); }
        }
    }
}

// A plane stops at the volume's ends: the first and last slice centres along its normal.
TEST_F(CPRMprPlanes, PlanesStopAtTheVolumesEnds) {
    struct End {
        CPRMPRDCMView* view;
        double first, last;
    };
    for (const End& end : {End{controller->mprView2, kOrigin[2], kOrigin[2] + (kSlices - 1) * kSliceSpacing},
                           End{controller->mprView1, kOrigin[1], kOrigin[1] + (kRows - 1) * kSpacingY},
                           End{controller->mprView3, kOrigin[0], kOrigin[0] + (kColumns - 1) * kSpacingX}}) {
        const MprOrientation o = end.view->orientation();
        SCOPED_TRACE(nameOf(o));
        EXPECT_NEAR(controller->mprPlaneRange(o).first, end.first, 1e-9);
        EXPECT_NEAR(controller->mprPlaneRange(o).second, end.last, 1e-9);
        const double step = controller->mprSliceThickness(o);
        end.view->setFocus();
        // Three slices before the last: Page Up stops on the last, Up stays there.
        controller->setMprPlanePosition(o, end.last - 3 * step);
        pressKey(end.view, Qt::Key_PageUp);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last, 1e-9);
        pressKey(end.view, Qt::Key_Up);
        wheel(end.view, 120);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last, 1e-9);
        EXPECT_NEAR(shownPosition(end.view), end.last, 1e-9);
        // One slice down from the last is inside again.
        pressKey(end.view, Qt::Key_Down);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last - step, 1e-9);
        // Two slices after the first: Page Down stops on the first, Down and the wheel stay.
        controller->setMprPlanePosition(o, end.first + 2 * step);
        pressKey(end.view, Qt::Key_PageDown);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.first, 1e-9);
        pressKey(end.view, Qt::Key_Down);
        wheel(end.view, -120);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.first, 1e-9);
        EXPECT_NEAR(shownPosition(end.view), end.first, 1e-9);
        // A centre put beyond the volume (the height of a curve drawn above it): the keys step in
        // from the nearer end.
        const auto centreAt = [&](double position) {
            N3Vector c = controller->mprCenter();
            (axisOf(o) == 0 ? c.x : axisOf(o) == 1 ? c.y : c.z) = position;
            controller->setMprCenter(c);
            ASSERT_DOUBLE_EQ(controller->mprPlanePosition(o), position);
        };
        centreAt(end.last + 30.0);
        pressKey(end.view, Qt::Key_Down);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last - step, 1e-9);
        centreAt(end.last + 30.0);
        pressKey(end.view, Qt::Key_Up);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last, 1e-9);
        centreAt(end.first - 30.0);
        pressKey(end.view, Qt::Key_Up);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.first + step, 1e-9);
        // Beyond the ends, a position given is brought back.
        controller->setMprPlanePosition(o, end.last + 40.0);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.last, 1e-9);
        controller->setMprPlanePosition(o, end.first - 40.0);
        EXPECT_NEAR(controller->mprPlanePosition(o), end.first, 1e-9);
    }
}

// Each view draws the two other planes' lines where those planes cut it, in their colours, and
// the lines move with their planes.
TEST_F(CPRMprPlanes, EachViewDrawsTheOtherPlanesLines) {
    controller->setMprPlanePosition(MprOrientation::Axial, kOrigin[2] + 7 * kSliceSpacing);
    controller->setMprPlanePosition(MprOrientation::Coronal, kOrigin[1] + 9 * kSpacingY);
    controller->setMprPlanePosition(MprOrientation::Sagittal, kOrigin[0] + 30 * kSpacingX);
    QApplication::processEvents();
    for (CPRMPRDCMView* view : views()) {
        const std::vector<CPRMPRDCMView::PlaneLine> lines = view->planeLines();
        ASSERT_EQ(lines.size(), 2u) << nameOf(view->orientation());
        const QImage picture = view->grab().toImage();
        for (const CPRMPRDCMView::PlaneLine& line : lines) {
            SCOPED_TRACE(std::string(nameOf(view->orientation())) + " view, " + nameOf(line.plane) + " line");
            EXPECT_NE(line.plane, view->orientation());
            // The line lies on its plane: both ends convert to patient points on it.
            EXPECT_NEAR(patientCoordinate(view, line.from, line.plane), controller->mprPlanePosition(line.plane), 1e-6);
            EXPECT_NEAR(patientCoordinate(view, line.to, line.plane), controller->mprPlanePosition(line.plane), 1e-6);
            // And it is drawn there, in its plane's colour.
            const QPointF at = grabPoint(view, line.plane);
            const QColor wanted = CPRMPRDCMView::planeLineColor(line.plane);
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx)
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    const QPoint p = at.toPoint() + QPoint(dx, dy);
                    if (picture.valid(p) && QColor(picture.pixel(p)) == wanted) found = true;
                }
            EXPECT_TRUE(found) << "at " << at.x() << ", " << at.y();
        }
    }
    // The coronal plane moved: its line moves in the axial and sagittal views.
    const QPointF axialBefore = lineOf(controller->mprView2, MprOrientation::Coronal)->from;
    controller->moveMprPlane(MprOrientation::Coronal, 10);
    const QPointF axialAfter = lineOf(controller->mprView2, MprOrientation::Coronal)->from;
    EXPECT_GT(std::hypot(axialAfter.x() - axialBefore.x(), axialAfter.y() - axialBefore.y()), 1.0);
    EXPECT_NEAR(patientCoordinate(controller->mprView3, lineOf(controller->mprView3, MprOrientation::Coronal)->from,
                                  MprOrientation::Coronal),
                kOrigin[1] + 19 * kSpacingY, 1e-6);
    // Hidden cross lines: no line, and nothing to grab.
    controller->mprView2->setDisplayCrossLines(false);
    EXPECT_TRUE(controller->mprView2->planeLines().empty());
    EXPECT_FALSE(controller->mprView2->planeLineAt(grabPoint(controller->mprView1, MprOrientation::Axial)));
}

// A press grabs a line within kPlaneLineGrabDistance view pixels of it (the limit included), not
// beyond; where both lines are that close the nearer one.
TEST_F(CPRMprPlanes, ALineIsGrabbedWithinItsGrabDistance) {
    const double limit = CPRMPRDCMView::kPlaneLineGrabDistance;
    for (CPRMPRDCMView* view : views()) {
        for (const CPRMPRDCMView::PlaneLine& line : view->planeLines()) {
            SCOPED_TRACE(std::string(nameOf(view->orientation())) + " view, " + nameOf(line.plane) + " line");
            const QPointF on = grabPoint(view, line.plane), side = across(view, line.plane);
            for (double sign : {1.0, -1.0}) {
                EXPECT_EQ(view->planeLineAt(on + sign * (limit - 0.5) * side), line.plane);
                EXPECT_EQ(view->planeLineAt(on + sign * (limit - 1e-9) * side), line.plane);  // at the limit
                EXPECT_FALSE(view->planeLineAt(on + sign * (limit + 0.25) * side));
            }
        }
        // Near the crossing: the nearer line.
        const std::vector<CPRMPRDCMView::PlaneLine> lines = view->planeLines();
        ASSERT_EQ(lines.size(), 2u);
        const QPointF d0 = lines[0].to - lines[0].from, d1 = lines[1].to - lines[1].from;
        const bool firstHorizontal = std::fabs(d0.x()) > std::fabs(d0.y());
        ASSERT_NE(firstHorizontal, std::fabs(d1.x()) > std::fabs(d1.y()));
        const QPointF crossing = firstHorizontal ? QPointF(lines[1].from.x(), lines[0].from.y()) : QPointF(lines[0].from.x(), lines[1].from.y());
        const QPointF nearFirst = crossing + 1.0 * across(view, lines[0].plane) + 3.0 * across(view, lines[1].plane);
        const QPointF nearSecond = crossing + 3.0 * across(view, lines[0].plane) + 1.0 * across(view, lines[1].plane);
        EXPECT_EQ(view->planeLineAt(nearFirst), lines[0].plane);
        EXPECT_EQ(view->planeLineAt(nearSecond), lines[1].plane);
    }
}

// Dragging a line moves its plane under the pointer, with the window-level tool and with the length
// tool, in every view; the press draws nothing and changes no window level. A drag past the
// volume stops at its end.
TEST_F(CPRMprPlanes, DraggingALineMovesItsPlane) {
    for (int tool : {int(DCMToolWindowLevel), int(DCMToolLength)}) {
        controller->setToolIndex(tool);
        for (CPRMPRDCMView* view : views()) {
            for (const CPRMPRDCMView::PlaneLine& line : view->planeLines()) {
                SCOPED_TRACE(std::string("tool ") + std::to_string(tool) + ", " + nameOf(view->orientation()) + " view, " +
                             nameOf(line.plane) + " line");
                const QPointF from = grabPoint(view, line.plane);
                ASSERT_EQ(view->planeLineAt(from), line.plane);
                // 25 view pixels across the line, towards the middle of the plane's range.
                const auto [first, last] = controller->mprPlaneRange(line.plane);
                const QPointF side = across(view, line.plane);
                const bool up = patientCoordinate(view, from + side, line.plane) > patientCoordinate(view, from, line.plane);
                const bool below = controller->mprPlanePosition(line.plane) < (first + last) / 2.0;
                const QPointF to = from + (up == below ? 25.0 : -25.0) * side;
                const float wl = view->curWL(), ww = view->curWW();
                const size_t regions = view->curRoiList().size();
                const double expected = patientCoordinate(view, to, line.plane);
                const std::vector<double> before = positions();
                drag(view, from, to);
                EXPECT_NEAR(controller->mprPlanePosition(line.plane), expected, 1e-6);
                EXPECT_FALSE(view->draggedPlane());
                EXPECT_EQ(view->currentMouseEventTool(), tool);  // the press's tool, as for any press
                EXPECT_EQ(view->curWL(), wl);
                EXPECT_EQ(view->curWW(), ww);
                EXPECT_EQ(view->curRoiList().size(), regions);
                // The view's own plane stays.
                EXPECT_EQ(controller->mprPlanePosition(view->orientation()), before[indexOf(view->orientation())]);
                // The plane's own view shows it there.
                for (CPRMPRDCMView* shown : views())
                    if (shown->orientation() == line.plane) { EXPECT_NEAR(shownPosition(shown), expected, 1e-6); }
            }
        }
    }
    // Far past the volume's end: the plane stops at the end.
    CPRMPRDCMView* axial = controller->mprView2;
    const QPointF from = grabPoint(axial, MprOrientation::Sagittal);
    const QPointF dir = across(axial, MprOrientation::Sagittal);
    const double sign = patientCoordinate(axial, from + dir, MprOrientation::Sagittal) >
                                patientCoordinate(axial, from, MprOrientation::Sagittal)
                            ? 1.0
                            : -1.0;
    drag(axial, from, from + sign * 3000.0 * dir);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Sagittal),
                controller->mprPlaneRange(MprOrientation::Sagittal).second, 1e-9);
}

// Presses that are not line drags do what they did: the window-level tool away from the lines
// changes the window level; the curve tool on a line adds a curve node; the length tool on a region
// lying across a line moves the region; a polygon being drawn takes a click on a line as its point;
// a double click on a line moves nothing.
TEST_F(CPRMprPlanes, PressesThatAreNotLineDragsKeepTheirTools) {
    CPRMPRDCMView* axial = controller->mprView2;
    const auto far = [&](CPRMPRDCMView* view) {
        // A point of the image at least 30 view pixels from both lines.
        for (double fx : {0.15, 0.85})
            for (double fy : {0.15, 0.85}) {
                const QPointF p = view->ConvertFromGL2NSView(QPointF(fx * view->curDCM()->pwidth(), fy * view->curDCM()->pheight()));
                bool clear = true;
                for (const CPRMPRDCMView::PlaneLine& line : view->planeLines())
                    for (double t = 0; t <= 1.0; t += 0.01) {
                        const QPointF q = line.from + t * (line.to - line.from);
                        if (std::hypot(q.x() - p.x(), q.y() - p.y()) < 30.0) clear = false;
                    }
                if (clear) return p;
            }
        ADD_FAILURE() << "no point away from the lines";
        return QPointF();
    };

    // Window level away from the lines.
    controller->setToolIndex(DCMToolWindowLevel);
    std::vector<double> before = positions();
    const float ww = axial->curWW();
    const QPointF away = far(axial);
    drag(axial, away, away + QPointF(40, 0));
    EXPECT_NE(axial->curWW(), ww);
    EXPECT_EQ(positions(), before);

    // The curve tool on a line: a node at the press.
    controller->setToolIndex(CPRCurvedPathTool);
    const QPointF onLine = grabPoint(axial, MprOrientation::Coronal);
    ASSERT_TRUE(axial->planeLineAt(onLine));
    click(axial, onLine);
    EXPECT_EQ(controller->curvedPath()->nodeCount(), 1);
    EXPECT_TRUE(controller->curvedPathCreationMode());
    EXPECT_EQ(positions(), before);
    controller->setToolIndex(DCMToolLength);
    EXPECT_FALSE(controller->curvedPathCreationMode());
    axial->deleteCurrentCurvedPath();

    // The length tool on a region lying across the coronal line: the region moves, the plane not.
    const QPointF a = axial->ConvertFromNSView2GL(onLine - QPointF(0, 20)), b = axial->ConvertFromNSView2GL(onLine + QPointF(0, 20));
    const QPointF lineDir = lineOf(axial, MprOrientation::Coronal)->to - lineOf(axial, MprOrientation::Coronal)->from;
    ASSERT_GT(std::fabs(lineDir.x()), std::fabs(lineDir.y()));  // the coronal line is horizontal in the axial view
    auto region = std::make_shared<ROI>(DCMToolLength, axial->pixelSpacingX(), axial->pixelSpacingY(), QPointF());
    region->setPoints({MyPoint::point(a), MyPoint::point(b)});
    axial->curRoiList().push_back(region);
    const QPointF onBoth = onLine + QPointF(0, 2);  // on the region, within reach of the line
    ASSERT_TRUE(axial->planeLineAt(onBoth));
    ASSERT_EQ(axial->clickInROI(axial->ConvertFromNSView2GL(onBoth)), region);
    const QPointF firstPoint = region->points()[0]->point();
    drag(axial, onBoth, onBoth + QPointF(15, 15));
    EXPECT_EQ(positions(), before);
    EXPECT_GT(std::hypot(region->points()[0]->point().x() - firstPoint.x(), region->points()[0]->point().y() - firstPoint.y()), 1.0);
    axial->curRoiList().clear();

    // A polygon being drawn: a click on a line is its next point.
    controller->setToolIndex(DCMToolOpenPolygon);
    const QPointF start = far(axial);
    click(axial, start);
    click(axial, start + QPointF(10, 5));
    ASSERT_TRUE(axial->isDrawingPolygon());
    click(axial, onLine);
    EXPECT_EQ(positions(), before);
    ASSERT_EQ(axial->curRoiList().size(), 1u);
    EXPECT_EQ(axial->curRoiList().front()->points().size(), 3u);
    pressKey(axial, Qt::Key_Escape);
    axial->curRoiList().clear();

    // A double click on a line with the window-level tool: no plane moves.
    controller->setToolIndex(DCMToolWindowLevel);
    click(axial, onLine);
    sendMouse(axial, QEvent::MouseButtonDblClick, onLine, Qt::LeftButton, Qt::LeftButton);
    sendMouse(axial, QEvent::MouseMove, onLine + QPointF(0, 30), Qt::NoButton, Qt::LeftButton);
    sendMouse(axial, QEvent::MouseButtonRelease, onLine + QPointF(0, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(positions(), before);
}

// The coronal and sagittal planes go through the section's curve point when the section moves; a
// plane the user moved since stays until the section moves again.
TEST_F(CPRMprPlanes, SideViewsFollowTheSectionAndKeepAPlaneTheUserMoved) {
    const double z = kOrigin[2] + 10 * kSliceSpacing;
    CPRCurvedPath curve({N3VectorMake(-30, 64, z), N3VectorMake(-27, 70, z), N3VectorMake(-22, 66, z)});
    curve.setTransverseSectionPosition(0.5f);
    controller->setCurvedPath(curve);
    const auto sectionPoint = [&] {
        return controller->curvedPath()->bezierPath().vectorAtRelativePosition(controller->curvedPath()->transverseSectionPosition());
    };
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Coronal), sectionPoint().y, 1e-9);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Sagittal), sectionPoint().x, 1e-9);
    EXPECT_DOUBLE_EQ(controller->mprPlanePosition(MprOrientation::Axial), z);

    controller->mprView1->setFocus();
    pressKey(controller->mprView1, Qt::Key_PageDown);
    const double moved = controller->mprPlanePosition(MprOrientation::Coronal);
    EXPECT_NEAR(moved, sectionPoint().y - 10 * kSpacingY, 1e-9);
    controller->updateImages();  // a refresh of the same section keeps the user's plane
    EXPECT_DOUBLE_EQ(controller->mprPlanePosition(MprOrientation::Coronal), moved);

    controller->curvedPath()->setTransverseSectionPosition(0.3f);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Coronal), sectionPoint().y, 1e-9);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Sagittal), sectionPoint().x, 1e-9);
    EXPECT_NEAR(shownPosition(controller->mprView3), sectionPoint().x, 1e-9);
    EXPECT_DOUBLE_EQ(controller->mprPlanePosition(MprOrientation::Axial), z);

    // A curve changed in place (no edit announced yet) moves the section point; the user's next
    // plane move wins over that pending follow, which still brings the other side plane along.
    controller->curvedPath()->moveNodeAtIndex(1, N3VectorMake(-26, 72, z));
    const double wanted = kOrigin[1] + 3 * kSpacingY;
    controller->setMprPlanePosition(MprOrientation::Coronal, wanted);
    EXPECT_DOUBLE_EQ(controller->mprPlanePosition(MprOrientation::Coronal), wanted);
    EXPECT_NEAR(shownPosition(controller->mprView1), wanted, 1e-9);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Sagittal), sectionPoint().x, 1e-9);
    EXPECT_NEAR(shownPosition(controller->mprView3), sectionPoint().x, 1e-9);
    controller->curvedPath()->moveNodeAtIndex(1, N3VectorMake(-27, 70, z));
    controller->mprView1->setFocus();
    pressKey(controller->mprView1, Qt::Key_Up);
    EXPECT_NEAR(controller->mprPlanePosition(MprOrientation::Coronal), sectionPoint().y + kSpacingY, 1e-9);
    controller->curvedPath()->moveNodeAtIndex(1, N3VectorMake(-26, 72, z));
    const N3Vector centre = N3VectorMake(-30.0, 65.0, z + kSliceSpacing);
    controller->setMprCenter(centre);
    EXPECT_LT(N3VectorDistance(controller->mprCenter(), centre), 1e-12);
}

}  // namespace
