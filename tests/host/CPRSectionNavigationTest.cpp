// Moving the transverse sections along the curve as a user does, through the views' own Qt events:
// a click on the panoramic view puts them there, a press on the middle section's mark (or with
// the scroll tool) drags them along, presses that draw or edit regions and drags of the other tools
// leave them, and the wheel and Page Up / Page Down over any transverse view step along the curve;
// always within the curve's ends. Every move goes through the window curve's section position, so
// its observers follow, and the sections show the images of their new place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/records/CPRCurvedPath.h"
#include "host/records/ROI.h"
#include "tests/support/host/CPRWindowFixture.h"
#include "tests/support/host/InputFixtures.h"

namespace {

using inputfx::click;
using inputfx::sendMouse;

void turnWheel(QWidget* w, int angle) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(p, QPointF(w->mapToGlobal(QPoint(0, 0))) + p, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

class CPRSectionNavigation : public mxtest::CPRWindowFixture {
protected:
    void SetUp() override {
        CPRWindowFixture::SetUp();
        showWindow();
        drawArchCurve();
        panoramic = controller->cprView->reformationView();
        ASSERT_NE(panoramic->curDCM(), nullptr);
        // The whole picture, half as large as fitted, in the middle of the view: there is view to the
        // left and to the right of the curve's ends.
        panoramic->scaleToFit();
        panoramic->setScaleValue(panoramic->scaleValue() / 2.0f);
        // Every change of the window curve's position, as an observer of the window sees it.
        controller->observe(QStringLiteral("self.curvedPath.transverseSectionPosition"),
                            [this](const platform::KeyValueChange& c) { told.push_back(c.newValue.toFloat()); });
        controller->curvedPath()->setTransverseSectionPosition(0.5f);
        told.clear();
    }

    float position() const { return controller->curvedPath()->transverseSectionPosition(); }
    // The view point of the panoramic image at relative position s along the curve (mid-height).
    QPointF panoramicPoint(double s) const {
        const DCMPix* pix = panoramic->curDCM();
        return panoramic->ConvertFromGL2NSView(QPointF(double(pix->pwidth()) * s, double(pix->pheight()) / 2.0));
    }
    // The sections show their images at `s`: each view's own position and a new image of it.
    void expectSectionsAt(double s) {
        const double length = controller->curvedPath()->bezierPath().length();
        const double ds = controller->curvedPath()->transverseSectionSpacing() / length;
        EXPECT_NEAR(controller->middleTransverseView->sectionPosition(), s, 1e-6);
        EXPECT_NEAR(controller->topTransverseView->sectionPosition(), s - ds, 1e-6);
        EXPECT_NEAR(controller->bottomTransverseView->sectionPosition(), s + ds, 1e-6);
        EXPECT_FLOAT_EQ(panoramic->curvedPath()->transverseSectionPosition(), float(s));
        EXPECT_FLOAT_EQ(controller->middleTransverseView->curvedPath()->transverseSectionPosition(), float(s));
    }

    CPRStraightenedView* panoramic = nullptr;
    std::vector<float> told;
};

// A click on the panoramic view with any tool whose click draws nothing puts the sections at the
// clicked place: the curve's start, middle and end, and past either end of the picture (kept at
// the end); the picture mirrored left to right too.
TEST_F(CPRSectionNavigation, AClickOnThePanoramicPutsTheSectionsThere) {
    struct Case {
        const char* name;
        int tool;
        double clickAt;  // relative position of the clicked image point
        double expected;
        bool mirrored;
    };
    const std::vector<Case> cases = {
        {"window level, the middle", DCMToolWindowLevel, 0.5, 0.5, false},
        {"move, a quarter", DCMToolMove, 0.25, 0.25, false},
        {"zoom, three quarters", DCMToolZoom, 0.75, 0.75, false},
        {"length line, near the start", DCMToolLength, 0.02, 0.02, false},
        {"curve tool, near the end", 28, 0.97, 0.97, false},
        {"the start", DCMToolWindowLevel, 0.0, 0.0, false},
        {"the end", DCMToolWindowLevel, 1.0, 1.0, false},
        {"left of the picture", DCMToolLength, -0.2, 0.0, false},
        {"right of the picture", DCMToolMove, 1.2, 1.0, false},
        {"mirrored, a fifth", DCMToolWindowLevel, 0.2, 0.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panoramic->setXFlipped(c.mirrored);
        controller->setToolIndex(c.tool);
        controller->curvedPath()->setTransverseSectionPosition(c.expected < 0.5 ? 0.6f : 0.4f);
        const DCMPix* before = controller->middleTransverseView->curDCM();
        told.clear();
        const size_t regions = panoramic->curRoiList().size();
        click(panoramic, panoramicPoint(c.clickAt));
        EXPECT_NEAR(position(), c.expected, 1e-4);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_FLOAT_EQ(told.front(), position());
        expectSectionsAt(position());
        EXPECT_NE(controller->middleTransverseView->curDCM(), before);
        // The click drew nothing.
        EXPECT_EQ(panoramic->curRoiList().size(), regions);
    }
}

// A click whose hand shook by a pixel or two between the press and the release is a click all the
// same: with the length tool it draws no tiny line and puts the sections there, near either end of
// the picture (2 px from it) and in the middle, the picture mirrored or not.
TEST_F(CPRSectionNavigation, AClickThatShookABitStillPutsTheSectionsThere) {
    controller->setToolIndex(DCMToolLength);
    for (const bool mirrored : {false, true}) {
        panoramic->setXFlipped(mirrored);
        const double pixel = 1.0 / double(panoramic->curDCM()->pwidth()) * std::fabs(panoramic->ConvertFromNSView2GL(QPointF(0, 0)).x() -
                                                                                       panoramic->ConvertFromNSView2GL(QPointF(1, 0)).x());
        for (const double at : {2.0 * pixel, 0.5, 1.0 - 2.0 * pixel}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(mirrored ? "mirrored" : "as drawn").arg(at).toStdString());
            controller->curvedPath()->setTransverseSectionPosition(at < 0.5 ? 0.6f : 0.4f);
            const size_t regions = panoramic->curRoiList().size();
            const QPointF p = panoramicPoint(at);
            inputfx::drag(panoramic, p, p + QPointF(mirrored ? -2.0 : 2.0, 1.0));
            EXPECT_NEAR(position(), at, 3.0 * pixel);
            EXPECT_EQ(panoramic->curRoiList().size(), regions) << "the click drew nothing";
        }
    }
    // Further than a click: the tool draws its line, the sections stay.
    controller->curvedPath()->setTransverseSectionPosition(0.4f);
    const size_t regions = panoramic->curRoiList().size();
    inputfx::drag(panoramic, panoramicPoint(0.7), panoramicPoint(0.7) + QPointF(0.0, 20.0));
    EXPECT_FLOAT_EQ(position(), 0.4f);
    EXPECT_EQ(panoramic->curRoiList().size(), regions + 1);
}

// A press on the middle section's mark drags the sections along with any tool, following the
// pointer while the button is down, up to the curve's ends; with the scroll tool a press anywhere
// does. A drag of another tool elsewhere does what the tool does and leaves the sections.
TEST_F(CPRSectionNavigation, ADragOnTheMarkMovesTheSectionsAlongAndOtherDragsKeepTheirTool) {
    for (const int tool : {int(DCMToolWindowLevel), int(DCMToolLength), int(DCMToolMove)}) {
        SCOPED_TRACE(tool);
        controller->setToolIndex(tool);
        controller->curvedPath()->setTransverseSectionPosition(0.3f);
        const size_t regions = panoramic->curRoiList().size();
        // A pixel beside the mark still takes it.
        const QPointF from = panoramicPoint(0.3) + QPointF(2.0, 0.0);
        sendMouse(panoramic, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(panoramic->isDraggingSection());
        sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(0.45), Qt::NoButton, Qt::LeftButton);
        EXPECT_NEAR(position(), 0.45, 1e-4);
        expectSectionsAt(position());
        sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(1.3), Qt::NoButton, Qt::LeftButton);
        EXPECT_FLOAT_EQ(position(), 1.0f);
        sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(0.6), Qt::NoButton, Qt::LeftButton);
        sendMouse(panoramic, QEvent::MouseButtonRelease, panoramicPoint(0.6), Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(panoramic->isDraggingSection());
        EXPECT_NEAR(position(), 0.6, 1e-4);
        expectSectionsAt(position());
        EXPECT_EQ(panoramic->curRoiList().size(), regions);
        // A move without the button moves nothing.
        sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(0.2), Qt::NoButton, Qt::NoButton);
        EXPECT_NEAR(position(), 0.6, 1e-4);
    }

    // The mark takes presses up to 4 view pixels away, on either side.
    controller->setToolIndex(DCMToolWindowLevel);
    for (const double offset : {-3.9, 3.9, -4.6, 4.6}) {
        SCOPED_TRACE(offset);
        const bool takes = std::fabs(offset) < 4.0;
        controller->curvedPath()->setTransverseSectionPosition(0.3f);
        const QPointF at = panoramicPoint(0.3) + QPointF(offset, 0.0);
        sendMouse(panoramic, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(panoramic->isDraggingSection(), takes);
        sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(0.6), Qt::NoButton, Qt::LeftButton);
        sendMouse(panoramic, QEvent::MouseButtonRelease, panoramicPoint(0.6), Qt::LeftButton, Qt::NoButton);
        EXPECT_NEAR(position(), takes ? 0.6 : 0.3, 1e-4);
    }

    // A release far from the last place the pointer was reported at: the sections end there.
    controller->curvedPath()->setTransverseSectionPosition(0.3f);
    sendMouse(panoramic, QEvent::MouseButtonPress, panoramicPoint(0.3), Qt::LeftButton, Qt::LeftButton);
    sendMouse(panoramic, QEvent::MouseButtonRelease, panoramicPoint(0.7), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(position(), 0.7, 1e-4);

    // The scroll tool: from anywhere, to the curve's start.
    controller->setToolIndex(DCMToolScroll);
    sendMouse(panoramic, QEvent::MouseButtonPress, panoramicPoint(0.8), Qt::LeftButton, Qt::LeftButton);
    EXPECT_NEAR(position(), 0.8, 1e-4);
    sendMouse(panoramic, QEvent::MouseMove, panoramicPoint(-0.3), Qt::NoButton, Qt::LeftButton);
    sendMouse(panoramic, QEvent::MouseButtonRelease, panoramicPoint(-0.3), Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(position(), 0.0f);
    expectSectionsAt(0.0);

    // Away from the mark, the other tools: the window level changes, a line is drawn, the picture
    // pans; the sections stay.
    controller->curvedPath()->setTransverseSectionPosition(0.5f);
    told.clear();
    controller->setToolIndex(DCMToolWindowLevel);
    const float level = panoramic->curWL();
    inputfx::drag(panoramic, panoramicPoint(0.7), panoramicPoint(0.7) + QPointF(0, 40));
    EXPECT_NE(panoramic->curWL(), level);
    controller->setToolIndex(DCMToolLength);
    const size_t regions = panoramic->curRoiList().size();
    inputfx::drag(panoramic, panoramicPoint(0.7), panoramicPoint(0.8));
    ASSERT_EQ(panoramic->curRoiList().size(), regions + 1);
    EXPECT_EQ(panoramic->curRoiList().back()->type(), ROITypeLength);
    controller->setToolIndex(DCMToolMove);
    const QPointF origin = panoramic->origin();
    inputfx::drag(panoramic, panoramicPoint(0.2), panoramicPoint(0.2) + QPointF(30, 0));
    EXPECT_NE(panoramic->origin(), origin);
    EXPECT_FLOAT_EQ(position(), 0.5f);
    EXPECT_TRUE(told.empty());
}

// Clicks that deal with a region leave the sections: a click on a line with a region tool selects
// it, a click with the text or the 2D point tool draws one, a polygon's clicks add its points.
TEST_F(CPRSectionNavigation, ClicksThatDealWithARegionLeaveTheSections) {
    controller->setToolIndex(DCMToolLength);
    inputfx::drag(panoramic, panoramicPoint(0.7), panoramicPoint(0.8));
    const ROIPtr line = panoramic->curRoiList().back();
    ASSERT_EQ(line->type(), ROITypeLength);
    told.clear();
    click(panoramic, panoramicPoint(0.75));
    EXPECT_NE(line->ROImode(), ROIModeRest);
    for (const auto& [tool, at] : {std::pair{int(DCMToolText), 0.2}, std::pair{int(DCMToolPoint2D), 0.4}}) {
        SCOPED_TRACE(tool);
        controller->setToolIndex(tool);
        const size_t regions = panoramic->curRoiList().size();
        click(panoramic, panoramicPoint(at));
        EXPECT_EQ(panoramic->curRoiList().size(), regions + 1);
    }
    controller->setToolIndex(DCMToolClosedPolygon);
    click(panoramic, panoramicPoint(0.1));
    click(panoramic, panoramicPoint(0.15));
    EXPECT_TRUE(panoramic->isDrawingPolygon());
    EXPECT_FLOAT_EQ(position(), 0.5f);
    EXPECT_TRUE(told.empty());
}

// The wheel over any transverse view steps one hundredth of the curve per notch (turned away: to
// the end), Page Up and Page Down ten; from the middle, and at both ends, where they stop.
TEST_F(CPRSectionNavigation, WheelAndPageKeysOverATransverseViewStepAlongTheCurve) {
    struct Input {
        const char* name;
        int key;    // 0: the wheel
        int angle;  // eighths of a degree, 120 a notch
        double from, to;
    };
    const std::vector<Input> inputs = {
        {"wheel away", 0, 120, 0.5, 0.51},           {"wheel towards", 0, -120, 0.5, 0.49},
        {"wheel 3 notches", 0, 360, 0.5, 0.53},      {"Page Up", Qt::Key_PageUp, 0, 0.5, 0.6},
        {"Page Down", Qt::Key_PageDown, 0, 0.5, 0.4}, {"wheel away at the end", 0, 120, 1.0, 1.0},
        {"wheel away near the end", 0, 120, 0.995, 1.0}, {"wheel towards at the start", 0, -120, 0.0, 0.0},
        {"Page Down near the start", Qt::Key_PageDown, 0, 0.05, 0.0}, {"Page Up near the end", Qt::Key_PageUp, 0, 0.95, 1.0},
        {"wheel away from the start", 0, 120, 0.0, 0.01}, {"wheel without a turn", 0, 0, 0.5, 0.5},
    };
    for (CPRTransverseView* view : {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView}) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(input.name) + " over section type " + std::to_string(view->sectionType()));
            controller->curvedPath()->setTransverseSectionPosition(float(input.from));
            const DCMPix* before = controller->middleTransverseView->curDCM();
            told.clear();
            if (input.key)
                inputfx::pressKey(view, input.key);
            else
                turnWheel(view, input.angle);
            EXPECT_NEAR(position(), input.to, 1e-5);
            expectSectionsAt(position());
            if (input.key == 0 && input.angle == 0) {
                EXPECT_TRUE(told.empty());
                continue;
            }
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(controller->middleTransverseView->curDCM(), before);
        }
    }
    // Up and Down browse nothing in a transverse view: the sections stay.
    controller->curvedPath()->setTransverseSectionPosition(0.5f);
    told.clear();
    inputfx::pressKey(controller->middleTransverseView, Qt::Key_Up);
    inputfx::pressKey(controller->middleTransverseView, Qt::Key_Down);
    EXPECT_FLOAT_EQ(position(), 0.5f);
    EXPECT_TRUE(told.empty());
}

// A high-resolution wheel or a touchpad sends a notch as several small deltas: they are gathered
// and the sections step once per whole notch, whichever way they are turned.
TEST_F(CPRSectionNavigation, SmallWheelDeltasStepOncePerWholeNotch) {
    struct Case {
        const char* name;
        std::vector<int> angles;  // eighths of a degree, sent one after the other
        double to;                // from 0.5
    };
    const std::vector<Case> cases = {
        {"a notch in 8 deltas", std::vector<int>(8, 15), 0.51},
        {"half a notch", std::vector<int>(4, 15), 0.5},
        {"just short of a notch", {60, 59}, 0.5},
        {"a notch and a half in 12 deltas", std::vector<int>(12, 15), 0.51},
        {"two notches in 16 deltas", std::vector<int>(16, 15), 0.52},
        {"a notch towards in 8 deltas", std::vector<int>(8, -15), 0.49},
        {"half a notch away, then a notch towards", {15, 15, 15, 15, -60, -60}, 0.49},
        {"a notch and a whole notch", {120, 60, 60}, 0.52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view state for each case: the turn left over from the last case is spent first.
        controller->curvedPath()->setTransverseSectionPosition(0.5f);
        turnWheel(controller->topTransverseView, 120);
        turnWheel(controller->topTransverseView, -120);
        controller->curvedPath()->setTransverseSectionPosition(0.5f);
        for (int angle : c.angles) turnWheel(controller->topTransverseView, angle);
        EXPECT_NEAR(position(), c.to, 1e-5);
        expectSectionsAt(position());
    }
}

// Page Up and Page Down go to the transverse view the pointer is over, without a click on it first;
// a field the user types into keeps the keys.
TEST_F(CPRSectionNavigation, PageKeysOverATransverseViewWorkWithoutAClickFirst) {
    controller->window()->activateWindow();
    QApplication::setActiveWindow(controller->window());
    // The keys are with the panoramic view (the user last clicked it).
    panoramic->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), panoramic);
    CPRTransverseView* view = controller->bottomTransverseView;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(view, &enter);
    EXPECT_EQ(QApplication::focusWidget(), view);
    controller->curvedPath()->setTransverseSectionPosition(0.5f);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_NEAR(position(), 0.6, 1e-5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_NEAR(position(), 0.5, 1e-5);

    // A typing field of the window keeps the keys when the pointer passes over a view.
    auto* field = new QLineEdit(controller->window());
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QEvent again(QEvent::Enter);
    QApplication::sendEvent(controller->middleTransverseView, &again);
    EXPECT_EQ(QApplication::focusWidget(), field);
    delete field;
}

// A curve of two nodes, the shortest that has sections, moves as any other.
TEST_F(CPRSectionNavigation, ACurveOfTwoNodesMovesToo) {
    const std::vector<N3Vector> nodes = controller->curvedPath()->nodes();
    controller->setCurvedPath(CPRCurvedPath({nodes.front(), nodes.back()}));
    ASSERT_NE(panoramic->curDCM(), nullptr);
    controller->setToolIndex(DCMToolWindowLevel);
    click(panoramic, panoramicPoint(0.25));
    EXPECT_NEAR(position(), 0.25, 1e-4);
    turnWheel(controller->middleTransverseView, 120);
    EXPECT_NEAR(position(), 0.26, 1e-4);
    expectSectionsAt(position());
}

// Without a curve nothing moves (and nothing breaks).
TEST_F(CPRSectionNavigation, WithoutACurveTheViewsMoveNothing) {
    CPRCurvedPath empty;
    controller->setCurvedPath(empty);
    told.clear();
    controller->setToolIndex(DCMToolWindowLevel);
    click(panoramic, QPointF(panoramic->width() / 2.0, panoramic->height() / 2.0));
    turnWheel(controller->middleTransverseView, 120);
    inputfx::pressKey(controller->middleTransverseView, Qt::Key_PageUp);
    EXPECT_TRUE(told.empty());
    EXPECT_FLOAT_EQ(position(), 0.0f);
}

}  // namespace
