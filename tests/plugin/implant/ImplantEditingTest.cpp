// Editing placed implants in a running workspace on the mandible phantom: moves on the section and
// along the arch (with their neighbour tests), tilts within their limits, a new length, making
// implants parallel, deleting, and the questions that guard the edits.
#include <QVariant>

#include <cmath>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/surface/SRController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "tests/support/TestMath.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;
using mx::MXImplant;
using mx::MXImplantEditing;

using mxtest::kPi;

// Edits placed implants and checks what each edit leaves in the plan. SetUp starts a run on the
// mandible phantom. A test then places implants with place(), which hands back the section's key,
// edits them through MXImplantEditing, the run's editor or the hub's entries, and looks the record
// up again by key. A move along the arch can change that key, so a key taken before the move may
// no longer find the record. Expected alerts are set up before the edit that raises them.
class ImplantEditing : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        // Built when the first test sets up and kept for the later ones, so the tests share one
        // phantom while startOn runs anew for each.
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        gaps = gapCrests();
    }

    // Takes a signed fraction of half the arch length: 0 is the middle, and -0.7 lies 70 % of the
    // half length towards the negative end. The point has no sideways offset from the arch and
    // sits at crest height.
    N3Vector crestAt(double arcFraction) const {
        const auto& g = jaw->volume.geometry;
        return toN3(g.archPoint(arcFraction * g.halfLength, 0.0, g.crestZ));
    }
    // Gives a null pointer for a key without a record, which the tests use to see that a section's
    // record is gone. Elsewhere the key must exist before the result is dereferenced.
    mx::TransverseViewDataPtr record(const QString& key) const { return filter->implantRecords().transverseViewDataDic.value(key); }
    // Unit vector from the first to the second end of the implant's axis in 3D, so directions
    // compare whatever the implants' lengths.
    N3Vector direction3D(const QString& key) const {
        double p0[3], p1[3];
        EXPECT_TRUE(mx::MXImplantDisplay(*filter).computeP0(p0, p1, key));
        return N3VectorNormalize(N3VectorMake(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]));
    }
    // Gives the 3D view a built guide, so that edits ask first.
    void buildGuide() {
        ASSERT_NE(filter->getSRView(), nullptr);
        auto guide = std::make_shared<mx::MXDrillGuide>();
        guide->renderMode = 0;
        mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
    }
    // Must come before the edit that asks, because the edit needs its answer while it runs. A test
    // that makes two guarded edits calls this once for each.
    void expectGuideQuestion(const char* answer) {
        mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QString::fromLatin1(answer));
    }

    std::vector<N3Vector> gaps;
};

TEST_F(ImplantEditing, MovesOnTheSectionShiftBothEndsAndFlipTurnsTheAxisEndForEnd) {
    const QString key = place(gaps[0]);
    // A copy, not a reference: the edits below change the record's own list.
    const mx::RelativePointList start = record(key)->parentROIRelativePoints();
    const double sx = view->pixelSpacingX(), sy = view->pixelSpacingY();
    // Distances are in view pixels while the stored points are in millimetres. At 0.2 mm per
    // pixel, a move of 2 adds 0.4 mm to x.
    mx::MXImplantEditing(*filter).moveXTransverseViewRoiWithDistance(2.0f);
    mx::MXImplantEditing(*filter).moveYTransverseViewRoiWithDistance(-2.0f);
    // Both ends must shift by the same amount, or the move would also tilt or stretch the axis.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(record(key)->parentROIRelativePoints()[size_t(i)].x, start[size_t(i)].x + 2 * sx, 1e-9);
        EXPECT_NEAR(record(key)->parentROIRelativePoints()[size_t(i)].y, start[size_t(i)].y - 2 * sy, 1e-9);
    }
    const mx::RelativePointList moved = record(key)->parentROIRelativePoints();
    mx::MXImplantServices::shared()->flip(*filter);
    // After one flip the first end has the height of the former second end; the second flip must
    // bring both heights back exactly, with no rounding drift.
    EXPECT_EQ(record(key)->parentROIRelativePoints()[0].y, moved[1].y);
    // The jaw is read from the way the axis points, so an implant in the mandible counts as
    // maxillary while it is flipped.
    EXPECT_TRUE(MXImplant::isParentROIMaxillary(*record(key)->parentROI()));
    mx::MXImplantServices::shared()->flip(*filter);
    EXPECT_EQ(record(key)->parentROIRelativePoints()[0].y, moved[0].y);
    EXPECT_EQ(record(key)->parentROIRelativePoints()[1].y, moved[1].y);
    // An automatic width is measured again after a move (never left at 0).
    record(key)->setAutoWidth(true);
    mx::MXImplantEditing(*filter).moveXTransverseViewRoiWithDistance(-2.0f);
    EXPECT_GT(record(key)->implantWidth(), 0.0f);
}

TEST_F(ImplantEditing, TiltsStopAtTheirLimitsAndTellTheViews) {
    const QString key = place(gaps[0]);
    int changes = 0;
    // Observes with this implant's key as the object and counts the announcements. The angles set
    // directly on the record below are not announced, so the three tilts must give exactly three.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(key), this, [&](const platform::Notification&) { ++changes; });
    // The keyboard's tilts, through the implant's editor (which announces them).
    record(key)->setImplantBLAngle(89.5f);
    // 89.5 + 1 would be 90.5, so the tilt stops at the limit of 89.9. The call still returns true,
    // because the angle did change.
    EXPECT_TRUE(mx::implant::runEditor(filter).tiltCurrentBuccoLingual(1.0f));
    EXPECT_FLOAT_EQ(record(key)->implantBLAngle(), 89.9f);
    record(key)->setImplantBLAngle(10.0f);
    // Within the limits the step is simply added: 10 - 25 = -15.
    EXPECT_TRUE(mx::implant::runEditor(filter).tiltCurrentBuccoLingual(-25.0f));
    EXPECT_FLOAT_EQ(record(key)->implantBLAngle(), -15.0f);
    // Measures the angle from the drawn axis, to show that the line was turned and not just the
    // stored number.
    EXPECT_NEAR(MXImplant::BLAngleWithParentROI(*record(key)->parentROI()), -15.0, 1e-3);
    record(key)->setImplantMDAngle(-59.5f);
    // -59.5 - 1 would be -60.5, so the tilt along the arch stops at -60, a tighter limit than the
    // one across the section.
    EXPECT_TRUE(mx::implant::runEditor(filter).tiltCurrentMesioDistal(-1.0f));
    EXPECT_FLOAT_EQ(record(key)->implantMDAngle(), -60.0f);
    // The current implant keeps its own copy of the angle, which has to follow the record's.
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.MDAngle, -60.0f);
    // The observer writes to a local variable, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(changes, 3);
    // The 3D axis follows both tilts: 15 degrees across the section, 60 along the arch.
    const N3Vector d = direction3D(key);
    // The left side is the angle between the axis and straight down. The two tilts combine through
    // the product of their cosines: 0.966 * 0.5 = 0.483, which is about 61.1 degrees.
    EXPECT_NEAR(std::acos(-d.z) * 180.0 / kPi, std::acos(std::cos(15.0 * kPi / 180) * std::cos(60.0 * kPi / 180)) * 180.0 / kPi, 0.05);
}

TEST_F(ImplantEditing, ANewLengthKeepsTheEntryAndTheSafetyDistance) {
    const QString key = place(gaps[0]);
    const mx::TransverseViewDataPtr r = record(key);
    const auto& lengths = filter->catalogue()->availableLengthsForImplantId(r->implantId());
    // The catalogue lists lengths in centimetres, so 1.0 is the 10 mm asked for below. Without
    // that length the test would have nothing to select.
    ASSERT_NE(std::find_if(lengths.begin(), lengths.end(), [](double l) { return std::fabs(l - 1.0) < 1e-6; }), lengths.end());
    const QPointF entry = r->parentROI()->points()[0]->point();
    MXImplantEditing(*filter).setImplantLengthInMm(key, 10.0f);
    const ROIPtr axis = r->parentROI();
    EXPECT_EQ(axis->points()[0]->point(), entry);
    // Length() gives centimetres, hence the factor 10. The drawn axis is 3.1 mm longer than the 10
    // mm implant, while the record's implantLength holds the implant alone, as 1.0 cm.
    EXPECT_NEAR(axis->Length(axis->points()[0]->point(), axis->points()[1]->point()) * 10.0, 13.1, 1e-4);
    EXPECT_FLOAT_EQ(r->implantLength(), 1.0f);
}

TEST_F(ImplantEditing, AMoveAlongTheArchNeverTakesAnotherImplantsPlace) {
    const QString first = place(crestAt(-0.7));
    const QString middle = place(crestAt(0.0));
    const QString last = place(crestAt(0.7));
    // Positions are fractions of the arch, so this difference is exactly the move that lands the
    // first implant on the last one's section.
    const float step = record(last)->transverseSectionPosition() - record(first)->transverseSectionPosition();
    // Past its neighbour onto the last implant's section: refused, with a word to the user.
    mxtest::expectAlert().message(QStringLiteral("Implant Move")).press(QStringLiteral("OK"));
    // An empty key is how this overload reports a refusal.
    EXPECT_TRUE(MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(first, step).isEmpty());
    EXPECT_TRUE(record(first) && record(middle) && record(last));
    // Still three records: the refused move neither dropped one nor merged two.
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 3);
    // A move of nothing, at either end of the arch's implants, leaves each where it is.
    for (const QString& end : {first, last}) {
        SCOPED_TRACE(end.toStdString());
        const float position = record(end)->transverseSectionPosition();
        MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(end, 0.0f);
        ASSERT_TRUE(record(end));
        EXPECT_FLOAT_EQ(record(end)->transverseSectionPosition(), position);
        EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 3);
    }
    // Against the neighbour: refused while the two would come within 1 mm side to side.
    const float towards = record(middle)->transverseSectionPosition() - record(first)->transverseSectionPosition();
    // Distance between the two axes that leaves a 0.5 mm gap, as a fraction of the arch. Widths
    // are in centimetres: two of 0.4 cm give half widths of 4 mm together, plus 0.5 is 4.5 mm, and
    // on a panorama 100 mm wide that is 0.045.
    const float touching = float((double(record(first)->implantWidth() + record(middle)->implantWidth()) * 10.0 / 2.0 + 0.5) / panoramicWidthMm());
    EXPECT_TRUE(MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(first, towards - touching).isEmpty());
    // A record of regions only does not block, and its regions join the implant that lands on it.
    const float target = record(first)->transverseSectionPosition() + 0.1f;
    const QString targetKey = mx::MaxillonPluginFilter::ftspKeyWithFtsp(target);
    auto measurement = std::make_shared<ROI>(ROITypeLength, 0.3, 0.3, QPointF());
    measurement->setPoints({MyPoint::point(QPointF(10, 10)), MyPoint::point(QPointF(10, 40))});
    // The record gets a region list but no relative points, so it does not count as holding an
    // implant.
    filter->implantRecords().transverseViewDataDic.insert(targetKey, std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(ROIList{measurement}), target));
    // Keeps hold of the record itself, because its old key stops finding it after the move.
    // Comparing pointers then shows that the same record was moved and not a copy.
    const mx::TransverseViewDataPtr moving = record(first);
    // The panel's move, through the implant's editor: its announcement redraws the marks.
    ASSERT_TRUE(mx::implant::runEditor(filter).moveAlongArch(first, 0.1f));
    EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.contains(first));
    EXPECT_EQ(record(targetKey), moving);
    // The regions of the record that was replaced are appended after the implant's own.
    EXPECT_EQ(moving->roiList()->back(), measurement);
    EXPECT_FLOAT_EQ(moving->transverseSectionPosition(), target);
    // Its old mark is gone, its new one drawn.
    const ROIList& marks = filter->cprRecords().cprView.data()->reformationView()->curRoiList();
    // Panoramic marks carry their section's key in the comment text, which is the way to tell
    // whose mark it is.
    auto markOf = [&](const QString& key) {
        return std::find_if(marks.begin(), marks.end(), [&](const ROIPtr& r) { return r->comments() == QStringLiteral("Implant-TSP:") + key; });
    };
    EXPECT_EQ(markOf(first), marks.end());
    EXPECT_NE(markOf(targetKey), marks.end());
}

// Uses the overloads without a key, which act on the current implant. Unlike the move by key in
// the test above, this one is also stopped by a record that holds only regions.
TEST_F(ImplantEditing, KeyboardMovesStopShortOfNeighboursAndTakeTheActorsAlong) {
    place(crestAt(0.3));
    const double width = panoramicWidthMm();
    // A record (of regions only) `neighbourMm` along the arch from where the implant would go: a
    // move that would bring the implant within 5 mm of it is refused.
    struct Case {
        double neighbourMm;
        bool moves;
    };
    // The distances close in on the 5 mm limit from both sides: 4.95 is refused and 5.05 is
    // allowed.
    for (const Case c : {Case{4.0, false}, Case{4.95, false}, Case{5.05, true}, Case{6.0, true}}) {
        SCOPED_TRACE(c.neighbourMm);
        // Read again on each pass, since an allowed move has shifted the implant by 0.001.
        const float from = filter->implantRecords().transverseViewData->transverseSectionPosition();
        // Measured from the landing place, not from the start. With a panorama 100 mm wide, 4.95
        // mm is 0.0495, so the neighbour lies 0.0505 from where the implant is now.
        const float at = from + 0.001f + float(c.neighbourMm / width);
        auto regions = std::make_shared<ROIList>(ROIList{std::make_shared<ROI>(ROITypeOval, 0.3, 0.3, QPointF())});
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(at), std::make_shared<mx::TransverseViewData>(regions, at));
        platform::LogCapture log;
        EXPECT_EQ(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(0.001f), c.moves);
        if (c.moves) {
            EXPECT_NEAR(filter->implantRecords().transverseViewData->transverseSectionPosition(), from + 0.001f, 1e-6);
            EXPECT_TRUE(filter->implantRecords().transverseViewData->containsImplant());
        }
        // Takes the neighbour away again, or it would also stand in the way of the next case.
        filter->implantRecords().transverseViewDataDic.remove(mx::MaxillonPluginFilter::ftspKeyWithFtsp(at));
    }
    // Across a key: the implant's 3D actors go with it to the new key, none stay at the old one.
    const QString oldKey = filter->implantRecords().ftspKey;
    SRView* view3d = filter->getSRView();
    ASSERT_NE(view3d, nullptr);
    // A reference to the view's own actors, so the lookups after the move see the changed
    // dictionary.
    const mx::MXSRViewActors& actors = *mx::MXSRViewPlanState::forView(view3d).actors;
    ASSERT_TRUE(actors.implantActorDic.contains(oldKey));
    ASSERT_TRUE(mx::MXImplantEditing(*filter).moveXCPRViewRoisWithDistance(0.02f));
    // The step must really change the key; otherwise the two checks below could not tell the old
    // place from the new one.
    ASSERT_NE(filter->implantRecords().ftspKey, oldKey);
    EXPECT_FALSE(actors.implantActorDic.contains(oldKey));
    EXPECT_TRUE(actors.implantActorDic.contains(filter->implantRecords().ftspKey));
}

TEST_F(ImplantEditing, ParallelisingGivesEligibleImplantsTheReferenceDirectionOnceTheUserAgreed) {
    const QString reference = place(crestAt(-0.3));
    const QString other = place(crestAt(0.1));
    const QString excluded = place(crestAt(0.5));
    record(excluded)->setDiscardFromDrillguide(true);
    // The reference is tilted before the guide is built, so these two edits raise no question.
    MXImplantEditing(*filter).rotateImplantWithDeltaBLAngle(reference, 12.0f);
    MXImplantEditing(*filter).rotateImplantWithDeltaMDAngle(reference, 8.0f);
    // Directions are compared in 3D because the sections turn with the arch: equal angles on two
    // sections do not give parallel implants.
    const N3Vector wanted = direction3D(reference);
    const mx::RelativePointList untouched = record(excluded)->parentROIRelativePoints();
    // A built guide: the user keeps it, the implant is left as it was.
    buildGuide();
    const mx::RelativePointList before = record(other)->parentROIRelativePoints();
    const float bl = record(other)->implantBLAngle();
    expectGuideQuestion("No");
    MXImplantEditing(*filter).parallelizeImplantsToImplantAtKey(reference);
    // Exact equality is meant: after a "No" the points must not even have been computed again.
    EXPECT_EQ(record(other)->parentROIRelativePoints()[1].x, before[1].x);
    EXPECT_EQ(record(other)->parentROIRelativePoints()[1].y, before[1].y);
    EXPECT_EQ(record(other)->implantBLAngle(), bl);
    // The user agrees: the implant takes the reference's direction.
    expectGuideQuestion("Yes");
    MXImplantEditing(*filter).parallelizeImplantsToImplantAtKey(reference);
    const N3Vector d = direction3D(other);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
    // number, hence the clamp.
    EXPECT_LT(std::acos(std::clamp(N3VectorDotProduct(d, wanted), -1.0, 1.0)) * 180.0 / kPi, 0.5);
    // The implant left out of the drill guide keeps its axis although the user agreed.
    EXPECT_EQ(record(excluded)->parentROIRelativePoints()[1].x, untouched[1].x);
}

TEST_F(ImplantEditing, DeletingKeepsTheSectionsMeasurements) {
    const QString kept = place(crestAt(-0.3));
    auto measurement = std::make_shared<ROI>(ROITypeLength, 0.3, 0.3, QPointF());
    record(kept)->roiList()->push_back(measurement);
    const QString dropped = place(crestAt(0.3));
    // A value that two implants cannot give, so the 0 found below must come from the deletion.
    filter->implantRecords().indexOfSelectedImplant = 5;
    mx::implant::Entries(*filter).deleteImplant(kept);
    ASSERT_NE(record(kept), nullptr);
    EXPECT_FALSE(record(kept)->containsImplant());
    // The measurement was added at the back. Finding it at the front shows that nothing stood
    // before it after the deletion.
    EXPECT_EQ(record(kept)->roiList()->front(), measurement);
    EXPECT_EQ(filter->implantRecords().indexOfSelectedImplant, 0);
    mx::implant::Entries(*filter).deleteImplant(dropped);
    // This section held no measurement, so its whole record goes. It was placed last and was the
    // current one, so the current record becomes null too.
    EXPECT_EQ(record(dropped), nullptr);
    EXPECT_EQ(filter->implantRecords().transverseViewData, nullptr);
    for (const ROIPtr& mark : filter->cprRecords().cprView.data()->reformationView()->curRoiList())
        EXPECT_FALSE(mark->comments().startsWith(QStringLiteral("Implant-TSP:")));
    // Deleting the last implant leaves the index as it was.
    EXPECT_EQ(filter->implantRecords().indexOfSelectedImplant, 0);
}

TEST_F(ImplantEditing, TheGuideQuestionAndTheResetQuestionGuardTheirEdits) {
    const QString key = place(gaps[0]);
    buildGuide();
    expectGuideQuestion("No");
    const float bl = record(key)->implantBLAngle();
    // After a "No" the angle must be exactly the old one.
    mx::MXImplantEditing(*filter).rotateImplantWithDeltaBLAngle(5.0f);
    EXPECT_EQ(record(key)->implantBLAngle(), bl);
    expectGuideQuestion("No");
    mx::implant::Entries(*filter).deleteImplant(key);
    EXPECT_TRUE(record(key)->containsImplant());
    // The reset: the user agreed to start over, so the curve may be edited.
    mx::MXGlobals::needEditCurvedPath = false;
    mxtest::expectAlert().message(QStringLiteral("Reset")).press(QStringLiteral("Yes"));
    mx::implant::Entries(*filter).askResetAll();
    EXPECT_TRUE(mx::MXGlobals::needEditCurvedPath);
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
}

TEST_F(ImplantEditing, TheSavedPreviousAxisComesBack) {
    place(gaps[0]);
    auto previous = std::make_shared<ROI>(ROITypeLength, 0.3, 0.3, QPointF());
    previous->setPoints({MyPoint::point(QPointF(20, 30)), MyPoint::point(QPointF(25, 70))});
    filter->implantRecords().previousParentROI = previous;
    MXImplantEditing(*filter).previousParentROIrecup();
    EXPECT_EQ(filter->implantRecords().transverseViewData->parentROI()->points()[1]->point(), QPointF(25, 70));
    // Same place but a different point object: the restored axis has its own end, so dragging it
    // would not change the saved one.
    EXPECT_NE(filter->implantRecords().transverseViewData->parentROI()->points()[1], previous->points()[1]);
    filter->implantRecords().previousParentROI.reset();
}

}  // namespace
