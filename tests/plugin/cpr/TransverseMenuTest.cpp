// The transverse views' context menu and delete menu in a running workspace on a small series with
// a bone block: which items show, which are enabled, and what they do.
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/surface/SRController.h"
#include "host/database/BrowserController.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "tests/support/plugin/ImplantFixture.h"

namespace {

using mx::CPRTransverseViewMD;

// 100 x 100 x 50 voxels of 0.5 mm: a bone block (400) between y = 20 and 30 mm and z = 5 and 20 mm.
DicomSeries blockSeries() {
    viewerfx::SeriesSpec spec;
    spec.columns = spec.rows = 100;
    spec.slices = 50;
    spec.pixelSpacingX = spec.pixelSpacingY = spec.sliceSpacing = 0.5;
    spec.origin[0] = spec.origin[1] = spec.origin[2] = 0.0;
    spec.uidStem = QStringLiteral("1.2.826.0.1.3680043.9.7002.17");
    spec.value = [](int, int y, int k) { return (y >= 40 && y <= 60 && k >= 10 && k <= 40) ? 400.0f : -1000.0f; };
    return viewerfx::makeSeries(spec);
}

class TransverseMenu : public ::testing::Test {
protected:
    void SetUp() override {
        filter = pluginfx::loadedPlugin();
        ASSERT_NE(filter, nullptr);
        viewer = std::make_unique<ViewerController>(blockSeries());
        // A straight curve along x through the block's middle at z = 12.5 mm, stored for the run.
        CPRCurvedPath curve({N3VectorMake(5, 25, 12.5), N3VectorMake(25, 25, 12.5), N3VectorMake(45, 25, 12.5)});
        const QString folder = QDir(BrowserController::currentBrowser()->documentsDirectory()).filePath(QStringLiteral("3DSTATE"));
        QDir().mkpath(folder);
        ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(
            curve, QDir(folder).filePath(QStringLiteral("DENTAL-CP-") + viewer->fileList().front()->uniqueFilename)));
        PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), viewer.get());
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
        view = filter->cprRecords().transverseView.data();
        // Without a 3D window the transverse view shows the implant outline itself.
        pluginfx::close3DWindow(filter);
        filter->curvedPath()->setTransverseSectionPosition(0.5f);
        centre = QPointF(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
    }
    void TearDown() override {
        CPRTransverseViewMD::setMenuPresenter(nullptr);
        if (mx::MaxillonPluginFilter::isPluginON() && filter->cprController()) filter->cprController()->window()->close();
        mxtest::clock().drain();
        // A transverse view in focus gives it up first; the window closes a tenth of a second later.
        if (mx::MaxillonPluginFilter::isPluginON()) mxtest::clock().advance(0.2);
        viewer.reset();
        platform::Hooks::removeAll();
    }
    // A line on the middle transverse view, `dy` pixels long from `from`.
    void line(QPointF from, double dy) { implantfx::drawLine(view, from, from + QPointF(0, dy)); }
    QStringList menuAt(QPointF at, const QString& choose = QString()) { return implantfx::contextMenuAt(view, at, choose); }
    mx::TransverseViewDataPtr current() const { return filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey); }

    mx::MaxillonPluginFilter* filter = nullptr;
    std::unique_ptr<ViewerController> viewer;
    CPRTransverseView* view = nullptr;
    QPointF centre;
};

TEST_F(TransverseMenu, TheImplantAxisOffersInformationTheNumberSheetFlipAndTheVolumes) {
    line(centre + QPointF(0, -10), 30);
    ASSERT_TRUE(current() && current()->containsImplant());
    const QPointF entry = current()->parentROI()->points()[0]->point();
    EXPECT_EQ(menuAt(entry), (QStringList{QStringLiteral("Information..."), QStringLiteral("Implant Number..."), QStringLiteral("Flip"),
                                          QStringLiteral("-"),
                                          QStringLiteral("Drill Volume"), QStringLiteral("Hole Volume"), QStringLiteral("Delete Volume (off)")}));
    EXPECT_EQ(CPRTransverseViewMD::selectedRegion(), current()->parentROI());
    // Flip from the menu.
    const mx::RelativePointList before = current()->parentROIRelativePoints();
    menuAt(entry, QStringLiteral("Flip"));
    EXPECT_EQ(current()->parentROIRelativePoints()[0].y, before[1].y);
    // With a volume burned, flipping is not offered; with the panel shown, neither is the panel.
    const QPointF platform = current()->parentROI()->points()[0]->point();
    menuAt(platform, QStringLiteral("Hole Volume"));
    ASSERT_TRUE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
    menuAt(platform, QStringLiteral("Information..."));
    ASSERT_NE(filter->implantPanel().implantInfoWindowController(), nullptr);
    EXPECT_TRUE(filter->implantPanel().implantInfoWindowController()->window()->isVisible());
    EXPECT_EQ(menuAt(platform), (QStringList{QStringLiteral("Information... (off)"), QStringLiteral("Implant Number..."),
                                             QStringLiteral("Flip (off)"), QStringLiteral("-"),
                                             QStringLiteral("Drill Volume (off)"), QStringLiteral("Hole Volume (off)"),
                                             QStringLiteral("Delete Volume")}));
    menuAt(platform, QStringLiteral("Delete Volume"));
    EXPECT_TRUE(filter->cprRecords().burnedVolumes.isEmpty());
}

TEST_F(TransverseMenu, AMeasurementBecomesTheImplantOnlyOnASectionWithout) {
    filter->cprExtensions()->tools().setMXTool(1000);
    line(centre + QPointF(-20, -10), 30);
    ASSERT_TRUE(current() && !current()->containsImplant());
    const QPointF on = centre + QPointF(-20, 5);
    EXPECT_EQ(menuAt(on), QStringList{QStringLiteral("Implant draw")});
    menuAt(on, QStringLiteral("Implant draw"));
    ASSERT_TRUE(current()->containsImplant());
    EXPECT_TRUE(current()->roiList()->empty());
    // Another measurement on the section that now shows an implant: an empty menu.
    line(centre + QPointF(20, -10), 30);
    EXPECT_TRUE(menuAt(centre + QPointF(20, 5)).isEmpty());
}

TEST_F(TransverseMenu, ElsewhereTheNervePointsAndTheExportAreOffered) {
    EXPECT_EQ(menuAt(centre), (QStringList{QStringLiteral("Add nerve point (L)"), QStringLiteral("Add nerve point (R)"),
                                           QStringLiteral("Export as JPEG...")}));
    // An oval: an empty menu, but the oval is the region the actions would use.
    auto oval = std::make_shared<ROI>(ROITypeOval, view->pixelSpacingX(), view->pixelSpacingY(), QPointF());
    oval->setROIRect({centre + QPointF(25, 25), QSizeF(6, 6)});
    view->curRoiList().push_back(oval);
    EXPECT_TRUE(menuAt(centre + QPointF(25, 25)).isEmpty());
    EXPECT_EQ(CPRTransverseViewMD::selectedRegion(), oval);
    // Its settings and information are asked for with it; removing it from the menu tells the plan.
    QVariant asked;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NeedInfoPanel"), nullptr, this, [&](const platform::Notification& n) { asked = n.object; });
    CPRTransverseViewMD(view).launchInfo();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(platform::unboxedAddress(asked), oval.get());
    CPRTransverseViewMD(view).contextRemoveROI();
    EXPECT_EQ(std::find(view->curRoiList().begin(), view->curRoiList().end(), oval), view->curRoiList().end());
    EXPECT_EQ(CPRTransverseViewMD::selectedRegion(), nullptr);
    // The outer transverse views show no context menu; the delete menu is built on any of them.
    CPRTransverseView* top = filter->cprController()->topTransverseView;
    EXPECT_TRUE(implantfx::contextMenuAt(top, centre).isEmpty());
    QStringList deleteMenu{QStringLiteral("not shown")};
    CPRTransverseViewMD::setMenuPresenter([&](QMenu& menu) { deleteMenu = implantfx::menuItems(menu); });
    CPRTransverseViewMD(top).backspaceKeyDownHandle(implantfx::rightClick(top, centre));
    EXPECT_TRUE(deleteMenu.isEmpty());
}

}  // namespace
