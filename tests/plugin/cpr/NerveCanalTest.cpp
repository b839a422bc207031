// The nerve canals on a mandible phantom: points clicked at the canal centres give 3D points on the
// canal, the circle between two points follows the canal, the rules of the tracing (one canal per
// section, no crossing), the panoramic canal line, the refused points and the radius bounds.
#include <QVariant>

#include <cmath>

#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/services/MXCprServices.h"

namespace {

using implantfx::toN3;

float hundredths(float position) { return std::round(position * 100.0f) / 100.0f; }

// Distance from a point to a polyline.
double distanceToLine(const std::vector<mx::phantom::Point3>& line, N3Vector p) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const N3Vector a = toN3(line[i]), b = toN3(line[i + 1]);
        const N3Vector ab = N3VectorSubtract(b, a);
        const double t = std::clamp(N3VectorDotProduct(N3VectorSubtract(p, a), ab) / N3VectorDotProduct(ab, ab), 0.0, 1.0);
        best = std::min(best, N3VectorDistance(p, N3VectorAdd(a, N3VectorScalarMultiply(ab, t))));
    }
    return best;
}

class NerveCanals : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
    }
    const mx::phantom::Canal& canal(const char* side) const {
        for (const auto& c : jaw->volume.geometry.canals)
            if (c.side == side) return c;
        return jaw->volume.geometry.canals.front();
    }
    // Moves the section to a position of whole hundredths.
    void moveTo(float position) {
        filter->curvedPath()->setTransverseSectionPosition(position);
        ASSERT_EQ(filter->implantRecords().ftspKey, mx::MaxillonPluginFilter::ftspKeyWithFtsp(position));
    }
    // Where the canal's centre line crosses the current section's plane (nullopt: it does not).
    std::optional<N3Vector> canalCrossing(const mx::phantom::Canal& c) const {
        const implantfx::Frame f = implantfx::frameAt(*filter->curvedPath(), double(filter->curvedPath()->transverseSectionPosition()));
        for (size_t i = 0; i + 1 < c.centreLine.size(); ++i) {
            const N3Vector a = toN3(c.centreLine[i]), b = toN3(c.centreLine[i + 1]);
            const double da = N3VectorDotProduct(N3VectorSubtract(a, f.c), f.t), db = N3VectorDotProduct(N3VectorSubtract(b, f.c), f.t);
            if ((da <= 0) != (db <= 0)) return N3VectorAdd(a, N3VectorScalarMultiply(N3VectorSubtract(b, a), da / (da - db)));
        }
        return std::nullopt;
    }
    // A click of the left button with the nerve tool of the side.
    void click(int tool, QPointF imagePoint) {
        filter->cprExtensions()->tools().setMXTool(tool);
        view->setFocus();
        implantfx::sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, imagePoint);
        implantfx::sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, imagePoint);
    }
    ROIPtr regionCommented(const QString& comment) const {
        for (const ROIPtr& r : view->curRoiList())
            if (r && r->comments() == comment) return r;
        return nullptr;
    }
    std::vector<ROIPtr> panoramicCanalRegions() const {
        std::vector<ROIPtr> out;
        for (const ROIPtr& r : mx::cpr::RunRecords::panoramicView(*filter)->curRoiList())
            if (r && r->comments() == QLatin1String("NerveCurve")) out.push_back(r);
        return out;
    }
};

TEST_F(NerveCanals, ClickedCanalCentresGiveTheCanalIn3DAndBetweenSections) {
    const mx::phantom::Canal& left = canal("left");
    // Five sections across the canal (positions of whole hundredths).
    const float first = hundredths(implantfx::sectionThrough(*filter->curvedPath(), toN3(left.centreLine[2])));
    const float last = hundredths(
        implantfx::sectionThrough(*filter->curvedPath(), toN3(left.centreLine[left.centreLine.size() - 3])));
    std::vector<float> positions;
    for (int i = 0; i < 5; ++i) positions.push_back(std::round((first + (last - first) * float(i) / 4.0f) * 100.0f) / 100.0f);
    double worst = 0.0;
    for (float position : positions) {
        moveTo(position);
        const std::optional<N3Vector> centre = canalCrossing(left);
        ASSERT_TRUE(centre) << position;
        click(1002, imagePoint(*centre));
        ASSERT_TRUE(filter->cprRecords().nervePointDicLeft.contains(filter->implantRecords().ftspKey)) << position;
        const mx::MX3DPointPtr p = filter->cprRecords().nerve3DPointsDicLeft.value(filter->implantRecords().ftspKey);
        ASSERT_TRUE(p);
        worst = std::max(worst, distanceToLine(left.centreLine, N3VectorMake(p->x(), p->y(), p->z())));
        EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(filter->implantRecords().ftspKey), mx::MXNerveRadius);
    }
    std::printf("[ accuracy ] nerve points: worst %.3f mm from the canal centre line\n", worst);
    EXPECT_LT(worst, 0.3);
    EXPECT_EQ(filter->cprRecords().nerve3DPointsDicLeft.size(), 5);
    // Between two points: the interpolated circle (and its label), no point region.
    double worstCircle = 0.0;
    for (int i = 0; i + 1 < 5; ++i) {
        const float between = std::round((positions[size_t(i)] + positions[size_t(i) + 1]) * 50.0f) / 100.0f;
        if (between == positions[size_t(i)] || between == positions[size_t(i) + 1]) continue;
        moveTo(between);
        mx::cpr::NerveMarks(*filter).drawCurrentSection();
        const ROIPtr circle = regionCommented(QStringLiteral("NerveL"));
        ASSERT_TRUE(circle) << between;
        EXPECT_FALSE(regionCommented(QStringLiteral("NervePointL")));
        double dicom[3];
        mx::CPRTransverseViewMD(view).convertPoint(MyPoint(circle->rect().origin), filter->implantRecords().ftsp, dicom);
        worstCircle = std::max(worstCircle, distanceToLine(left.centreLine, N3VectorMake(dicom[0], dicom[1], dicom[2])));
    }
    std::printf("[ accuracy ] interpolated canal circles: worst %.3f mm from the canal centre line\n", worstCircle);
    EXPECT_LT(worstCircle, 0.5);
    // Before the first point no circle of that side.
    moveTo(positions.front() - 0.02f);
    mx::cpr::NerveMarks(*filter).drawCurrentSection();
    EXPECT_FALSE(regionCommented(QStringLiteral("NerveL")));
    // Five points: an open polygon of low opacity and five point marks on the panoramic view.
    const std::vector<ROIPtr> marks = panoramicCanalRegions();
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks.front()->type(), long(ROITypeOpenPolygon));
    EXPECT_EQ(marks.front()->points().size(), 5u);
    EXPECT_FLOAT_EQ(marks.front()->opacity(), 0.2f);
}

TEST_F(NerveCanals, TracingRules) {
    const QPointF middle(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
    auto add = [&](bool leftSide, float position) {
        moveTo(position);
        if (leftSide)
            mx::MXCprServices::shared()->addNervePointLeft(*filter, MyPoint(middle));
        else
            mx::MXCprServices::shared()->addNervePointRight(*filter, MyPoint(middle));
    };
    // Two points of a side: a length line of opacity 0.7 on the panoramic view.
    add(true, 0.10f);
    add(true, 0.20f);
    std::vector<ROIPtr> regions = panoramicCanalRegions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions.front()->type(), long(ROITypeLength));
    EXPECT_FLOAT_EQ(regions.front()->opacity(), 0.7f);
    add(true, 0.30f);
    for (float p : {0.70f, 0.80f, 0.90f}) add(false, p);
    ASSERT_EQ(filter->cprRecords().nervePointDicRight.size(), 3);

    // A point that replaces the section's own point resets its radius.
    filter->cprRecords().nerveRadiusDic[mx::MaxillonPluginFilter::ftspKeyWithFtsp(0.9f)] = 3.0f;
    add(false, 0.90f);
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(mx::MaxillonPluginFilter::ftspKeyWithFtsp(0.9f)), mx::MXNerveRadius);

    // Beyond the far end of the other canal: the crossing alert; inside the other canal's span: the
    // single-nerve alert. Nothing changes either way.
    struct Case {
        bool left;
        float position;
        const char* text;
    } cases[] = {{false, 0.05f, "You can't cross the nerves."},
                 {true, 0.95f, "You can't cross the nerves."},
                 {false, 0.20f, "You can draw only one nerve per transverse view."}};
    for (const Case& c : cases) {
        mxtest::expectAlert().message(QStringLiteral("Invalid Nerve Point")).informative(QString::fromLatin1(c.text));
        add(c.left, c.position);
        EXPECT_EQ(filter->cprRecords().nervePointDicLeft.size(), 3);
        EXPECT_EQ(filter->cprRecords().nervePointDicRight.size(), 3);
    }
    // A right point exactly on the left canal's last key passes the crossing test (then the section
    // shows the left point: the single-nerve alert).
    moveTo(0.30f);
    EXPECT_FALSE(mx::cpr::NerveMarks(*filter).crossesOtherCanal(true));

    // Points outside the image or not finite are refused with an error line.
    platform::LogCapture log;
    moveTo(0.50f);
    mx::MXCprServices::shared()->addNervePointLeft(*filter, MyPoint(QPointF(-5.0, middle.y())));
    mx::MXCprServices::shared()->addNervePointRight(*filter, MyPoint(QPointF(middle.x(), double(view->curDCM()->pheight()) + 3.0)));
    mx::MXCprServices::shared()->addNervePointLeft(*filter, MyPoint(QPointF(std::nan(""), 1.0)));
    EXPECT_FALSE(filter->cprRecords().nervePointDicLeft.contains(filter->implantRecords().ftspKey));
    EXPECT_FALSE(filter->cprRecords().nervePointDicRight.contains(filter->implantRecords().ftspKey));
    EXPECT_EQ(log.errorCount(), 3u);

    // Removing: the point goes, its radius stays; a section without a point logs.
    moveTo(0.20f);
    mx::cpr::NerveMarks(*filter).removePoint();
    EXPECT_FALSE(filter->cprRecords().nervePointDicLeft.contains(filter->implantRecords().ftspKey));
    EXPECT_FALSE(filter->cprRecords().nerve3DPointsDicLeft.contains(filter->implantRecords().ftspKey));
    EXPECT_TRUE(filter->cprRecords().nerveRadiusDic.contains(filter->implantRecords().ftspKey));
    mx::cpr::NerveMarks(*filter).removePoint();
    EXPECT_TRUE(log.contains("Maxillon : *** No nerve point to remove!"));
    // Deleting a canal: its points, 3D points and radii go; the other side stays.
    mx::cpr::NerveMarks(*filter).deleteCanal(false);
    EXPECT_TRUE(filter->cprRecords().nervePointDicRight.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nerve3DPointsDicRight.isEmpty());
    EXPECT_FALSE(filter->cprRecords().nerveRadiusDic.contains(mx::MaxillonPluginFilter::ftspKeyWithFtsp(0.8f)));
    EXPECT_EQ(filter->cprRecords().nervePointDicLeft.size(), 2);
}

// Between two points of different radii the circle's centre and radius follow the position
// linearly: 30 % of the way from a point of 1 mm to one of 3 mm the radius is 1.6 mm, 80 % of the
// way 2.6 mm.
TEST_F(NerveCanals, TheCircleBetweenTwoPointsInterpolatesCentreAndRadius) {
    const QString lo = QStringLiteral("0.400000"), hi = QStringLiteral("0.500000");
    const platform::Point2D from{-2.0, 1.0}, to{4.0, -2.0};
    filter->cprRecords().nervePointDicLeft.insert(lo, from);
    filter->cprRecords().nervePointDicLeft.insert(hi, to);
    filter->cprRecords().nerveRadiusDic.insert(lo, 1.0f);
    filter->cprRecords().nerveRadiusDic.insert(hi, 3.0f);
    const struct {
        float position;
        double t, radius;
    } cases[] = {{0.43f, 0.3, 1.6}, {0.48f, 0.8, 2.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        moveTo(c.position);
        mx::cpr::NerveMarks(*filter).drawCurrentSection();
        const ROIPtr circle = regionCommented(QStringLiteral("NerveL"));
        ASSERT_TRUE(circle);
        EXPECT_FALSE(regionCommented(QStringLiteral("NervePointL")));
        EXPECT_NEAR(circle->rect().size.width() * view->pixelSpacing(), c.radius, 1e-4);
        const QPointF a = mx::cpr::NerveMarks(*filter).pointFromRelative(from), b = mx::cpr::NerveMarks(*filter).pointFromRelative(to);
        EXPECT_NEAR(circle->rect().origin.x(), a.x() + c.t * (b.x() - a.x()), 1e-3);
        EXPECT_NEAR(circle->rect().origin.y(), a.y() + c.t * (b.y() - a.y()), 1e-3);
    }
}

TEST_F(NerveCanals, RadiiStayWithinTheirBounds) {
    const struct {
        float stored, used;
    } cases[] = {{2.0f, 2.0f}, {7.5f, 7.5f}, {40.0f, 7.5f}, {0.0f, mx::MXNerveRadius}, {-1.0f, mx::MXNerveRadius},
                 {std::nanf(""), mx::MXNerveRadius}, {INFINITY, mx::MXNerveRadius}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(mx::cpr::NerveCanals::boundedRadius(c.stored), c.used) << c.stored;
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.400000"), platform::Point2D{0, 0});
    filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.410000"), platform::Point2D{0, 0});
    filter->cprRecords().nerveRadiusDic.insert(QStringLiteral("0.400000"), 99.0f);
    platform::LogCapture log;
    mx::cpr::NerveMarks(*filter).completeRadii();
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.400000")), 7.5f);
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.410000")), mx::MXNerveRadius);
    EXPECT_EQ(log.errorCount(), 1u);
}

}  // namespace
