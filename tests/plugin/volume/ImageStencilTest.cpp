// The stencil filter: values on both sides of the stencil without a background image (whatever the
// input holds), integer rounding, extra components, background-image checks, agreement with VTK's
// image stencil filter when a background image is given, pipeline use and the per-plane abort.
#include <gtest/gtest.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkImageStencil.h>
#include <vtkImageStencilData.h>
#include <vtkNew.h>
#include <vtkPolyDataToImageStencil.h>
#include <vtkSmartPointer.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/volume/vtkMXImageExport.h"
#include "plugin/volume/vtkMXImageStencil.h"
#include "tests/support/volume/RasterFixtures.h"
#include "tests/support/volume/ErrorSink.h"

namespace {

// Three different sizes, so a swapped axis shows up as a wrong voxel. The flat index used below is
// x + NX * (y + NY * z), with x running fastest.
constexpr int NX = 6, NY = 5, NZ = 4;

// An image of the test extent whose every component holds `fill`.
template <class T>
vtkSmartPointer<vtkImageData> filledImage(int type, int components, T fill) {
    // `T` must be the C++ type behind `type`, since the scalar pointer is cast without a check:
    // float goes with VTK_FLOAT, short with VTK_SHORT, double with VTK_DOUBLE.
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, NX - 1, 0, NY - 1, 0, NZ - 1);
    image->AllocateScalars(type, components);
    auto* p = static_cast<T*>(image->GetScalarPointer());
    for (int i = 0; i < NX * NY * NZ * components; ++i) p[i] = fill;
    return image;
}

// Inside: x in [1, 3] on every row with y + z even, x in [4, 5] on rows with y == 0.
bool insideVoxel(int x, int y, int z) {
    // Must describe the same voxels as testStencil(), whose runs it restates as a predicate. On
    // row y = 0, z = 1 the sum is odd, so x = 2 is outside while x = 4 is inside; on row y = 0, z
    // = 0 both terms apply and x from 1 to 5 is inside.
    return ((y + z) % 2 == 0 && x >= 1 && x <= 3) || (y == 0 && x >= 4);
}

// The extent has to be set before AllocateExtents(), which sizes its per-row lists from it. Runs
// have inclusive ends and go in by ascending x within a row, as InsertNextExtent() expects: row y
// = 0, z = 0 gets 1 to 3 and then 4 to 5.
vtkSmartPointer<vtkImageStencilData> testStencil() {
    auto stencil = vtkSmartPointer<vtkImageStencilData>::New();
    stencil->SetExtent(0, NX - 1, 0, NY - 1, 0, NZ - 1);
    stencil->AllocateExtents();
    for (int z = 0; z < NZ; ++z)
        for (int y = 0; y < NY; ++y) {
            if ((y + z) % 2 == 0) stencil->InsertNextExtent(1, 3, y, z);
            if (y == 0) stencil->InsertNextExtent(4, 5, y, z);
        }
    return stencil;
}

using mx::test::ErrorSink;

struct SidesCase {
    int reverse;
    double background;
    // When false the stencil port stays unconnected, and the whole extent is expected to count as
    // inside.
    bool withStencil;
};

class StencilSides : public ::testing::TestWithParam<SidesCase> {};

TEST_P(StencilSides, ZeroOnTheInputSideAndTheColourElsewhere) {
    const SidesCase c = GetParam();
    vtkNew<vtkMXImageStencil> filter;
    filter->SetInputData(filledImage<float>(VTK_FLOAT, 1, 7.0f));  // never read
    if (c.withStencil) filter->SetStencilData(testStencil());
    filter->SetReverseStencil(c.reverse);
    filter->SetBackgroundValue(c.background);
    filter->Update();
    const auto* out = static_cast<const float*>(filter->GetOutput()->GetScalarPointer());
    for (int z = 0; z < NZ; ++z)
        for (int y = 0; y < NY; ++y)
            for (int x = 0; x < NX; ++x) {
                const bool inside = !c.withStencil || insideVoxel(x, y, z);
                // The colour lands where `inside` equals the reverse flag, and zero elsewhere.
                // With {1, 2000, true} an inside voxel expects 2000 and an outside one 0; with {0,
                // -5, true} it is the outside that gets -5; {0, 3, false} expects 0 throughout.
                const float expected = (inside != (c.reverse != 0)) ? 0.0f : float(c.background);
                ASSERT_EQ(out[x + NX * (y + NY * z)], expected) << x << "," << y << "," << z;
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, StencilSides,
                         ::testing::Values(SidesCase{1, 2000, true}, SidesCase{0, -5, true}, SidesCase{0, 3, false},
                                           SidesCase{1, 3, false}));

TEST(ImageStencil, IntegerOutputRoundsTheColourHalfUp) {
    struct Case {
        double colour;
        int expected;
    };
    // Half up means floor(colour + 0.5): 2.5 gives 3, and -2.5 gives floor(-2.0) = -2, where
    // rounding away from zero would give -3. 40000 does not fit a short and is expected to clamp
    // to 32767, not to wrap.
    for (const Case c : {Case{2.5, 3}, Case{2.4, 2}, Case{-2.5, -2}, Case{40000.0, 32767}}) {
        vtkNew<vtkMXImageStencil> filter;
        filter->SetInputData(filledImage<short>(VTK_SHORT, 1, short(9)));
        filter->SetBackgroundValue(c.colour);
        filter->ReverseStencilOn();
        filter->Update();
        // With no stencil and reverse on, the colour goes to the whole image, so voxel 0 stands
        // for the rest.
        EXPECT_EQ(static_cast<const short*>(filter->GetOutput()->GetScalarPointer())[0], c.expected) << c.colour;
    }
}

TEST(ImageStencil, ComponentsBeyondFourAreZero) {
    vtkNew<vtkMXImageStencil> filter;
    filter->SetInputData(filledImage<double>(VTK_DOUBLE, 5, 9.0));
    filter->SetBackgroundColor(1.5, 2.5, 3.5, 4.5);
    filter->ReverseStencilOn();  // no stencil: everything takes the background pixel
    filter->Update();
    const auto* out = static_cast<const double*>(filter->GetOutput()->GetScalarPointer());
    for (int v = 0; v < NX * NY * NZ; ++v) {
        // A voxel takes five doubles, but the colour holds four values, so component 4 has none to
        // take.
        EXPECT_EQ(out[5 * v + 0], 1.5);
        EXPECT_EQ(out[5 * v + 3], 4.5);
        ASSERT_EQ(out[5 * v + 4], 0.0);
    }
}

TEST(ImageStencil, MismatchedBackgroundImagesAreReportedOnce) {
    struct Case {
        vtkSmartPointer<vtkImageData> background;
        std::string message;
    };
    auto otherExtent = vtkSmartPointer<vtkImageData>::New();
    // Ends at NX where the input ends at NX - 1. Type and component count equal the input's, so
    // the extent is the one difference.
    otherExtent->SetExtent(0, NX, 0, NY - 1, 0, NZ - 1);
    otherExtent->AllocateScalars(VTK_FLOAT, 1);
    // The numbers in the messages are VTK's scalar type ids, 4 for VTK_SHORT and 10 for VTK_FLOAT.
    const std::vector<Case> cases = {
        {filledImage<short>(VTK_SHORT, 1, short(1)),
         "Execute: BackgroundInput ScalarType 4, must match Input ScalarType 10"},
        {filledImage<float>(VTK_FLOAT, 2, 1.0f),
         "Execute: BackgroundInput NumberOfScalarComponents 2, must match Input NumberOfScalarComponents 1"},
        {otherExtent, "Execute: BackgroundInput must have the same WholeExtent as the Input"},
    };
    for (const Case& c : cases) {
        vtkNew<vtkMXImageStencil> filter;
        ErrorSink errors(filter);
        // Four threads make "once" a real demand: a check made separately by the worker of each
        // piece would report several times.
        filter->SetNumberOfThreads(4);
        filter->SetInputData(filledImage<float>(VTK_FLOAT, 1, 1.0f));
        filter->SetBackgroundInputData(c.background);
        filter->Update();
        // ASSERT, because the next line indexes messages[0].
        ASSERT_EQ(errors.messages.size(), 1u) << c.message;
        EXPECT_NE(errors.messages[0].find(c.message), std::string::npos) << errors.messages[0];
    }
}

// With a background image the filter is VTK's image stencil filter, voxel for voxel.
TEST(ImageStencil, WithABackgroundImageMatchesVtkImageStencil) {
    const double bounds[6] = {0, 12, 0, 10, 0, 9};
    const double spacing[3] = {0.25, 0.25, 0.25};
    // Voxel counts are the box sizes over the spacing: 12 / 0.25 = 48, 10 / 0.25 = 40, 9 / 0.25 =
    // 36. The origin below is half a voxel in from the lower corner because the image points sit
    // at voxel centres.
    const int n[3] = {48, 40, 36};
    auto makeImage = [&](float base) {
        auto image = vtkSmartPointer<vtkImageData>::New();
        image->SetExtent(0, n[0] - 1, 0, n[1] - 1, 0, n[2] - 1);
        image->SetSpacing(spacing[0], spacing[1], spacing[2]);
        image->SetOrigin(bounds[0] + 0.125, bounds[2] + 0.125, bounds[4] + 0.125);
        image->AllocateScalars(VTK_FLOAT, 1);
        auto* p = static_cast<float*>(image->GetScalarPointer());
        // Input values run from 0 to 96 and background values from 1000 to 1096, so a voxel taken
        // from the wrong image is seen. 97 does not divide the row length of 48, so neighbouring
        // rows differ and an offset error shows too.
        for (int i = 0; i < n[0] * n[1] * n[2]; ++i) p[i] = base + float(i % 97);
        return image;
    };
    auto input = makeImage(0), background = makeImage(1000);
    vtkNew<vtkPolyDataToImageStencil> stencil;
    stencil->SetInputData(mx::raster_fixtures::sphere(6, 5, 4.5, 3.7));
    stencil->SetOutputOrigin(input->GetOrigin());
    stencil->SetOutputSpacing(input->GetSpacing());
    stencil->SetOutputWholeExtent(input->GetExtent());
    stencil->Update();
    for (int reverse = 0; reverse < 2; ++reverse) {
        vtkNew<vtkMXImageStencil> ours;
        ours->SetInputData(input);
        ours->SetBackgroundInputData(background);
        ours->SetStencilConnection(stencil->GetOutputPort());
        ours->SetReverseStencil(reverse);
        ours->SetNumberOfThreads(5);
        ours->Update();
        vtkNew<vtkImageStencil> theirs;
        theirs->SetInputData(input);
        theirs->SetBackgroundInputData(background);
        theirs->SetStencilConnection(stencil->GetOutputPort());
        theirs->SetReverseStencil(reverse);
        theirs->Update();
        const auto* a = static_cast<const float*>(ours->GetOutput()->GetScalarPointer());
        const auto* b = static_cast<const float*>(theirs->GetOutput()->GetScalarPointer());
        for (int i = 0; i < n[0] * n[1] * n[2]; ++i) ASSERT_EQ(a[i], b[i]) << i;
    }
}

// Source -> stencil filter -> exporter: the output of a connected pipeline, threaded or not.
TEST(ImageStencil, WorksInAPipelineWithAnyNumberOfThreads) {
    vtkNew<vtkPolyDataToImageStencil> stencil;
    // No face falls on a multiple of 0.5, where the samples lie, so there are no ties between
    // inside and outside. The lower z face at -0.4 is below the extent, hence no lower z test in
    // `inside`.
    stencil->SetInputData(mx::raster_fixtures::box({1.1, 4.3, 0.6, 3.2, -0.4, 2.7}));
    const double origin[3] = {0, 0, 0};
    const double spacing[3] = {0.5, 0.5, 0.5};
    int extent[6] = {0, 11, 0, 9, 0, 7};
    stencil->SetOutputOrigin(origin);
    stencil->SetOutputSpacing(spacing);
    stencil->SetOutputWholeExtent(extent);
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(extent);
    image->SetSpacing(spacing);
    // The scalars stay uninitialised: with no background image the output does not depend on what
    // the input holds.
    image->AllocateScalars(VTK_FLOAT, 1);
    std::vector<float> expected(12 * 10 * 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // Holds for x 3 to 8, y 2 to 6 and z 0 to 5, which makes 6 * 5 * 6 = 180 voxels at
                // 2000.
                const bool inside = x * 0.5 > 1.1 && x * 0.5 < 4.3 && y * 0.5 > 0.6 && y * 0.5 < 3.2 && z * 0.5 < 2.7;
                expected[size_t(x + 12 * (y + 10 * z))] = inside ? 2000.0f : 0.0f;
            }
    for (int threads : {1, 3, 8}) {
        vtkNew<vtkMXImageStencil> filter;
        filter->SetInputData(image);
        filter->SetStencilConnection(stencil->GetOutputPort());
        filter->ReverseStencilOn();
        filter->SetBackgroundValue(2000);
        filter->SetNumberOfThreads(threads);
        vtkNew<vtkMXImageExport> exporter;
        exporter->SetInputConnection(filter->GetOutputPort());
        // Keeps the exported rows in ascending y, the order in which `expected` is laid out.
        exporter->ImageLowerLeftOn();
        exporter->Update();
        // -1 is neither expected value, so a voxel the export skips fails the comparison.
        std::vector<float> grid(expected.size(), -1);
        exporter->Export(grid.data());
        EXPECT_EQ(grid, expected) << threads;
    }
}

TEST(ImageStencil, AccessorsAndDescription) {
    vtkNew<vtkMXImageStencil> filter;
    EXPECT_EQ(filter->GetReverseStencil(), 0);
    double colour[4];
    filter->GetBackgroundColor(colour);
    EXPECT_EQ(colour[0], 1);
    EXPECT_EQ(colour[3], 1);
    EXPECT_EQ(filter->GetStencil(), nullptr);
    EXPECT_EQ(filter->GetBackgroundInput(), nullptr);
    EXPECT_EQ(filter->GetNumberOfInputPorts(), 3);
    filter->SetBackgroundValue(-3);
    // SetBackgroundValue(-3) has set all four components, so giving the same colour again must not
    // raise the modification time, which would make the pipeline run again for nothing.
    const vtkMTimeType t = filter->GetMTime();
    filter->SetBackgroundColor(-3, -3, -3, -3);
    EXPECT_EQ(filter->GetMTime(), t);
    filter->SetReverseStencil(4);
    // The flag is kept as given, not reduced to 1, and Print() still has to report it as On.
    EXPECT_EQ(filter->GetReverseStencil(), 4);
    auto stencil = testStencil();
    filter->SetStencilData(stencil);
    EXPECT_EQ(filter->GetStencil(), stencil.Get());

    std::ostringstream os;
    filter->Print(os);
    const std::string text = os.str();
    for (const char* line : {"Stencil: ", "ReverseStencil: On", "BackgroundInput: ", "BackgroundValue: -3",
                             "BackgroundColor: (-3, -3, -3, -3)"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_STREQ(filter->GetClassName(), "vtkMXImageStencil");
}

// Every piece polls the abort check once per plane; once it answers true the pieces stop and the
// update ends with AbortExecute set.
TEST(ImageStencil, PollsTheAbortCheckOncePerPlane) {
    constexpr int depth = 40;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, 63, 0, 63, 0, depth - 1);
    image->AllocateScalars(VTK_FLOAT, 1);
    for (bool abort : {false, true}) {
        vtkNew<vtkMXImageStencil> filter;
        // One thread makes an early stop plain to see: with several pieces, each could make polls
        // of its own before it stops.
        filter->SetNumberOfThreads(1);
        filter->SetInputData(image);
        // The callback holds a reference to this counter, so it must outlive Update().
        std::atomic<int> polls{0};
        filter->SetAbortCheck([&polls, abort] {
            ++polls;
            return abort;
        });
        filter->Update();
        if (abort) {
            EXPECT_EQ(filter->GetAbortExecute(), 1);
            EXPECT_LT(polls.load(), depth);
        } else {
            EXPECT_EQ(filter->GetAbortExecute(), 0);
            EXPECT_GE(polls.load(), depth);
        }
    }
}

}  // namespace
