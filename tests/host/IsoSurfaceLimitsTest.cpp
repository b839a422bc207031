// The iso-surface step refuses grids VTK's surface filters cannot handle (absurd spacings, voxels
// far from the patient origin) with an error, instead of running the filters on them.
#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <functional>

#include "ViewerFixtures.h"
#include "host/imaging/IsoSurface.h"
#include "platform/Log.h"

namespace {

// A ball of 1000 in a cube of 0 (the level 500 is crossed).
float ball(int x, int y, int k) {
    const double dx = x - 7.5, dy = y - 5.5, dz = k - 2.5;
    return dx * dx + dy * dy + dz * dz < 9.0 ? 1000.0f : 0.0f;
}

IsoSurfaceOptions everyFilter() {
    IsoSurfaceOptions options;
    options.level = 500;
    options.decimate = true;
    options.decimateReduction = 0.5;
    options.smooth = true;
    options.smoothIterations = 10;
    return options;
}

}  // namespace

TEST(IsoSurfaceLimits, GridsThatCannotBePhysicalAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::function<void(viewerfx::SeriesSpec&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"sound grid", [](viewerfx::SeriesSpec&) {}, true},
        {"pixel spacing 1e10", [](viewerfx::SeriesSpec& s) { s.pixelSpacingX = s.pixelSpacingY = 1e10; }, false},
        {"pixel spacing 1e300", [](viewerfx::SeriesSpec& s) { s.pixelSpacingX = s.pixelSpacingY = 1e300; }, false},
        {"pixel spacing 1e-6", [](viewerfx::SeriesSpec& s) { s.pixelSpacingY = 1e-6; }, false},
        {"slice interval 1e4", [](viewerfx::SeriesSpec& s) { s.sliceSpacing = 1e4; }, false},
        {"slice interval 3e-4", [](viewerfx::SeriesSpec& s) { s.sliceSpacing = 3e-4; }, false},
        {"origin 1e7", [](viewerfx::SeriesSpec& s) { s.origin[1] = 1e7; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewerfx::SeriesSpec spec;
        spec.value = ball;
        c.change(spec);
        const DicomSeries series = viewerfx::makeSeries(spec);
        std::string error;
        const SurfaceVolume volume = IsoSurface::volumeFromPixList(*series.pixList, &error);
        EXPECT_EQ(volume.isValid(), c.valid) << error;
        EXPECT_EQ(error.empty(), c.valid) << error;
        if (c.valid) {
            EXPECT_GT(IsoSurface::extract(volume.image, everyFilter())->GetNumberOfPoints(), 0);
        }
    }
}

// A grid made elsewhere with an absurd spacing gets no surface and an error line; the filters
// never see it.
TEST(IsoSurfaceLimits, ExtractRefusesAGridWithAnAbsurdSpacing) {
    for (double spacing : {1e10, 1e300}) {
        viewerfx::SeriesSpec spec;
        spec.value = ball;
        const SurfaceVolume volume = IsoSurface::volumeFromPixList(*viewerfx::makeSeries(spec).pixList);
        ASSERT_TRUE(volume.isValid());
        volume.image->SetSpacing(spacing, spacing, spacing);
        platform::LogCapture log;
        EXPECT_EQ(IsoSurface::extract(volume.image, everyFilter())->GetNumberOfPoints(), 0) << spacing;
        EXPECT_TRUE(log.contains("not extracted")) << spacing;
    }
}
