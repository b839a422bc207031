// The grid export filter: per-voxel combine rules and their precedence, plain and flipped copies,
// refusals, the import-side callbacks in a VTK pipeline, accessors and the per-plane abort.
#include <gtest/gtest.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkImageImport.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/volume/vtkMXImageExport.h"
#include "tests/support/volume/ErrorSink.h"

namespace {

// NaN compares unequal to everything, itself included, so a rule built on d <= 2000 or d == s
// takes its false branch for it; the NaN cases below pin down which way each rule falls.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values go in with x running fastest, then y, then z. The list must hold exactly nx * ny * nz
// floats: a shorter one leaves voxels unset and a longer one writes past the allocated scalars.
vtkSmartPointer<vtkImageData> floatImage(int nx, int ny, int nz, const std::vector<float>& values) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
    image->AllocateScalars(VTK_FLOAT, 1);
    auto* p = static_cast<float*>(image->GetScalarPointer());
    for (size_t i = 0; i < values.size(); ++i) p[i] = values[i];
    return image;
}

// Collects the error texts an object reports.
using mx::test::ErrorSink;

// Filled by position in the short initialisers below, so the field order matters: reverse comes
// last, and {0, 0, 1, 0, 1} means difference with reverse. The fields are int because the
// exporter's setters are also given values other than 0 and 1.
struct Flags {
    int unionSpecial, booleanUnion, difference, intersection, reverse;
};

// One voxel's worth of combining: s is the image voxel, d the value already in the caller's block,
// and expected what the block holds after the export. The name becomes part of the test name, so
// it has to be unique and made of letters and digits.
struct RuleCase {
    const char* name;
    Flags flags;
    float s, d, expected;
};

class CombineRule : public ::testing::TestWithParam<RuleCase> {};

// A 1 x 1 x 1 image reduces the export to a single voxel, and a lone float serves as the whole
// block. It is input and output at once: Export reads the old value from it and leaves the
// combined one there.
TEST_P(CombineRule, GivesTheVoxelValue) {
    const RuleCase& c = GetParam();
    auto image = floatImage(1, 1, 1, {c.s});
    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(image);
    // The combine rules apply only to the lower-left orientation; with it off the export is a
    // flipped copy that ignores the flags, as FlippedCopyReversesRowsAndIgnoresFlags checks.
    exporter->ImageLowerLeftOn();
    exporter->Update();
    exporter->SetBooleanToUnionSpecial(c.flags.unionSpecial);
    exporter->SetBooleanToUnion(c.flags.booleanUnion);
    exporter->SetBooleanToDifference(c.flags.difference);
    exporter->SetReverseDifference(c.flags.reverse);
    exporter->SetBooleanToIntersection(c.flags.intersection);
    float d = c.d;
    exporter->Export(&d);
    // EXPECT_EQ would fail even for a correct NaN result, since NaN is not equal to itself, so
    // that case is tested with isnan.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(d)) << d;
    else
        EXPECT_EQ(d, c.expected);
}

constexpr Flags US{1, 0, 0, 0, 0}, U{0, 1, 0, 0, 0}, D{0, 0, 1, 0, 0}, DR{0, 0, 1, 0, 1}, I{0, 0, 0, 1, 0};

// Each case gives image value, block value, result. Special union of 2000 over 2000 yields 2001,
// and 2000 over 2001 stays 2001, so repeated overlaps do not count further up. A later difference
// then keeps that voxel, because 2001 is above 2000 and differs from the image's 2000, while 1500
// is cleared. NaN survives a difference, as neither comparison holds, but an intersection clears
// it, as it equals nothing. The precedence cases use values for which the competing rules
// disagree: for 2000 over 100000, union gives 2000 where difference would keep 100000.
INSTANTIATE_TEST_SUITE_P(
    Rules, CombineRule,
    ::testing::Values(
        // Special union: fills empty voxels, marks 2000 as 2001, leaves everything else.
        RuleCase{"SpecialUnionFillsEmpty", US, 2000, 0, 2000}, RuleCase{"SpecialUnionMarksSolid", US, 2000, 2000, 2001},
        RuleCase{"SpecialUnionKeeps2001", US, 2000, 2001, 2001},
        RuleCase{"SpecialUnionKeepsForbidden", US, 2000, 100000, 100000},
        RuleCase{"SpecialUnionEmptyImage", US, 0, 2000, 2000}, RuleCase{"SpecialUnionMaskValue", US, 10000, 0, 10000},
        RuleCase{"SpecialUnionMaskOverSolid", US, 10000, 2000, 2001},
        // Union: the image wins wherever it is positive.
        RuleCase{"UnionOverwrites", U, 2000, 100000, 2000}, RuleCase{"UnionEmptyImage", U, 0, 5, 5},
        RuleCase{"UnionNaNStays", U, 0, kNaN, kNaN},
        // Difference: clears covered voxels of at most 2000 or equal to the image.
        RuleCase{"DifferenceKeeps2001", D, 2000, 2001, 2001}, RuleCase{"DifferenceClears1500", D, 2000, 1500, 0},
        RuleCase{"DifferenceClearsEqualForbidden", D, 100000, 100000, 0},
        RuleCase{"DifferenceKeepsForbidden", D, 2000, 100000, 100000},
        RuleCase{"DifferenceOutside", D, 0, 1500, 1500}, RuleCase{"DifferenceNaNStays", D, 2000, kNaN, kNaN},
        // Reverse difference: mesh minus grid.
        RuleCase{"ReverseClearsSolidOutside", DR, 0, 2000, 0}, RuleCase{"ReverseKeeps2001Outside", DR, 0, 2001, 2001},
        RuleCase{"ReverseFillsEmpty", DR, 2000, 0, 2000}, RuleCase{"ReverseClearsCoveredSolid", DR, 2000, 2000, 0},
        RuleCase{"ReverseKeepsForbidden", DR, 2000, 100000, 100000},
        RuleCase{"ReverseClearsEqualForbidden", DR, 100000, 100000, 0}, RuleCase{"ReverseEmptyStays", DR, 0, 0, 0},
        // Intersection: keeps only equal values.
        RuleCase{"IntersectionClears2001", I, 2000, 2001, 0}, RuleCase{"IntersectionZeroZero", I, 0, 0, 0},
        RuleCase{"IntersectionKeepsEqual", I, 2000, 2000, 2000}, RuleCase{"IntersectionClearsNaN", I, 0, kNaN, 0},
        // Precedence: special union, union, difference, intersection; reverse only with difference.
        RuleCase{"UnionBeatsDifference", {0, 1, 1, 0, 0}, 2000, 100000, 2000},
        RuleCase{"SpecialUnionBeatsUnion", {1, 1, 0, 0, 0}, 2000, 2000, 2001},
        RuleCase{"DifferenceBeatsIntersection", {0, 0, 1, 1, 0}, 0, 1500, 1500},
        RuleCase{"ReverseAloneIsPlainCopy", {0, 0, 0, 0, 1}, 0, 2000, 0},
        RuleCase{"ReverseAloneCopiesImage", {0, 0, 0, 0, 1}, 2000, 5, 2000},
        RuleCase{"IntersectionWithReverse", {0, 0, 0, 1, 1}, 0, 1500, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Without combine flags the scalar type and component count do not matter. The size queries come
// before any explicit Update, so they have to give the right answers from the connected input
// alone.
TEST(ImageExport, PlainCopyWritesTheWholeExtentOfAnyType) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, 2, 0, 1, 0, 1);
    image->AllocateScalars(VTK_SHORT, 2);
    auto* p = static_cast<short*>(image->GetScalarPointer());
    for (int i = 0; i < 24; ++i) p[i] = short(i * 3 - 7);
    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(image);
    // 3 * 2 * 2 voxels of 2 components make 24 shorts; the size is in bytes, not in values.
    EXPECT_EQ(exporter->GetDataMemorySize(), 3 * 2 * 2 * 2 * int(sizeof(short)));
    int dims[3];
    exporter->GetDataDimensions(dims);
    EXPECT_EQ(dims[0], 3);
    EXPECT_EQ(dims[1], 2);
    EXPECT_EQ(dims[2], 2);
    EXPECT_EQ(exporter->GetDataScalarType(), VTK_SHORT);
    EXPECT_EQ(exporter->GetDataNumberOfScalarComponents(), 2);
    // One element more than the 24 exported. The image values run from -7 to 62, so a surviving 99
    // at index 24 shows that the copy stopped at the end of the extent.
    std::vector<short> out(25, 99);
    exporter->Export(out.data());
    for (int i = 0; i < 24; ++i) EXPECT_EQ(out[size_t(i)], short(i * 3 - 7));
    EXPECT_EQ(out[24], 99);
}

// The flip reverses the order of the rows inside each plane; the order within a row and the order
// of the planes stay. Plane 0 holds the rows 1 2 3 and 4 5 6 and comes out as 4 5 6 1 2 3, and
// plane 1 follows with 10 11 12 before 7 8 9.
TEST(ImageExport, FlippedCopyReversesRowsAndIgnoresFlags) {
    std::vector<float> values(12);
    for (int i = 0; i < 12; ++i) values[size_t(i)] = float(i + 1);
    auto image = floatImage(3, 2, 2, values);
    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(image);
    exporter->ImageLowerLeftOff();
    exporter->Update();
    exporter->BooleanToUnionOn();
    std::vector<float> out(12, -1);
    exporter->Export(out.data());
    const std::vector<float> expected = {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9};
    EXPECT_EQ(out, expected);
}

// The block starts with 7 and 8 so that any write would show. The queries must also cope with a
// missing input, answering null or 0.
TEST(ImageExport, WithoutInputReportsAndLeavesTheBlock) {
    vtkNew<vtkMXImageExport> exporter;
    ErrorSink errors(exporter);
    float block[2] = {7, 8};
    exporter->Export(block);
    EXPECT_TRUE(errors.contains("Export: Please specify an input!"));
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[1], 8);
    EXPECT_EQ(exporter->GetPointerToData(), nullptr);
    EXPECT_EQ(exporter->GetDataMemorySize(), 0);
    EXPECT_EQ(exporter->GetInput(), nullptr);
    EXPECT_EQ(exporter->GetNumberOfOutputPorts(), 0);
}

// The x range 0 to -1 is empty although y and z span four each, so the voxel count is 0 * 4 * 4 =
// 0. The loop runs both the plain copy and the union over it.
TEST(ImageExport, EmptyExtentWritesNothing) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, -1, 0, 3, 0, 3);
    image->AllocateScalars(VTK_FLOAT, 1);
    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(image);
    for (int combine = 0; combine < 2; ++combine) {
        exporter->SetBooleanToUnion(combine);
        float block[4] = {1, 2, 3, 4};
        exporter->Export(block);
        EXPECT_EQ(block[0], 1);
        EXPECT_EQ(block[3], 4);
    }
    EXPECT_EQ(exporter->GetDataMemorySize(), 0);
}

TEST(ImageExport, CombineRefusesAnImageThatIsNotOneFloatComponent) {
    // Reading a short image as floats would run past its end; the combine refuses it instead.
    auto image = vtkSmartPointer<vtkImageData>::New();
    // Four shorts take 8 bytes, while four floats would need 16.
    image->SetExtent(0, 3, 0, 0, 0, 0);
    image->AllocateScalars(VTK_SHORT, 1);
    vtkNew<vtkMXImageExport> exporter;
    ErrorSink errors(exporter);
    exporter->SetInputData(image);
    exporter->BooleanToUnionOn();
    std::vector<float> grid(4, 5);
    exporter->Export(grid.data());
    EXPECT_TRUE(errors.contains("single-component float"));
    EXPECT_EQ(grid, std::vector<float>(4, 5));
}

TEST(ImageExport, NullBlockIsRefused) {
    auto image = floatImage(2, 1, 1, {1, 2});
    vtkNew<vtkMXImageExport> exporter;
    ErrorSink errors(exporter);
    exporter->SetInputData(image);
    exporter->Export(nullptr);
    // Only that some error is reported matters here; its text is left open.
    EXPECT_FALSE(errors.messages.empty());
}

// The import learns extent, spacing, origin and type through the callbacks and fetches the scalars
// by pointer. The exporter is declared before the importer and so destroyed after it, which keeps
// the callback user data valid for as long as the importer can use it.
TEST(ImageExport, FeedsAnImageImportThroughItsCallbacks) {
    auto source = vtkSmartPointer<vtkImageData>::New();
    // Starts at 2 in x and 1 in z, so an exporter that reported extents from zero would fail. The
    // size is 4 * 4 * 2 = 32 voxels.
    source->SetExtent(2, 5, 0, 3, 1, 2);
    source->SetSpacing(0.5, 0.25, 2);
    source->SetOrigin(-1, 3, 7);
    source->AllocateScalars(VTK_FLOAT, 1);
    auto* p = static_cast<float*>(source->GetScalarPointer());
    for (int i = 0; i < 4 * 4 * 2; ++i) p[i] = float(i) * 1.5f;

    vtkNew<vtkMXImageExport> exporter;
    exporter->SetInputData(source);
    vtkNew<vtkImageImport> importer;
    importer->SetCallbackUserData(exporter->GetCallbackUserData());
    importer->SetUpdateInformationCallback(exporter->GetUpdateInformationCallback());
    importer->SetPipelineModifiedCallback(exporter->GetPipelineModifiedCallback());
    importer->SetWholeExtentCallback(exporter->GetWholeExtentCallback());
    importer->SetSpacingCallback(exporter->GetSpacingCallback());
    importer->SetOriginCallback(exporter->GetOriginCallback());
    importer->SetDirectionCallback(exporter->GetDirectionCallback());
    importer->SetScalarTypeCallback(exporter->GetScalarTypeCallback());
    importer->SetNumberOfComponentsCallback(exporter->GetNumberOfComponentsCallback());
    importer->SetPropagateUpdateExtentCallback(exporter->GetPropagateUpdateExtentCallback());
    importer->SetUpdateDataCallback(exporter->GetUpdateDataCallback());
    importer->SetDataExtentCallback(exporter->GetDataExtentCallback());
    importer->SetBufferPointerCallback(exporter->GetBufferPointerCallback());
    importer->Update();

    vtkImageData* out = importer->GetOutput();
    int extent[6];
    out->GetExtent(extent);
    EXPECT_EQ(std::vector<int>(extent, extent + 6), (std::vector<int>{2, 5, 0, 3, 1, 2}));
    EXPECT_DOUBLE_EQ(out->GetSpacing()[1], 0.25);
    EXPECT_DOUBLE_EQ(out->GetOrigin()[2], 7);
    ASSERT_EQ(out->GetScalarType(), VTK_FLOAT);
    const auto* q = static_cast<const float*>(out->GetScalarPointer());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], float(i) * 1.5f);

    // A change upstream reaches the import on its next update.
    p[5] = -42;
    // Writing through the raw pointer does not touch the image's modification time. Without this
    // call the pipeline would have no sign of a change and the next Update could keep the old
    // data.
    source->Modified();
    importer->Update();
    EXPECT_EQ(static_cast<const float*>(importer->GetOutput()->GetScalarPointer())[5], -42);
}

// Setting a value that is already stored must leave the modification time alone, since a newer
// time would make the pipeline execute again for nothing.
TEST(ImageExport, AccessorsStoreValuesAndMarkModifiedOnlyOnChange) {
    vtkNew<vtkMXImageExport> exporter;
    EXPECT_EQ(exporter->GetImageLowerLeft(), 1);
    EXPECT_EQ(exporter->GetBooleanToUnion(), 0);
    exporter->SetBooleanToDifference(1);
    const vtkMTimeType t = exporter->GetMTime();
    exporter->SetBooleanToDifference(1);
    EXPECT_EQ(exporter->GetMTime(), t);
    // The flag is not clamped to 0 or 1. As this is a real change, the time must now be later than
    // t.
    exporter->SetBooleanToIntersection(5);  // stored as given
    EXPECT_EQ(exporter->GetBooleanToIntersection(), 5);
    EXPECT_GT(exporter->GetMTime(), t);
    float block = 0;
    exporter->SetExportVoidPointer(&block);
    const vtkMTimeType t2 = exporter->GetMTime();
    exporter->SetExportVoidPointer(&block);
    EXPECT_EQ(exporter->GetMTime(), t2);
    EXPECT_EQ(exporter->GetExportVoidPointer(), &block);

    std::ostringstream os;
    exporter->Print(os);
    EXPECT_NE(os.str().find("ImageLowerLeft: On"), std::string::npos);
    // Print shows the orientation but leaves the union flag out.
    EXPECT_EQ(os.str().find("BooleanToUnion"), std::string::npos);
    EXPECT_STREQ(exporter->GetClassName(), "vtkMXImageExport");
}

// An observer that raises AbortExecute when the first plane has been written.
TEST(ImageExport, StopsAtThePlaneAfterAnAbort) {
    // Pass 0 takes the plain copy, pass 1 the union. Over a block of zeros both write 2000, so the
    // same expectations serve for either path.
    for (int combine = 0; combine < 2; ++combine) {
        auto image = floatImage(2, 2, 4, std::vector<float>(16, 2000));
        vtkNew<vtkMXImageExport> exporter;
        exporter->SetInputData(image);
        exporter->Update();
        exporter->SetBooleanToUnion(combine);
        vtkNew<vtkCallbackCommand> abortAfterFirstPlane;
        abortAfterFirstPlane->SetCallback([](vtkObject* caller, unsigned long, void*, void*) {
            auto* algorithm = static_cast<vtkAlgorithm*>(caller);
            // Progress 0 and 1 are left out: aborting at 0 would stop the export before the first
            // plane is written, and at 1 nothing is left to stop.
            if (algorithm->GetProgress() > 0 && algorithm->GetProgress() < 1) algorithm->AbortExecuteOn();
        });
        exporter->AddObserver(vtkCommand::ProgressEvent, abortAfterFirstPlane);
        std::vector<float> grid(16, 0);
        exporter->Export(grid.data());
        // A plane is 2 x 2, so indices 0 to 3 are the first plane and 4 to 15 the three that must
        // stay untouched.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(grid[size_t(i)], 2000) << combine;
        for (int i = 4; i < 16; ++i) EXPECT_EQ(grid[size_t(i)], 0) << combine;
        // The next export starts afresh.
        exporter->RemoveAllObservers();
        // The test does not reset AbortExecute itself, so reaching index 15, the last voxel of the
        // last plane, shows that Export clears the earlier request. The observer has to go first,
        // or it would abort this run too.
        exporter->Export(grid.data());
        EXPECT_EQ(grid[15], 2000);
    }
}

}  // namespace
