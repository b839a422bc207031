// The ruler model on its own: measures in both modes, totals, tooth-width sums, the clamp of the
// measure range, reset and the point range the arch update reads.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <vector>

#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/plan/MXRuler.h"

namespace ruler_model_test {

using mx::MXRuler;

const int kView = 0;  // any address: the ruler only checks that it has a view

// Points on the x axis at the given coordinates.
void putPoints(MXRuler& ruler, const std::vector<double>& xs) {
    // Clearing first lets a test replace the points of a ruler that already has some. The list is
    // filled directly, not through insertMeasurePointAtPosition, so tests that need the measure
    // range clamped must call updateOrthoLimitMeasure themselves.
    ruler.point3DPositionArray().clear();
    for (double x : xs) ruler.point3DPositionArray().append(platform::boxed(platform::Point3D(x, 0, 0)));
}

// Paired measure i runs from point 2i to point 2i + 1, continuous measure i from point i to point
// i + 1. With the five points, paired gives 1 - 0 = 1 and 7 - 3 = 4, total 5, while continuous
// gives all four gaps, total 15. An empty continuous ruler must report 0 measures, not -1.
TEST(RulerModel, MeasuresByMode) {
    // Gaps 1, 2, 4, 8 between consecutive points.
    const std::vector<double> five = {0, 1, 3, 7, 15};
    const struct {
        const char* name;
        std::vector<double> xs;
        int64_t mode;
        std::vector<double> measures;
        double total;
    } cases[] = {
        {"empty paired", {}, MXRuler::Paired, {}, 0},
        {"empty continuous", {}, MXRuler::Continuous, {}, 0},
        {"one point continuous", {5}, MXRuler::Continuous, {}, 0},
        {"one point paired", {5}, MXRuler::Paired, {}, 0},
        {"two points paired", {0, 1}, MXRuler::Paired, {1}, 1},
        {"five paired: the fifth is unpaired", five, MXRuler::Paired, {1, 4}, 5},
        {"five continuous", five, MXRuler::Continuous, {1, 2, 4, 8}, 15},
        {"three continuous", {0, 1, 3}, MXRuler::Continuous, {1, 2}, 3},
        {"three paired", {0, 1, 3}, MXRuler::Paired, {1}, 1},
    };
    for (const auto& c : cases) {
        MXRuler ruler(&kView);
        ruler.mode = c.mode;
        putPoints(ruler, c.xs);
        ASSERT_EQ(ruler.measureCount(), int32_t(c.measures.size())) << c.name;
        for (size_t i = 0; i < c.measures.size(); ++i) EXPECT_DOUBLE_EQ(ruler.measureAtIndex(int32_t(i)), c.measures[i]) << c.name << " " << i;
        EXPECT_DOUBLE_EQ(ruler.totalLength(), c.total) << c.name;
    }
}

// The order of the two indexes does not matter: (0,2) and (2,0) both give 7. Index 3 equals the
// point count and so is the first one out of range; it gives 0 from either side, as a negative
// index does.
TEST(RulerModel, LengthQueriesOutOfRangeGiveZero) {
    MXRuler ruler(&kView);
    putPoints(ruler, {0, 3, 7});
    const struct {
        int32_t a, b;
        double length;
    } cases[] = {{0, 1, 3}, {0, 2, 7}, {2, 0, 7}, {-1, 1, 0}, {0, -1, 0}, {0, 3, 0}, {3, 0, 0}, {2, 2, 0}};
    // The ruler is in its initial paired mode, where three points make one measure. Measure 1
    // would need points 2 and 3, and point 3 does not exist.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ruler.lengthFromPointAtIndex(c.a, c.b), c.length) << c.a << "," << c.b;
    // A measure past the last one is 0 too.
    EXPECT_DOUBLE_EQ(ruler.measureAtIndex(1), 0.0);
    MXRuler single(&kView);
    putPoints(single, {4});
    EXPECT_DOUBLE_EQ(single.lengthFromPointAtIndex(0, 0), 0.0);
}

// Pairs are counted from the first index given, not from even positions: (1,2) yields the gap 3 -
// 1 = 2. From 0 to 5 the sum is 1 + 4 + 16 = 21. An end index past the last point makes the whole
// sum 0 instead of a partial one, as (0,6) shows, and so does an end before the start.
TEST(RulerModel, SumOfToothWidthsByPointIndex) {
    MXRuler ruler(&kView);
    // Widths (0,1)=1, (2,3)=4, (4,5)=16; the gaps in between are not widths.
    putPoints(ruler, {0, 1, 3, 7, 15, 31});
    const struct {
        uint64_t a, b;
        double sum;
    } cases[] = {{0, 5, 21}, {0, 1, 1}, {0, 3, 5}, {2, 5, 20}, {1, 2, 2}, {4, 5, 16},
                 {5, 5, 0},  {5, 4, 0}, {0, 6, 0}, {6, 7, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ruler.sumDistanceBetweenPointsFromIndex(c.a, c.b), c.sum) << c.a << "," << c.b;
    MXRuler empty(&kView);
    EXPECT_DOUBLE_EQ(empty.sumDistanceBetweenPointsFromIndex(0, 0), 0.0);
}

TEST(RulerModel, ClampAfterResetFollowsTheInsertedPoints) {
    MXRuler ruler(&kView);
    ruler.reset();
    // Reset leaves the end at 12 although there are no points; it is brought into range only when
    // a point is inserted or updateOrthoLimitMeasure is called.
    EXPECT_EQ(ruler.endMeasure, 12);
    // The insertion adds 1 (13), the clamp of the arch update then brings it to -1: no measure.
    const int64_t expected[] = {-1, 0, 0, 1, 1, 2};
    // Each insertion raises the end by 1, then holds it at the last paired measure, points / 2 -
    // 1. The third point completes no pair, so 0 becomes 1 and falls back to 0; the fourth makes a
    // second measure, and the end stays at 1.
    for (int i = 0; i < 6; ++i) {
        ruler.insertMeasurePointAtPosition(i, 0, 0);
        EXPECT_EQ(ruler.endMeasure, expected[i]) << "after point " << i + 1;
        EXPECT_EQ(ruler.startMeasure, 0) << "after point " << i + 1;
    }
    // With no points the end is -1 and the start stays 0, so the end is below the start and the
    // range holds no measure.
    MXRuler empty(&kView);
    empty.updateOrthoLimitMeasure();
    EXPECT_EQ(empty.endMeasure, -1);
    EXPECT_EQ(empty.startMeasure, 0);
}

// The start is first brought between 0 and the last measure, then the end is raised to at least
// start + 1, and last the end is held at the last measure. Eight points make measures 0 to 3: for
// 2..1 the end becomes 3, while for 5..5 the start becomes 3 and the end, raised to 4, is held at
// 3.
TEST(RulerModel, ClampKeepsTwoMeasuresWhenThereAreTwo) {
    const struct {
        int64_t start, end;
        int points;  // paired
        int64_t clampedStart, clampedEnd;
    } cases[] = {
        {5, 5, 8, 3, 3},   // start past the last measure: to the last, end cannot pass it
        {0, 0, 8, 0, 1},   // an empty range grows to two measures
        {2, 1, 8, 2, 3},   // end before start follows start
        {-3, 9, 8, 0, 3},  // both ends pulled in
        {1, 2, 4, 1, 1},   // two measures: start 1 stays, end held at the last
        {0, 12, 2, 0, 0},  // one measure
    };
    for (const auto& c : cases) {
        MXRuler ruler(&kView);
        std::vector<double> xs;
        for (int i = 0; i < c.points; ++i) xs.push_back(i);
        putPoints(ruler, xs);
        ruler.startMeasure = c.start;
        ruler.endMeasure = c.end;
        ruler.updateOrthoLimitMeasure();
        EXPECT_EQ(ruler.startMeasure, c.clampedStart) << c.start << ".." << c.end;
        EXPECT_EQ(ruler.endMeasure, c.clampedEnd) << c.start << ".." << c.end;
    }
}

// Reset keeps the mode, the active and curve switches and the length discrepancy, and returns the
// points, selection, arch settings and Bolton results to their starting values. The settings that
// go back are given other values first, so one that reset skipped would show.
TEST(RulerModel, ResetKeepsModeAndReturnsSettings) {
    MXRuler ruler(&kView);
    ruler.mode = MXRuler::Continuous;
    ruler.isActive = true;
    ruler.isCurveEnabled = true;
    ruler.lengthDiscrepancy = 2.5;
    ruler.showMeasures = false;
    ruler.indexOfSelectedMeasure = 3;
    ruler.indexOfReferenceTooth = 4;
    ruler.setOrthoRange(2);
    ruler.setAligning(3);
    ruler.setLeveling(0.5);
    ruler.setStripping(5);
    ruler.setStrippingRight(4);
    ruler.setExpansionX(1);
    ruler.setExpansionY(2);
    ruler.setPositionOfMidline(0.8);
    ruler.bolton6 = 0.9;
    ruler.boltonRatio23Discrepancy = 1.2;
    ruler.boltonPatientWidths = {1, 2};
    putPoints(ruler, {0, 1, 2});
    ruler.reset();
    EXPECT_EQ(ruler.mode, MXRuler::Continuous);
    EXPECT_TRUE(ruler.isActive);
    EXPECT_TRUE(ruler.isCurveEnabled);
    EXPECT_DOUBLE_EQ(ruler.lengthDiscrepancy, 2.5);
    EXPECT_TRUE(ruler.showMeasures);
    EXPECT_EQ(ruler.pointCount(), 0);
    EXPECT_EQ(ruler.indexOfSelectedMeasure, -1);
    EXPECT_EQ(ruler.indexOfReferenceTooth, -1);
    EXPECT_EQ(ruler.orthoRange(), 0);
    EXPECT_EQ(ruler.startMeasure, 0);
    EXPECT_EQ(ruler.endMeasure, 12);
    // Not every starting value is zero: aligning and leveling go back to 1, and the midline
    // further down to 0.5.
    EXPECT_DOUBLE_EQ(ruler.aligning(), 1);
    EXPECT_DOUBLE_EQ(ruler.leveling(), 1);
    EXPECT_DOUBLE_EQ(ruler.stripping(), 0);
    EXPECT_DOUBLE_EQ(ruler.strippingRight(), 0);
    EXPECT_DOUBLE_EQ(ruler.expansionX(), 0);
    EXPECT_DOUBLE_EQ(ruler.expansionY(), 0);
    EXPECT_DOUBLE_EQ(ruler.positionOfMidline(), 0.5);
    EXPECT_DOUBLE_EQ(ruler.bolton6, 0);
    EXPECT_DOUBLE_EQ(ruler.boltonRatio23Discrepancy, 0);
    EXPECT_TRUE(ruler.boltonPatientWidths.empty());
    EXPECT_FALSE(ruler.curvePoints().has_value());
}

// A new ruler must start with the values that reset gives, without a call to reset. The mode and
// the active and curve switches matter most here, since reset never puts them back.
TEST(RulerModel, ConstructionValues) {
    MXRuler ruler(&kView);
    EXPECT_EQ(ruler.mode, MXRuler::Paired);
    EXPECT_FALSE(ruler.isActive);
    EXPECT_FALSE(ruler.isCurveEnabled);
    EXPECT_TRUE(ruler.showMeasures);
    EXPECT_EQ(ruler.endMeasure, 12);
    EXPECT_EQ(ruler.indexOfReferenceTooth, -1);
    EXPECT_DOUBLE_EQ(ruler.positionOfMidline(), 0.5);
    EXPECT_DOUBLE_EQ(ruler.aligning(), 1);
    EXPECT_DOUBLE_EQ(ruler.leveling(), 1);
}

// Only paired mode with at least one complete pair has a range. Its last point is the second point
// of the last measure in range, 2 * 11 + 1 = 23 for 24 points; a fifth point without a partner
// stays outside, so the range ends at 3.
TEST(RulerModel, ArchPointRangeNeverPassesTheLastPoint) {
    const struct {
        const char* name;
        int64_t mode;
        int points;
        bool hasRange;
        qsizetype first, last;
    } cases[] = {
        {"continuous, 4 points", MXRuler::Continuous, 4, false, 0, 0},
        {"continuous, 7 points", MXRuler::Continuous, 7, false, 0, 0},
        {"paired, 4 points", MXRuler::Paired, 4, true, 0, 3},
        {"paired, 5 points", MXRuler::Paired, 5, true, 0, 3},
        {"paired, 24 points", MXRuler::Paired, 24, true, 0, 23},
        {"paired, 1 point", MXRuler::Paired, 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        MXRuler ruler(&kView);
        ruler.mode = c.mode;
        // Points go in one by one because insertion also clamps the measure range. Filling the
        // list directly would leave the end at its initial 12, beyond the measures these rulers
        // have.
        for (int i = 0; i < c.points; ++i) ruler.insertMeasurePointAtPosition(i, i % 2, 0);
        ASSERT_EQ(ruler.pointCount(), c.points) << c.name;
        const auto range = ruler.archPointRange();
        ASSERT_EQ(range.has_value(), c.hasRange) << c.name;
        if (!range) continue;
        EXPECT_EQ(range->first, c.first) << c.name;
        EXPECT_EQ(range->second, c.last) << c.name;
        EXPECT_LT(range->second, ruler.pointCount()) << c.name;
    }
}

// The lengths fit widths + (widths - span) / 3, so 30 and 24 give 30 + 2 = 32, and a negative
// target such as -2 is returned as it is. The offsets fit 2 * expansion / extent, so 1 over 40
// gives 0.05. An extent of 0 has to be handled apart and give 0, since the division would yield
// infinity or NaN.
TEST(RulerModel, ArchLengthAndExpansionStayFiniteAtZero) {
    const struct {
        double widths, span, target;
    } lengths[] = {{30, 24, 32}, {30, 30, 30}, {24, 30, 22}, {0, 0, 0}, {0, 6, -2}};
    for (const auto& c : lengths) {
        const double target = MXRuler::archTargetLength(c.widths, c.span);
        EXPECT_TRUE(std::isfinite(target)) << c.widths << "," << c.span;
        EXPECT_NEAR(target, c.target, 1e-12) << c.widths << "," << c.span;
    }
    const struct {
        double expansion, extent, offset;
    } offsets[] = {{1, 40, 0.05}, {-2, 40, -0.1}, {0, 40, 0}, {1, 0, 0}, {0, 0, 0}, {1, -20, -0.1}};
    for (const auto& c : offsets) {
        const double offset = MXRuler::expansionOffset(c.expansion, c.extent);
        EXPECT_TRUE(std::isfinite(offset)) << c.expansion << "," << c.extent;
        EXPECT_NEAR(offset, c.offset, 1e-12) << c.expansion << "," << c.extent;
    }
}

// A missing view is reported but does not stop the reset: the points are still cleared. A ruler
// with a view must log no error at all.
TEST(RulerModel, NoViewIsLoggedAtReset) {
    MXRuler ruler;
    EXPECT_FALSE(ruler.hasSRView());
    putPoints(ruler, {0, 1});
    {
        // The inner block ends this capture before the next one starts, so the error expected here
        // is not mixed with the count for the ruler that has a view.
        platform::LogCapture log;
        ruler.reset();
        EXPECT_TRUE(log.contains("Maxillon : *** ERROR : _srView is nil"));
    }
    EXPECT_EQ(ruler.pointCount(), 0);
    MXRuler withView(&kView);
    platform::LogCapture log;
    withView.reset();
    EXPECT_EQ(log.errorCount(), 0u);
}

}  // namespace ruler_model_test
