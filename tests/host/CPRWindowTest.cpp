// The curved-reformation window on a phantom jaw: images along a curve through the arch, the
// transverse frame on known anatomy, observable key paths, hook points, split views, tools and the
// curve file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>

#include "tests/support/host/CPRWindowFixture.h"
#include "host/cpr/CPRClusterView.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/SplitView.h"
#include "platform/Hooks.h"

namespace {

using mx::phantom::Geometry;

using viewerfx::toN3;

// Compares the coordinates exactly and in order, with no tolerance, so it suits curves that were
// copied or stored. The same points in another order, or a node that went through rounding
// arithmetic, count as different.
bool sameNodes(const std::vector<N3Vector>& a, const std::vector<N3Vector>& b) {
    // Must come before the loop, which indexes b with positions that are only known to exist in a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

using CPRWindowTest = mxtest::CPRWindowFixture;

// Works on a viewer and window of its own instead of the fixture's controller, because the state
// right after opening is what counts: the views are nested and the axial picture is loaded, but
// nothing derived from a curve exists yet.
TEST_F(CPRWindowTest, OpensFromTheViewerWithItsViewsAndNoCurve) {
    ViewerController viewer(phantom().series);
    CPRController* c = viewer.openCPRViewer();
    ASSERT_NE(c, nullptr);
    // The viewer is the controller's parent; the test only borrows the pointer and never deletes
    // it.
    EXPECT_EQ(c->parent(), &viewer);
    EXPECT_FALSE(c->window()->isVisible());
    EXPECT_EQ(c->pixList, viewer.pixList());
    EXPECT_EQ(c->middleTransverseView->sectionType(), 0);
    EXPECT_EQ(c->middleTransverseView->parentWidget(), c->clusterView);
    EXPECT_EQ(c->cprView->reformationView()->parentWidget(), c->cprView);
    EXPECT_EQ(c->horizontalSplit1->widget(0), c->mprView2);
    EXPECT_EQ(c->verticalSplit->widget(1), c->horizontalSplit2);
    // The axial view shows the axial image through the volume centre; no curve, no reformation.
    ASSERT_NE(c->mprView2->curDCM(), nullptr);
    EXPECT_EQ(c->mprView2->curDCM()->pwidth(), viewerfx::cprPhantomParameters().columns);
    EXPECT_EQ(c->cprView->reformationView()->curDCM(), nullptr);
    EXPECT_EQ(c->middleTransverseView->curDCM(), nullptr);
}

TEST_F(CPRWindowTest, NextWindowOfTheViewerStartsWithTheLastCurveDrawn) {
    ViewerController viewer(phantom().series);
    CPRController* first = viewer.openCPRViewer();
    ASSERT_NE(first, nullptr);
    // This window is opened after the first and never gets a curve. The third window therefore
    // cannot simply copy the most recently opened one: it has to pass over this one to reach the
    // two nodes of the first.
    CPRController* empty = viewer.openCPRViewer();  // the first window has no curve yet
    EXPECT_EQ(empty->curvedPath()->nodeCount(), 0);
    first->curvedPath()->addPatientNode(N3VectorMake(1, 2, 3));
    first->curvedPath()->addPatientNode(N3VectorMake(11, 2, 3));
    first->window()->close();  // a closed window still counts: its curve is the user's last one
    CPRController* next = viewer.openCPRViewer();
    ASSERT_EQ(next->curvedPath()->nodeCount(), 2);
    // The first window's curve is read here after that window was closed, so closing must leave
    // the controller and its curve alive.
    EXPECT_TRUE(sameNodes(next->curvedPath()->nodes(), first->curvedPath()->nodes()));
    // A copy: editing the new window's curve leaves the old one alone.
    next->curvedPath()->addPatientNode(N3VectorMake(21, 2, 3));
    EXPECT_EQ(first->curvedPath()->nodeCount(), 2);
}

TEST_F(CPRWindowTest, ArchCurveGivesPanoramicAndSectionsOfExpectedSizes) {
    drawArchCurve();
    const double sp = controller->sectionPixelSpacing();
    EXPECT_DOUBLE_EQ(sp, 0.5);
    const double length = controller->curvedPath()->bezierPath().length();
    // A lower bound only. It keeps the size checks below from passing on a curve that covers just
    // a short piece of the arch.
    EXPECT_GT(length, geometry().halfLength * 1.7);

    DCMPix* pano = controller->cprView->reformationView()->curDCM();
    ASSERT_NE(pano, nullptr);
    // One column for each pixel spacing of curve length, rounded up so that the end of the curve
    // is not cut off: a length of 60.2 at 0.5 gives 120.4 and so 121 columns.
    EXPECT_EQ(pano->pwidth(), long(std::ceil(length / sp)));
    const double zExtent = phantom().volume.sliceZ.back() - phantom().volume.sliceZ.front();
    // The extent runs from the first slice position to the last and both ends get a row, hence the
    // extra one: an extent of 30 at 0.5 is 60 steps and 61 rows.
    EXPECT_EQ(pano->pheight(), long(std::ceil(zExtent / sp)) + 1);

    const long side = std::lround(controller->transverseSectionSize() / sp);
    for (CPRTransverseView* v : {controller->topTransverseView, controller->middleTransverseView,
                                 controller->bottomTransverseView}) {
        ASSERT_NE(v->curDCM(), nullptr);
        EXPECT_EQ(v->curDCM()->pwidth(), side);
        EXPECT_EQ(v->curDCM()->pheight(), side);
        EXPECT_DOUBLE_EQ(v->pixelSpacing(), sp);
    }
    // Top and bottom sections lie the section spacing before and after the middle one.
    const double ds = controller->curvedPath()->transverseSectionSpacing() / length;
    // Section positions are fractions of the curve length while the spacing is a distance along
    // it, so the spacing is divided by the length first. A spacing of 2 on a curve of length 80 is
    // 0.025, which puts the neighbours of 0.5 at 0.475 and 0.525.
    const double s = controller->curvedPath()->transverseSectionPosition();
    EXPECT_NEAR(controller->middleTransverseView->sectionPosition(), s, 1e-9);
    EXPECT_NEAR(controller->topTransverseView->sectionPosition(), s - ds, 1e-9);
    EXPECT_NEAR(controller->bottomTransverseView->sectionPosition(), s + ds, 1e-9);
    // Every view holds a copy of the window's curve.
    EXPECT_TRUE(sameNodes(controller->cprView->reformationView()->curvedPath()->nodes(), controller->curvedPath()->nodes()));
    EXPECT_NE(controller->cprView->reformationView()->curvedPath(), controller->curvedPath());
}

// Points of the middle section plane appear at x = W/2 - a/sp, y = H/2 - b/sp for the point
// C + a n + b z (n = (t.y, -t.x, 0)), with the phantom's own value there. Only points whose
// neighbourhood has one value are compared (no edge blur); the mirror images of some of them have
// another value, so a swapped side or an upside-down image fails.
TEST_F(CPRWindowTest, KnownPhantomPointsAppearAtPredictedPixelsOfTheMiddleSection) {
    drawArchCurve(7, 2.5);  // off the bone's centre line, so the section is not symmetric
    // Two places on the arch, so that the section frame is checked for more than one tangent
    // direction.
    for (float position : {0.5f, 0.3f}) {
        controller->curvedPath()->setTransverseSectionPosition(position);
        DCMPix* pix = controller->middleTransverseView->curDCM();
        ASSERT_NE(pix, nullptr);
        const double sp = pix->pixelSpacingX();
        const N3BezierPath& path = controller->curvedPath()->bezierPath();
        const N3Vector c = path.vectorAtRelativePosition(position);
        const N3Vector t = path.tangentAtRelativePosition(position);
        // Dropping z keeps n horizontal even where the curve climbs, and normalizing then keeps
        // each step of k exactly one pixel long. A tangent of (1, 0, 0) gives n = (0, -1, 0).
        const N3Vector n = N3VectorNormalize(N3VectorMake(t.y, -t.x, 0));
        const long w = pix->pwidth(), h = pix->pheight();
        // k and m are whole pixel steps from the curve point, so each point falls on one pixel and
        // no interpolation between pixels is needed to compare it. With a spacing of 0.5, k = 6 is
        // 3 units along n.
        const auto pointAt = [&](int k, int m) {
            return N3VectorAdd(c, N3VectorAdd(N3VectorScalarMultiply(n, k * sp), N3VectorMake(0, 0, m * sp)));
        };
        const auto hu = [&](N3Vector p) { return geometry().noiseFreeHu(mx::phantom::Point3{p.x, p.y, p.z}); };
        // Probes 0.8 to both sides along each patient axis, six points in all, and rejects the
        // point if one of them differs by more than 0.5. This leaves out points near an edge,
        // where the resampled value would be a mixture of two materials.
        const auto stable = [&](N3Vector p) {
            const float v = hu(p);
            for (int axis = 0; axis < 3; ++axis)
                for (double d : {-0.8, 0.8}) {
                    N3Vector q = p;
                    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) += d;
                    if (std::fabs(hu(q) - v) > 0.5f) return false;
                }
            return true;
        };
        int compared = 0, discriminating = 0;
        for (int k = -30; k <= 30; k += 3)
            for (int m = -24; m <= 24; m += 3) {
                const N3Vector p = pointAt(k, m);
                if (!stable(p)) continue;
                // Both image axes run against the frame: x falls as k grows, and y falls as z
                // rises because row 0 is the top. In an 80 by 80 image, k = 6 and m = 10 land on x
                // = 34, y = 30.
                const long x = w / 2 - k, y = h / 2 - m;
                // Has to be fatal and come before the read, since the index into the pixel buffer
                // is not checked otherwise. A column such as x = w + 1 would silently read from
                // the next row.
                ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
                const float value = pix->fImage()[y * w + x];
                EXPECT_NEAR(value, std::round(hu(p)), 1.0) << "k " << k << " m " << m << " s " << position;
                ++compared;
                // A picture with its sides swapped would show the value of (-k, m) here, and an
                // upside-down one that of (k, -m). Points where either differs by more than 100
                // are counted, because there the tolerance of 1 above cannot hide the mistake.
                if (std::fabs(hu(pointAt(-k, m)) - hu(p)) > 100 || std::fabs(hu(pointAt(k, -m)) - hu(p)) > 100)
                    ++discriminating;
            }
        // The grid has 21 by 17, or 357, candidates for each position, and unstable ones are
        // skipped. These minimums keep the test from passing when nearly all were skipped or when
        // none could reveal a mirrored image.
        EXPECT_GT(compared, 40);
        EXPECT_GT(discriminating, 5);
    }
}

TEST_F(CPRWindowTest, SectionPositionKeyPathFiresSynchronouslyAndFollowsAReplacedCurve) {
    drawArchCurve();
    std::vector<std::pair<QVariant, QVariant>> changes;
    controller->observe(QStringLiteral("self.curvedPath.transverseSectionPosition"),
                        [&](const platform::KeyValueChange& c) { changes.push_back({c.oldValue, c.newValue}); });
    const auto before = controller->middleTransverseView->curDCM();
    controller->curvedPath()->setTransverseSectionPosition(0.25f);
    // One set must give exactly one notification. The check is fatal because the next line indexes
    // the list.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0].second.toFloat(), 0.25f);
    // The sections were recomputed inside the setter.
    EXPECT_NEAR(controller->middleTransverseView->sectionPosition(), 0.25, 1e-6);
    EXPECT_NE(controller->middleTransverseView->curDCM(), before);
    EXPECT_FLOAT_EQ(controller->cprView->reformationView()->curvedPath()->transverseSectionPosition(), 0.25f);

    CPRCurvedPath replacement(controller->curvedPath()->nodes());
    replacement.setTransverseSectionPosition(0.75f);
    // Replaces an object in the middle of the observed key path. The observer must get the change
    // at the end of the path, from 0.25 to 0.75, and must then be attached to the new curve, which
    // the next setter call proves.
    controller->setCurvedPath(replacement);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[1].first.toFloat(), 0.25f);
    EXPECT_FLOAT_EQ(changes[1].second.toFloat(), 0.75f);
    controller->curvedPath()->setTransverseSectionPosition(0.6f);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FLOAT_EQ(changes[2].second.toFloat(), 0.6f);
    replacement.setTransverseSectionPosition(0.1f);  // the caller's curve is not the window's
    EXPECT_EQ(changes.size(), 3u);

    // The panoramic view's curve, edited by its user, is taken over by the window.
    controller->cprView->reformationView()->curvedPath()->setTransverseSectionPosition(0.4f);
    // The view edits its own copy, so the window learns of it through this call. The edit and the
    // call together must add just one change, taking the list from 3 to 4, and the sections must
    // follow.
    controller->CPRViewDidEditCurvedPath(controller->cprView->reformationView());
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FLOAT_EQ(changes[3].second.toFloat(), 0.4f);
    EXPECT_NEAR(controller->middleTransverseView->sectionPosition(), 0.4, 1e-6);
}

TEST_F(CPRWindowTest, SettingsAndCreationModeKeyPathsAndPanoramicFrameFire) {
    struct Case {
        QString keyPath;
        std::function<void()> set;
        QVariant expected;
    };
    // The paths are given both with and without the leading self, and both forms must resolve to
    // the same controller's properties.
    const std::vector<Case> cases = {
        {"self.straightenedCPRAngle", [&] { controller->setStraightenedCPRAngle(30.0); }, 30.0},
        {"self.clippingRangeMode", [&] { controller->setClippingRangeMode(1); }, 1},
        {"curvedPathCreationMode", [&] { controller->setCurvedPathCreationMode(true); }, true},
        {"self.clippingRangeThickness", [&] { controller->setClippingRangeThickness(4.0); }, 4.0},
    };
    for (const Case& c : cases) {
        std::vector<QVariant> seen;
        auto token = controller->observe(c.keyPath, [&](const platform::KeyValueChange& ch) { seen.push_back(ch.newValue); });
        ASSERT_TRUE(token.isActive()) << c.keyPath.toStdString();
        c.set();
        ASSERT_EQ(seen.size(), 1u) << c.keyPath.toStdString();
        EXPECT_EQ(seen[0], c.expected) << c.keyPath.toStdString();
        // The callback refers to seen, which ends with this pass of the loop, so the observation
        // has to be removed before the next setter runs.
        token.remove();
    }
    showWindow();
    CPRStraightenedView* pano = controller->cprView->reformationView();
    std::vector<QRect> frames;
    pano->observe(QStringLiteral("self.frame"), [&](const platform::KeyValueChange& ch) { frames.push_back(ch.newValue.toRect()); });
    // Moving this divider resizes the panoramic view, which is what changes the observed frame.
    controller->horizontalSplit1->setPositionOfDivider(300, 0);
    ASSERT_FALSE(frames.empty());
    // Only the last report is compared, since one move of the divider may resize the view more
    // than once.
    EXPECT_EQ(frames.back(), pano->frame());
}

TEST_F(CPRWindowTest, ToolIndexHookInstallsFiresAndIsRemoved) {
    std::vector<int> seen;
    // Bound to this one controller and run after the method, so it receives the index the method
    // was really called with.
    platform::HookToken after = platform::Hooks::after<void(int)>(
        controller.get(), "CPRController", "setToolIndex:", [&](CPRController*, const int& index) { seen.push_back(index); });
    ASSERT_TRUE(after);
    controller->setToolIndex(5);
    EXPECT_EQ(seen, std::vector<int>{5});
    EXPECT_EQ(controller->mprView2->currentTool(), 5);
    EXPECT_EQ(controller->middleTransverseView->currentTool(), 5);
    // A class-wide before-hook may replace the tool.
    platform::HookToken before = platform::Hooks::before<CPRController, void(int)>(
        "CPRController", "setToolIndex:", [](CPRController*, int& index) { if (index == 2) index = 1; });
    ASSERT_TRUE(before);
    // The before-hook gets the index by reference and turns 2 into 1 before the method body runs.
    // The controller then stores 1, and the after-hook records 1 as well, not the 2 that was
    // passed in.
    controller->setToolIndex(2);
    EXPECT_EQ(controller->toolIndex(), 1);
    EXPECT_EQ(seen, (std::vector<int>{5, 1}));
    EXPECT_TRUE(after.remove());
    EXPECT_TRUE(before.remove());
    // With both hooks removed the same call stores 2 unchanged, and the recorded list stays at its
    // two entries.
    controller->setToolIndex(2);
    EXPECT_EQ(controller->toolIndex(), 2);
    EXPECT_EQ(seen.size(), 2u);

    // Deleting the curve from an MPR view: a class-wide after-hook sees every deletion once.
    drawArchCurve();
    int deletions = 0;
    platform::HookToken del = platform::Hooks::after<CPRMPRDCMView, void()>(
        "CPRMPRDCMView", "deleteCurrentCurvedPath", [&](CPRMPRDCMView*) { ++deletions; });
    ASSERT_TRUE(del);
    // Deleting through one view empties the window's own curve, not just that view's copy, and the
    // panoramic picture goes with it.
    controller->mprView2->deleteCurrentCurvedPath();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(controller->curvedPath()->nodeCount(), 0);
    EXPECT_EQ(controller->cprView->reformationView()->curDCM(), nullptr);
}

TEST_F(CPRWindowTest, SplitViewConstraintAndCollapse) {
    showWindow();
    SplitView* vs = controller->verticalSplit;
    const double w = controller->window()->width();
    // Raises small positions of the first divider to a quarter of the width but lets 0 through,
    // since 0 is the request to collapse the pane. In a window 1200 wide, 40 becomes 300 while 0
    // stays 0.
    controller->setSplitViewConstraint([&](SplitView* split, double p, int index) {
        if (split == vs && index == 0 && p > 0 && p < w / 4) return w / 4;
        return p;
    });
    vs->dragDivider(40, 0);
    EXPECT_NEAR(vs->positionOfDividerAtIndex(0), w / 4, 1.0);
    EXPECT_FALSE(vs->isSubviewCollapsed(controller->horizontalSplit1));
    vs->dragDivider(0, 0);  // collapses the first pane
    EXPECT_TRUE(vs->isSubviewCollapsed(controller->horizontalSplit1));
    // Setting a position inside the range also opens the collapsed pane again.
    vs->setPositionOfDivider(600, 0);
    EXPECT_NEAR(vs->positionOfDividerAtIndex(0), 600, 1.0);

    SplitView* hs2 = controller->horizontalSplit2;
    ASSERT_EQ(hs2->numberOfDividers(), 2);
    // The second divider can move between the far edge of the first one and the end of the view
    // less its own thickness. With the first at 200, a thickness of 1 and a length of 900, that is
    // 201 to 899.
    const double min1 = hs2->minPossiblePositionOfDividerAtIndex(1);
    const double max1 = hs2->maxPossiblePositionOfDividerAtIndex(1);
    EXPECT_NEAR(min1, hs2->positionOfDividerAtIndex(0) + hs2->dividerThickness(), 0.5);
    EXPECT_NEAR(max1, hs2->length() - hs2->dividerThickness(), 0.5);
    hs2->setPositionOfDivider(max1 + 100, 1);  // beyond the range: the cluster collapses
    EXPECT_TRUE(hs2->isSubviewCollapsed(controller->clusterView));
    // At its lowest position the first divider leaves no room for the pane before it. The pane
    // between the dividers must stay open although both of its neighbours are now collapsed.
    hs2->setPositionOfDivider(hs2->minPossiblePositionOfDividerAtIndex(0), 0);
    EXPECT_TRUE(hs2->isSubviewCollapsed(controller->mprView1));
    EXPECT_FALSE(hs2->isSubviewCollapsed(controller->mprView3));
}

TEST_F(CPRWindowTest, ToolsMatrixAndRegionPopUpSelectTheWindowTool) {
    ButtonMatrix* m = controller->toolsMatrix;
    for (int tag : {0, 1, 2, 3, 4, 5, 12, 13, 14, 18, 28, 32}) {
        QAction* cell = m->cellWithTag(tag);
        ASSERT_NE(cell, nullptr) << tag;
        EXPECT_FALSE(cell->toolTip().isEmpty()) << tag;
    }
    // Clicks are addressed by column, not by tag, so the column of tag 2 is looked up first and
    // the test does not depend on the order of the cells.
    int column = -1;
    for (int c = 0; c < m->numberOfColumns(); ++c)
        if (ButtonMatrix::tagOfCell(m->cellAtColumn(c)) == 2) column = c;
    m->performClickOnColumn(column);
    EXPECT_EQ(controller->toolIndex(), 2);
    EXPECT_EQ(controller->bottomTransverseView->currentTool(), 2);
    // The opposite direction: a tool set on the controller must move the selection in the matrix.
    controller->setToolIndex(28);
    EXPECT_EQ(m->selectedTag(), 28);
    controller->setROIToolTag(12);
    EXPECT_EQ(controller->popupRoi->currentData().toInt(), 12);
    EXPECT_EQ(controller->toolIndex(), 12);
    EXPECT_EQ(controller->popupRoi->itemText(1), QStringLiteral("Length"));
}

TEST_F(CPRWindowTest, CurveToolClicksAddAndDragNodesOnTheAxialView) {
    showWindow();
    controller->setToolIndex(CPRCurvedPathTool);
    CPRMPRDCMView* view = controller->mprView2;
    QWidget* win = controller->window();
    // Rounds the view point to a whole pixel and maps it to window coordinates, as a real mouse
    // event carries them. Expected positions below must be computed from the same rounded point,
    // or they would be off by a fraction of a pixel.
    const auto click = [&](QPointF v, platform::EventType type, int clicks = 1) {
        const QPointF inWindow = view->mapTo(win, v.toPoint());
        auto e = platform::Event::mouseEvent(type, inWindow, platform::ModifierFlag::DeviceBase, clicks, 0, win);
        if (type == platform::EventType::LeftMouseDown) view->mouseDown(e);
        else if (type == platform::EventType::LeftMouseDragged) view->mouseDragged(e);
        else view->mouseUp(e);
    };
    // Click the arch centre line points, seen through the view.
    std::vector<QPointF> viewPoints;
    for (double s : {-20.0, -10.0, 0.0, 10.0, 20.0}) {
        // Takes the height of the MPR centre, so that the points lie in the plane the axial view
        // shows.
        const auto p = geometry().archPoint(s, 0, controller->mprCenter().z);
        const double d[3] = {p.x, p.y, p.z};
        viewPoints.push_back(view->ConvertFromDICOM2NSView(d));
    }
    for (const QPointF& v : viewPoints) {
        click(v, platform::EventType::LeftMouseDown);
        click(v, platform::EventType::LeftMouseUp);
    }
    EXPECT_TRUE(controller->curvedPathCreationMode());
    ASSERT_EQ(controller->curvedPath()->nodeCount(), 5);
    for (int i = 0; i < 5; ++i) {
        double expected[3];
        ASSERT_TRUE(view->ConvertFromNSView2DICOM(QPointF(viewPoints[i].toPoint()), expected));
        const N3Vector node = controller->curvedPath()->nodes()[i];
        EXPECT_NEAR(node.x, expected[0], 1e-6);
        EXPECT_NEAR(node.y, expected[1], 1e-6);
        // The height is compared with the centre the points were made from, not with the converted
        // click, and with a wider tolerance than x and y.
        EXPECT_NEAR(node.z, controller->mprCenter().z, 0.3);
    }
    click(viewPoints.back(), platform::EventType::LeftMouseDown, 2);  // ends the curve
    EXPECT_FALSE(controller->curvedPathCreationMode());
    ASSERT_NE(controller->cprView->reformationView()->curDCM(), nullptr);

    // A press on a node drags it.
    const QPointF from = viewPoints[2];
    const QPointF to = from + QPointF(0, 15);
    click(from, platform::EventType::LeftMouseDown);
    click(to, platform::EventType::LeftMouseDragged);
    click(to, platform::EventType::LeftMouseUp);
    // Still five nodes: neither the double press that ended the curve nor the press and drag on an
    // existing node may add one.
    ASSERT_EQ(controller->curvedPath()->nodeCount(), 5);
    double moved[3];
    view->ConvertFromNSView2DICOM(QPointF(to.toPoint()), moved);
    // The pointer moved straight down on the axial view, where the vertical direction is the
    // patient's y axis, so y is the coordinate that shows the drag.
    EXPECT_NEAR(controller->curvedPath()->nodes()[2].y, moved[1], 1e-6);

    controller->window()->grab().save(QStringLiteral("/tmp/cpr-window.png"));
}

TEST_F(CPRWindowTest, CurveFileRoundTrip) {
    drawArchCurve(5);
    controller->curvedPath()->setTransverseSectionPosition(0.35f);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("curve.path"));
    QString error;
    ASSERT_TRUE(controller->saveBezierPathToFile(file, &error)) << error.toStdString();
    auto back = CPRCurvedPath::curvedPathFromFile(file, &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    // The nodes are compared exactly, so the file has to keep the full precision of the
    // coordinates.
    EXPECT_TRUE(sameNodes(back->nodes(), controller->curvedPath()->nodes()));
    EXPECT_FLOAT_EQ(back->transverseSectionPosition(), 0.35f);
}

TEST_F(CPRWindowTest, WindowCloseIsAnsweredByTheDelegateAndHook) {
    showWindow();
    controller->setWindowShouldCloseDelegate([](CPRController*) { return false; });
    // Qt's close returns false when the close event is refused, and the window then stays on
    // screen.
    EXPECT_FALSE(controller->window()->close());
    EXPECT_TRUE(controller->window()->isVisible());
    // Replaces the method for this controller. The delegate that answers false is still set, so
    // the close below succeeds only if the hook's answer is the one that counts.
    platform::HookToken t = platform::Hooks::instead<bool(QObject*)>(
        controller.get(), "CPRController", "windowShouldClose:", [](CPRController*, QObject*&) { return true; });
    ASSERT_TRUE(t);
    EXPECT_TRUE(controller->window()->close());
}

}  // namespace
