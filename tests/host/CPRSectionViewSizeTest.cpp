// The transverse sections of a shown curved-reformation window fill their views whatever the
// series' voxel size: a section has twice the view's pixels each way, 40 mm across its width, so at
// the transverse views' default scale 0.5 it fills its view; its pixels still map to the patient
// points they show, and it is computed again when the view is resized (its regions following their
// anatomy). A curve given to the window brings the MPR views to the curve.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include <cmath>
#include <memory>

#include "ViewerFixtures.h"
#include "tests/support/host/CPRWindowFixture.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "host/widgets/SplitView.h"

namespace {

// A series whose voxel values are a linear function of the patient point, so that every sample the
// trilinear reformation takes inside the volume is exact: v(p) = 2 x + 3 y + 5 z.
constexpr double kA = 2.0, kB = 3.0, kC = 5.0;
double linearValue(N3Vector p) { return kA * p.x + kB * p.y + kC * p.z; }

struct Voxels {
    const char* name;
    double spacing;  // mm, the same along every axis
    int count;       // voxels along every axis
};

DicomSeries linearSeries(const Voxels& v) {
    viewerfx::SeriesSpec spec;
    spec.columns = spec.rows = spec.slices = v.count;
    spec.pixelSpacingX = spec.pixelSpacingY = spec.sliceSpacing = v.spacing;
    const double half = v.spacing * (v.count - 1) / 2.0;
    spec.origin[0] = -half;
    spec.origin[1] = -half;
    spec.origin[2] = -half;
    spec.value = [v, half](int x, int y, int k) {
        return float(linearValue(N3VectorMake(-half + x * v.spacing, -half + y * v.spacing, -half + k * v.spacing)));
    };
    return viewerfx::makeSeries(spec);
}

class CPRSectionViewSize : public ::testing::TestWithParam<Voxels> {
protected:
    void SetUp() override {
        series = linearSeries(GetParam());
        controller = std::make_unique<CPRController>(series.pixList, series.volumeData);
        // A gently bent curve through the middle of the volume, 2 mm above its centre.
        const double reach = GetParam().spacing * GetParam().count * 0.3;
        CPRCurvedPath curve({N3VectorMake(-reach, 0.2 * reach, 2.0), N3VectorMake(0, -0.1 * reach, 2.0),
                             N3VectorMake(reach, 0.2 * reach, 2.0)});
        curve.setTransverseSectionPosition(0.5f);
        controller->setCurvedPath(curve);
        controller->window()->resize(1200, 800);
        controller->showWindow();
        QApplication::processEvents();
    }
    void TearDown() override { controller.reset(); }

    DicomSeries series;
    std::unique_ptr<CPRController> controller;
};

TEST_P(CPRSectionViewSize, SectionsFillTheirViewsAndTheirPixelsShowTheirPatientPoints) {
    for (CPRTransverseView* view : {controller->topTransverseView, controller->middleTransverseView,
                                    controller->bottomTransverseView}) {
        DCMPix* pix = view->curDCM();
        ASSERT_NE(pix, nullptr);
        EXPECT_EQ(pix->pwidth(), 2 * view->width());
        EXPECT_EQ(pix->pheight(), 2 * view->height());
        EXPECT_NEAR(pix->pwidth() * pix->pixelSpacingX(), controller->transverseSectionSize(), 1e-9);
        EXPECT_DOUBLE_EQ(pix->pixelSpacingX(), pix->pixelSpacingY());
        // The picture fills the view's width.
        EXPECT_NEAR(view->scaleValue() * pix->pwidth(), view->width(), 1.0);
        // The centre shows the section's curve point, and every pixel the patient point its frame
        // gives (the value there is the linear function of that point).
        const N3Vector c = controller->curvedPath()->bezierPath().vectorAtRelativePosition(view->sectionPosition());
        double centre[3];
        pix->convertPixX(float(pix->pwidth() / 2.0), float(pix->pheight() / 2.0), centre);
        EXPECT_NEAR(centre[0], c.x, 1e-3);
        EXPECT_NEAR(centre[1], c.y, 1e-3);
        EXPECT_NEAR(centre[2], c.z, 1e-3);
        for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, {0.2, 0.4}, {0.8, 0.6}, {0.35, 0.55}}) {
            const long x = long(fx * pix->pwidth()), y = long(fy * pix->pheight());
            double p[3];
            pix->convertPixX(float(x), float(y), p);
            EXPECT_NEAR(pix->fImage()[y * pix->pwidth() + x], linearValue(N3VectorMake(p[0], p[1], p[2])), 1e-2)
                << GetParam().name << " pixel " << x << ", " << y;
        }
    }
}

TEST_P(CPRSectionViewSize, ResizingAViewRecomputesItsSectionAndKeepsItsRegionsOnTheirAnatomy) {
    CPRTransverseView* view = controller->middleTransverseView;
    DCMPix* before = view->curDCM();
    ASSERT_NE(before, nullptr);
    // A 10 mm line drawn on the section, and the patient points of its ends.
    const double sp = before->pixelSpacingX();
    const QPointF a(before->pwidth() / 2.0 - 3.0 / sp, before->pheight() / 2.0 + 4.0 / sp);
    const QPointF b = a + QPointF(6.0 / sp, -8.0 / sp);
    auto line = std::make_shared<ROI>(5, sp, sp, QPointF(0, 0));
    line->setPoints({MyPoint::point(a), MyPoint::point(b)});
    view->curRoiList().push_back(line);
    const auto patient = [&](const QPointF& q) {
        double p[3];
        view->curDCM()->convertPixX(float(q.x()), float(q.y()), p);
        return N3VectorMake(p[0], p[1], p[2]);
    };
    const N3Vector pa = patient(a), pb = patient(b);
    const double length = line->LengthInCm(line->points()[0]->point(), line->points()[1]->point());

    // The cluster's column gets narrower: the views shrink and their sections follow.
    SplitView* split = controller->verticalSplit;
    split->setPositionOfDivider(split->positionOfDividerAtIndex(0) + 200.0, 0);
    QApplication::processEvents();
    DCMPix* after = view->curDCM();
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after->pwidth(), 0);
    EXPECT_EQ(after->pwidth(), 2 * view->width());
    EXPECT_EQ(after->pheight(), 2 * view->height());
    EXPECT_NE(after->pixelSpacingX(), sp);
    ASSERT_EQ(view->curRoiList().size(), 1u);
    EXPECT_LT(N3VectorDistance(patient(line->points()[0]->point()), pa), 1e-3);
    EXPECT_LT(N3VectorDistance(patient(line->points()[1]->point()), pb), 1e-3);
    EXPECT_NEAR(line->LengthInCm(line->points()[0]->point(), line->points()[1]->point()), length, 1e-6);
    EXPECT_NEAR(length, 1.0, 1e-6);  // 10 mm, in centimetres
    EXPECT_EQ(line->pix(), after);
}

// At the default scale 0.5 every section covers its whole view (within a pixel or two at each
// edge), and a point placed in millimetres from the section's curve point is drawn where the view
// shows that patient point, and reads back as the same millimetres.
TEST_P(CPRSectionViewSize, AtTheDefaultScaleEachSectionFillsItsView) {
    for (CPRTransverseView* view : {controller->topTransverseView, controller->middleTransverseView,
                                    controller->bottomTransverseView}) {
        SCOPED_TRACE(view->sectionType());
        view->setScaleValueCentered(0.5f);
        DCMPix* pix = view->curDCM();
        ASSERT_NE(pix, nullptr);
        const auto [first, last] = mxtest::expectImageFillsView(view);
        // 40 mm across the view.
        EXPECT_NEAR(view->width() / (last.x() - first.x()) * pix->pwidth() * pix->pixelSpacingX(),
                    controller->transverseSectionSize(), 0.5);
        const SectionFrame f = CPRGenerator::sectionFrame(controller->curvedPath()->bezierPath(), view->sectionPosition());
        const double sp = pix->pixelSpacingX();
        for (const auto& [across, up] : {std::pair{6.5, -4.0}, {-12.0, 9.5}, {0.0, 0.0}}) {
            // The image point of the patient point `across` mm along n and `up` mm up from C.
            const QPointF image(pix->pwidth() / 2.0 - across / sp, pix->pheight() / 2.0 - up / sp);
            const N3Vector expected = N3VectorAdd(N3VectorAdd(f.point, N3VectorScalarMultiply(f.horizontal, across)),
                                                  N3VectorMake(0, 0, up));
            double p[3];
            ASSERT_TRUE(view->ConvertFromNSView2DICOM(view->ConvertFromGL2NSView(image), p));
            EXPECT_LT(N3VectorDistance(N3VectorMake(p[0], p[1], p[2]), expected), 1e-3) << across << ", " << up;
            // The millimetres relative to the image centre, as regions keep them.
            EXPECT_NEAR((image.x() - pix->pwidth() / 2.0) * sp, -across, 1e-9);
            EXPECT_NEAR((image.y() - pix->pheight() / 2.0) * pix->pixelSpacingY(), -up, 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Voxels, CPRSectionViewSize,
                         ::testing::Values(Voxels{"1 mm", 1.0, 80}, Voxels{"0.25 mm", 0.25, 200}),
                         [](const ::testing::TestParamInfo<Voxels>& info) {
                             return info.param.spacing == 1.0 ? std::string("OneMillimetre")
                                                              : std::string("QuarterMillimetre");
                         });

TEST(CPRSectionViewSizeHidden, ASectionOfAHiddenWindowUsesTheSeriesSpacing) {
    const DicomSeries series = linearSeries(Voxels{"1 mm", 1.0, 80});
    CPRController controller(series.pixList, series.volumeData);
    controller.setCurvedPath(CPRCurvedPath({N3VectorMake(-20, 0, 0), N3VectorMake(20, 0, 0)}));
    DCMPix* pix = controller.middleTransverseView->curDCM();
    ASSERT_NE(pix, nullptr);
    EXPECT_DOUBLE_EQ(pix->pixelSpacingX(), 1.0);
    EXPECT_EQ(pix->pwidth(), 40);
    EXPECT_EQ(pix->pheight(), 40);
}

// A curve given to the window (restored, loaded or taken over) brings the axial image to the
// curve's height and the coronal and sagittal images through the section's point; a curve drawn
// far from the volume's middle shows in the axial view.
TEST(CPRMprCentre, AGivenCurveBringsTheMprViewsToTheCurve) {
    const DicomSeries series = linearSeries(Voxels{"1 mm", 1.0, 80});
    CPRController controller(series.pixList, series.volumeData);
    ASSERT_NE(controller.mprView2->curDCM(), nullptr);
    EXPECT_NEAR(controller.mprView2->curDCM()->originZ(), 0.0, 0.5);  // the volume's middle first
    struct Case {
        double z;
        float position;
    };
    for (const Case& c : {Case{-30.0, 0.5f}, Case{25.0, 0.25f}}) {
        CPRCurvedPath curve({N3VectorMake(-20, 10, c.z), N3VectorMake(0, -5, c.z), N3VectorMake(20, 10, c.z)});
        curve.setTransverseSectionPosition(c.position);
        controller.setCurvedPath(curve);
        const N3Vector point = controller.curvedPath()->bezierPath().vectorAtRelativePosition(c.position);
        EXPECT_NEAR(controller.mprView2->curDCM()->originZ(), c.z, 1e-9);
        EXPECT_NEAR(controller.mprView1->curDCM()->originY(), point.y, 1e-9);
        EXPECT_NEAR(controller.mprView3->curDCM()->originX(), point.x, 1e-9);
        EXPECT_NEAR(controller.mprCenter().z, c.z, 1e-9);
    }
}

}  // namespace
