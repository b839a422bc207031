// The demo's teeth-path picking on a dental model: points on the model's surface along the arch,
// from the second molar of one side through the midline to the second molar of the other, each on
// a present tooth's crown, in order; on the phantom's scan of either jaw, also moved off-centre,
// turned about the vertical axis and tilted. A model without an arch gives no points.
#include <gtest/gtest.h>

#include <vtkCellLocator.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

#include "apps/demo/steps/TeethPathPoints.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace teethpathpoints_test {

using mx::phantom::Geometry;
using mx::phantom::Jaw;

// The phantom's geometry and scan of one jaw (made once per jaw: the volume takes a moment).
const std::pair<Geometry, mx::phantom::ScanMesh>& phantomOf(Jaw jaw) {
    static std::map<Jaw, std::pair<Geometry, mx::phantom::ScanMesh>> made;
    auto found = made.find(jaw);
    if (found == made.end()) {
        mx::phantom::Parameters parameters;
        parameters.jaw = jaw;
        const std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters);
        EXPECT_TRUE(volume.has_value());
        Geometry g = volume ? volume->geometry : Geometry{};
        mx::phantom::ScanMesh scan = mx::phantom::intraOralScan(g, mx::phantom::ScanParameters{});
        found = made.emplace(jaw, std::make_pair(std::move(g), std::move(scan))).first;
    }
    return found->second;
}

// A rigid move: a turn about x (tilt), then about z, then a shift.
struct Move {
    double turnZDeg = 0, tiltXDeg = 0;
    std::array<double, 3> shift{0, 0, 0};

    std::array<std::array<double, 3>, 3> rotation() const {
        const double a = turnZDeg * std::numbers::pi / 180.0, b = tiltXDeg * std::numbers::pi / 180.0;
        const std::array<std::array<double, 3>, 3> z{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
        const std::array<std::array<double, 3>, 3> x{{{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}}};
        std::array<std::array<double, 3>, 3> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[i][j] += z[i][k] * x[k][j];
        return r;
    }
    std::array<std::array<double, 4>, 4> matrix() const {
        const auto r = rotation();
        return {{{r[0][0], r[0][1], r[0][2], shift[0]}, {r[1][0], r[1][1], r[1][2], shift[1]}, {r[2][0], r[2][1], r[2][2], shift[2]}, {0, 0, 0, 1}}};
    }
    // Back into the phantom's own space.
    mxdemo::Point undo(const mxdemo::Point& p) const {
        const auto r = rotation();
        mxdemo::Point out{0, 0, 0};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) out[i] += r[k][i] * (p[k] - shift[k]);
        return out;
    }
};

struct Case {
    const char* name;
    Jaw jaw;
    Move move;
    int count;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TeethPathPoints : public ::testing::TestWithParam<Case> {};

TEST_P(TeethPathPoints, RunFromSecondMolarToSecondMolarOverPresentCrownsWithTheMiddleOnTheMidline) {
    const Case& c = GetParam();
    const auto& [g, scan] = phantomOf(c.jaw);
    mx::phantom::ScanMesh moved = scan;
    mx::phantom::transformScan(moved, c.move.matrix());
    vtkSmartPointer<vtkPolyData> model = mxtest::toPolyData(moved);

    const std::vector<mxdemo::Point> points = mxdemo::teethPathPoints(model, c.jaw == Jaw::Maxilla, c.count);
    ASSERT_EQ(int(points.size()), c.count);

    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(model);
    locator->BuildLocator();
    std::vector<double> arcs;
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        // On the model's surface.
        double x[3] = {points[i][0], points[i][1], points[i][2]}, closest[3], d2 = 0;
        vtkIdType cell = -1;
        int sub = 0;
        locator->FindClosestPoint(x, closest, cell, sub, d2);
        EXPECT_LT(std::sqrt(d2), 1e-6);
        // On the crown of a present tooth: the nearest tooth along the arch is there, the point is
        // within its crown across the arch and in the crown's occlusal half.
        const mxdemo::Point p = c.move.undo(points[i]);
        double s = 0, u = 0;
        g.archCoordinates(p[0], p[1], s, u);
        arcs.push_back(s);
        const mx::phantom::Tooth* nearest = nullptr;
        for (const mx::phantom::Tooth& t : g.teeth)
            if (!nearest || std::abs(t.arcPosition - s) < std::abs(nearest->arcPosition - s)) nearest = &t;
        ASSERT_NE(nearest, nullptr);
        EXPECT_TRUE(nearest->present) << "over the gap of " << nearest->number;
        EXPECT_LE(std::abs(nearest->arcPosition - s), nearest->mesioDistal / 2.0 + 0.5) << "beside " << nearest->number;
        EXPECT_LE(std::abs(u), nearest->buccoLingual / 2.0 + 0.5);
        EXPECT_GT(g.toothDirection * (p[2] - g.crestZ), 0.5 * g.crownHeight);
        // The ends on the second molars.
        if (i == 0 || i + 1 == points.size()) {
            EXPECT_EQ(nearest->number % 10, 7) << "end on " << nearest->number;
        }
    }
    // In order along the arch, either way round.
    const double direction = arcs.back() > arcs.front() ? 1.0 : -1.0;
    for (size_t i = 1; i < arcs.size(); ++i) EXPECT_GT(direction * (arcs[i] - arcs[i - 1]), 3.0) << "point " << i;
    // An odd count puts its middle point on the midline (between the central incisors).
    if (c.count % 2 == 1) {
        const double left = g.tooth(c.jaw == Jaw::Maxilla ? 21 : 31)->mesioDistal;
        EXPECT_LE(std::abs(arcs[arcs.size() / 2]), left / 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, TeethPathPoints,
    ::testing::Values(Case{"MandibleAsScanned", Jaw::Mandible, {}, 7}, Case{"MaxillaAsScanned", Jaw::Maxilla, {}, 7},
                      Case{"MandibleTurnedAndOffCentre", Jaw::Mandible, {25.0, 0.0, {30.0, -20.0, 5.0}}, 5},
                      Case{"MaxillaTurnedTiltedAndOffCentre", Jaw::Maxilla, {-20.0, 4.0, {-25.0, 15.0, -8.0}}, 7},
                      Case{"MandibleTiltedThreePoints", Jaw::Mandible, {0.0, -5.0, {0.0, 0.0, 0.0}}, 3},
                      Case{"MaxillaSixPoints", Jaw::Maxilla, {10.0, 0.0, {5.0, 5.0, 0.0}}, 6}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A model that shows no arch, an empty one and counts the teeth-path tool does not take give no
// points.
TEST(TeethPathPointsWithoutArch, GiveNoPoints) {
    const auto& [g, scan] = phantomOf(Jaw::Mandible);
    vtkSmartPointer<vtkPolyData> arch = mxtest::toPolyData(scan);
    struct NoArch {
        const char* name;
        vtkSmartPointer<vtkPolyData> model;
        int count;
    };
    const NoArch cases[] = {
        {"a closed box", mxtest::denseBoxMesh(0, 40, 0, 40, 0, 10, 1.0), 7},
        {"an empty mesh", vtkSmartPointer<vtkPolyData>::New(), 7},
        {"no mesh", nullptr, 7},
        {"two points", arch, 2},
        {"eight points", arch, 8},
    };
    for (const NoArch& c : cases) EXPECT_TRUE(mxdemo::teethPathPoints(c.model, false, c.count).empty()) << c.name;
}

}  // namespace teethpathpoints_test
