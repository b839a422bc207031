// The tooth-arch curve built from seven teeth-path points of a maxillary arch with uneven heights:
// the user curve (ordering, levelling, extension) and the 15-node curve with its shape settings
// (X offsets, curve of Spee, tilts). Counter: the median time in ms (laying out an arch from the
// path points, this curve included, has 30 ms).
#include <benchmark/benchmark.h>

#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/ToothArchCurve.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

// Seven points round half an ellipse (28 mm wide each side, 40 mm deep), picked out of order.
QVariantList pathPoints() {
    QVariantList points;
    for (const double t : {0.05, -0.85, 0.9, -0.25, 0.3, -0.55, 0.6}) {
        const double phi = t * 80.0 * 3.141592653589793 / 180.0;
        points.append(platform::boxed(platform::Point3D(12.0 + 28.0 * std::sin(phi), -30.0 + 40.0 * (1.0 - std::cos(phi)),
                                                        55.0 + 1.5 * t + std::sin(5.0 * t))));
    }
    return points;
}

void BM_ToothArchCurveFromSevenPoints(benchmark::State& state) {
    const QVariantList points = pathPoints();
    std::vector<double> times;
    for (auto _ : state) {
        mx::MX3DTeeth teeth;
        teeth.speeOffset = 1.5;
        teeth.xTilt = 3.0;
        teeth.xOffsetsDictionary[QStringLiteral("13")] = 0.8;
        teeth.xOffsetsDictionary[QStringLiteral("23")] = -0.8;
        const auto start = Clock::now();
        CPRCurvedPath user;
        mx::teeth::ArchCurve(&user).mx_buildUserTeethCurvedPathWithPositionArray(points, teeth);
        std::unique_ptr<CPRCurvedPath> curve = teeth.userCurvedPath ? teeth.userCurvedPath->copy() : nullptr;
        if (curve) mx::teeth::ArchCurve(curve.get()).mx_build15NodesToothCurvedPathWithMxTeeth(teeth);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!curve || curve->nodeCount() != 15) state.SkipWithError("no 15-node curve");
        benchmark::DoNotOptimize(curve.get());
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_ToothArchCurveFromSevenPoints)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
