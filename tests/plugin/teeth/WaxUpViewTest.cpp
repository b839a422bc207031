// The menu's wax-up in a real run's 3D view: the snapshot the worker builds from, the result in
// model slot 1 before the wait window closes and the notice is posted, the old wax-up replaced
// only once the new one exists and kept when the build fails or the user declines, no notice
// without a result.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <new>
#include <stdexcept>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXCommands.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/view3d/CancelWindow.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/plugin/teeth/TeethBuildFixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "plugin/models/ModelsImport.h"

namespace waxupview_test {

using mx::SRViewMXTooth;

class WaxUpView : public teethbuild::TeethBuildTest {
protected:
    void addWorkingModel() { addModel(mx::MXImportedActorStudyModel); }
    void addOldWaxUp() {
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(20, 30, 20, 30, 0, 5), false,
                                                     QString()));
    }
};

// The snapshot holds what the worker needs, copied: teeth in world pose with numbers and marks,
// both models, the jaw, and the options (none before the crown window, the record's after).
TEST_F(WaxUpView, SnapshotCopiesTheViewsMeshesAndOptions) {
    addWorkingModel();
    vtkActor* crown = addTooth("111", 5);
    addTooth("361", -5);
    mx::teeth::Placement(view).setToothActorToExtract(crown, true);
    mx::teeth::WaxUpSnapshot s = mx::teeth::WaxUpBuild(view).waxUpSnapshot(true);
    ASSERT_EQ(s.teeth.size(), 2u);
    EXPECT_EQ(s.teeth[0].number, QStringLiteral("111"));
    EXPECT_TRUE(s.teeth[0].toExtract);
    EXPECT_FALSE(s.teeth[1].toExtract);
    EXPECT_TRUE(s.maxillary);
    ASSERT_NE(s.workingModel, nullptr);
    EXPECT_EQ(s.waxUpModel, nullptr);
    EXPECT_EQ(s.gum, nullptr);
    // A copy: changing it leaves the tooth on screen alone.
    double bounds[6];
    s.teeth[0].mesh->GetBounds(bounds);
    EXPECT_GT(bounds[1], 0.0);  // world pose: placed at x = 5
    EXPECT_NE(s.teeth[0].mesh.Get(), crown->GetMapper()->GetInput());
    EXPECT_FALSE(s.options.subtractModel);
    EXPECT_FALSE(s.options.subtractScrewAccessHole);
    ASSERT_EQ(mx::teeth::Crown(view).mxte_getSettings(), nullptr);

    mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().exportSettings =
        std::make_unique<mx::MXToothExportOperation>();
    s = mx::teeth::WaxUpBuild(view).waxUpSnapshot(true);
    EXPECT_TRUE(s.options.subtractModel);
    EXPECT_TRUE(s.options.subtractScrewAccessHole);
}

// The menu's command is available and builds: the new wax-up replaces the old one (asked once),
// and the notice follows the result.
TEST_F(WaxUpView, ReplacesTheOldWaxUpOnlyOnceTheNewOneExists) {
    addWorkingModel();
    addOldWaxUp();
    vtkSmartPointer<vtkActor> old = slot(mx::MXImportedActorWaxUp);
    addTooth("111");
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    platform::LogCapture log;
    const mx::services::Command* command = mx::services::Commands::find(QStringLiteral("_buildWaxUp"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->available);
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    // While the worker runs the old wax-up stays.
    EXPECT_TRUE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
    EXPECT_EQ(slot(mx::MXImportedActorWaxUp), old.Get());
    ASSERT_TRUE(waitForBuild());
    vtkActor* made = slot(mx::MXImportedActorWaxUp);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, old.Get());
    EXPECT_TRUE(log.contains("Wax-up Build Succeeded"));
    // The working model is part of the wax-up.
    double bounds[6];
    vtkPolyData::SafeDownCast(made->GetMapper()->GetInput())->GetBounds(bounds);
    EXPECT_LT(bounds[0], -13.0);
    EXPECT_GT(bounds[1], 13.0);
}

// A build without result says why and keeps the old wax-up, without a notice; declining the
// replacement builds nothing.
TEST_F(WaxUpView, AFailedOrDeclinedBuildKeepsTheOldWaxUp) {
    addOldWaxUp();
    vtkSmartPointer<vtkActor> old = slot(mx::MXImportedActorWaxUp);
    addTooth("361");  // the other jaw, and no working model: nothing to build
    {
        mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
        mxtest::expectAlert().message(QStringLiteral("Wax-up Error"));
        platform::LogCapture log;
        mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
        ASSERT_TRUE(waitForBuild());
        EXPECT_EQ(slot(mx::MXImportedActorWaxUp), old.Get());
        EXPECT_FALSE(log.contains("Wax-up Build Succeeded"));
    }
    {
        mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("No"));
        mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
        EXPECT_FALSE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
        EXPECT_EQ(slot(mx::MXImportedActorWaxUp), old.Get());
    }
}

// A build whose work throws ends: one "Wax-up Error" naming what stopped it, the old wax-up kept, no
// notice; the next build replaces it.
TEST_F(WaxUpView, ABuildWhoseWorkThrowsKeepsTheOldWaxUpAndSaysWhy) {
    addWorkingModel();
    addOldWaxUp();
    vtkSmartPointer<vtkActor> old = slot(mx::MXImportedActorWaxUp);
    addTooth("111");
    const struct {
        const char* name;
        bool outOfMemory;
        const char* says;
    } cases[] = {{"out of memory", true, "(not enough memory)"}, {"an error", false, "(the grid is damaged)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool outOfMemory = c.outOfMemory;
        mx::teeth::WaxUpBuild::waxUpTune() = [outOfMemory](mx::teeth::WaxUpSnapshot&, mx::MXVolumeContext& context) {
            context.maxExtent = 300000;
            context.physicalMemory = [outOfMemory]() -> uint64_t {
                if (outOfMemory) throw std::bad_alloc();
                throw std::runtime_error("the grid is damaged");
            };
        };
        mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
        mxtest::expectAlert().message(QStringLiteral("Wax-up Error"));
        platform::LogCapture log;
        mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
        ASSERT_TRUE(waitForBuild()) << "the build never ended";
        EXPECT_EQ(slot(mx::MXImportedActorWaxUp), old.Get());
        EXPECT_FALSE(log.contains("Wax-up Build Succeeded"));
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        EXPECT_TRUE(told.contains(QString::fromLatin1(c.says))) << told.toStdString();
    }
    // The next build replaces the old wax-up.
    mx::teeth::WaxUpBuild::waxUpTune() = [](mx::teeth::WaxUpSnapshot&, mx::MXVolumeContext& context) {
        context.maxExtent = 300000;
        context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    };
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    ASSERT_TRUE(waitForBuild());
    ASSERT_NE(slot(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(slot(mx::MXImportedActorWaxUp), old.Get());
}

// The wait window's Cancel, pressed while the grid is meshed: the window says so until the worker
// ends at its next poll, then closes; the old wax-up stays in its slot, and nothing is posted or
// told.
TEST_F(WaxUpView, CancelKeepsTheOldWaxUpAndClosesTheWindow) {
    addWorkingModel();
    addOldWaxUp();
    vtkSmartPointer<vtkActor> old = slot(mx::MXImportedActorWaxUp);
    addTooth("111");
    std::atomic<bool> reached{false}, released{false};
    holdAt(mx::teeth::WaxUp::kStages[5], reached, released);
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    platform::LogCapture log;
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return reached.load(); }));
    mx::view3d::CancelWindow* window = mx::teeth::WaxUpBuild::waxUpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->label()->text(), QStringLiteral("Generating Wax-up..."));
    window->cancelButton()->click();
    EXPECT_EQ(window->label()->text(), QStringLiteral("Cancelling..."));
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    released = true;
    ASSERT_TRUE(waitForBuild());
    EXPECT_EQ(mx::teeth::WaxUpBuild::waxUpWindow(), nullptr);
    EXPECT_EQ(slot(mx::MXImportedActorWaxUp), old.Get());
    EXPECT_FALSE(log.contains("Wax-up Build Succeeded"));
    EXPECT_FALSE(mx::teeth::WaxUpBuild::cancelWaxUpBuild()) << "nothing runs any more";
}

TEST_F(WaxUpView, WithoutToothTheAlertOnly) {
    mxtest::expectAlert().message(QStringLiteral("No 3D Tooth"));
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    EXPECT_FALSE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
    EXPECT_EQ(slot(mx::MXImportedActorWaxUp), nullptr);
}

}  // namespace waxupview_test
