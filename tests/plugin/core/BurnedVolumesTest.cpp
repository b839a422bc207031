// Drill volumes burned into the CT voxels never stay in the series: the run keeps one list of its
// burned volumes, and every path that drops a section record or the regions that show a volume
// puts the voxels back first. Volumes are burned into the run's own series only, one per section.
#include <QVariant>

#include "ImplantFixture.h"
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
        for (const auto& tooth : jaw->volume.geometry.teeth)
            if (!tooth.present) gaps.push_back(toN3(tooth.crest));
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
             filter->restoreTVDWithTVD(snapshot, filter->ftspKey(), nullptr);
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
             filter->clearPath();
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
