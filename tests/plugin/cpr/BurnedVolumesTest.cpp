// Drill volumes burned into the CT voxels never stay in the series: the run keeps one list of its
// burned volumes, and every path that drops a section record or the regions that show a volume
// puts the voxels back first. Volumes are burned into the run's own series only, one per section.
// cpr::DrillVolumes on a series of its own: a tilted implant needs the panoramic image, a volume
// whose viewer has closed still leaves the list and the records, and all volumes go back latest
// first.
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/logic/DrillVolumes.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::changedVoxels;
using mx::cpr::DrillVolumes;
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
        EXPECT_TRUE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
        // The cpr services answer from the same list: this section has one, a key of no section none.
        EXPECT_TRUE(mx::MXCprServices::shared()->hasBurnedVolumeForKey(filter->implantRecords().ftspKey));
        EXPECT_FALSE(mx::MXCprServices::shared()->hasBurnedVolumeForKey(QStringLiteral("9.990000")));
        EXPECT_GT(changedVoxels(original, voxels(*viewer)), 1000u);
        const auto* burned = filter->cprRecords().burnedVolumes.find(filter->implantRecords().ftspKey);
        EXPECT_EQ(filter->implantRecords().currentImplant.ROIVolume, burned ? burned->region : nullptr);
        EXPECT_EQ(current()->ROIVolume(), filter->implantRecords().currentImplant.ROIVolume);
        return filter->implantRecords().ftspKey;
    }

    // Every voxel is back, no volume is listed, no volume region is left in the viewer.
    void expectAllBack() {
        EXPECT_EQ(changedVoxels(original, voxels(*viewer)), 0u);
        EXPECT_TRUE(filter->cprRecords().burnedVolumes.isEmpty());
        EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("DRILL-TSP:")), 0u);
        EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("TUBE-TSP:")), 0u);
        EXPECT_EQ(filter->implantRecords().currentImplant.ROIVolume, nullptr);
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
             mx::implant::Entries(*filter).askResetAll();
         }},
        {"implant deletion",
         [this] {
             mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
             mx::implant::runEditor(filter).deleteImplant(filter->implantRecords().ftspKey);
             mxtest::clock().drain();
         }},
        {"undo (a snapshot of the records restored)",
         [this] {
             mx::TransverseViewDataDic snapshot;
             for (auto it = filter->implantRecords().transverseViewDataDic.cbegin(); it != filter->implantRecords().transverseViewDataDic.cend(); ++it)
                 snapshot.insert(it.key(), it.value()->copy());
             filter->runServices().restoreTVDWithTVD(snapshot, filter->implantRecords().ftspKey);
             // The restored copies burn nothing.
             for (const mx::TransverseViewDataPtr& r : std::as_const(filter->implantRecords().transverseViewDataDic)) EXPECT_EQ(r->ROIVolume(), nullptr);
         }},
        {"a move along the arch",
         [this] { EXPECT_TRUE(mx::implant::runEditor(filter).moveAlongArch(filter->implantRecords().ftspKey, 0.02f)); }},
        {"the edit warning answered Yes",
         [this] {
             mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("Yes"));
             mx::implant::Entries(*filter).drillVolumeQuestion();
         }},
        {"arch switch",
         [this] {
             // The maxilla has no curve of its own: the user keeps a copy of this one.
             mxtest::expectAlert().press(QStringLiteral("Yes"));
             filter->archPositions().setCurrentCurvedPathPosition(mx::MXCurvedPathPositionMaxilla);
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
        mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
        implantfx::contextMenuAt(view, entry);
        filter->implantRecords().currentImplant.length = 1.0f;
        filter->implantRecords().currentImplant.MDAngle = c.md;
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
                if (!roi || roi->name() != QStringLiteral("DRILL-TSP:") + filter->implantRecords().ftspKey) continue;
                double p[3];
                (*viewer->pixList())[slice]->convertPixX(float(roi->rect().origin.x()), float(roi->rect().origin.y()), p);
                const Oval oval{roi, N3VectorMake(p[0], p[1], p[2])};
                if (roi == filter->implantRecords().currentImplant.ROIVolume) apex = oval;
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

// The volume is its section's implant's: the current implant holds it while its section is the current
// one, and takes it again when the section comes back after another implant's.
TEST_F(BurnedVolumes, TheSectionsVolumeIsTheCurrentImplantsWhileItsSectionIsCurrent) {
    ASSERT_GE(gaps.size(), 2u);
    const QString key = burnAt(gaps[0]);
    const auto* burned = filter->cprRecords().burnedVolumes.find(key);
    ASSERT_TRUE(burned && burned->region);
    const QString otherKey = place(gaps[1]);
    ASSERT_NE(otherKey, key);
    ASSERT_EQ(filter->implantRecords().ftspKey, otherKey);
    EXPECT_EQ(filter->implantRecords().currentImplant.ROIVolume, nullptr);
    moveSectionThrough(gaps[0]);
    ASSERT_EQ(filter->implantRecords().ftspKey, key);
    EXPECT_EQ(filter->implantRecords().currentImplant.ROIVolume, burned->region);
    // With its volume the implant is not flipped.
    EXPECT_TRUE(implantfx::contextMenuAt(view, imagePoint(gaps[0])).contains(QStringLiteral("Flip (off)")));
}

// A refused volume is told to the user in one alert after the wait window has closed, saying why;
// the series is left as it was.
TEST_F(BurnedVolumes, AVolumeReachingOutsideTheSeriesIsRefused) {
    // An axis from 8 mm above the crest: its drill starts 1 cm above that, beyond the last slice.
    const N3Vector crest = gaps[0];
    moveSectionThrough(crest);
    const N3Vector entry = N3VectorAdd(crest, N3VectorMake(0, 0, 8));
    ASSERT_GT(entry.z + 10.0, jaw->volume.sliceZ.back());
    drawAxis(entry, N3VectorAdd(entry, N3VectorMake(0, 0, -14)));
    ASSERT_TRUE(current() && current()->containsImplant());
    platform::LogCapture log;
    bool waitClosed = false;
    mxtest::expectAlert()
        .message(QStringLiteral("Drill Volume"))
        .informative(QStringLiteral("The drill volume starts 1 cm outside the implant's entry, beyond the images of the series. "
                                    "Nothing was burned into the images; the hole volume starts at the entry."))
        .buttons({QStringLiteral("OK")})
        .whileShown([&] { waitClosed = !mx::CPRTransverseViewMD::isComputingVolume(); });
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Drill Volume"));
    EXPECT_EQ(mxtest::responder().shownMessages().count(QStringLiteral("Drill Volume")), 1);
    EXPECT_TRUE(waitClosed);
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the outer point of the volume lies outside the series"));
    expectAllBack();
    // The hole volume of the same implant stays inside, without a word.
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Hole Volume"));
    EXPECT_TRUE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
    EXPECT_EQ(mxtest::responder().shown().size(), 1u);
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Delete Volume"));
    expectAllBack();
    // An implant whose apex lies below the first slice: the hole volume is refused with its reason.
    filter->implantRecords().currentImplant.length = float(entry.z - jaw->volume.sliceZ.front() + 2.0) / 10.0f;
    mxtest::expectAlert()
        .message(QStringLiteral("Hole Volume"))
        .informative(QStringLiteral("The volume reaches beyond the images of the series. Nothing was burned into the images."));
    implantfx::contextMenuAt(view, imagePoint(entry), QStringLiteral("Hole Volume"));
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the apex point of the volume lies outside the series"));
    EXPECT_EQ(mxtest::responder().shownMessages().count(QStringLiteral("Hole Volume")), 1);
    expectAllBack();
    // An implant whose entry lies above the last slice: the hole volume, which starts at the entry,
    // is refused with the volume's reason, not the drill's.
    moveSectionThrough(gaps[1]);
    ASSERT_FALSE(current() && current()->containsImplant());
    const N3Vector high = N3VectorMake(gaps[1].x, gaps[1].y, jaw->volume.sliceZ.back() + 2.0);
    drawAxis(high, N3VectorAdd(high, N3VectorMake(0, 0, -14)));
    ASSERT_TRUE(current() && current()->containsImplant());
    mxtest::expectAlert()
        .message(QStringLiteral("Hole Volume"))
        .informative(QStringLiteral("The volume reaches beyond the images of the series. Nothing was burned into the images."));
    implantfx::contextMenuAt(view, imagePoint(high), QStringLiteral("Hole Volume"));
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the outer point of the volume lies outside the series"));
    expectAllBack();
}

TEST_F(BurnedVolumes, WithoutARecordedAxisOrASizeNothingIsBuilt) {
    moveSectionThrough(gaps[0]);
    drawAxis(gaps[0], N3VectorAdd(gaps[0], N3VectorMake(0, 0, -14)));
    // The recorded axis went with the redisplay that replaced it: no action uses it.
    implantfx::contextMenuAt(view, imagePoint(gaps[0]));
    ASSERT_NE(mx::CPRTransverseViewMD::selectedRegion(), nullptr);
    mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
    EXPECT_EQ(mx::CPRTransverseViewMD::selectedRegion(), nullptr);
    platform::LogCapture log;
    EXPECT_FALSE(mx::CPRTransverseViewMD(view).drillVolumeROI());
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : no implant axis was chosen"));
    // An implant without a length: refused rather than a volume of nothing.
    implantfx::contextMenuAt(view, imagePoint(gaps[0]));
    filter->implantRecords().currentImplant.length = 0.0f;
    EXPECT_FALSE(mx::CPRTransverseViewMD(view).ROIVolumeForDrillWidthInMm(2.0f, 1.0f, 1900.0f, true));
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the implant has no size"));
    expectAllBack();
}

// A 30 mm cube of value 100 at 0.5 mm (z 0 .. 24.5 mm) and a transverse image of it: image x
// along the patient's x, the section position along y (0 .. 1 for -15 .. 15 mm), image y down from
// z = 24.5. The implant axis runs 1 cm straight down from z = 12.5 on the section at 0.5.
class DrillVolumesOnASeries : public ::testing::Test {
protected:
    void SetUp() override {
        viewerfx::SeriesSpec spec;
        spec.columns = spec.rows = 60;
        spec.slices = 50;
        spec.sliceSpacing = 0.5;
        spec.origin[0] = spec.origin[1] = -15.0;
        spec.origin[2] = 0.0;
        spec.value = [](int, int, int) { return 100.0f; };
        viewer = std::make_unique<ViewerController>(viewerfx::makeSeries(spec));
        original = voxels(*viewer);
        records.insert(kKey, std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(), 0.5f));
    }

    DrillVolumes::Request request(const QString& key = kKey) const {
        auto axis = std::make_shared<ROI>(long(ROITypeLength), 0.5, 0.5, QPointF());
        axis->points().push_back(MyPoint::point(QPointF(30.0, 24.0)));
        axis->points().push_back(MyPoint::point(QPointF(30.0, 44.0)));
        axis->setComments(QString::fromLatin1(mx::MXROICommentImplantGuideTitle));
        DrillVolumes::Request r;
        r.key = key;
        r.axis = axis;
        r.viewSectionPosition = 0.5;
        r.implantLengthInCm = 1.0;
        r.widthInMm = DrillVolumes::kDrillWidthInMm;
        r.lengthOutsideInCm = DrillVolumes::kDrillLengthOutsideInCm;
        r.addTube = true;
        r.toPatient = [](const MyPoint& point, float section, double patient[3]) {
            patient[0] = -15.0 + 0.5 * point.x();
            patient[1] = -15.0 + 30.0 * double(section);
            patient[2] = 24.5 - 0.5 * point.y();
        };
        return r;
    }

    // Outlines and burns the volume of a request; the volume region.
    ROIPtr build(const DrillVolumes::Request& r, float value = DrillVolumes::kBurnedValue) {
        const std::optional<DrillVolumes::Shape> shape = DrillVolumes::shape(r, *viewer->pixList(), records, burned);
        EXPECT_TRUE(shape);
        if (!shape) return nullptr;
        const ROIPtr volume = DrillVolumes::outline(*viewer, *shape, r.key, records, burned);
        DrillVolumes::burn(*viewer, *shape, volume, r.key, value);
        return volume;
    }

    static inline const QString kKey = QStringLiteral("0.500000");
    std::unique_ptr<ViewerController> viewer;
    std::vector<float> original;
    mx::TransverseViewDataDic records;
    mx::MXBurnedVolumes burned;
};

TEST_F(DrillVolumesOnASeries, ATiltedImplantNeedsThePanoramicImage) {
    DrillVolumes::Request tilted = request();
    tilted.mdAngleInDegrees = 20.0;
    platform::LogCapture log;
    DrillVolumes::Refusal why = DrillVolumes::Refusal::None;
    EXPECT_FALSE(DrillVolumes::shape(tilted, *viewer->pixList(), records, burned, &why));
    EXPECT_EQ(why, DrillVolumes::Refusal::NoPanoramicImage);
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : no panoramic image for a tilted implant"));
    EXPECT_TRUE(burned.isEmpty());
    EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("DRILL-TSP:")), 0u);
    // With the panoramic image's width each oval lies on its own section (y), the apex further on.
    tilted.panoramicWidthInMm = 60.0;
    const std::optional<DrillVolumes::Shape> shape = DrillVolumes::shape(tilted, *viewer->pixList(), records, burned, &why);
    ASSERT_TRUE(shape);
    EXPECT_EQ(why, DrillVolumes::Refusal::None);
    EXPECT_GT(shape->apex.patient.y, shape->tip.patient.y);
    EXPECT_GT(shape->tip.patient.y, shape->outer.patient.y);
    // An upright implant does without it.
    EXPECT_TRUE(DrillVolumes::shape(request(), *viewer->pixList(), records, burned));
}

// The axis drawn gives the direction only: an axis of half a millimetre makes the same volume as one
// of the implant's length; an axis of no length is refused.
TEST_F(DrillVolumesOnASeries, TheAxisIsScaledToTheImplant) {
    const std::optional<DrillVolumes::Shape> full = DrillVolumes::shape(request(), *viewer->pixList(), records, burned);
    ASSERT_TRUE(full);
    DrillVolumes::Request shortAxis = request();
    shortAxis.axis->points()[1] = MyPoint::point(QPointF(30.0, 25.0));
    const std::optional<DrillVolumes::Shape> scaled = DrillVolumes::shape(shortAxis, *viewer->pixList(), records, burned);
    ASSERT_TRUE(scaled);
    for (const auto& [a, b] : {std::pair{full->outer, scaled->outer}, std::pair{full->apex, scaled->apex}, std::pair{full->tip, scaled->tip},
                               std::pair{full->tubeEnd, scaled->tubeEnd}}) {
        EXPECT_EQ(a.slice, b.slice);
        EXPECT_NEAR(N3VectorDistance(a.patient, b.patient), 0.0, 1e-6);
    }
    EXPECT_EQ(full->apex.slice, 5);   // z = 2.5 mm
    EXPECT_EQ(full->outer.slice, 45); // z = 22.5 mm
    DrillVolumes::Request noLength = request();
    noLength.axis->points()[1] = MyPoint::point(QPointF(30.0, 24.0));
    platform::LogCapture log;
    DrillVolumes::Refusal why = DrillVolumes::Refusal::None;
    EXPECT_FALSE(DrillVolumes::shape(noLength, *viewer->pixList(), records, burned, &why));
    EXPECT_EQ(why, DrillVolumes::Refusal::NoSize);
    EXPECT_TRUE(log.contains("Maxillon : *** ROIVolume : the implant has no size"));
    // Without an axis, and on a section that has a volume already.
    DrillVolumes::Request noAxis = request();
    noAxis.axis = nullptr;
    EXPECT_FALSE(DrillVolumes::shape(noAxis, *viewer->pixList(), records, burned, &why));
    EXPECT_EQ(why, DrillVolumes::Refusal::NoAxis);
    build(request());
    EXPECT_FALSE(DrillVolumes::shape(request(), *viewer->pixList(), records, burned, &why));
    EXPECT_EQ(why, DrillVolumes::Refusal::VolumeExists);
}

// A point of the volume lies in the series while it is within half a pixel of the first and last
// columns and rows (the section position moves the volume along the rows here).
TEST_F(DrillVolumesOnASeries, ThePointsMayLieHalfAPixelBeyondTheEdges) {
    const struct {
        double column;   // of the axis on the transverse image (= the series' column)
        double section;  // 1/60 per row
        bool inside;
    } cases[] = {{-0.4, 0.5, true},  {-0.6, 0.5, false}, {59.4, 0.5, true},          {59.6, 0.5, false},
                 {30.0, -0.4 / 60.0, true}, {30.0, -0.6 / 60.0, false}, {30.0, 59.4 / 60.0, true}, {30.0, 59.6 / 60.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.section * 60.0);
        DrillVolumes::Request r = request(QStringLiteral("no record"));
        r.viewSectionPosition = c.section;
        r.axis->points()[0] = MyPoint::point(QPointF(c.column, 24.0));
        r.axis->points()[1] = MyPoint::point(QPointF(c.column, 44.0));
        platform::LogCapture log;
        DrillVolumes::Refusal why = DrillVolumes::Refusal::NoAxis;
        EXPECT_EQ(bool(DrillVolumes::shape(r, *viewer->pixList(), records, burned, &why)), c.inside);
        EXPECT_EQ(why, c.inside ? DrillVolumes::Refusal::None : DrillVolumes::Refusal::OuterEndOutside);
        EXPECT_EQ(log.contains("Maxillon : *** ROIVolume : the outer point of the volume lies outside the series"), !c.inside);
    }
    // The outer end inside and the apex just within and just beyond half a slice below the first
    // slice (z = 0; the entry at z = 12.5 mm, slices 0.5 mm apart).
    for (const auto& [length, inside] : {std::pair{1.27, true}, std::pair{1.28, false}}) {
        SCOPED_TRACE(testing::Message() << "length " << length << " cm");
        DrillVolumes::Request r = request(QStringLiteral("no record"));
        r.implantLengthInCm = length;
        DrillVolumes::Refusal why = DrillVolumes::Refusal::NoAxis;
        EXPECT_EQ(bool(DrillVolumes::shape(r, *viewer->pixList(), records, burned, &why)), inside);
        EXPECT_EQ(why, inside ? DrillVolumes::Refusal::None : DrillVolumes::Refusal::OtherPointOutside);
    }
}

TEST_F(DrillVolumesOnASeries, AVolumeWhoseViewerClosedLeavesTheListAndTheRecords) {
    const ROIPtr volume = build(request());
    ASSERT_TRUE(volume);
    EXPECT_GT(changedVoxels(original, voxels(*viewer)), 100u);
    EXPECT_EQ(records.value(kKey)->ROIVolume(), volume);
    ASSERT_TRUE(burned.contains(kKey));
    viewer.reset();
    const std::optional<mx::MXBurnedVolume> reverted = DrillVolumes::revert(kKey, burned, records);
    ASSERT_TRUE(reverted);
    EXPECT_EQ(reverted->region, volume);
    EXPECT_EQ(reverted->key, kKey);
    EXPECT_TRUE(burned.isEmpty());
    EXPECT_EQ(records.value(kKey)->ROIVolume(), nullptr);
    // Nothing left to revert.
    EXPECT_FALSE(DrillVolumes::revert(kKey, burned, records));
}

TEST_F(DrillVolumesOnASeries, AllVolumesGoBackLatestFirst) {
    // Two volumes of two keys over the same voxels, the second burning another value over the first.
    const ROIPtr first = build(request());
    const ROIPtr second = build(request(QStringLiteral("0.510000")), 2500.0f);
    ASSERT_TRUE(first && second);
    std::vector<ROIPtr> reverted;
    for (const mx::MXBurnedVolume& volume : DrillVolumes::revertAll(burned, records)) reverted.push_back(volume.region);
    EXPECT_EQ(reverted, (std::vector<ROIPtr>{second, first}));
    EXPECT_TRUE(burned.isEmpty());
    EXPECT_EQ(changedVoxels(original, voxels(*viewer)), 0u);
    EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("DRILL-TSP:")), 0u);
    EXPECT_EQ(regionsNamed(*viewer, QStringLiteral("TUBE-TSP:")), 0u);
    EXPECT_EQ(records.value(kKey)->ROIVolume(), nullptr);
}

}  // namespace
