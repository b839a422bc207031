// Moving along the arch in a running workspace as a user does, with the windows' own mouse, wheel
// and key events: a click on the panoramic view with the workspace's tools, a drag of the section's
// mark, the wheel and Page Up / Page Down over the transverse view. The plug-in follows every move
// as it does the 3D window's slider: the current section key and record, the current implant, the
// transverse view's section and the slider itself; at the curve's start, middle and end and past
// its ends. The nerve tool keeps its own click on the panoramic view, and the implant tool still
// draws on the transverse view after the moves.
#include <QSlider>
#include <QWheelEvent>

#include <cmath>
#include <vector>

#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRController.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/view3d/MXSRViewContainerController.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace {

using implantfx::toN3;
using mx::MaxillonPluginFilter;

class SectionNavigation : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        panoramic = mx::cpr::RunRecords::panoramicView(*filter);
        ASSERT_NE(panoramic->curDCM(), nullptr);
        // The picture half as large as fitted, so that the view reaches past the curve's ends.
        panoramic->scaleToFit();
        panoramic->setScaleValue(panoramic->scaleValue() / 2.0f);
    }

    // The panoramic image point at relative position s along the curve, at mid-height.
    QPointF panoramicPoint(double s) const {
        return QPointF(double(panoramic->curDCM()->pwidth()) * s, double(panoramic->curDCM()->pheight()) / 2.0);
    }
    void clickPanoramic(double s) {
        implantfx::sendMouse(panoramic, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, panoramicPoint(s));
        implantfx::sendMouse(panoramic, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, panoramicPoint(s));
    }
    void turnWheel(QWidget* w, int angle) {
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent event(p, QPointF(w->mapToGlobal(QPoint(0, 0))) + p, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }
    void pressKey(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    float position() const { return filter->curvedPath()->transverseSectionPosition(); }

    // Everything that follows the section stands at s: the current key, the filter's copy of the
    // position, the transverse view's section and the 3D window's slider.
    void expectFollowedAt(double s) {
        EXPECT_NEAR(position(), s, 1e-4);
        EXPECT_EQ(filter->implantRecords().ftspKey, MaxillonPluginFilter::ftspKeyWithFtsp(position()));
        EXPECT_FLOAT_EQ(filter->implantRecords().transverseSectionPosition, position());
        EXPECT_NEAR(view->sectionPosition(), double(position()), 1e-6);
        if (SRView* v = filter->getSRView()) {
            mx::MXSRViewContainerController* container = mx::MXSRViewPlanState::forView(v).srViewContainerController;
            ASSERT_NE(container, nullptr);
            EXPECT_NEAR(container->sliderValue(), position(), 1.0 / mx::MXSRViewContainerController::kSliderSteps);
        }
    }

    CPRStraightenedView* panoramic = nullptr;
};

// Clicks on the panoramic view with the workspace's implant tool (a length line there), and with
// the window level and move tools: the start, middle and end of the curve and past its ends.
TEST_F(SectionNavigation, AClickOnThePanoramicMovesTheSectionAndThePlanFollows) {
    ASSERT_EQ(filter->cprExtensions()->tools().currentMXTool(), 1001);
    ASSERT_NE(filter->getSRView(), nullptr);
    struct Case {
        const char* name;
        int hostTool;  // 0: the implant tool of the workspace
        double at, expected;
    };
    const std::vector<Case> cases = {
        {"implant tool, the middle", 0, 0.5, 0.5},     {"implant tool, the start", 0, 0.0, 0.0},
        {"implant tool, the end", 0, 1.0, 1.0},        {"implant tool, past the start", 0, -0.1, 0.0},
        {"implant tool, past the end", 0, 1.15, 1.0},  {"window level, a third", 0 + 1000, 0.33, 0.33},
        {"move tool, two thirds", 1 + 1000, 0.67, 0.67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hostTool >= 1000) filter->cprController()->setToolIndex(c.hostTool - 1000);
        const DCMPix* before = view->curDCM();
        const size_t regions = panoramic->curRoiList().size();
        clickPanoramic(c.at);
        expectFollowedAt(c.expected);
        EXPECT_NE(view->curDCM(), before);
        EXPECT_EQ(panoramic->curRoiList().size(), regions);
        // A section without records: the default implant is current.
        EXPECT_EQ(filter->implantRecords().transverseViewData, nullptr);
        EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("--"));
    }
}

// With an implant in the plan: a click on its place makes its section current (its record, its
// values, its outline), a drag of the section's mark leaves it for the default implant, and the
// wheel and Page Up / Page Down over the transverse view step along the arch, at the ends too. An
// implant drawn after these moves lands on the section they reached.
TEST_F(SectionNavigation, TheImplantsSectionIsReachedByClickDragAndWheel) {
    const std::vector<N3Vector> gaps = gapCrests();
    ASSERT_GE(gaps.size(), 2u);
    const QString key = place(gaps[0]);
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(key);
    ASSERT_TRUE(record && record->containsImplant());
    record->setImplantNumber(QStringLiteral("36"));
    const float at = record->transverseSectionPosition();
    const double away = at < 0.5f ? 0.8 : 0.2;

    clickPanoramic(away);
    expectFollowedAt(away);
    EXPECT_EQ(filter->implantRecords().transverseViewData, nullptr);
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("--"));

    clickPanoramic(at);
    expectFollowedAt(at);
    EXPECT_EQ(filter->implantRecords().ftspKey, key);
    EXPECT_EQ(filter->implantRecords().transverseViewData, record);
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("36"));
    EXPECT_NE(axisOnView(), nullptr);

    // A drag of the mark, through the middle of the arch, to the other side.
    implantfx::sendMouse(panoramic, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, panoramicPoint(at));
    implantfx::sendMouse(panoramic, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, panoramicPoint(0.5));
    expectFollowedAt(0.5);
    implantfx::sendMouse(panoramic, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, panoramicPoint(away));
    implantfx::sendMouse(panoramic, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, panoramicPoint(away));
    expectFollowedAt(away);
    EXPECT_EQ(filter->implantRecords().transverseViewData, nullptr);
    EXPECT_EQ(axisOnView(), nullptr);

    // The wheel and the page keys over the transverse view.
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    turnWheel(view, 120);
    expectFollowedAt(0.51);
    turnWheel(view, -240);
    expectFollowedAt(0.49);
    pressKey(view, Qt::Key_PageDown);
    expectFollowedAt(0.39);
    filter->curvedPath()->setTransverseSectionPosition(0.97f);
    pressKey(view, Qt::Key_PageUp);
    expectFollowedAt(1.0);
    turnWheel(view, 120);
    expectFollowedAt(1.0);
    filter->curvedPath()->setTransverseSectionPosition(0.005f);
    turnWheel(view, -120);
    expectFollowedAt(0.0);

    // Onto the second gap with a click, then an implant drawn there with the implant tool.
    const float second = implantfx::sectionThrough(*filter->curvedPath(), gaps[1]);
    clickPanoramic(second);
    expectFollowedAt(second);
    const QString secondKey = filter->implantRecords().ftspKey;
    drawAxis(gaps[1], N3VectorAdd(gaps[1], N3VectorMake(0, 0, -12)));
    ASSERT_TRUE(current() && current()->containsImplant());
    EXPECT_EQ(filter->implantRecords().ftspKey, secondKey);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 2);
}

// The nerve tool's click on the panoramic view adds its point at the clicked section, once; the
// section goes there with it, and the release moves nothing more.
TEST_F(SectionNavigation, TheNerveToolKeepsItsClickOnThePanoramic) {
    filter->cprExtensions()->tools().setMXTool(1002);
    clickPanoramic(0.3);
    expectFollowedAt(0.3);
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.contains(filter->implantRecords().ftspKey));
    EXPECT_EQ(filter->cprRecords().nervePointDicLeft.size(), 1);
}

}  // namespace
