#pragma once
// A curved-reformation window on the jaw phantom (the shared CPR phantom of ViewerFixtures.h), for
// the host's CPR window tests and the plug-in's transverse-view tests: a fresh controller for
// every test, and the curve along the arch drawn as a user draws it.
#include <gtest/gtest.h>

#include <memory>

#include <QPointF>

#include <utility>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "tests/support/host/ViewerFixtures.h"

namespace mxtest {

// Checks that a section's image fills its view (within 2 pixels at each edge) and answers the view
// points of the outer corners of its first and last pixels. The view must show an image.
std::pair<QPointF, QPointF> expectImageFillsView(CPRTransverseView* view);

class CPRWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static const viewerfx::SharedPhantom& phantom() { return viewerfx::cprPhantom(); }
    const mx::phantom::Geometry& geometry() const { return phantom().volume.geometry; }
    // The bone's mid-height.
    double centreZ() const { return (geometry().boneBottomZ + geometry().boneTopZ) / 2.0; }

    // `nodes` nodes along the arch, `buccal` mm off its centre line, at the bone's mid-height
    // (viewerfx::archNodes), added one by one on the controller's curve, then the edit announced.
    void drawArchCurve(int nodes = 7, double buccal = 0.0);
    // Shows the window at 1200 x 800 and lets it lay out.
    void showWindow();

    std::unique_ptr<CPRController> controller;
};

}  // namespace mxtest
