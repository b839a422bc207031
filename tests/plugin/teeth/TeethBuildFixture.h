#pragma once
// The fixture of the wax-up and temporary crown builds in a planning run's 3D view: the working
// model's jaw is the maxilla, the builds use a coarse grid (short runs), and helpers place teeth
// and models and wait for a build's hand-over.
#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

#include <vtkActor.h>

#include "TestSupport.h"
#include "tests/support/Waits.h"
#include "host/surface/SRView.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"

namespace teethbuild {

class TeethBuildTest : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        // A coarse grid keeps the build short.
        mx::teeth::WaxUpBuild::waxUpTune() = [](mx::teeth::WaxUpSnapshot&, mx::MXVolumeContext& context) {
            context.maxExtent = 300000;
            context.physicalMemory = [] { return uint64_t(8000000000ULL); };
        };
        mx::MXModelServices::shared()->setIsMaxillary(view, true);
    }
    void TearDown() override {
        mx::teeth::WaxUpBuild::waxUpTune() = nullptr;
        PlanRunTest::TearDown();
    }

    mx::SRViewMXModels models() const { return mx::SRViewMXModels(view); }
    vtkActor* slot(int index) const { return models().importedActorAtIndex(index); }
    // A slab of 28 x 12 x 6 mm with its top at z = 0 in a model slot.
    void addModel(int index) {
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(index, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0), false, QString()));
    }
    vtkActor* addTooth(const char* number, double x = 0, double z = 2) {
        const double at[3] = {x, 0, z};
        return mx::teeth::Placement(view).addToothAtPoint(at, QString::fromLatin1(number), false);
    }
    // Until the running build (wax-up or crown) has handed its result over.
    bool waitForBuild() {
        return mxtest::clock().runUntil([] { return !mx::teeth::WaxUpBuild::isWaxUpBuildRunning(); });
    }
    // The next build's worker waits as it enters `stage` (a stage of teeth::WaxUp::kStages) until
    // `released` is set; `reached` tells that it waits there.
    void holdAt(const char* stage, std::atomic<bool>& reached, std::atomic<bool>& released) {
        const auto tuned = mx::teeth::WaxUpBuild::waxUpTune();
        mx::teeth::WaxUpBuild::waxUpTune() = [tuned, stage, &reached, &released](mx::teeth::WaxUpSnapshot& snapshot,
                                                                                mx::MXVolumeContext& context) {
            if (tuned) tuned(snapshot, context);
            context.stageReached = [stage, &reached, &released](const char* at) {
                if (std::string(at) != stage) return;
                reached = true;
                mxtest::pollUntil([&released] { return released.load(); });
            };
        };
    }

    SRView* view = nullptr;
};

}  // namespace teethbuild
