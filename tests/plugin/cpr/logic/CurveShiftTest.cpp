// What moving the arch curve up and down does to the plan, on small records without a run: the
// curve's nodes, the nerve points, and the curve's place in the height of the MPR images (the
// section records' regions and axes: ImplantLogicTest).
#include <gtest/gtest.h>

#include <QPointF>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/Log.h"
#include "plugin/cpr/logic/CurveShift.h"

namespace {

using mx::cpr::SectionImageSize;
namespace CurveShift = mx::cpr::CurveShift;

TEST(CurveShift, NodesMoveInHeightOnly) {
    CPRCurvedPath curve({N3VectorMake(0, 0, 10), N3VectorMake(5, 2, 11), N3VectorMake(10, 0, 12)});
    // The shift of -2.5 is exact in float as well as double, so the strict comparisons below hold:
    // 10 - 2.5 = 7.5, with x and y untouched.
    CurveShift::moveNodes(curve, -2.5f);
    const std::vector<N3Vector> nodes = curve.nodes();
    // Stops the test here on a wrong count, since the loop indexes three nodes.
    ASSERT_EQ(nodes.size(), 3u);
    const double expected[3][3] = {{0, 0, 7.5}, {5, 2, 8.5}, {10, 0, 9.5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(nodes[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(nodes[i].y, expected[i][1]) << i;
        EXPECT_DOUBLE_EQ(nodes[i].z, expected[i][2]) << i;
    }
}

TEST(CurveShift, NervePointsMoveDownTheirImageByTheHeight) {
    struct Case {
        const char* what;
        SectionImageSize image;
        float dz;
        platform::Point2D expected;  // of the point (1, -2)
    };
    // With a positive row spacing, y grows by dz itself, whatever the spacing: -2 + 1.5 = -0.5 at
    // 0.25, and -2 + 0.6 = -1.4 at 0.2. A zero or negative row spacing leaves the point where it
    // was.
    const Case cases[] = {
        {"down", {100, 80, 0.5, 0.25}, 1.5f, {1.0, -0.5}},
        {"up", {100, 80, 0.5, 0.25}, -3.0f, {1.0, -5.0}},
        {"odd image size", {101, 81, 0.3, 0.2}, 0.6f, {1.0, -1.4}},
        {"no row spacing", {100, 80, 0.5, 0.0}, 1.5f, {1.0, -2.0}},
        {"negative row spacing", {100, 80, 0.5, -0.25}, 1.5f, {1.0, -2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two keys hold the same point, so one expected value serves both and a move that reached
        // only one entry would show.
        QMap<QString, platform::Point2D> points{{QStringLiteral("k1"), platform::Point2D{1.0, -2.0}}, {QStringLiteral("k2"), platform::Point2D{1.0, -2.0}}};
        CurveShift::moveNervePoints(points, c.image, c.dz);
        // Without this check an emptied map would pass, as the loop below would compare nothing.
        ASSERT_EQ(points.size(), 2);
        for (const platform::Point2D& p : points) {
            EXPECT_NEAR(p.x, c.expected.x, 1e-9);
            // Looser than x because dz is a float: 0.6f differs from 0.6 by about 2e-8, more than
            // 1e-9.
            EXPECT_NEAR(p.y, c.expected.y, 1e-6);
        }
    }
}

TEST(CurveShift, RelativeHeightFromTheCentreDownwards) {
    struct Case {
        // The result is the node's distance below the centre over half the height. Top 50 and
        // height 40 put the centre at 30, so a node at 40 gives (30 - 40) / 20 = -0.5; the top
        // edge is -1 and the bottom edge 1.
        float topZ, heightMm, nodeZ, expected;
    };
    // An infinite top, like a height of zero or less, must give 0, the centre, and not infinity or
    // NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {50, 40, 30, 0},   {50, 40, 50, -1}, {50, 40, 10, 1}, {50, 40, 40, -0.5f},
        {50, 0, 30, 0},    {50, -40, 30, 0}, {inf, 40, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CurveShift::relativeHeight(c.topZ, c.heightMm, c.nodeZ), c.expected) << c.topZ << " " << c.heightMm << " " << c.nodeZ;
}

}  // namespace
