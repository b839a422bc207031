// When the 3D window builds its surfaces: not while it is made, but at the first need (a surface
// actor asked for, the window shown) or when its settings are rendered; both surfaces extracted at
// once give the meshes of one-by-one extraction; the voxels are read again when they changed.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <memory>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "TestSupport.h"
#include "host/imaging/DCMPix.h"
#include "host/imaging/IsoSurface.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Hooks.h"
#include "tests/support/host/SurfaceFixtures.h"

namespace {

// A block of 1500 with a core of 3000 in air.
std::shared_ptr<DCMPixList> blockSeries() { return surfacefx::blockSeries(3000.0f); }

using surfacefx::meshOf;

// Counts the surfaces the views build.
struct BuildCounter {
    int builds = 0;
    platform::HookToken token = platform::Hooks::after<SRView, SRView::ChangeActorSignature>(
        "SRView", "changeActor:::::::::::", [this](SRView*, const auto&...) { ++builds; });
};

TEST(SurfaceBuild, AWindowBuildsItsSurfacesOnceItsOwnerRendersItsSettings) {
    BuildCounter counter;
    ASSERT_TRUE(counter.token);
    SRController controller(blockSeries(), nullptr, QStringLiteral("BLOCK"));
    EXPECT_EQ(counter.builds, 0);  // nothing while it is made
    controller.setResolution(1.0f);
    controller.setUseSecondSurface(true);
    controller.setFirstSurface(500.0f);
    controller.setSecondSurface(2000.0f);
    controller.renderSurfaces();
    EXPECT_EQ(counter.builds, 2);
    EXPECT_NE(controller.view()->iso(0), nullptr);
    EXPECT_NE(controller.view()->iso(1), nullptr);
    EXPECT_EQ(counter.builds, 2);  // asking for the actors builds nothing more
}

TEST(SurfaceBuild, FirstNeedBuildsTheSettingsTheWindowWasMadeWith) {
    BuildCounter counter;
    {
        SRController controller(blockSeries(), nullptr, QStringLiteral("BLOCK"));
        EXPECT_NE(controller.view()->iso(0), nullptr);
        EXPECT_EQ(counter.builds, 1);  // the first surface (the second is off)
        controller.ensureSurfaces();
        EXPECT_EQ(counter.builds, 1);
    }
    // Shown: built once the event loop runs.
    SRController controller(blockSeries(), nullptr, QStringLiteral("BLOCK"));
    counter.builds = 0;
    controller.showWindow();
    EXPECT_TRUE(mxtest::clock().runUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return counter.builds > 0;
    }));
    EXPECT_EQ(counter.builds, 1);
}

TEST(SurfaceBuild, SurfacesExtractedAtOnceAreTheSurfacesOfTheirSettings) {
    SRController controller(blockSeries(), nullptr, QStringLiteral("BLOCK"));
    controller.setResolution(1.0f);
    controller.setShouldDecimate(true);
    controller.setDecimate(0.3f);
    controller.setShouldSmooth(true);
    controller.setSmooth(5);
    controller.setUseSecondSurface(true);
    controller.setFirstSurface(500.0f);
    controller.setSecondSurface(2000.0f);
    controller.renderSurfaces();
    for (int index : {0, 1}) {
        IsoSurfaceOptions options;
        options.level = index == 0 ? 500.0 : 2000.0;
        options.decimate = true;
        options.decimateReduction = 0.3f;
        options.smooth = true;
        options.smoothIterations = 5;
        vtkSmartPointer<vtkPolyData> expected = IsoSurface::extract(controller.volume().image, options, controller.volume().toPatient);
        vtkPolyData* built = meshOf(controller.view()->iso(index));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetNumberOfCells(), expected->GetNumberOfCells()) << index;
        double a[6], b[6];
        built->GetBounds(a);
        expected->GetBounds(b);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << index;
    }
    // The inner core is the teeth surface: smaller than the bone surface.
    double bone[6], core[6];
    meshOf(controller.view()->iso(0))->GetBounds(bone);
    meshOf(controller.view()->iso(1))->GetBounds(core);
    EXPECT_LT(core[1] - core[0], bone[1] - bone[0]);
}

TEST(SurfaceBuild, ChangedVoxelsAreReadAgain) {
    auto series = blockSeries();
    SRController controller(series, nullptr, QStringLiteral("BLOCK"));
    controller.setResolution(1.0f);
    controller.renderSurfaces();
    double before[6];
    meshOf(controller.view()->iso(0))->GetBounds(before);
    // The block grows by one slice upwards.
    float* slice = (*series)[9]->fImage();
    for (int j = 6; j < 18; ++j)
        for (int i = 6; i < 18; ++i) slice[j * 24 + i] = 1500.0f;
    controller.renderSurfaces();
    double after[6];
    meshOf(controller.view()->iso(0))->GetBounds(after);
    EXPECT_GT(after[5], before[5] + 0.5);
    // Unchanged voxels give the same surface again.
    controller.renderSurfaces();
    double again[6];
    meshOf(controller.view()->iso(0))->GetBounds(again);
    EXPECT_DOUBLE_EQ(again[5], after[5]);
}

}  // namespace
