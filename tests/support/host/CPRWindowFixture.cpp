#include "tests/support/host/CPRWindowFixture.h"

#include <QApplication>
#include <QMainWindow>

#include "host/cpr/CPRCurvedPath.h"
#include "platform/Hooks.h"

namespace mxtest {

void CPRWindowFixture::SetUp() {
    ASSERT_FALSE(phantom().series.pixList->empty());
    controller = std::make_unique<CPRController>(phantom().series.pixList, phantom().series.volumeData);
}

void CPRWindowFixture::TearDown() {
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
