// Drill volumes burned into the CT voxels never stay in the series: the run keeps one list of its
// burned volumes, and every path that drops a section record or the regions that show a volume
// puts the voxels back first. Volumes are burned into the run's own series only, one per section.
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantEditing.h"

namespace {

using implantfx::changedVoxels;
using implantfx::toN3;
using implantfx::voxels;

size_t regionsNamed(ViewerController& viewer, const QString& prefix) {
    size_t n = 0;
    for (const ROIList& list : viewer.roiList())
        for (const ROIPtr& roi : list) n += roi && roi->name().startsWith(prefix);
    return n;
}

class BurnedVolumes : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        original = voxels(*viewer);
        gaps = gapCrests();
    }

    // Places an implant at a gap and burns its drill volume through the context menu.
    QString burnAt(N3Vector crest) {
        moveSectionThrough(crest);
        drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -14)));
        EXPECT_TRUE(current() && current()->containsImplant());
        implantfx::contextMenuAt(view, imagePoint(crest), QStringLiteral("Drill Volume"));
        EXPECT_TRUE(filter->burnedVolumes().contains(filter->ftspKey()));
        EXPECT_GT(changedVoxels(original, voxels(*viewer)), 1000u);
        const auto* burned = filter->burnedVolumes().find(filter->ftspKey());
        EXPECT_EQ(mx::MXImplant::currentROIVolume(), burned ? burned->region : nullptr);
        EXPECT_EQ(current()->ROIVolume(), mx::MXImplant::currentROIVolume());
        return filter->ftspKey();
    }

    // Every voxel is back, no volume is listed, no volume region is left in the viewer.
    void expectAllBack() {
        EXPECT_EQ(changedVoxels(original, voxels(*viewer)), 0u);
        EXPECT_TRUE(filter->burnedVolumes().isEmpty());
        EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("DRILL-TSP:")), 0u);
        EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("TUBE-TSP:")), 0u);
        EXPECT_EQ(mx::MXImplant::currentROIVolume(), nullptr);
    }

    std::vector<float> original;
    std::vector<N3Vector> gaps;
};

TEST_F(BurnedVolumes, EveryPathThatDropsARecordPutsTheVoxelsBackFirst) {
    struct Case {
        const char* name;
        std::function<void()> path;
    };
    const Case cases[] = {
        {"reset",
         [this] {
             mxtest::expectAlert().message(QStringLiteral("Reset")).press(QStringLiteral("Yes"));
             filter->alertDeleteAllROI();
         }},
        {"implant deletion", [this] { filter->_deleteImplantParentROIForTspKey(filter->ftspKey()); }},
        {"undo (a snapshot of the records restored)",
         [this] {
             mx::TransverseViewDataDic snapshot;
             for (auto it = filter->transverseViewDataDic().cbegin(); it != filter->transverseViewDataDic().cend(); ++it)
                 snapshot.insert(it.key(), it.value()->copy());
             filter->restoreTVDWithTVD(snapshot, filter->ftspKey());
             // The restored copies burn nothing.
             for (const mx::TransverseViewDataPtr& r : std::as_const(filter->transverseViewDataDic())) EXPECT_EQ(r->ROIVolume(), nullptr);
         }},
        {"a move along the arch",
         [this] { EXPECT_TRUE(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(filter->ftspKey(), 0.02f)); }},
        {"the edit warning answered Yes",
         [this] {
             mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("Yes"));
             filter->roiEditingWarning();
         }},
        {"arch switch",
         [this] {
             // The maxilla has no curve of its own: the user keeps a copy of this one.
             mxtest::expectAlert().press(QStringLiteral("Yes"));
             filter->setCurrentCurvedPathPosition(mx::MXCurvedPathPositionMaxilla);
         }},
        {"curve deletion",
         [this] {
             filter->archPositions().clearPath();
             mxtest::expectAlert().message(QStringLiteral("Curve Deletion")).press(QStringLiteral("OK"));
             platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(mx::MXDeletedCurvedPathNotification));
         }},
        {"the stop", [this] { stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!mx::MaxillonPluginFilter::isPluginON() || !filter->curvedPath() || filter->curvedPath()->nodeCount() < 3) startOn(jaw);
        burnAt(gaps[0]);
        c.path();
        expectAllBack();
    }
}

// The ovals of a drill volume (2 mm wide, 1 cm beyond the entry): on its own section for each when
// the implant leans mesio-distally (20 degrees for 1.0 cm: the apex 3.42 mm further along the arch
// than the section, the outer end 3.42 mm back), and turned so that their long axis, 1 / cos(tilt)
// times the width, follows the axis's trace from the outer end to the apex in the slices.
TEST_F(BurnedVolumes, DrillVolumeOvalsFollowTheAxisOnTheirOwnSections) {
    constexpr double kPi = 3.14159265358979323846;
    const N3Vector crest = gaps[0];
    const float s = moveSectionThrough(crest);
    drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -14)));
    ASSERT_TRUE(current() && current()->containsImplant());
    const DCMPix* section = view->curDCM();
    const QPointF entry = imagePoint(crest);
    // The entry and the apex relative to the section's centre (mm, y down).
    const platform::Point2D fromCentre{(entry.x() - section->pwidth() / 2.0) * section->pixelSpacingX(),
                                       (entry.y() - section->pheight() / 2.0) * section->pixelSpacingY()};
    const N3Vector tangent = implantfx::frameAt(*filter->curvedPath(), double(s)).t;
    const struct {
        const char* name;
        double across;  // mm of the apex across the section (the axis leans bucco-lingually)
        float md;       // degrees
    } cases[] = {{"leaning mesio-distally", 0.0, 20.0f}, {"leaning one way across", 5.0, 0.0f}, {"leaning the other way", -5.0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        current()->parentROIRelativePoints() = {fromCentre, platform::Point2D{fromCentre.x + c.across, fromCentre.y + 13.0}};
        filter->loadROIfromDIC();
        implantfx::contextMenuAt(view, entry);
        mx::MXImplant::setCurrentImplantLength(1.0f);
        mx::MXImplant::setCurrentMDAngle(c.md);
        ASSERT_TRUE(mx::CPRTransverseViewMD(view).ROIVolumeForDrillWidthInMm(2.0f, 1.0f, 1900.0f, true));
        // The ovals of the volume: the apex's is the volume region (1 x 1 pixel); of the full-width
        // ones (the host adds ovals between them on the slices between) the outer end's lies
        // farthest from the apex, the tip start's nearest.
        struct Oval {
            ROIPtr region;
            N3Vector patient;
        };
        std::vector<Oval> ovals;
        const double semiAxis = 1.0 / viewer->pixList()->front()->pixelSpacingX();
        std::optional<Oval> apex;
        for (size_t slice = 0; slice < viewer->roiList().size(); ++slice)
            for (const ROIPtr& roi : viewer->roiList()[slice]) {
                if (!roi || roi->name() != QStringLiteral("DRILL-TSP:") + filter->ftspKey()) continue;
                double p[3];
                (*viewer->pixList())[slice]->convertPixX(float(roi->rect().origin.x()), float(roi->rect().origin.y()), p);
                const Oval oval{roi, N3VectorMake(p[0], p[1], p[2])};
                if (roi == mx::MXImplant::currentROIVolume()) apex = oval;
                if (std::fabs(roi->rect().size.width() - semiAxis) < 1e-6) ovals.push_back(oval);
            }
        ASSERT_TRUE(apex);
        EXPECT_EQ(apex->region->rect().size, QSizeF(1.0, 1.0));
        ASSERT_GE(ovals.size(), 2u);
        const Oval* outer = nullptr;
        const Oval* tip = nullptr;
        for (const Oval& o : ovals) {
            if (!outer || N3VectorDistance(o.patient, apex->patient) > N3VectorDistance(outer->patient, apex->patient)) outer = &o;
            if (!tip || N3VectorDistance(o.patient, apex->patient) < N3VectorDistance(tip->patient, apex->patient)) tip = &o;
        }
        ASSERT_TRUE(outer && tip);
        // Along the arch: 10 x (1.0 + 1.0) x sin(md) mm from the outer end to the apex, 1.0 x sin(md)
        // from the tip start (0.9 of 1 cm from the entry) to the apex.
        const double md = double(c.md) * kPi / 180.0;
        const N3Vector outerToApex = N3VectorSubtract(apex->patient, outer->patient);
        EXPECT_NEAR(N3VectorDotProduct(outerToApex, tangent), 20.0 * std::sin(md), 0.3);
        EXPECT_NEAR(N3VectorDotProduct(N3VectorSubtract(apex->patient, tip->patient), tangent), std::sin(md), 0.1);
        // In the section: 2 cm x cos(md) from the outer end to the apex along the axis drawn, whose
        // height is cos(bl) of that (the slices round each height by up to half a slice, 0.15 mm).
        const double cosBL = 13.0 / std::hypot(13.0, c.across);
        EXPECT_NEAR(std::fabs(outerToApex.z), 20.0 * std::cos(md) * cosBL, 0.31);
        EXPECT_NEAR(N3VectorDistance(tip->patient, apex->patient), 1.0, 0.4);
        // The full-width ovals: 1 mm semi-axis across the trace, 1 / cos(tilt) times that along it,
        // the long axis turned from the image's up direction onto the trace from the outer end to
        // the apex.
        const double tilt = std::acos(std::fabs(N3VectorNormalize(outerToApex).z));
        const DCMPix& slice = *viewer->pixList()->front();
        const QPointF trace = apex->region->rect().origin - outer->region->rect().origin;
        for (const Oval* o : {outer, tip}) {
            EXPECT_NEAR(o->region->rect().size.width(), 1.0 / slice.pixelSpacingX(), 1e-6);
            EXPECT_NEAR(o->region->rect().size.height() / o->region->rect().size.width(), 1.0 / std::cos(tilt), 0.01);
            const double a = o->region->ovalAngle() * kPi / 180.0;
            const QPointF longAxis(std::sin(a), -std::cos(a));  // the up direction turned by the angle
            if (std::hypot(trace.x(), trace.y()) > 5.0) {
                const double along = (longAxis.x() * trace.x() + longAxis.y() * trace.y()) / std::hypot(trace.x(), trace.y());
                EXPECT_GT(along, std::cos(4.0 * kPi / 180.0)) << "angle " << o->region->ovalAngle();
            }
        }
        mx::CPRTransverseViewMD(view).eraseVolumeROI();
        expectAllBack();
    }
}

TEST_F(BurnedVolumes, ASectionHoldsOneVolumeAndVolumesGoToTheRunsOwnSeries) {
    // Another series in front: the volume still goes into the run's series.
    viewerfx::SeriesSpec spec;
    spec.value = [](int, int, int) { return 100.0f; };
    ViewerController other(viewerfx::makeSeries(spec));
    other.showWindow();
    ASSERT_EQ(ViewerController::frontMostDisplayed2DViewer(), &other);
    const std::vector<float> otherBefore = voxels(other);
    const QString key = burnAt(gaps[0]);
    EXPECT_EQ(changedVoxels(otherBefore, voxels(other)), 0u);
    // A second build on the section is refused: the menu offers none, and the builder says why.
    const std::vector<float> once = voxels(*viewer);
    const QStringList items = implantfx::contextMenuAt(view, imagePoint(gaps[0]));
    EXPECT_TRUE(items.contains(QStringLiteral("Drill Volume (off)")));
    EXPECT_TRUE(items.contains(QStringLiteral("Hole Volume (off)")));
    EXPECT_TRUE(items.contains(QStringLiteral("Delete Volume")));
    implantfx::contextMenuAt(view, imagePoint(gaps[0]));  // records the axis again
    platform::LogCapture log;
    EXPECT_FALSE(mx::CPRTransverseViewMD(view).ROIVolumeForDrillWidthInMm(2.0f, 1.0f, 1900.0f, true));
    EXPECT_TRUE(log.contains(QStringLiteral("Maxillon : *** ROIVolume : the section %1 has a volume already").arg(key).toStdString()));
    EXPECT_EQ(changedVoxels(once, voxels(*viewer)), 0u);
    stop();
    expectAllBack();
}

TEST_F(BurnedVolumes, AVolumeReachingOutsideTheSeriesIsRefused) {
    // An axis from 8 mm above the crest: its drill starts 1 cm above that, beyond the last slice.
    const N3Vector crest = gaps[0];
    moveSectionThrough(crest);
    const N3Vector entry = N3VectorAdd(crest, N3VectorMake(0, 0, 8));
    ASSERT_GT(entry.z + 10.0, jaw->volume.sliceZ.back());
    drawAxis(entry, N3VectorAdd(entry, N3VectorMake(0, 0, -14)));
    ASSERT_TRUE(current() && current()->containsImplant());
    platform::LogCapture log;
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Drill Volume"));
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the outer point of the volume lies outside the series"));
    expectAllBack();
    // The hole volume of the same implant stays inside.
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Hole Volume"));
    EXPECT_TRUE(filter->burnedVolumes().contains(filter->ftspKey()));
}

TEST_F(BurnedVolumes, WithoutARecordedAxisOrASizeNothingIsBuilt) {
    moveSectionThrough(gaps[0]);
    drawAxis(gaps[0], N3VectorAdd(gaps[0], N3VectorMake(0, 0, -14)));
    // The recorded axis went with the redisplay that replaced it: no action uses it.
    implantfx::contextMenuAt(view, imagePoint(gaps[0]));
    ASSERT_NE(mx::CPRTransverseViewMD::selectedRegion(), nullptr);
    filter->loadROIfromDIC();
    EXPECT_EQ(mx::CPRTransverseViewMD::selectedRegion(), nullptr);
    platform::LogCapture log;
    EXPECT_FALSE(mx::CPRTransverseViewMD(view).drillVolumeROI());
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : no implant axis was chosen"));
    // An implant without a length: refused rather than a volume of nothing.
    implantfx::contextMenuAt(view, imagePoint(gaps[0]));
    mx::MXImplant::setCurrentImplantLength(0.0f);
    EXPECT_FALSE(mx::CPRTransverseViewMD(view).ROIVolumeForDrillWidthInMm(2.0f, 1.0f, 1900.0f, true));
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the implant has no size"));
    expectAllBack();
}

}  // namespace
