/*
 * Opens a CPR window on the shared phantom for each test and drives it through the controller: a
 * curve is added node by node and then announced, and the window is shown and laid out.
 * expectImageFillsView checks the result through the view's own coordinate conversion.
 */
#include "tests/support/host/CPRWindowFixture.h"

#include <QApplication>
#include <QMainWindow>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/DCMPix.h"
#include "platform/Hooks.h"

namespace mxtest {

std::pair<QPointF, QPointF> expectImageFillsView(CPRTransverseView* view) {
    // Whole coordinates are pixel centres, so an image 100 pixels wide spans -0.5 to 99.5.
    DCMPix* pix = view->curDCM();
    // The drawn image: from the outer corner of its first pixel to that of its last one.
    const QPointF first = view->ConvertFromGL2NSView(QPointF(-0.5, -0.5));
    const QPointF last = view->ConvertFromGL2NSView(QPointF(pix->pwidth() - 0.5, pix->pheight() - 0.5));
    EXPECT_NEAR(first.x(), 0.0, 2.0);
    EXPECT_NEAR(first.y(), 0.0, 2.0);
    EXPECT_NEAR(last.x(), view->width(), 2.0);
    EXPECT_NEAR(last.y(), view->height(), 2.0);
    return {first, last};
}

void CPRWindowFixture::SetUp() {
    ASSERT_FALSE(phantom().series.pixList->empty());
    controller = std::make_unique<CPRController>(phantom().series.pixList, phantom().series.volumeData);
}

void CPRWindowFixture::TearDown() {
    // Hooks go while the controller still exists, so none is left to run during its destruction.
    platform::Hooks::removeAll();
    controller.reset();
}

void CPRWindowFixture::drawArchCurve(int nodes, double buccal) {
    for (const N3Vector& node : viewerfx::archNodes(geometry(), nodes, buccal))
        controller->curvedPath()->addPatientNode(node);
    controller->CPRViewDidEditCurvedPath(nullptr);
}

void CPRWindowFixture::showWindow() {
    controller->window()->resize(1200, 800);
    controller->showWindow();
    QApplication::processEvents();
}

}  // namespace mxtest
