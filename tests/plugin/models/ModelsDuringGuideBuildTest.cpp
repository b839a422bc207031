// The working model while a final guide build runs on its worker: the 3D window closed, or the
// working model deleted, before the build hands its result over. Nothing crashes, the model file
// the plan names stays whole (or goes with the user's deletion), and the build's result is dropped:
// no built guide appears on a view that no longer has the model it was built on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <vtkActor.h>
#include <vtkPolyData.h>

#include "host/surface/SRController.h"
#include "platform/KeyedArchive.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/plugin/GuideBoxFixture.h"
#include "tests/support/plugin/ModelMeshes.h"

using namespace mx;

namespace modelsduringguidebuild_test {

using mx::SRViewMXModels;

// Holds the build's worker at its first step until the test lets it go on.
struct FirstStepGate {
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    std::function<void(int)> hook() {
        return [this](int) {
            reached = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!released && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
};

class ModelsDuringGuideBuild : public pluginfx::GuideOnBoxTest {
protected:
    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        // The working model gets a model file the plan names, as a model read from a scan has.
        SRViewMXModels models(view);
        model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
        ASSERT_NE(model, nullptr);
        mx::models::Files(view).giveModelANewFile(mx::MXImportedActorStudyModel, QStringLiteral("Box"), QString());
        modelFile = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
        ASSERT_FALSE(modelFile.isEmpty());
        // The preview first: the guide's surface volume is made from the model.
        mx::guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return hasArch(view); }));
        buildState().workerStep = gate.hook();
        mx::guide::Preview(view).generate(false);
        ASSERT_TRUE(mx::guide::Build(view).isRunning());
        ASSERT_TRUE(waitFor([this] { return gate.reached.load(); }));
    }
    void TearDown() override {
        gate.released = true;
        GuideOnBoxTest::TearDown();
    }
    QString storedModelFile() const {
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
        return objects.value(QStringLiteral("MXModelsDicKey")).toMap().value(QStringLiteral("MXSRTSStudyModelKey")).toString();
    }
    static bool hasArch(SRView* v) {
        mx::MXSRViewPlanState& s = mx::MXSRViewPlanState::forView(v);
        return s.actors && s.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor));
    }
    static bool hasBuiltGuide(SRView* v) {
        mx::MXSRViewPlanState& s = mx::MXSRViewPlanState::forView(v);
        return s.actors && s.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillGuideActor));
    }
    // The worker let go; what it hands over is served.
    void releaseAndFinish() {
        gate.released = true;
        ASSERT_TRUE(mxtest::clock().waitForWorkers(120000));
        mxtest::clock().drain();
    }

    vtkSmartPointer<vtkPolyData> model;
    QString modelFile;
    FirstStepGate gate;
};

// The 3D window closes while the build runs: the model is saved whole as it closes, the result is
// dropped, and the next opening brings the model back without a built guide.
TEST_F(ModelsDuringGuideBuild, ClosingThe3DWindowKeepsTheModelAndDropsTheResult) {
    pluginfx::close3DWindow(filter);
    ASSERT_EQ(filter->srController(), nullptr);
    releaseAndFinish();
    vtkSmartPointer<vtkPolyData> stored = mx::MXModelFiles::read(modelFile);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetNumberOfPoints(), model->GetNumberOfPoints());
    EXPECT_EQ(storedModelFile(), modelFile);

    filter->view3DWindow().openSRViewer();
    SRView* reopened = filter->getSRView();
    ASSERT_NE(reopened, nullptr);
    mxtest::clock().drain();
    vtkActor* restored = SRViewMXModels(reopened).importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(SRViewMXModels(reopened).worldMeshAtIndex(mx::MXImportedActorStudyModel)->GetNumberOfPoints(), model->GetNumberOfPoints());
    EXPECT_FALSE(hasBuiltGuide(reopened));
    EXPECT_FALSE(mx::guide::Build(reopened).isRunning());
    view = reopened;
}

// The user deletes the working model while the build runs: its file goes with it, and the guide
// built on it is not shown.
TEST_F(ModelsDuringGuideBuild, DeletingTheWorkingModelDropsTheResult) {
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, true);
    EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    releaseAndFinish();
    EXPECT_FALSE(mx::guide::Build(view).isRunning());
    EXPECT_FALSE(hasBuiltGuide(view));
    EXPECT_FALSE(QFileInfo::exists(modelFile));
    EXPECT_TRUE(models::Files(view).modelFilePath(mx::MXImportedActorStudyModel).isEmpty());
}

}  // namespace modelsduringguidebuild_test
