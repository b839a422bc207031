// MXImplant: the 2D outline built around an axis region from the catalogue profile, and the
// geometry of axis regions (jaw, BL angle, turning to an angle, bone length, automatic width).
#include <gtest/gtest.h>

#include <QPointF>

#include <cmath>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/PixelData.h"
#include "platform/Log.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "tests/support/TestSupport.h"

namespace {

using mx::MXImplant;

ROIPtr axis(double x0, double y0, double x1, double y1, double spacingX = 0.5, double spacingY = 0.5) {
    auto roi = std::make_shared<ROI>(5, spacingX, spacingY, QPointF(0, 0));
    roi->setPoints({MyPoint::point(QPointF(x0, y0)), MyPoint::point(QPointF(x1, y1))});
    return roi;
}

std::vector<QPointF> pointsOf(const MXImplant& outline) {
    std::vector<QPointF> out;
    for (const MyPointPtr& p : outline.points()) out.push_back(p->point());
    return out;
}

void expectPoints(const std::vector<QPointF>& actual, const std::vector<QPointF>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-4);
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-4);
    }
}

class ImplantOutline : public ::testing::Test {
protected:
    void SetUp() override {
        current.BLAngle = 0.0f;
        current.MDAngle = 0.0f;
        current.implantId = 0;
        ASSERT_FALSE(catalogue.isShorterLengthForImplantId(0));
        ASSERT_TRUE(catalogue.isShorterLengthForImplantId(20));
    }
    const std::vector<float> widths{1.0f, 2.0f};
    const std::vector<float> depths{0.0f, 5.0f};
    const mx::MXCatalogueDyn catalogue;
    // The current implant whose angles and system the first form of the outline reads.
    mx::implant::CurrentImplantRecord current;
};

TEST_F(ImplantOutline, RunsAroundTheAxisFromThePlatformToTheApexAndBack) {
    const MXImplant outline(widths, depths, 2, 1.0f, 0.4f, axis(100, 100, 100, 140), current);
    EXPECT_FLOAT_EQ(outline.angle(), 180.0f);
    EXPECT_FALSE(outline.isRotationNegative());
    expectPoints(pointsOf(outline), {{102, 100}, {104, 110}, {100, 120}, {96, 110}, {98, 100}});
    // The outline's copy of the axis is untagged and unchanged; the axis given stays as it was.
    EXPECT_TRUE(outline.parentROI()->comments().isEmpty());
    EXPECT_EQ(outline.parentROI()->points()[1]->point(), QPointF(100, 140));
}

TEST_F(ImplantOutline, TiltShortensShorterLengthDropsTheApexAndTheRecordGivesItsOwnValues) {
    struct Case {
        const char* name;
        float currentBL;
        qint64 currentId;
        std::vector<QPointF> expected;
    };
    const Case cases[] = {
        {"tilted 60 degrees: depths halved", 60.0f, 0, {{102, 100}, {104, 105}, {100, 110}, {96, 105}, {98, 100}}},
        {"shorter-length system: no apex", 0.0f, 20, {{102, 100}, {104, 110}, {96, 110}, {98, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current.BLAngle = c.currentBL;
        current.implantId = c.currentId;
        expectPoints(pointsOf(MXImplant(widths, depths, 2, 1.0f, 0.4f, axis(100, 100, 100, 140), current)), c.expected);
    }
    // The record's form reads the record's angles and system, whatever the current implant is.
    current.BLAngle = 0.0f;
    current.implantId = 0;
    mx::TransverseViewData record(nullptr, 0.5f);
    record.setImplantBLAngle(60.0f);
    record.setImplantId(20);
    expectPoints(pointsOf(MXImplant(widths, depths, 2, 1.0f, 0.4f, axis(100, 100, 100, 140), record)),
                 {{102, 100}, {104, 105}, {96, 105}, {98, 100}});
}

TEST_F(ImplantOutline, LiesAlongAnAxisThatLeansEitherWay) {
    for (const double dx : {-10.0, 10.0}) {
        SCOPED_TRACE(dx);
        const ROIPtr line = axis(100, 100, 100 + dx, 130);
        const MXImplant outline(widths, depths, 2, 1.0f, 0.4f, line, current);
        EXPECT_EQ(outline.isRotationNegative(), dx < 0);
        // The apex lies on the axis, 10 mm (20 pixels) from the platform.
        const QPointF apex = outline.points()[2]->point();
        const QPointF along = QPointF(dx, 30) / std::hypot(dx, 30.0);
        EXPECT_NEAR(apex.x(), 100 + 20 * along.x(), 1e-4);
        EXPECT_NEAR(apex.y(), 100 + 20 * along.y(), 1e-4);
    }
}

TEST_F(ImplantOutline, AnAxisWithoutSpacingOrDirectionGivesNoInfiniteOutline) {
    {
        platform::LogCapture log;
        const MXImplant outline(widths, depths, 2, 1.0f, 0.4f, axis(100, 100, 100, 140, 0.0, 0.5), current);
        EXPECT_TRUE(outline.points().empty());
        EXPECT_TRUE(log.contains("Maxillon : *** MXImplant : the axis region has no pixel spacing, no outline"));
    }
    // An axis of one point: the angle is no number, the user is told, the outline stands upright.
    mxtest::expectAlert().message(QStringLiteral("Info")).informative(QStringLiteral("nan float:0.000 integer:0")).press(QStringLiteral("OK"));
    platform::LogCapture log;
    const MXImplant outline(widths, depths, 2, 1.0f, 0.4f, axis(100, 100, 100, 100), current);
    EXPECT_TRUE(log.contains("Maxillon : *** [ROI Angle] is NAN"));
    EXPECT_FLOAT_EQ(outline.angle(), 0.0f);
    expectPoints(pointsOf(outline), {{98, 100}, {96, 90}, {100, 80}, {104, 90}, {102, 100}});
}

TEST(ImplantAxis, JawAndBLAngleAreTheDrawnAxissOwn) {
    struct Case {
        double x1, y1;
        bool maxillary;
        float bl;
    };
    const Case cases[] = {
        {110, 90, true, 45.0f},      // up and to the right
        {110, 110, false, 45.0f},    // down and to the right: the mirror image, the same angle
        {90, 110, false, -45.0f},    // down and to the left
        {100, 60, true, 0.0f},       // straight up
        {100, 140, false, 0.0f},     // straight down
        {140, 100, true, 89.9f},     // level: maxillary, at the limit
        {140, 101, false, 88.568f},  // one pixel lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1);
        const ROIPtr line = axis(100, 100, c.x1, c.y1);
        EXPECT_EQ(MXImplant::isParentROIMaxillary(*line), c.maxillary);
        EXPECT_NEAR(MXImplant::BLAngleWithParentROI(*line), c.bl, 1e-3);
    }
}

TEST(ImplantAxis, TurningToAnAngleKeepsThePlatformTheLengthAndTheJaw) {
    for (const bool maxillary : {true, false}) {
        for (const float angle : {30.0f, -30.0f, 0.0f, 89.9f, -89.9f}) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxillary " : "mandibular ") << angle);
            const ROIPtr line = axis(100, 100, 107, maxillary ? 80 : 120);
            const double length = line->Length(line->points()[0]->point(), line->points()[1]->point());
            MXImplant::rotateParentROI(*line, angle);
            EXPECT_EQ(line->points()[0]->point(), QPointF(100, 100));
            EXPECT_NEAR(line->Length(line->points()[0]->point(), line->points()[1]->point()), length, 1e-9);
            EXPECT_NEAR(MXImplant::BLAngleWithParentROI(*line), angle, 1e-3);
            if (std::fabs(angle) < 89.0f) { EXPECT_EQ(MXImplant::isParentROIMaxillary(*line), maxillary); }
        }
    }
}

TEST(ImplantAxis, BoneLengthKeepsTheJawsSafetyDistance) {
    EXPECT_NEAR(MXImplant::boneLengthFromParentRoi(*axis(100, 100, 100, 76)), 1.1f, 1e-6);   // 1.2 cm maxillary
    EXPECT_NEAR(MXImplant::boneLengthFromParentRoi(*axis(100, 100, 100, 124)), 0.9f, 1e-6);  // 1.2 cm mandibular
}

// A 200 x 200 image of 0.5 mm pixels: value 1000 within `band` mm of the column x = 100, `outside`
// elsewhere.
std::shared_ptr<DCMPix> bandImage(double band, float outside = 0.0f) {
    auto pix = std::make_shared<DCMPix>();
    pix->setPwidth(200);
    pix->setPheight(200);
    pix->setPixelSpacingX(0.5);
    pix->setPixelSpacingY(0.5);
    auto block = PixelData::allocate(200 * 200);
    pix->setfImage(block);
    for (long y = 0; y < 200; ++y)
        for (long x = 0; x < 200; ++x) pix->fImage()[y * 200 + x] = std::fabs(double(x - 100)) * 0.5 <= band / 2.0 ? 1000.0f : outside;
    return pix;
}

TEST(ImplantAxis, AutomaticWidthIsTheWidestTrialWithBoneUnderBothProbes) {
    const ROIPtr line = axis(100, 100, 100, 140);
    // Bone everywhere: the first trial (12 mm) passes.
    EXPECT_FLOAT_EQ(MXImplant::boneWidthFromParentRoi(*line, bandImage(1000.0).get()), 1.2f);
    // No bone: no trial passes, the narrowest (3 mm) is answered.
    EXPECT_FLOAT_EQ(MXImplant::boneWidthFromParentRoi(*line, bandImage(0.0).get()), 0.3f);
    // A 10 mm ridge: both probes (2 mm beyond half the width, 1 mm wide) fit from 6 mm on.
    const float width = MXImplant::boneWidthFromParentRoi(*line, bandImage(10.0).get());
    EXPECT_GE(width, 0.5f);
    EXPECT_LE(width, 0.7f);
    // A probe counts as bone above a quarter of the mean under the platform (1000 here): 300 beside
    // the ridge (30 %) passes at the first trial, 250 (a quarter) does not.
    EXPECT_FLOAT_EQ(MXImplant::boneWidthFromParentRoi(*line, bandImage(10.0, 300.0f).get()), 1.2f);
    EXPECT_LT(MXImplant::boneWidthFromParentRoi(*line, bandImage(10.0, 250.0f).get()), 1.2f);
    EXPECT_GE(MXImplant::boneWidthFromParentRoi(*line, bandImage(10.0, 250.0f).get()), width);
    // Without an image nothing can be measured.
    EXPECT_FLOAT_EQ(MXImplant::boneWidthFromParentRoi(*line, static_cast<const DCMPix*>(nullptr)), 0.3f);
}

}  // namespace
