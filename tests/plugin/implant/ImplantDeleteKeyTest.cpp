// The delete keys on a selected implant axis of the middle transverse view, pressed as a user does on
// either keyboard (the backspace key, which a Mac labels Delete, and the forward Delete key of a PC):
// each asks "Delete Implant" first; "No" keeps the implant and its axis, "Yes" deletes the implant
// as one undo step, which brings it back; with a measurement selected instead, the measurement goes
// without a question and the implant stays. On the implants of both jaws. And an end of the selected
// axis dragged with the pointer: the release stores the moved end in the implant's record; a press
// on the axis keeps the drill width the user set unless the automatic width is on.
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/implant/MXImplant.h"

namespace {

using implantfx::toN3;

void pressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class ImplantDeleteKey : public implantfx::JawRunTest {
protected:
    // A click on the middle of the axis with the length tool: the host selects it.
    void selectAxis() {
        const ROIPtr axis = axisOnView();
        ASSERT_TRUE(axis);
        view->setCurrentTool(DCMToolLength);
        const QPointF middle = (axis->points()[0]->point() + axis->points()[1]->point()) / 2.0;
        implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, middle);
        implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, middle);
        mxtest::clock().drain();
        const ROIList selected = view->selectedROIs();
        ASSERT_FALSE(selected.empty());
        ASSERT_EQ(selected.back()->comments(), QLatin1String(mx::MXROICommentImplantGuideTitle));
    }
    bool implantAt(const QString& key) const {
        const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(key);
        return record && record->containsImplant();
    }
};

TEST_F(ImplantDeleteKey, BothDeleteKeysAskAndTheDeletionIsOneUndoStepInBothJaws) {
    for (const mx::phantom::Jaw jaw : {mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(mx::phantom::jawName(jaw));
        startOn(implantfx::makePhantom(jaw));
        const std::vector<N3Vector> gaps = gapCrests();
        ASSERT_FALSE(gaps.empty());
        // An implant from the gap's crest 14 mm into the bone (down in the mandible, up in the maxilla).
        const double into = jaw == mx::phantom::Jaw::Mandible ? -14.0 : 14.0;
        moveSectionThrough(gaps[0]);
        drawAxis(gaps[0], N3VectorAdd(gaps[0], N3VectorMake(0, 0, into)));
        const QString key = filter->implantRecords().ftspKey;
        ASSERT_TRUE(implantAt(key));
        ASSERT_NE(filter->undoManager(), nullptr);
        for (const int deleteKey : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
            SCOPED_TRACE(deleteKey == Qt::Key_Delete ? "the forward Delete key" : "the backspace key");
            filter->undoManager()->clearRegistrations();
            // "No": the implant and its axis stay, nothing to undo.
            selectAxis();
            mxtest::expectAlert()
                .message(QStringLiteral("Delete Implant"))
                .informative(QStringLiteral("Are you sure you want to delete this Implant?"))
                .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
                .press(QStringLiteral("No"));
            pressKey(view, deleteKey);
            mxtest::clock().drain();
            EXPECT_EQ(mxtest::responder().unusedCount(), 0);
            EXPECT_TRUE(implantAt(key));
            EXPECT_TRUE(axisOnView());
            EXPECT_TRUE(filter->undoManager()->registrations().empty());
            // "Yes": the implant goes with its axis, as one undo step.
            selectAxis();
            mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
            pressKey(view, deleteKey);
            mxtest::clock().drain();
            EXPECT_EQ(mxtest::responder().unusedCount(), 0);
            EXPECT_FALSE(implantAt(key));
            EXPECT_FALSE(axisOnView());
            ASSERT_EQ(filter->undoManager()->registrations().size(), 1u);
            EXPECT_EQ(filter->undoManager()->registrations()[0], (mx::MXUndoRegistration{QStringLiteral("registerUndoImplantAtKey"), key}));
            // The undo brings it back, axis and all.
            filter->menu().undo();
            mxtest::clock().drain();
            ASSERT_TRUE(implantAt(key));
            ASSERT_TRUE(axisOnView());

            // A measurement the user drew beside the implant and selected: the key deletes it
            // without a question; the implant stays.
            filter->cprExtensions()->tools().setMXTool(1000);
            view->setCurrentTool(DCMToolLength);
            const QPointF from = axisOnView()->points()[0]->point() + QPointF(30, 0);
            implantfx::drawLine(view, from, from + QPointF(0, 20));
            mxtest::clock().drain();
            const QPointF on = from + QPointF(0, 10);
            implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, on);
            implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, on);
            mxtest::clock().drain();
            const ROIList selected = view->selectedROIs();
            ASSERT_EQ(selected.size(), 1u);
            const ROIPtr measurement = selected.back();
            ASSERT_NE(measurement->comments(), QLatin1String(mx::MXROICommentImplantGuideTitle));
            filter->undoManager()->clearRegistrations();
            pressKey(view, deleteKey);
            mxtest::clock().drain();
            EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join(QStringLiteral("; ")).toStdString();
            const ROIList& regions = view->curRoiList();
            EXPECT_EQ(std::find(regions.begin(), regions.end(), measurement), regions.end());
            EXPECT_TRUE(implantAt(key));
            EXPECT_TRUE(axisOnView());
            EXPECT_TRUE(filter->undoManager()->registrations().empty());
            filter->cprExtensions()->tools().setMXTool(1001);
        }
        stop();
    }
}

TEST_F(ImplantDeleteKey, APressOnTheAxisKeepsTheUsersDrillWidthAndADraggedEndIsStoredOnRelease) {
    for (const mx::phantom::Jaw jaw : {mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(mx::phantom::jawName(jaw));
        startOn(implantfx::makePhantom(jaw));
        const std::vector<N3Vector> gaps = gapCrests();
        ASSERT_FALSE(gaps.empty());
        const double into = jaw == mx::phantom::Jaw::Mandible ? -14.0 : 14.0;
        moveSectionThrough(gaps[0]);
        drawAxis(gaps[0], N3VectorAdd(gaps[0], N3VectorMake(0, 0, into)));
        const QString key = filter->implantRecords().ftspKey;
        ASSERT_TRUE(implantAt(key));
        const mx::RelativePointList before = filter->implantRecords().transverseViewDataDic.value(key)->parentROIRelativePoints();
        ASSERT_EQ(before.size(), 2u);

        // A press on the axis leaves the drill width the user set (2.8 mm) while the automatic width
        // is off, and clears it for the automatic width to choose while that is on.
        const bool autoWidth = filter->implantRecords().currentImplant.autoWidth;
        const float drillWidth = filter->implantRecords().currentImplant.drillWidth;
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(automatic ? "automatic drill width" : "drill width set by the user");
            filter->implantRecords().currentImplant.autoWidth = automatic;
            filter->implantRecords().currentImplant.drillWidth = 0.28f;
            selectAxis();
            EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.drillWidth, automatic ? 0.0f : 0.28f);
        }
        filter->implantRecords().currentImplant.autoWidth = autoWidth;
        filter->implantRecords().currentImplant.drillWidth = drillWidth;

        // The axis selected, then its apex handle dragged 12 pixels across the section and let go.
        selectAxis();
        const QPointF apex = axisOnView()->points()[1]->point();
        const QPointF moved = apex + QPointF(12, 0);
        implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, apex);
        implantfx::sendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, apex + QPointF(6, 0));
        implantfx::sendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, moved);
        implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, moved);
        mxtest::clock().drain();

        ASSERT_TRUE(implantAt(key));
        const mx::RelativePointList after = filter->implantRecords().transverseViewDataDic.value(key)->parentROIRelativePoints();
        ASSERT_EQ(after.size(), 2u);
        const double spacing = view->curDCM()->pixelSpacingX();
        // The platform stays; the apex moved 12 pixels across, not along, the section's height.
        EXPECT_NEAR(after[0].x, before[0].x, 1e-6);
        EXPECT_NEAR(after[0].y, before[0].y, 1e-6);
        EXPECT_NEAR(std::fabs(after[1].x - before[1].x), 12.0 * spacing, 0.05);
        EXPECT_NEAR(after[1].y, before[1].y, 0.05);
        stop();
    }
}

}  // namespace
