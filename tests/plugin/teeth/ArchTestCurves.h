#pragma once
// The hand-made tooth-arch curves of tests/plugin/teeth/logic/ArchCurves.h (curves, standard tooth
// bounds, node comparison), and a 3D view of its own with the actor registry and an arch record
// (ArchViewTest).
#include <QString>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/plugin/SRViewFixture.h"
#include "tests/plugin/teeth/logic/ArchCurves.h"
#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3Geometry.h"
#include "host/surface/SRController.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace archcurves {

// A 3D view of its own (no run) with the view's actor registry and a new arch record.
class ArchViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        mx::MXSRViewPlanState::forView(view).actors = std::make_unique<mx::MXSRViewActors>();
        teeth = std::make_shared<mx::MX3DTeeth>();
        mx::SRViewMXTooth(view).set3DTeeth(teeth);
    }
    mx::teeth::ActorSet& set() { return *mx::teeth::actorsOf(view); }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    std::shared_ptr<mx::MX3DTeeth> teeth;
};

}  // namespace archcurves
