// The planning workspace's hot path on the sample (the 256 x 256 x 120 jaw phantom, 0.3 mm voxels):
// - a node drag on the arch curve in the curve-drawing view: the curve edit, the panoramic image, the
//   three transverse sections computed at their views' pixel size and the side MPR images, ready to
//   paint (the window is shown with its sections' views about 400 x 400 pixels);
// - one transverse section of 512 x 512 view pixels (40 mm wide).
// Each is set against plain VTK doing the sections of the same step: vtkImageReslice per section
// on the same planes, sizes and spacings (trilinear, the same thread count), on a vtkImageData of
// the volume. Counters: the medians (ms) of ours and of VTK's, their ratio (VTK / ours; for the drag
// also the ratio of the three sections alone), the view size (width x 1000 + height) and the
// largest difference between the two sections (HU).
#include <benchmark/benchmark.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImageReslice.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>

#include <QApplication>
#include <QMainWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/CPRGenerator.h"
#include "host/widgets/SplitView.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tools/phantom/Phantom.h"

namespace {

using Clock = std::chrono::steady_clock;
double milliseconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

constexpr double kSectionWidthMm = 40.0;
constexpr long kSectionPixels = 512;

struct Sample {
    mx::phantom::Volume volume;
    std::shared_ptr<DCMPixList> series = std::make_shared<DCMPixList>();
    std::shared_ptr<PixelData> block;
    std::vector<N3Vector> nodes;
    vtkSmartPointer<vtkImageData> image;

    Sample() {
        volume = *mx::phantom::generate(mx::phantom::Parameters{});
        const auto& v = volume;
        const size_t perSlice = size_t(v.columns) * size_t(v.rows);
        block = PixelData::allocate(v.hu.size());
        std::copy(v.hu.begin(), v.hu.end(), block->data());
        for (int k = 0; k < v.slices; ++k) {
            auto pix = std::make_shared<DCMPix>();
            pix->setPwidth(v.columns);
            pix->setPheight(v.rows);
            pix->setfImage(block, size_t(k) * perSlice);
            pix->setPixelSpacingX(v.pixelSpacing);
            pix->setPixelSpacingY(v.pixelSpacing);
            const double origin[3] = {v.origin.x, v.origin.y, v.sliceZ[size_t(k)]};
            pix->setOriginDouble(origin);
            series->push_back(pix);
        }
        nodes = viewerfx::benchCurveNodes(v.geometry);
        image = viewerfx::phantomImage(v);
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// vtkImageReslice set up for the plane of one of our sections.
class Reslicer {
public:
    explicit Reslicer(int threads) {
        reslice_->SetNumberOfThreads(threads);
        reslice_->SetInputData(sample().image);
        reslice_->SetInterpolationModeToLinear();
        reslice_->SetBackgroundLevel(-1024.0);
        reslice_->BorderOff();
        reslice_->SetOutputOrigin(0, 0, 0);
    }
    // The same plane, size and spacing as `pix`; answers the time of the reslice (ms) and keeps
    // the largest difference from `pix`.
    double reslice(const DCMPix& pix) {
        double o[9];
        pix.orientationDouble(o);
        vtkNew<vtkMatrix4x4> axes;
        for (int r = 0; r < 3; ++r) {
            axes->SetElement(r, 0, o[r]);
            axes->SetElement(r, 1, o[3 + r]);
            axes->SetElement(r, 2, o[6 + r]);
        }
        axes->SetElement(0, 3, pix.originX());
        axes->SetElement(1, 3, pix.originY());
        axes->SetElement(2, 3, pix.originZ());
        const auto t0 = Clock::now();
        reslice_->SetOutputSpacing(pix.pixelSpacingX(), pix.pixelSpacingY(), 1.0);
        reslice_->SetOutputExtent(0, int(pix.pwidth() - 1), 0, int(pix.pheight() - 1), 0, 0);
        reslice_->SetResliceAxes(axes);
        reslice_->Update();
        const auto t1 = Clock::now();
        const auto* values = static_cast<const float*>(reslice_->GetOutput()->GetScalarPointer());
        const float* ours = pix.fImage();
        // Pixels whose samples lie inside the volume on both sides.
        for (long i = 0; i < pix.pwidth() * pix.pheight(); ++i)
            if (values[i] > -1000.0f && ours[i] > -1000.0f) difference_ = std::max(difference_, std::abs(values[i] - ours[i]));
        return milliseconds(t0, t1);
    }
    float difference() const { return difference_; }

private:
    vtkNew<vtkImageReslice> reslice_;
    float difference_ = 0.0f;
};

void report(benchmark::State& state, const char* name, const std::vector<double>& ours, const std::vector<double>& vtk,
            float difference) {
    const double o = median(ours), v = median(vtk);
    state.counters["ours_median_ms"] = o;
    state.counters["vtk_median_ms"] = v;
    state.counters["ratio_vtk_over_ours"] = o > 0 ? v / o : 0.0;
    state.counters["max_diff_HU"] = difference;
    std::printf("%s: ours %.3f ms (median), plain VTK vtkImageReslice %.3f ms, ratio VTK / ours %.2f\n", name, o,
                v, o > 0 ? v / o : 0.0);
}

// A node of the arch curve dragged back and forth by 1 mm in the curve-drawing view; every step
// recomputes the panoramic image, the three sections at view size and the side MPR images.
void BM_NodeDrag(benchmark::State& state) {
    Sample& in = sample();
    CPRController controller(in.series, in.block);
    QMainWindow* window = controller.window();
    window->resize(1240, 560);
    controller.showWindow();
    controller.verticalSplit->setSizes({0, 1240});
    controller.horizontalSplit2->setSizes({0, 0, 560});
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    CPRCurvedPath curve(in.nodes);
    curve.setTransverseSectionPosition(0.5f);
    controller.setCurvedPath(curve);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    CPRTransverseView* views[3] = {controller.topTransverseView, controller.middleTransverseView, controller.bottomTransverseView};
    state.counters["section_view_px"] = double(views[1]->curDCM()->pwidth()) * 1000.0 + double(views[1]->curDCM()->pheight());

    CPRMPRDCMView* axial = controller.mprView2;
    const N3AffineTransform m = axial->viewToDicomTransform();
    const int token = 6;  // the node at the front of the arch, where the sections are
    const N3Vector node = N3VectorApplyTransform(controller.curvedPath()->nodes()[token], N3AffineTransformInvert(m));
    const double pixelsPerMm = 1.0 / std::max(1e-6, axial->pixelSpacingX()) * axial->scaleValue();
    Reslicer reslicer(int(std::thread::hardware_concurrency()));
    std::vector<double> ours, vtk, oursSections;
    int step = 0;
    for (auto _ : state) {
        const double dy = (step++ % 2 ? 1.0 : -1.0) * pixelsPerMm;
        const auto t0 = Clock::now();
        controller.curvedPath()->moveControlToken(token, platform::Point2D{node.x, node.y + dy}, m);
        controller.CPRViewDidUpdateCurvedPath(axial);
        const auto t1 = Clock::now();
        state.SetIterationTime(milliseconds(t0, t1) / 1000.0);
        ours.push_back(milliseconds(t0, t1));
        // The three sections of the step alone, ours and VTK's.
        const auto t2 = Clock::now();
        controller.updateTransverseImages();
        const auto t3 = Clock::now();
        oursSections.push_back(milliseconds(t2, t3));
        double sections = 0.0;
        for (CPRTransverseView* view : views) sections += reslicer.reslice(*view->curDCM());
        vtk.push_back(sections);
    }
    report(state, "node drag step (panoramic + 3 sections at view size)", ours, vtk, reslicer.difference());
    const double o = median(oursSections), v = median(vtk);
    state.counters["ours_3_sections_median_ms"] = o;
    state.counters["ratio_vtk_over_ours_3_sections"] = o > 0 ? v / o : 0.0;
    std::printf("  its three sections alone: ours %.3f ms (median), plain VTK %.3f ms, ratio VTK / ours %.2f\n", o, v, o > 0 ? v / o : 0.0);
}
BENCHMARK(BM_NodeDrag)->Name("NodeDrag_panoramic_and_3_sections_at_view_size")->UseManualTime()->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// One section of 512 x 512 view pixels, 40 mm wide, moving along the arch.
void BM_Section512(benchmark::State& state) {
    Sample& in = sample();
    CPRGenerator generator;
    generator.setVolume(*in.series);
    generator.setOutsideValue(-1024.0f);
    state.counters["threads"] = generator.threadCount();
    const N3BezierPath path(in.nodes);
    Reslicer reslicer(generator.threadCount());
    std::vector<double> ours, vtk;
    int step = 0;
    for (auto _ : state) {
        const double s = 0.2 + 0.6 * double(step++ % 61) / 60.0;
        const auto t0 = Clock::now();
        auto pix = generator.transverseSection(path, s, kSectionPixels, kSectionPixels, kSectionWidthMm / double(kSectionPixels));
        const auto t1 = Clock::now();
        state.SetIterationTime(milliseconds(t0, t1) / 1000.0);
        ours.push_back(milliseconds(t0, t1));
        vtk.push_back(reslicer.reslice(*pix));
    }
    report(state, "one section of 512 x 512 view pixels", ours, vtk, reslicer.difference());
}
BENCHMARK(BM_Section512)->Name("TransverseSection_512x512_view_pixels")->UseManualTime()->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
