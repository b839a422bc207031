// The orthodontic redraw's analysis: the arch update of the mandibular and the maxillary ruler (24
// contacts each: curve, aligning, levelling, expansion, length, the teeth laid from the midline,
// the discrepancy) and the Bolton analysis of the two. Counter: the median time in ms (goal 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "plugin/analysis/logic/BoltonAnalysis.h"
#include "plugin/analysis/logic/OrthodonticArch.h"
#include "plugin/plan/MXRuler.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

// Twelve teeth round half an ellipse with uneven heights, picked from one distal end to the other.
void pickArch(mx::MXRuler& ruler, double halfWidth, double depth, double z) {
    for (int t = 0; t < 12; ++t) {
        for (double u : {-0.9 + 1.8 * t / 12.0 + 0.003, -0.9 + 1.8 * (t + 1) / 12.0 - 0.003}) {
            const double phi = u * 80.0 * 3.141592653589793 / 180.0;
            ruler.insertMeasurePointAtPosition(halfWidth * std::sin(phi), depth * (1.0 - std::cos(phi)),
                                               z + 0.8 * std::sin(4.0 * u));
        }
    }
}

void BM_OrthodonticRedraw(benchmark::State& state) {
    mx::analysis::installArchAligner();
    const int view = 0;
    mx::MXRuler mandibular(&view), maxillary(&view);
    pickArch(mandibular, 23, 25, -10);
    pickArch(maxillary, 27, 29, 12);
    mandibular.setAligning(2.5);
    maxillary.setLeveling(1.5);
    maxillary.setExpansionX(1.0);
    mandibular.setStripping(3);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        mandibular.updateCurve();
        maxillary.updateCurve();
        mx::analysis::updateBolton(mandibular, maxillary, -1);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (mandibular.alignCurvePoint3DPositionArray.size() != 13 || mandibular.bolton6 == 0.0)
            state.SkipWithError("no arch or no Bolton results");
        benchmark::DoNotOptimize(mandibular.lengthDiscrepancy);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_OrthodonticRedraw)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
