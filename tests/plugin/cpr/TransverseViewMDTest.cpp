// Transverse view geometry: image <-> patient conversions, implant axis end points from angles and
// angles back from axes, the planning-region tests and the default zoom; on hand-made sections and
// on the sections of a CPR window opened on the jaw phantom.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRClusterView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/Hooks.h"
#include "platform/Log.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "tests/support/host/CPRWindowFixture.h"
#include "tests/support/TestMath.h"
#include "tests/support/host/VectorChecks.h"

using mx::CPRCurvedPathMXAdd;
using mx::CPRTransverseViewMD;

namespace {

using mxtest::kPi;

using hostfx::v;
N3Vector v(const double p[3]) { return N3VectorMake(p[0], p[1], p[2]); }

using hostfx::expectVector;

std::shared_ptr<DCMPix> sectionImage(long width, long height, double spacing) {
    auto pix = std::make_shared<DCMPix>();
    pix->setPwidth(width);
    pix->setPheight(height);
    pix->setPixelSpacingX(spacing);
    pix->setPixelSpacingY(spacing);
    pix->setfImage(PixelData::allocate(size_t(width * height)));
    return pix;
}

// A half circle of radius 20 mm at height 5 through (-20, 0), (0, -20) and (20, 0).
std::vector<N3Vector> halfCircleOfRadius20() {
    std::vector<N3Vector> out;
    for (int i = 0; i <= 36; ++i) {
        const double phi = kPi * i / 36.0;
        out.push_back(v(-20.0 * std::cos(phi), -20.0 * std::sin(phi), 5.0));
    }
    return out;
}

// A transverse view of its own, outside any window: a straight curve along +x from (0, 20, 30) to
// (20, 20, 30), so that the section at 0.5 has C = (10, 20, 30), t = (1, 0, 0), n = (0, -1, 0); a
// 200 x 100 image of 0.5 mm pixels.
class TransverseGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<CPRTransverseView>();
        view->setCurvedPath(CPRCurvedPath({v(0, 20, 30), v(20, 20, 30)}));
        view->setSectionImage(sectionImage(200, 100, 0.5), 0.5);
    }
    void useCurve(const std::vector<N3Vector>& nodes) { view->setCurvedPath(CPRCurvedPath(nodes)); }
    ROIPtr addRegion(const QString& comment) {
        auto roi = std::make_shared<ROI>(ROITypeLength, 0.5, 0.5, QPointF());
        roi->setComments(comment);
        view->curRoiList().push_back(roi);
        return roi;
    }

    std::unique_ptr<CPRTransverseView> view;
    const N3Vector c{10, 20, 30};
};

TEST_F(TransverseGeometryTest, ImagePointsAndPatientPointsConvertBothWays) {
    CPRTransverseViewMD md(view.get());
    struct Case {
        QPointF image;
        N3Vector patient;
    };
    const std::vector<Case> cases = {
        {{60, 30}, v(10, 0, 40)},     // left of the centre: +n side; above it: higher
        {{100, 50}, c},               // the centre shows the curve point
        {{130, 90}, v(10, 35, 10)},   // right and below
        {{100, 20}, v(10, 20, 45)},   // on C's vertical
        {{0, 100}, v(10, -30, 5)},    // a corner
    };
    for (const Case& k : cases) {
        double p[3] = {};
        md.convertPoint(MyPoint(k.image), 0.5f, p);
        expectVector(v(p), k.patient, 1e-12, "image " + std::to_string(k.image.x()));
        const MyPointPtr back = md.pointFromDICOMCoord(p, 0.5f);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x(), k.image.x(), 1e-9);
        EXPECT_NEAR(back->y(), k.image.y(), 1e-9);
    }
}

TEST_F(TransverseGeometryTest, ConversionsWithoutAnImageOrAPathStayFinite) {
    CPRTransverseViewMD md(view.get());
    // No path: C and t are zero, the conversion works about the patient origin.
    useCurve({});
    double p[3] = {};
    md.convertPoint(MyPoint(QPointF(60, 30)), 0.5f, p);
    expectVector(v(p), v(0, 0, 10), 1e-12);

    CPRTransverseView bare;
    bare.setCurvedPath(CPRCurvedPath({v(0, 20, 30), v(20, 20, 30)}));
    CPRTransverseViewMD noImage(&bare);
    platform::LogCapture log;
    noImage.convertPoint(MyPoint(QPointF(60, 30)), 0.5f, p);
    expectVector(v(p), c, 1e-12);
    const MyPointPtr point = noImage.pointFromDICOMCoord(p, 0.5f);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->point(), QPointF(0, 0));
    double untouched[3] = {1, 2, 3};
    const MyPointPtr end = noImage.pointWithPoint(MyPoint(QPointF(7, 8)), 0.5f, 1.0f, 0, 0, untouched, true);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->point(), QPointF(7, 8));
    expectVector(v(untouched), v(1, 2, 3), 0.0);
    EXPECT_EQ(log.errorCount(), 3u);
}

TEST_F(TransverseGeometryTest, EndPointOfAnImplantAxis) {
    CPRTransverseViewMD md(view.get());
    const double s8 = 10.0 * std::sin(60.0 * kPi / 180.0);  // 8.66 mm
    const double c20 = 10.0 * std::cos(20.0 * kPi / 180.0), s20 = 10.0 * std::sin(20.0 * kPi / 180.0);
    struct Case {
        const char* name;
        float length, bl, mdAngle;
        QPointF move;  // pixels
        N3Vector end;  // patient
    };
    const std::vector<Case> cases = {
        {"straight down", 1.0f, 0, 0, {0, 20}, v(10, 20, 20)},
        {"bl 30: right and down", 1.0f, 30, 0, {10, s8 / 0.5}, v(10, 25, 30 - s8)},
        {"bl -30: left and down", 1.0f, -30, 0, {-10, s8 / 0.5}, v(10, 15, 30 - s8)},
        {"md 60: shorter on the image, along the tangent", 1.0f, 0, 60, {0, 10}, v(10 + s8, 20, 25)},
        {"md 20", 1.0f, 0, 20, {0, c20 / 0.5}, v(10 + s20, 20, 30 - c20)},
        {"negative length: up, same tangent offset", -1.0f, 0, 20, {0, -c20 / 0.5}, v(10 + s20, 20, 30 + c20)},
        {"negative length keeps the sideways move", -1.0f, 30, 0, {10, -s8 / 0.5}, v(10, 25, 30 + s8)},
        {"no length", 0.0f, 45, 30, {0, 0}, c},
    };
    const QPointF start(100, 50);
    for (const Case& k : cases) {
        double end[3] = {};
        const MyPointPtr p = md.pointWithPoint(MyPoint(start), 0.5f, k.length, k.bl, k.mdAngle, end, true);
        ASSERT_TRUE(p) << k.name;
        EXPECT_NEAR(p->x() - start.x(), k.move.x(), 1e-4) << k.name;
        EXPECT_NEAR(p->y() - start.y(), k.move.y(), 1e-4) << k.name;
        expectVector(v(end), k.end, 1e-4, k.name);
        // Without the flag the patient point is not written.
        double untouched[3] = {7, 7, 7};
        const MyPointPtr q = md.pointWithPoint(MyPoint(start), 0.5f, k.length, k.bl, k.mdAngle, untouched, false);
        EXPECT_EQ(q->point(), p->point()) << k.name;
        expectVector(v(untouched), v(7, 7, 7), 0.0, k.name);
    }
}

TEST_F(TransverseGeometryTest, EndPointUsesTheSizesOfTheImageGiven) {
    CPRTransverseViewMD md(view.get());
    // The same 100 x 50 mm section in pixels of 0.25 mm.
    const std::shared_ptr<DCMPix> fine = sectionImage(400, 200, 0.25);
    double end[3] = {};
    const MyPointPtr p = md.pointWithPoint(MyPoint(QPointF(200, 100)), 0.5f, 1.0f, 30.0f, 0.0f, end, true, fine.get());
    EXPECT_NEAR(p->x(), 200 + 5.0 / 0.25, 1e-4);
    EXPECT_NEAR(p->y(), 100 + 10.0 * std::cos(kPi / 6) / 0.25, 1e-4);
    expectVector(v(end), v(10, 25, 30 - 10.0 * std::cos(kPi / 6)), 1e-4);
}

TEST_F(TransverseGeometryTest, EndPointOffsetThatIsNotANumberCountsAsZero) {
    CPRTransverseViewMD md(view.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    platform::LogCapture log;
    double end[3] = {};
    md.pointWithPoint(MyPoint(QPointF(nan, nan)), 0.5f, 1.0f, 0.0f, 0.0f, end, true);
    EXPECT_TRUE(log.contains("Maxillon : *** pointWithPoint: zInMm is NaN !!!!"));
    EXPECT_TRUE(log.contains("Maxillon : *** pointWithPoint: dxInMm is NaN !!!!"));
    expectVector(v(end), c, 0.0);
}

TEST_F(TransverseGeometryTest, AnglesOfAnAxisFromItsEndPoints) {
    CPRTransverseViewMD md(view.get());
    const double mdOf = 90.0 - std::atan2(10.0, 5.0) * 180.0 / kPi;  // 26.57
    struct Case {
        const char* name;
        N3Vector offset;  // B - A; A = C; on the image +y is right, -y left (n = (0, -1, 0))
        float bl, mdAngle;
    };
    const std::vector<Case> cases = {
        {"straight down", v(0, 0, -10), 0, 0},
        {"straight up", v(0, 0, 10), 0, 0},
        {"down and right", v(0, 10, -10), 45, 0},
        {"down and left", v(0, -10, -10), -45, 0},
        {"up and right", v(0, 10, 10), 45, 0},
        {"down, along the tangent", v(10, 0, -10), 0, 45},
        {"down, back along the tangent", v(-10, 0, -10), 0, -45},
        {"horizontal, right", v(0, 10, 0), 90, 0},
        {"horizontal, left", v(0, -10, 0), -90, 0},
        {"horizontal, right and along the tangent", v(5, 10, 0), 90, float(mdOf)},
        {"no axis", v(0, 0, 0), 0, 0},
        {"along the tangent only", v(5, 0, 0), 0, 0},
    };
    for (const Case& k : cases) {
        const double a[3] = {c.x, c.y, c.z};
        const double b[3] = {c.x + k.offset.x, c.y + k.offset.y, c.z + k.offset.z};
        float bl = -999, mdAngle = -999;
        md.computeBLAngle(&bl, &mdAngle, a, b, 0.5f);
        ASSERT_TRUE(std::isfinite(bl) && std::isfinite(mdAngle)) << k.name;
        EXPECT_NEAR(bl, k.bl, 1e-3) << k.name;
        EXPECT_NEAR(mdAngle, k.mdAngle, 1e-3) << k.name;
    }
}

// The angles read back from the end point of an axis are the angles it was drawn with, on a bent
// curve, off-centre start points and both length signs.
TEST_F(TransverseGeometryTest, AnglesAndEndPointsAreInverses) {
    useCurve(halfCircleOfRadius20());
    CPRTransverseViewMD md(view.get());
    int checked = 0;
    for (float tsp : {0.2f, 0.5f, 0.77f})
        for (QPointF start : {QPointF(100, 50), QPointF(83, 41), QPointF(121.5, 70)})
            for (float length : {1.2f, -0.8f})
                for (float bl : {0.0f, 25.0f, -40.0f, 80.0f})
                    for (float mdAngle : {0.0f, 15.0f, -30.0f, 60.0f}) {
                        double a[3], b[3];
                        md.convertPoint(MyPoint(start), tsp, a);
                        const MyPointPtr end = md.pointWithPoint(MyPoint(start), tsp, length, bl, mdAngle, b, true);
                        float blBack = 0, mdBack = 0;
                        md.computeBLAngle(&blBack, &mdBack, a, b, tsp);
                        const std::string what = "tsp " + std::to_string(tsp) + " L " + std::to_string(length) +
                                                 " bl " + std::to_string(bl) + " md " + std::to_string(mdAngle);
                        EXPECT_NEAR(blBack, bl, 1e-3) << what;
                        EXPECT_NEAR(mdBack, mdAngle, 1e-3) << what;
                        // The axis has its length, and without a tangent tilt its end is the patient
                        // point of its image point.
                        EXPECT_NEAR(N3VectorDistance(v(a), v(b)), 10.0 * std::fabs(length), 1e-4) << what;
                        if (mdAngle == 0.0f) {
                            double p[3];
                            md.convertPoint(*end, tsp, p);
                            expectVector(v(p), v(b), 1e-4, what);
                        }
                        ++checked;
                    }
    EXPECT_EQ(checked, 3 * 3 * 2 * 4 * 4);
}

TEST_F(TransverseGeometryTest, RegionTestsReadTheCommentsOfTheCurrentImage) {
    CPRTransverseViewMD md(view.get());
    EXPECT_FALSE(md.containsImplant());
    EXPECT_FALSE(md.containsLeftNervePoint());
    EXPECT_EQ(md.containsNerveL(), nullptr);

    addRegion("Maxillon Implant Guide");
    addRegion("Maxillon Implant Contour");
    EXPECT_FALSE(md.containsImplant());  // exact comparison
    const ROIPtr rightPoint = addRegion("NervePointR");
    const ROIPtr leftPoint = addRegion("NervePointL");
    EXPECT_TRUE(md.containsLeftNervePoint());
    EXPECT_TRUE(md.containsRightNervePoint());
    EXPECT_EQ(md.containsNerveL(), leftPoint);   // a nerve point counts when no nerve curve is there
    EXPECT_EQ(md.containsNerveR(), rightPoint);
    addRegion("Maxillon Implant");
    EXPECT_TRUE(md.containsImplant());

    // The first match in list order wins.
    CPRTransverseView other;
    other.setSectionImage(sectionImage(20, 20, 0.5), 0.5);
    CPRTransverseViewMD second(&other);
    for (const char* comment : {"NerveCurve", "NerveL", "NervePointL"}) {
        auto roi = std::make_shared<ROI>(ROITypeOpenPolygon, 0.5, 0.5, QPointF());
        roi->setComments(comment);
        other.curRoiList().push_back(roi);
    }
    ASSERT_NE(second.containsNerveL(), nullptr);
    EXPECT_EQ(second.containsNerveL()->comments(), "NerveL");
    EXPECT_EQ(second.containsNerveR(), nullptr);
    EXPECT_FALSE(second.containsRightNervePoint());
}

// ---- In a CPR window on the jaw phantom ----

class TransverseWindowTest : public mxtest::CPRWindowFixture {
protected:
    std::vector<CPRTransverseView*> views() const {
        return {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView};
    }
};

// The conversions agree with the frame of the section image the window computed, and go back to
// the same pixel, at several section positions and on all three sections.
TEST_F(TransverseWindowTest, ConversionsMatchTheComputedSections) {
    drawArchCurve(7, 0.0);
    for (float position : {0.2f, 0.35f, 0.5f, 0.8f}) {
        controller->curvedPath()->setTransverseSectionPosition(position);
        for (CPRTransverseView* view : views()) {
            DCMPix* pix = view->curDCM();
            ASSERT_NE(pix, nullptr);
            const float tsp = float(view->sectionPosition());
            CPRTransverseViewMD md(view);
            for (long x = 0; x < pix->pwidth(); x += 13)
                for (long y = 0; y < pix->pheight(); y += 11) {
                    double p[3], expected[3];
                    md.convertPoint(MyPoint(QPointF(x, y)), tsp, p);
                    pix->convertPixX(float(x), float(y), expected);
                    expectVector(v(p), v(expected), 2e-3, "section " + std::to_string(view->sectionType()));
                    const MyPointPtr back = md.pointFromDICOMCoord(p, tsp);
                    EXPECT_NEAR(back->x(), double(x), 1e-6);
                    EXPECT_NEAR(back->y(), double(y), 1e-6);
                }
        }
    }
}

// The centre of the left nerve canal, from the phantom's known geometry, lands on a pixel of the
// transverse image that shows the canal, with bone all around it.
TEST_F(TransverseWindowTest, NerveCanalCentreLandsOnThePredictedPixel) {
    drawArchCurve(7, 2.5);  // off the canal's vertical, so that a wrong side misses it
    CPRCurvedPathMXAdd curve(controller->curvedPath());
    ASSERT_EQ(geometry().canals.size(), 2u);
    for (const mx::phantom::Canal& canal : geometry().canals) {
        for (double fraction : {0.3, 0.6}) {
            const mx::phantom::Point3 centre = canal.centreLine[size_t(fraction * double(canal.centreLine.size() - 1))];
            const float tsp = float(curve.closestRelativePositionFromPoint(v(centre.x, centre.y, centreZ()), 1e-6));
            ASSERT_GT(tsp, 0.0f);
            controller->curvedPath()->setTransverseSectionPosition(tsp);
            CPRTransverseView* view = controller->middleTransverseView;
            DCMPix* pix = view->curDCM();
            ASSERT_NE(pix, nullptr);
            const double p[3] = {centre.x, centre.y, centre.z};
            const MyPointPtr at = CPRTransverseViewMD(view).pointFromDICOMCoord(p, tsp);
            const auto value = [&](double dx, double dy) {
                const long x = std::lround(at->x() + dx), y = std::lround(at->y() + dy);
                EXPECT_TRUE(x >= 0 && x < pix->pwidth() && y >= 0 && y < pix->pheight());
                return pix->fImage()[y * pix->pwidth() + x];
            };
            const std::string what = canal.side + " " + std::to_string(fraction);
            EXPECT_NEAR(value(0, 0), geometry().hu.canal, 50.0) << what;
            const double away = 2.5 / pix->pixelSpacingX();  // 2.5 mm: outside the 1.25 mm canal
            for (auto [dx, dy] : std::vector<std::pair<double, double>>{{away, 0}, {-away, 0}, {0, away}, {0, -away}})
                EXPECT_GT(value(dx, dy), 300.0f) << what << " " << dx << " " << dy;
            // The canal is lingual of the curve (the -n side, right of the centre) and below it.
            EXPECT_GT(at->x(), double(pix->pwidth()) / 2.0) << what;
            EXPECT_GT(at->y(), double(pix->pheight()) / 2.0) << what;
        }
    }
}

TEST_F(TransverseWindowTest, DefaultScaleTwice) {
    drawArchCurve(7, 0.0);
    CPRTransverseView* middle = controller->middleTransverseView;
    middle->setScaleValue(2.0f);
    CPRTransverseViewMD md(middle);
    md.mx_setDefaultScale();
    EXPECT_FLOAT_EQ(middle->previousScale, 2.0f);
    for (CPRTransverseView* view : views()) EXPECT_FLOAT_EQ(view->scaleValue(), 0.5f);
    md.mx_setDefaultScale();
    EXPECT_FLOAT_EQ(middle->scaleValue(), 0.5f);
    EXPECT_FLOAT_EQ(middle->previousScale, 0.5f);
}

// In a shown window at the default scale every section fills its view, and a point placed in
// millimetres from the section's curve point lands on the image point and on the view point those
// millimetres give (40 mm across the view), and converts back to the same patient point.
TEST_F(TransverseWindowTest, AtTheDefaultScaleSectionsFillTheirViewsAndPointsKeepTheirMillimetres) {
    showWindow();
    drawArchCurve(7, 0.0);
    controller->curvedPath()->setTransverseSectionPosition(0.35f);
    CPRTransverseViewMD(controller->middleTransverseView).mx_setDefaultScale();
    for (CPRTransverseView* view : views()) {
        SCOPED_TRACE("section " + std::to_string(view->sectionType()));
        EXPECT_FLOAT_EQ(view->scaleValue(), 0.5f);
        DCMPix* pix = view->curDCM();
        ASSERT_NE(pix, nullptr);
        mxtest::expectImageFillsView(view);

        const float tsp = float(view->sectionPosition());
        const N3BezierPath& path = controller->curvedPath()->bezierPath();
        const N3Vector c = path.vectorAtRelativePosition(tsp);
        const N3Vector t = path.tangentAtRelativePosition(tsp);
        const N3Vector n = N3VectorNormalize(v(t.y, -t.x, 0.0));
        const double sp = pix->pixelSpacingX();
        const double viewPixelsPerMm = view->width() / controller->transverseSectionSize();
        const QPointF viewCentre = view->ConvertFromGL2NSView(QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0));
        CPRTransverseViewMD md(view);
        for (const auto& [across, up] : {std::pair{7.5, -3.0}, {-11.0, 8.25}, {0.0, -15.0}}) {
            const N3Vector p = N3VectorAdd(N3VectorAdd(c, N3VectorScalarMultiply(n, across)), v(0, 0, up));
            const double patient[3] = {p.x, p.y, p.z};
            const MyPointPtr image = md.pointFromDICOMCoord(patient, tsp);
            EXPECT_NEAR(image->x(), pix->pwidth() / 2.0 - across / sp, 1e-3);
            EXPECT_NEAR(image->y(), pix->pheight() / 2.0 - up / sp, 1e-3);
            const QPointF onView = view->ConvertFromGL2NSView(image->point());
            EXPECT_NEAR(onView.x() - viewCentre.x(), -across * viewPixelsPerMm, 1.0);
            EXPECT_NEAR(onView.y() - viewCentre.y(), -up * viewPixelsPerMm, 1.0);
            double back[3];
            md.convertPoint(*image, tsp, back);
            expectVector(v(back), p, 1e-3, std::to_string(across) + ", " + std::to_string(up));
        }
    }
}

TEST_F(TransverseWindowTest, ResetZoomLaysTheClusterOutAgain) {
    CPRClusterView* cluster = controller->clusterView;
    cluster->setFrame(QRect(0, 0, 300, 200));
    CPRTransverseView* middle = controller->middleTransverseView;
    const QRect laidOut = middle->geometry();
    EXPECT_EQ(laidOut, QRect(100, 0, 100, 200));
    middle->setGeometry(5, 5, 40, 40);
    CPRTransverseViewMD md(middle);
    md.resetZoomLevel();
    md.resetZoom();
    EXPECT_EQ(middle->geometry(), laidOut);
    EXPECT_EQ(cluster->frame(), QRect(0, 0, 300, 200));
}

}  // namespace
