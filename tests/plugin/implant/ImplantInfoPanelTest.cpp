// The implant information panel: the implants it lists, selecting one by section key (and telling
// the filter), and closing when the plug-in closes.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/ImplantInfoWindow.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

using namespace mx;

namespace {

TransverseViewDataPtr section(float position, bool withImplant) {
    auto record = std::make_shared<TransverseViewData>(nullptr, position);
    if (withImplant) record->setParentROIRelativePoints({{0.0, -5.0}, {0.5, 8.0}});
    return record;
}

// A filter whose sections at 0.25 and 0.70 hold implants; 0.40 holds only regions.
struct Plan {
    Plan() {
        auto& records = filter.implantRecords().transverseViewDataDic;
        records.insert(MaxillonPluginFilter::ftspKeyWithFtsp(0.70f), section(0.70f, true));
        records.insert(MaxillonPluginFilter::ftspKeyWithFtsp(0.40f), section(0.40f, false));
        records.insert(MaxillonPluginFilter::ftspKeyWithFtsp(0.25f), section(0.25f, true));
    }
    MaxillonPluginFilter filter;
};

TEST(ImplantInfoPanel, ListsTheSectionsWithAnImplantAlongTheArch) {
    Plan plan;
    auto panel = MXImplantInfoWindowController::initWIthPlugin(&plan.filter);
    EXPECT_TRUE(panel->selectedFtspKey().isEmpty());
    panel->configure();
    EXPECT_EQ(panel->sortedKeys(), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
}

TEST(ImplantInfoPanel, SelectingAKeyTellsTheFilter) {
    Plan plan;
    MXImplantInfoWindowController panel(&plan.filter);
    plan.filter.implantRecords().indexOfSelectedImplant = 0;

    panel.setSelectedFtspKey(QStringLiteral("0.700000"));
    EXPECT_EQ(panel.selectedFtspKey(), QStringLiteral("0.700000"));
    EXPECT_EQ(plan.filter.implantRecords().selectedFtspKey, QStringLiteral("0.700000"));
    EXPECT_EQ(plan.filter.implantRecords().indexOfSelectedImplant, 1);

    // A section without an implant, or no section at all, selects none: the filter's key is
    // cleared and the panel goes on showing the implant at the filter's unchanged index.
    for (const char* key : {"0.400000", "0.990000"}) {
        platform::LogCapture capture;
        panel.setSelectedFtspKey(QLatin1String(key));
        EXPECT_TRUE(capture.contains("Maxillon : *** setSelectedFtspKey : invalid Key")) << key;
        EXPECT_EQ(panel.selectedFtspKey(), QStringLiteral("0.700000")) << key;
        EXPECT_TRUE(plan.filter.implantRecords().selectedFtspKey.isEmpty()) << key;
        EXPECT_EQ(plan.filter.implantRecords().indexOfSelectedImplant, 1) << key;
    }

    // A section record that gains an implant later is found at the next selection.
    plan.filter.implantRecords().transverseViewDataDic[QStringLiteral("0.400000")]->setParentROIRelativePoints({{0, 0}, {0, 1}});
    panel.setSelectedFtspKey(QStringLiteral("0.400000"));
    EXPECT_EQ(plan.filter.implantRecords().indexOfSelectedImplant, 1);
    EXPECT_EQ(panel.sortedKeys().size(), 3);
}

TEST(ImplantInfoPanel, TogglesAndClosesWhenThePluginCloses) {
    Plan plan;
    MXImplantInfoWindowController panel(&plan.filter);
    ASSERT_TRUE(panel.window());
    EXPECT_FALSE(panel.window()->isVisible());
    panel.toggleVisibility();
    EXPECT_TRUE(panel.window()->isVisible());
    panel.toggleVisibility();
    EXPECT_FALSE(panel.window()->isVisible());
    panel.toggleVisibility();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification));
    EXPECT_FALSE(panel.window()->isVisible());
}

// The implant feature owns the panel of a run: made at its first show, the same window shown and
// hidden after, the one the principal class's entries reach, gone when the run ends.
TEST(ImplantInfoPanel, TheImplantFeatureKeepsItsWindowUntilTheRunEnds) {
    Plan plan;
    implant::InfoWindow& owner = implant::InfoWindow::of(plan.filter);
    EXPECT_EQ(owner.controller(), nullptr);
    EXPECT_FALSE(owner.isVisible());
    owner.hide();
    EXPECT_EQ(owner.controller(), nullptr);

    owner.show(plan.filter);
    MXImplantInfoWindowController* window = owner.controller();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(owner.isVisible());
    EXPECT_EQ(plan.filter.implantPanel().implantInfoWindowController(), window);
    owner.toggle(plan.filter);
    EXPECT_FALSE(window->window()->isVisible());
    plan.filter.implantPanel().toogleImplantInformationPanel();
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(owner.controller(), window);
    plan.filter.implantPanel().hideImplantInformationPanel();
    EXPECT_FALSE(owner.isVisible());

    plan.filter.implantPanel().releasePanel();
    EXPECT_EQ(owner.controller(), nullptr);
    EXPECT_EQ(plan.filter.implantPanel().implantInfoWindowController(), nullptr);
}

TEST(ImplantInfoPanel, StopsObservingWhenItGoes) {
    const size_t before = platform::NotificationCenter::defaultCenter().observerCount();
    {
        // "PluginOffNotification" and "ImplantDisplay".
        MXImplantInfoWindowController panel(nullptr);
        EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before + 2);
        panel.configure();
        EXPECT_TRUE(panel.sortedKeys().isEmpty());
    }
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification));
}

}  // namespace
