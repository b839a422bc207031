// The workspace's hooks on the window's views, each acting while the run lasts and none after the
// stop: double clicks enlarge the clicked view, transverse drags reach the principal class, the
// transverse views keep a panned origin once, the panoramic wheel does nothing and a panoramic drag
// that reaches the left edge ends; nodes added to or moved on the window's curve keep the view depth
// of its last node (never on another window's curve); the MPR planes still move under the wheel,
// the keys and their lines.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/plugins/HostNotifications.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/services/MXGlobals.h"
#include "tests/support/plugin/WorkspaceFixture.h"

namespace {

using platform::Event;
using platform::EventType;
using workspacefx::WorkspaceTest;

class WorkspaceHooks : public WorkspaceTest {
protected:
    // A mouse event at an image point of a view.
    static Event eventAt(DCMView* view, EventType type, QPointF imagePoint, int clickCount) {
        const QPointF inView = view->ConvertFromGL2NSView(imagePoint);
        const QPointF inWindow = inView + QPointF(view->mapTo(view->window(), QPoint(0, 0)));
        return Event::mouseEvent(type, inWindow, platform::ModifierFlag::DeviceBase, clickCount, 1.0, view->window());
    }
    static QPointF imageCentre(DCMView* view) {
        return QPointF(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
    }
    // A region of a view tagged with a comment, around the image centre.
    static ROIPtr lineAtCentre(DCMView* view, const QString& comment) {
        const QPointF c = imageCentre(view);
        auto line = std::make_shared<ROI>(5, view->pixelSpacingX(), view->pixelSpacingY(), QPointF(0, 0));
        line->setPoints({MyPoint::point(c - QPointF(0, 20)), MyPoint::point(c + QPointF(0, 20))});
        line->setComments(comment);
        view->curRoiList().push_back(line);
        return line;
    }
    // The window's curve with the axial image moved 5 mm above its nodes, and the node a click at
    // the view's centre would add without any hook.
    N3Vector prepareOffPlaneAxialImage(CPRController* c) {
        N3Vector centre = c->mprCenter();
        centre.z = c->curvedPath()->nodes().back().z + 5.0;
        c->setMprCenter(centre);
        const N3AffineTransform m = c->mprView2->viewToDicomTransform();
        return N3VectorApplyTransform(N3VectorMake(c->mprView2->width() / 2.0, c->mprView2->height() / 2.0, 0.0), m);
    }
    void addNodeAtCentre(CPRController* c) {
        c->curvedPath()->addNode(platform::Point2D{c->mprView2->width() / 2.0, c->mprView2->height() / 2.0},
                                 c->mprView2->viewToDicomTransform());
    }
};

TEST_F(WorkspaceHooks, DoubleClicksOnTheMprViewsEnlargeThemExceptForTheCurveAndTextTools) {
    startOnCurve();
    CPRController* c = controller();
    struct Case {
        int tool;
        int clicks;
        bool zooms;
    };
    for (const Case& k : {Case{5, 2, true}, Case{1, 2, true}, Case{28, 2, false}, Case{13, 2, false}, Case{5, 1, false}}) {
        for (CPRMPRDCMView* view : {c->mprView1, c->mprView2, c->mprView3}) {
            SCOPED_TRACE(::testing::Message() << "tool " << k.tool << ", " << k.clicks << " click(s), orientation " << int(view->orientation()));
            view->setCurrentTool(k.tool);
            view->mouseDown(eventAt(view, EventType::LeftMouseDown, imageCentre(view), k.clicks));
            view->mouseUp(eventAt(view, EventType::LeftMouseUp, imageCentre(view), k.clicks));
            mxtest::clock().drain();
            EXPECT_EQ(extensions()->splitViews().isFrameZoomed(), k.zooms);
            if (extensions()->splitViews().isFrameZoomed()) extensions()->splitViews().frameZoomMprView(view);
            settle();
            view->curRoiList().clear();
        }
    }
}

TEST_F(WorkspaceHooks, DoubleClicksOnTheTransverseViewsEnlargeTheMiddleOneUnlessARegionToolEditsARegion) {
    startOnCurve();
    CPRTransverseView* middle = controller()->middleTransverseView;
    struct Case {
        const char* name;
        int tool;
        const char* comment;  // of the region under the click; null: no region
        bool zooms;
    };
    const Case cases[] = {
        {"nothing under the click", 5, nullptr, true},
        {"the implant axis with the length tool", 5, mx::MXROICommentImplantGuideTitle, true},
        {"another region with the length tool", 5, "a measure", false},
        {"another region with the move tool", 1, "a measure", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        middle->curRoiList().clear();
        if (k.comment) lineAtCentre(middle, QString::fromLatin1(k.comment));
        middle->setCurrentTool(k.tool);
        middle->mouseDown(eventAt(middle, EventType::LeftMouseDown, imageCentre(middle), 2));
        mxtest::clock().drain();
        settle();
        EXPECT_EQ(extensions()->splitViews().isMiddleTransverseViewZoomed(), k.zooms);
        if (extensions()->splitViews().isMiddleTransverseViewZoomed()) extensions()->splitViews().frameZoomMiddleTransverseView();
        settle();
    }
}

TEST_F(WorkspaceHooks, ADoubleClickOnThePanoramicViewEnlargesItUnlessOnARegion) {
    startOnCurve();
    CPRStraightenedView* view = panoramic();
    view->setCurrentTool(5);
    ROIPtr line = lineAtCentre(view, QStringLiteral("a measure"));
    view->mouseDown(eventAt(view, EventType::LeftMouseDown, imageCentre(view), 2));
    mxtest::clock().drain();
    EXPECT_FALSE(extensions()->splitViews().isCPRViewFrameZoomed());
    view->curRoiList().clear();
    view->mouseDown(eventAt(view, EventType::LeftMouseDown, imageCentre(view), 2));
    mxtest::clock().drain();
    EXPECT_TRUE(extensions()->splitViews().isCPRViewFrameZoomed());
}

TEST_F(WorkspaceHooks, ATransverseDragReachesThePrincipalClass) {
    startOnCurve();
    CPRTransverseView* middle = controller()->middleTransverseView;
    middle->setCurrentTool(1);
    mx::MXGlobals::transverseViewIsDragging = false;
    middle->mouseDown(eventAt(middle, EventType::LeftMouseDown, imageCentre(middle), 1));
    middle->mouseDragged(eventAt(middle, EventType::LeftMouseDragged, imageCentre(middle) + QPointF(0, 10), 1));
    EXPECT_FALSE(mx::MXGlobals::transverseViewIsDragging);  // handed over on the main queue
    mxtest::clock().drain();
    EXPECT_TRUE(mx::MXGlobals::transverseViewIsDragging);
    mx::MXGlobals::transverseViewIsDragging = false;
}

TEST_F(WorkspaceHooks, ATransverseViewKeepsItsPannedOriginOnce) {
    startOnCurve();
    struct Case {
        CPRTransverseView* view;
        std::function<void(bool)> setFlag;
        std::function<bool()> flag;
    };
    const Case cases[] = {
        {controller()->topTransverseView, [&](bool f) { filter->cprExtensions()->hooks().setTopTransverseViewDidDrag(f); }, [&] { return filter->cprExtensions()->hooks().topTransverseViewDidDrag(); }},
        {controller()->middleTransverseView, [&](bool f) { filter->cprExtensions()->hooks().setMiddleTransverseViewDidDrag(f); }, [&] { return filter->cprExtensions()->hooks().middleTransverseViewDidDrag(); }},
        {controller()->bottomTransverseView, [&](bool f) { filter->cprExtensions()->hooks().setBottomTransverseViewDidDrag(f); }, [&] { return filter->cprExtensions()->hooks().bottomTransverseViewDidDrag(); }},
    };
    for (const Case& k : cases) {
        filter->cprExtensions()->hooks().setTransverseViewOriginX(12.5f);
        k.setFlag(true);
        k.view->setOriginX(0.0f, 3.0f);
        EXPECT_FLOAT_EQ(float(k.view->origin().x()), 12.5f);
        EXPECT_FLOAT_EQ(float(k.view->origin().y()), 3.0f);
        mxtest::clock().drain();
        EXPECT_FALSE(k.flag());
        k.view->setOriginX(0.0f, 3.0f);  // the next reset is applied as given
        EXPECT_FLOAT_EQ(float(k.view->origin().x()), 0.0f);
        k.setFlag(true);
        k.view->setOriginX(4.0f, 3.0f);  // only a reset to 0 is replaced
        EXPECT_FLOAT_EQ(float(k.view->origin().x()), 4.0f);
        k.setFlag(false);
    }
}

TEST_F(WorkspaceHooks, TheWheelDoesNothingOnThePanoramicView) {
    startOnCurve();
    CPRStraightenedView* view = panoramic();
    // Two images, so that the host's wheel would browse them.
    auto list = std::make_shared<DCMPixList>(DCMPixList{view->dcmPixList()->front(), view->dcmPixList()->front()});
    view->setPixels(list, nullptr);
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(view->curImage(), 0);
    stop();
    view->setPixels(list, nullptr);
    QApplication::sendEvent(view, &wheel);  // the host's own wheel once the run is over
    EXPECT_EQ(view->curImage(), 1);
}

TEST_F(WorkspaceHooks, APanoramicDragThatReachesTheLeftEdgeEnds) {
    startOnCurve();
    CPRStraightenedView* view = panoramic();
    view->setCurrentTool(5);
    struct Case {
        double edgeX;
        bool ends;
    };
    for (const Case& k : {Case{1.0, false}, Case{0.5, true}}) {
        SCOPED_TRACE(::testing::Message() << "drag to x " << k.edgeX);
        int selected = 0;
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(OsirixROISelectedNotification), nullptr, this, [&](const platform::Notification&) { ++selected; });
        const QPointF start = imageCentre(view);
        view->mouseDown(eventAt(view, EventType::LeftMouseDown, start, 1));
        view->mouseDragged(eventAt(view, EventType::LeftMouseDragged, QPointF(5.0, start.y() + 10.0), 1));
        ASSERT_EQ(selected, 0);
        view->mouseDragged(eventAt(view, EventType::LeftMouseDragged, QPointF(k.edgeX, start.y()), 1));
        EXPECT_EQ(selected, k.ends ? 1 : 0);  // a line drawn to the edge is finished there
        view->mouseUp(eventAt(view, EventType::LeftMouseUp, QPointF(k.edgeX, start.y()), 1));
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        view->curRoiList().clear();
    }
}

// Nodes added to the window's curve: at the view depth of the last node, or a copy of it after a
// declined curve edit; another window's curve keeps the node its own view gives.
TEST_F(WorkspaceHooks, AddedNodesKeepTheDepthOfTheLastNodeOnThisWindowsCurveOnly) {
    startOnCurve();
    CPRController* c = controller();
    const N3Vector plain = prepareOffPlaneAxialImage(c);
    const N3Vector last = c->curvedPath()->nodes().back();
    addNodeAtCentre(c);
    const N3Vector added = c->curvedPath()->nodes().back();
    EXPECT_NEAR(added.z, last.z, 1e-9);
    EXPECT_NEAR(added.x, plain.x, 1e-9);
    EXPECT_NEAR(added.y, plain.y, 1e-9);

    filter->cprExtensions()->hooks().setShouldRestoreCurvedPath(true);
    addNodeAtCentre(c);
    EXPECT_LT(N3VectorDistance(c->curvedPath()->nodes().back(), added), 1e-9);
    filter->cprExtensions()->hooks().setShouldRestoreCurvedPath(false);

    CPRController other(pluginfx::phantom().series.pixList, pluginfx::phantom().series.volumeData);
    other.setCurvedPath(CPRCurvedPath(pluginfx::archNodes(3)));
    const N3Vector otherPlain = prepareOffPlaneAxialImage(&other);
    addNodeAtCentre(&other);
    EXPECT_LT(N3VectorDistance(other.curvedPath()->nodes().back(), otherPlain), 1e-9);

    // After the stop the window's own curve takes the node as given too.
    stop();
    const N3Vector afterStop = prepareOffPlaneAxialImage(c);
    addNodeAtCentre(c);
    EXPECT_LT(N3VectorDistance(c->curvedPath()->nodes().back(), afterStop), 1e-9);
}

TEST_F(WorkspaceHooks, MovedNodesKeepTheDepthOfTheLastNodeWhileTheMoveHookIsInstalled) {
    startOnCurve();
    CPRController* c = controller();
    const N3Vector plain = prepareOffPlaneAxialImage(c);
    const double lastZ = c->curvedPath()->nodes().back().z;
    const auto moveSecondNode = [&] {
        c->curvedPath()->moveControlToken(1, platform::Point2D{c->mprView2->width() / 2.0, c->mprView2->height() / 2.0},
                                          c->mprView2->viewToDicomTransform());
        return c->curvedPath()->nodes()[1];
    };
    EXPECT_NEAR(moveSecondNode().z, plain.z, 1e-9);  // the start installs no move hook
    extensions()->hooks().hookNodeMove();
    EXPECT_NEAR(moveSecondNode().z, lastZ, 1e-9);
    extensions()->hooks().removeHookNodeMove();
    EXPECT_NEAR(moveSecondNode().z, plain.z, 1e-9);
    extensions()->hooks().removeHookNodeMove();  // nothing left to remove
}

// In the workspace the MPR planes move as in the host's window: the window opens on the viewer's
// slice, the wheel and the keys of the axial view reach the host past the plug-in, a curve tool
// click on a plane's line still draws the curve (at the axial plane's height, the second node
// through the depth hook), and with the implant tool (host tool 5) a plane's line can be dragged.
TEST_F(WorkspaceHooks, MprPlanesMoveAndTheCurveToolStillDrawsOnTheirLines) {
    viewer->setImageIndex(viewer->getNumberOfImages() / 4);  // far below the middle slice
    ASSERT_EQ(startWithoutCurve(), 0);
    settle();
    CPRController* c = controller();
    CPRMPRDCMView* axial = c->mprView2;
    const double sliceZ = viewer->pixList()->at(size_t(viewer->imageIndex()))->originZ();
    EXPECT_DOUBLE_EQ(c->mprPlanePosition(MprOrientation::Axial), sliceZ);
    EXPECT_DOUBLE_EQ(axial->curDCM()->originZ(), sliceZ);

    // The user's events come a second apart (the plug-in swallows some within 0.3 s of another).
    ulong time = 100000;
    const auto send = [&time](QWidget* w, QInputEvent& event) {
        time += 1000;
        event.setTimestamp(time);
        QApplication::sendEvent(w, &event);
    };
    const double step = c->mprSliceThickness(MprOrientation::Axial);
    const QPointF centre(axial->width() / 2.0, axial->height() / 2.0);
    QWheelEvent wheel(centre, axial->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    send(axial, wheel);
    EXPECT_NEAR(c->mprPlanePosition(MprOrientation::Axial), sliceZ + step, 1e-9);
    axial->setFocus();
    for (const auto& [key, slices] : {std::pair{int(Qt::Key_Up), 2}, {int(Qt::Key_PageUp), 12}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        send(axial, press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        send(axial, release);
        EXPECT_NEAR(c->mprPlanePosition(MprOrientation::Axial), sliceZ + slices * step, 1e-9) << "key " << key;
    }
    const double z = sliceZ + 12 * step;
    EXPECT_NEAR(c->mprPlanePosition(MprOrientation::Axial), z, 1e-9);
    EXPECT_NEAR(axial->curDCM()->originZ(), z, 1e-9);

    const auto mouse = [&send](QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, QPointF(w->mapTo(w->window(), QPoint(0, 0))) + pos,
                          QPointF(w->mapToGlobal(QPoint(0, 0))) + pos, button, buttons, Qt::NoModifier);
        send(w, event);
    };
    // A point of a plane's line well away from the other line (where both lines cross, a press
    // takes the nearer one).
    const auto lineMiddle = [&](MprOrientation plane) {
        const std::vector<CPRMPRDCMView::PlaneLine> lines = axial->planeLines();
        for (const CPRMPRDCMView::PlaneLine& line : lines) {
            if (line.plane != plane) continue;
            QPointF best;
            double farthest = -1.0;
            for (double t : {0.2, 0.3, 0.7, 0.8}) {
                const QPointF p = line.from + t * (line.to - line.from);
                for (const CPRMPRDCMView::PlaneLine& other : lines) {
                    if (other.plane == plane) continue;
                    const QPointF d = other.to - other.from;
                    const double across = std::fabs(d.x() * (p.y() - other.from.y()) - d.y() * (p.x() - other.from.x())) /
                                          std::hypot(d.x(), d.y());
                    if (across > farthest) {
                        farthest = across;
                        best = p;
                    }
                }
            }
            return best;
        }
        ADD_FAILURE() << "no line";
        return QPointF();
    };
    // The curve tool, chosen in the tools matrix, on the two lines: two nodes.
    c->setToolIndex(28);
    ASSERT_EQ(axial->currentTool(), 28);
    for (MprOrientation plane : {MprOrientation::Coronal, MprOrientation::Sagittal}) {
        const QPointF at = lineMiddle(plane);
        ASSERT_TRUE(axial->planeLineAt(at));
        mouse(axial, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(axial, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_EQ(c->curvedPath()->nodeCount(), 2);
    for (const N3Vector& node : c->curvedPath()->nodes()) EXPECT_NEAR(node.z, z, 1e-6);
    EXPECT_NEAR(c->mprPlanePosition(MprOrientation::Axial), z, 1e-9);

    // The implant tool: the views are on the length tool, and a drag on the coronal line moves it.
    extensions()->tools().setMXTool(1001);
    ASSERT_EQ(axial->currentTool(), 5);
    const QPointF from = lineMiddle(MprOrientation::Coronal), to = from + QPointF(0, 30);
    mouse(axial, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(axial, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(axial, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    double under[3];
    ASSERT_TRUE(axial->ConvertFromNSView2DICOM(to, under));
    EXPECT_NEAR(c->mprPlanePosition(MprOrientation::Coronal), under[1], 1e-6);
    EXPECT_TRUE(axial->curRoiList().empty());
}

TEST_F(WorkspaceHooks, NoHookIsLeftAfterTheStop) {
    startOnCurve();
    EXPECT_EQ(extensions()->hooks().hookTokens().size(), 16u);  // 1 + 2 + 3 x 2 + 1 + 1 + 3 + 1 + 1
    for (const platform::HookToken& token : extensions()->hooks().hookTokens()) EXPECT_TRUE(token.isInstalled());
    extensions()->hooks().hookNodeMove();
    EXPECT_GT(platform::Hooks::installedCount(), 16);
    stop();
    EXPECT_EQ(platform::Hooks::installedCount(), 0);
    // A double click on the curve-drawing view is the host's again.
    CPRMPRDCMView* view = controller()->mprView2;
    view->setCurrentTool(1);
    view->mouseDown(eventAt(view, EventType::LeftMouseDown, imageCentre(view), 2));
    mxtest::clock().drain();
    EXPECT_FALSE(controller()->verticalSplit->isSubviewCollapsed(controller()->horizontalSplit2));
}

}  // namespace
