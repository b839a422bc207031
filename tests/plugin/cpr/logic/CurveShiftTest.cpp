// What moving the arch curve up and down does to the plan, on small records without a run: the
// curve's nodes, the regions and implant axes of the section records, the nerve points, and the
// curve's place in the height of the MPR images.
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

using mx::TransverseViewData;
using mx::TransverseViewDataDic;
using mx::cpr::SectionImageSize;
namespace CurveShift = mx::cpr::CurveShift;

ROIPtr regionWith(std::vector<QPointF> points) {
    auto region = std::make_shared<ROI>();
    for (const QPointF& p : points) region->points().push_back(std::make_shared<MyPoint>(p));
    return region;
}

std::vector<double> ys(const ROIPtr& region) {
    std::vector<double> result;
    for (const MyPointPtr& point : region->points()) result.push_back(point->y());
    return result;
}

TEST(CurveShift, NodesMoveInHeightOnly) {
    CPRCurvedPath curve({N3VectorMake(0, 0, 10), N3VectorMake(5, 2, 11), N3VectorMake(10, 0, 12)});
    CurveShift::moveNodes(curve, -2.5f);
    const std::vector<N3Vector> nodes = curve.nodes();
    ASSERT_EQ(nodes.size(), 3u);
    const double expected[3][3] = {{0, 0, 7.5}, {5, 2, 8.5}, {10, 0, 9.5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(nodes[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(nodes[i].y, expected[i][1]) << i;
        EXPECT_DOUBLE_EQ(nodes[i].z, expected[i][2]) << i;
    }
}

TEST(CurveShift, RecordRegionsAndAxesMoveOnceAndTheAxisKeepsItsRelativePoints) {
    // Record "a": a region and its implant axis, the axis in its region list too; "b": a region and
    // no axis; "c": an axis whose relative points cannot be had; "d": no record.
    const ROIPtr regionA = regionWith({QPointF(1, 10), QPointF(2, 20)});
    const ROIPtr axisA = regionWith({QPointF(3, 30), QPointF(4, 40)});
    auto a = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(ROIList{regionA, axisA}), 0.25f);
    a->setParentROI(axisA);
    const ROIPtr regionB = regionWith({QPointF(5, 50)});
    auto b = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(ROIList{regionB}), 0.5f);
    const ROIPtr axisC = regionWith({QPointF(6, 60), QPointF(7, 70)});
    auto c = std::make_shared<TransverseViewData>(nullptr, 0.75f);
    c->setParentROI(axisC);
    c->setParentROIRelativePoints({platform::Point2D{9, 9}, platform::Point2D{8, 8}});
    TransverseViewDataDic records{{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("c"), c}, {QStringLiteral("d"), nullptr}};

    std::vector<ROIPtr> asked;
    platform::LogCapture log;
    CurveShift::moveRecords(records, 2.5, [&](const ROIPtr& axis) -> std::optional<std::pair<platform::Point2D, platform::Point2D>> {
        asked.push_back(axis);
        if (axis == axisC) return std::nullopt;
        // Read after the move: the axis's points as they are then.
        return std::make_pair(platform::Point2D{axis->points()[0]->x(), axis->points()[0]->y()},
                              platform::Point2D{axis->points()[1]->x(), axis->points()[1]->y()});
    });

    EXPECT_EQ(ys(regionA), (std::vector<double>{12.5, 22.5}));
    EXPECT_EQ(ys(axisA), (std::vector<double>{32.5, 42.5}));
    EXPECT_EQ(ys(regionB), (std::vector<double>{52.5}));
    EXPECT_EQ(ys(axisC), (std::vector<double>{62.5, 72.5}));
    EXPECT_DOUBLE_EQ(axisA->points()[0]->x(), 3.0);
    EXPECT_EQ(asked, (std::vector<ROIPtr>{axisA, axisC}));
    ASSERT_EQ(a->parentROIRelativePoints().size(), 2u);
    EXPECT_DOUBLE_EQ(a->parentROIRelativePoints()[0].y, 32.5);
    EXPECT_DOUBLE_EQ(a->parentROIRelativePoints()[1].y, 42.5);
    EXPECT_TRUE(b->parentROIRelativePoints().empty());
    ASSERT_EQ(c->parentROIRelativePoints().size(), 2u);
    EXPECT_DOUBLE_EQ(c->parentROIRelativePoints()[0].x, 9.0);
    EXPECT_DOUBLE_EQ(c->parentROIRelativePoints()[1].x, 8.0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines().front().text, platform::logLine(platform::LogLevel::Error, "Error : tvd.parentROI relativePoints is nil"));
}

TEST(CurveShift, NervePointsMoveDownTheirImageByTheHeight) {
    struct Case {
        const char* what;
        SectionImageSize image;
        float dz;
        platform::Point2D expected;  // of the point (1, -2)
    };
    const Case cases[] = {
        {"down", {100, 80, 0.5, 0.25}, 1.5f, {1.0, -0.5}},
        {"up", {100, 80, 0.5, 0.25}, -3.0f, {1.0, -5.0}},
        {"odd image size", {101, 81, 0.3, 0.2}, 0.6f, {1.0, -1.4}},
        {"no row spacing", {100, 80, 0.5, 0.0}, 1.5f, {1.0, -2.0}},
        {"negative row spacing", {100, 80, 0.5, -0.25}, 1.5f, {1.0, -2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<QString, platform::Point2D> points{{QStringLiteral("k1"), platform::Point2D{1.0, -2.0}}, {QStringLiteral("k2"), platform::Point2D{1.0, -2.0}}};
        CurveShift::moveNervePoints(points, c.image, c.dz);
        ASSERT_EQ(points.size(), 2);
        for (const platform::Point2D& p : points) {
            EXPECT_NEAR(p.x, c.expected.x, 1e-9);
            EXPECT_NEAR(p.y, c.expected.y, 1e-6);
        }
    }
}

TEST(CurveShift, RelativeHeightFromTheCentreDownwards) {
    struct Case {
        float topZ, heightMm, nodeZ, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {50, 40, 30, 0},   {50, 40, 50, -1}, {50, 40, 10, 1}, {50, 40, 40, -0.5f},
        {50, 0, 30, 0},    {50, -40, 30, 0}, {inf, 40, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CurveShift::relativeHeight(c.topZ, c.heightMm, c.nodeZ), c.expected) << c.topZ << " " << c.heightMm << " " << c.nodeZ;
}

}  // namespace
