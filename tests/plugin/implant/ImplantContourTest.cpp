// The implant on its own transverse section while the 3D window is loaded: the section shows the
// cut of the implant's 3D body, as wide as the implant from the moment it is placed and the same
// after a restart. The run starts without a curve and finds it with "Auto Curve" (a curve that was
// never stored, as a new user's is), on a series whose patient origin lies away from its centre.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/records/ROI.h"
#include "host/viewer/ViewerController.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/implant/MXImplantDisplay.h"

namespace {

using implantfx::toN3;

// A jaw phantom whose patient origin lies 23 mm right of and 17 mm behind the field's centre.
std::shared_ptr<implantfx::JawPhantom> offCentrePhantom(mx::phantom::Jaw jaw) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.pixelSpacing = p.sliceSpacing = 0.3;
    p.columns = p.rows = 256;
    p.slices = 120;
    p.originShiftX = 23.0;
    p.originShiftY = -17.0;
    p.patientName = jaw == mx::phantom::Jaw::Maxilla ? "SHIFTED^MAXILLA" : "SHIFTED^MANDIBLE";
    auto out = std::make_shared<implantfx::JawPhantom>();
    out->series = viewerfx::phantomSeries(p, &out->volume);
    return out;
}

class ImplantContour : public implantfx::JawRunTest {
protected:
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        mxtest::clock().drain();
    }

    // A run on the phantom without a stored curve: "Auto Curve" finds the arch, and the 3D window is
    // loaded unseen after the first curve edit.
    void startAndFindTheCurve(const std::shared_ptr<implantfx::JawPhantom>& phantom) {
        jaw = phantom;
        viewer = std::make_unique<ViewerController>(jaw->series);
        startWithoutCurve();
        settle();
        filter->cprExtensions()->autoCurve().computeCurvedPath();
        settle();
        mxtest::clock().advance(3.5);
        settle();
        ASSERT_GE(filter->curvedPath()->nodeCount(), 3);
        ASSERT_NE(filter->srController(), nullptr);
        view = filter->cprRecords().transverseView.data();
        ASSERT_NE(view, nullptr);
    }

    // The width of the implant contours on the transverse view of the section at `position`: twice
    // the greatest distance of their points, taken back to patient space, from the implant's axis
    // (-1 without contours).
    double contourWidth(const QString& key, float position) const {
        double p0[3], p1[3];
        if (!mx::MXImplantDisplay(*filter).computeP0(p0, p1, key)) return -1.0;
        const N3Vector a = N3VectorMake(p0[0], p0[1], p0[2]);
        const N3Vector u = N3VectorNormalize(N3VectorSubtract(N3VectorMake(p1[0], p1[1], p1[2]), a));
        const mx::CPRTransverseViewMD md(view);
        double widest = -1.0;
        for (const ROIPtr& region : view->curRoiList()) {
            if (!region || region->comments() != QLatin1String(mx::MXROICommentImplantContourTitle)) continue;
            for (const MyPointPtr& point : region->points()) {
                double p[3];
                md.convertPoint(*point, position, p);
                const N3Vector q = N3VectorSubtract(N3VectorMake(p[0], p[1], p[2]), a);
                widest = std::max(widest, 2.0 * N3VectorLength(N3VectorSubtract(q, N3VectorScalarMultiply(u, N3VectorDotProduct(q, u)))));
            }
        }
        return widest;
    }
};

// Placed at the curve's first section, where the automatic curve leaves the section, and at
// sections between two keys along both halves of the arch, each implant is cut across its full width
// at once (the tube's 20 sides make its cut at most 1.2 % narrower), and the same after the plan
// is saved and restored. Both jaws.
TEST_F(ImplantContour, AJustPlacedImplantIsCutAcrossItsWidthAsAfterARestart) {
    for (const mx::phantom::Jaw kind : {mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(mx::phantom::jawName(kind));
        startAndFindTheCurve(offCentrePhantom(kind));
        const mx::phantom::Geometry& g = jaw->volume.geometry;
        const double depth = kind == mx::phantom::Jaw::Maxilla ? -12.0 : 12.0;
        ASSERT_EQ(filter->curvedPath()->transverseSectionPosition(), 0.0f);
        struct Placed {
            QString key;
            float position;
            double width;  // mm
        };
        std::vector<Placed> placed;
        for (const double along : {0.0, -0.55, -0.2, 0.35, 0.7}) {
            SCOPED_TRACE(testing::Message() << "at " << along << " of the half arch");
            // The first one on the section the curve starts with; the others on the section through
            // an arch point, between two keys.
            if (along != 0.0) {
                const float s = moveSectionThrough(toN3(g.archPoint(along * g.halfLength, 0.0, g.crestZ)));
                ASSERT_GT(std::fabs(s * 100.0f - std::round(s * 100.0f)), 0.01f);
            }
            const float s = filter->curvedPath()->transverseSectionPosition();
            const N3Vector c = filter->curvedPath()->bezierPath().vectorAtRelativePosition(s);
            const N3Vector crest = N3VectorMake(c.x, c.y, g.crestZ);
            drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -depth)));
            const mx::TransverseViewDataPtr record = current();
            ASSERT_TRUE(record && record->containsImplant());
            const double implantWidth = double(record->implantWidth()) * 10.0;
            const double width = contourWidth(filter->implantRecords().ftspKey, s);
            EXPECT_NEAR(width, implantWidth, 0.1);
            EXPECT_LE(width, implantWidth + 0.01);
            placed.push_back({filter->implantRecords().ftspKey, s, width});
        }
        stop();

        // The next start restores the found curve and the plan.
        viewer = std::make_unique<ViewerController>(jaw->series);
        start();
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
        view = filter->cprRecords().transverseView.data();
        ASSERT_NE(filter->srController(), nullptr);
        for (const Placed& p : placed) {
            SCOPED_TRACE(p.key.toStdString());
            const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(p.key);
            ASSERT_TRUE(record && record->containsImplant());
            ASSERT_EQ(record->transverseSectionPosition(), p.position);
            filter->curvedPath()->setTransverseSectionPosition(p.position);
            EXPECT_NEAR(contourWidth(p.key, p.position), p.width, 0.01);
        }
        stop();
    }
}

}  // namespace
