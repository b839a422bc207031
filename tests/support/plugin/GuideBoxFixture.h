#pragma once
// The guide's view tests' start: a planning run's 3D view with a box as the working model of the
// mandible (28 x 12 mm, top at kTop), no surface volume and no implant yet, a tooth-supported guide
// with three nodes on the box's top at x = -8, 0 and 8 mm, and the final build on a coarse grid
// (0.35 mm: a build takes a moment, not minutes). A test class adds what it needs after
// GuideOnBoxTest::SetUp() (implants, the preview) and may change the build's snapshot in tune().
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/TestSupport.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace pluginfx {

class GuideOnBoxTest : public PlanRunTest {
protected:
    static constexpr double kTop = 8.0;

    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        mx::SRViewMXModels models(view);
        if (models.importedActorAtIndex(mx::MXImportedActorStudyModel))
            mx::models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, false);
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel,
                                                   mxtest::denseBoxMesh(-14, 14, -6, 6, 0, kTop), false, QString()));
        mx::MXModelServices::shared()->setIsMaxillary(view, false);
        mx::MXGuideServices::shared()->deleteSurfacesVolumeData(view);
        filter->implantRecords().transverseViewDataDic.clear();
        guide = mx::SRViewMXDrillGuide(view).createDrillGuide();
        guide->setType(mx::MXDrillGuideTypeToothSupported);
        state().mode = mx::MXSRModeToothSupportedDrillGuide;
        for (double x : {-8.0, 0.0, 8.0}) addNode(x);
        buildState().tune = [this](mx::guide::BuildSnapshot& snapshot, mx::MXVolumeContext& context) {
            snapshot.resolution = 0.35;
            snapshot.autoResolution = false;
            tune(snapshot, context);
        };
    }
    void TearDown() override {
        if (view) mx::guide::Build(view).reset();
        PlanRunTest::TearDown();
    }

    // Called on the build's snapshot after the coarse grid is set.
    virtual void tune(mx::guide::BuildSnapshot& snapshot, mx::MXVolumeContext& context) {
        (void)snapshot;
        (void)context;
    }

    // A guide node on the box's top at x (y = 0).
    void addNode(double x) {
        const double p[3] = {x, 0.0, kTop};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    mx::MXSRViewPlanState& state() const { return mx::MXSRViewPlanState::forView(view); }
    mx::guide::BuildViewState& buildState() const { return state().feature<mx::guide::BuildViewState>(); }
    // Serves the main queue until `done` holds, or until no work is left that could bring it
    // (false then: a wait for what cannot come fails at once).
    bool waitFor(const std::function<bool()>& done) { return mxtest::clock().runWhileWorking(done); }

    SRView* view = nullptr;
    std::shared_ptr<mx::MXDrillGuide> guide;
};

}  // namespace pluginfx
