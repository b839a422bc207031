#pragma once
// Planning runs of the plug-in whose curved-reformation window is the planning workspace: started
// on a stored arch curve (or none) in the real host, the window shown at a chosen size.
#include <QApplication>
#include <QMainWindow>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/widgets/SplitView.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "tests/support/plugin/PluginFixture.h"

namespace workspacefx {

class WorkspaceTest : public pluginfx::PluginRunTest {
protected:
    void TearDown() override {
        // A transverse view with the focus would postpone the window's close.
        if (mx::MaxillonPluginFilter::isPluginON() && controller()) controller()->mprView2->setFocus();
        PluginRunTest::TearDown();
    }
    // Starts on a stored curve of `nodes` nodes across the phantom's arch.
    void startOnCurve(int nodes = 7) {
        storeCurve(pluginfx::archNodes(nodes));
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        settle();
    }
    // Lets the window system lay the window out and paint it.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        mxtest::clock().drain();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The window at a size (the outer frame, as the user drags it).
    void resizeWindow(int width, int height) {
        window()->resize(width, height);
        settle();
    }

    CPRController* controller() const { return filter->cprController(); }
    QMainWindow* window() const { return controller()->window(); }
    mx::CPRControllerMXAdd* extensions() const { return filter->cprExtensions(); }
    CPRStraightenedView* panoramic() const { return controller()->cprView->reformationView(); }
    double divider(SplitView* split, int index) const { return split->positionOfDividerAtIndex(index); }
};

}  // namespace workspacefx
