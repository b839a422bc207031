// The rulers of a 3D view: restoring a stored point list sets the ruler's orthodontic range from the
// number of points, and an index outside 0..2 addresses ruler 0.
#include <gtest/gtest.h>

#include <QVariantList>

#include "tests/support/plugin/SRViewFixture.h"
#include "host/surface/SRView.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXRuler.h"

using mx::MXRuler;
using mx::SRViewMXRuler;

namespace {

// Point i is (i, -i, i/2), so no two points are equal and a list that lost, swapped or repeated
// one compares unequal.
QVariantList pointList(int count) {
    QVariantList points;
    for (int i = 0; i < count; ++i) points << platform::boxed(platform::Point3D(i, -i, 0.5 * i));
    return points;
}

TEST(Ruler, RangeFollowsTheNumberOfPoints) {
    const struct {
        int points;
        int range;
    } cases[] = {{12, 3}, {16, 2}, {20, 1}, {24, 0}, {0, 0}, {2, 0}, {11, 0}, {13, 0}, {25, 0}};
    // Range 0 is shared: 24 points give it, and so do the counts tried here that match no range,
    // such as 0, 13 or 25.
    for (const auto& c : cases) EXPECT_EQ(MXRuler::orthodonticRangeForNumberOfPoints(c.points), c.range) << c.points;
}

TEST(Ruler, RestoreAddressesTheRulerAndSetsItsRange) {
    auto controller = mxtest::blockController();
    SRViewMXRuler rulers(controller->view());
    // These pointers are fetched once and read after every restore, so a restore has to refill the
    // existing rulers, not replace them.
    MXRuler* byIndex[3] = {rulers.getRuler0(), rulers.getRuler1(), rulers.getRuler2()};
    ASSERT_TRUE(byIndex[0] && byIndex[1] && byIndex[2]);
    EXPECT_NE(byIndex[0], byIndex[1]);
    EXPECT_NE(byIndex[1], byIndex[2]);

    // The rows run in order on one view. The last four all land on ruler 0 with 20, 24, 12 and 5
    // points, each overwriting the one before; the 5-point row must also bring range 3 back to 0.
    const struct {
        int index;
        int target;
        int points;
        int range;
    } cases[] = {{1, 1, 12, 3}, {2, 2, 16, 2}, {0, 0, 20, 1}, {3, 0, 24, 0}, {-1, 0, 12, 3}, {7, 0, 5, 0}};
    for (const auto& c : cases) {
        mx::analysis::RulerEditing(controller->view()).restoreRulerPoint3DPositionArrayWithArray(pointList(c.points), c.index);
        MXRuler* ruler = byIndex[c.target];
        EXPECT_EQ(ruler->point3DPositionArray(), pointList(c.points)) << "index " << c.index;
        EXPECT_EQ(ruler->orthodonticRange(), c.range) << "index " << c.index;
    }
    // The rulers not addressed keep their points.
    EXPECT_EQ(rulers.getRuler1()->point3DPositionArray().size(), 12);
    EXPECT_EQ(rulers.getRuler2()->point3DPositionArray().size(), 16);
}

TEST(Ruler, RestoreReplacesTheLiveListInPlace) {
    auto controller = mxtest::blockController();
    SRViewMXRuler rulers(controller->view());
    QVariantList& live = rulers.getRuler()->point3DPositionArray();
    live = pointList(3);
    QVariantList damaged = pointList(16);
    // The list now has 17 entries, 16 of them points. The string is dropped, the order is kept,
    // and the range is 2, as for 16 points.
    damaged.insert(4, QStringLiteral("not a point"));
    mx::analysis::RulerEditing(controller->view()).restoreRulerPoint3DPositionArrayWithArray(damaged, 0);
    EXPECT_EQ(&live, &rulers.getRuler0()->point3DPositionArray());
    EXPECT_EQ(live, pointList(16));
    EXPECT_EQ(rulers.getRuler0()->orthodonticRange(), 2);
}

}  // namespace
