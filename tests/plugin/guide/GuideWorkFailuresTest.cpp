// The guide's background work that throws (out of memory, or any other error) in a planning run's 3D
// view: the build started by the guide window's Build button and the surface volume a preview asks
// for. Each ends as failed with one alert that says what stopped it, the view as a failed build
// leaves it (the preview back), and the next request works again.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/GuideBoxFixture.h"

namespace guideworkfailures_test {

using namespace mx;

class GuideWorkFailures : public pluginfx::GuideOnBoxTest {
protected:
    vtkPolyData* meshOf(const char* key) const {
        vtkActor* actor = state().actors ? state().actors->actorDictionary.value(QString::fromLatin1(key)).Get() : nullptr;
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    vtkPolyData* arch() const { return meshOf(MXSRDrillArchActor); }
    vtkPolyData* built() const { return meshOf(MXSRDrillGuideActor); }
    // The informative texts of the alerts shown since `from`.
    static QStringList alertsSince(size_t from) {
        QStringList texts;
        const auto& shown = mxtest::responder().shown();
        for (size_t i = from; i < shown.size(); ++i)
            texts << shown[i].request.alert.messageText + QStringLiteral(" / ") + shown[i].request.alert.informativeText;
        return texts;
    }
};

// The Build button's build, its work throwing at the arch or at a progress step: one "Drill Guide
// Not Built" alert naming what stopped it, no built guide, the progress window closed, the preview
// back; then the next press builds the guide.
TEST_F(GuideWorkFailures, ABuildWhoseWorkThrowsEndsAsFailedAndTheNextOneBuilds) {
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    auto window = std::make_unique<MXTSDrillGuideWindowController>(view);
    const auto pressBuild = [&window] {
        QPushButton* build = window->control<QPushButton>("generateButton");
        ASSERT_NE(build, nullptr);
        ASSERT_TRUE(build->isEnabled());
        build->click();
    };
    const struct {
        const char* name;
        std::function<void(guide::BuildSnapshot&)> tune;
        std::function<void(int)> step;
        const char* says;
    } cases[] = {
        {"the arch runs out of memory",
         [](guide::BuildSnapshot& s) { s.makeArch = [](MXVolumeContext&) -> vtkSmartPointer<vtkPolyData> { throw std::bad_alloc(); }; },
         nullptr, "(the build stopped: not enough memory)"},
        {"a step throws an error",
         nullptr,
         [](int step) {
             if (step == 2) throw std::runtime_error("the grid was refused");
         },
         "(the build stopped: the grid was refused)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildState().tune = [&c](guide::BuildSnapshot& snapshot, MXVolumeContext&) {
            snapshot.resolution = 0.35;
            snapshot.autoResolution = false;
            if (c.tune) c.tune(snapshot);
        };
        buildState().workerStep = c.step;
        platform::LogCapture log;
        mxtest::expectAlert().message(QStringLiteral("Drill Guide Not Built"));
        const size_t before = mxtest::responder().shown().size();
        pressBuild();
        ASSERT_TRUE(guide::Build(view).isRunning());
        ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); })) << "the build never ended";
        platform::Dispatch::drainMainQueue();
        const QStringList told = alertsSince(before);
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.front().contains(QString::fromLatin1(c.says))) << told.front().toStdString();
        EXPECT_FALSE(log.contains("Drill Guide Build Succeeded"));
        EXPECT_EQ(guide::Build(view).progressWindow(), nullptr);
        EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
        EXPECT_EQ(built(), nullptr);
        EXPECT_EQ(guide->renderMode, 1);
        EXPECT_TRUE(waitFor([this] { return arch() != nullptr; })) << "the preview did not come back";
    }
    // The next press builds.
    buildState().tune = [](guide::BuildSnapshot& snapshot, MXVolumeContext&) {
        snapshot.resolution = 0.35;
        snapshot.autoResolution = false;
    };
    buildState().workerStep = nullptr;
    const size_t before = mxtest::responder().shown().size();
    pressBuild();
    ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); }));
    platform::Dispatch::drainMainQueue();
    EXPECT_TRUE(alertsSince(before).isEmpty()) << alertsSince(before).join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(built(), nullptr);
    EXPECT_EQ(guide->renderMode, 0);
}

// The surface volume a preview asks for, its work throwing: one alert naming what stopped it, no
// volume and no preview arch; the next preview computes it and shows the arch.
TEST_F(GuideWorkFailures, ASurfaceVolumeWhoseWorkThrowsEndsWithoutAVolumeAndTheNextPreviewWorks) {
    const struct {
        const char* name;
        std::function<uint64_t()> memory;
        const char* says;
    } cases[] = {
        {"out of memory", []() -> uint64_t { throw std::bad_alloc(); }, "(not enough memory)"},
        {"an error", []() -> uint64_t { throw std::runtime_error("no memory reading"); }, "(no memory reading)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<uint64_t()> memory = c.memory;
        const std::shared_ptr<guide::SurfaceVolume> volume = guide::SurfaceVolumeHost::make(
            view, guide::SurfaceVolume::dispatchExecutor(), [memory](MXVolumeContext& context) { context.physicalMemory = memory; });
        mxtest::expectAlert().message(QStringLiteral("Drill Guide Surface Not Computed"));
        const size_t before = mxtest::responder().shown().size();
        guide::Preview(view).generate(true);
        ASSERT_TRUE(volume->isComputing());
        ASSERT_TRUE(waitFor([&volume] { return !volume->isComputing(); })) << "the computation never ended";
        platform::Dispatch::drainMainQueue();
        const QStringList told = alertsSince(before);
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.front().contains(QString::fromLatin1(c.says))) << told.front().toStdString();
        EXPECT_EQ(volume->volume(), nullptr);
        EXPECT_FALSE(volume->previewAfterRequested());
        EXPECT_EQ(arch(), nullptr);
    }
    // A machine that computes: the next preview shows the arch.
    const std::shared_ptr<guide::SurfaceVolume> volume = guide::SurfaceVolumeHost::make(view, guide::SurfaceVolume::dispatchExecutor());
    const size_t before = mxtest::responder().shown().size();
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this, &volume] { return !volume->isComputing() && arch() != nullptr; }));
    EXPECT_NE(volume->volume(), nullptr);
    EXPECT_TRUE(alertsSince(before).isEmpty()) << alertsSince(before).join(QLatin1Char('\n')).toStdString();
}

}  // namespace guideworkfailures_test
