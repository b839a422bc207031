// The implant panel of the filter follows the implant logic's selection: only the filter's own
// panel follows it, a panel made apart from the filter does not; the panel lists the records again
// when they change.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "platform/Announcements.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/plan/TransverseViewData.h"

namespace implant_selection_panel_test {

using mx::TransverseViewData;
using mx::TransverseViewDataPtr;
using mx::implant::RecordEditor;

const QString kImplantKey = QStringLiteral("0.250000");

TransverseViewDataPtr logicRecord(float position, bool withImplant) {
    auto record = std::make_shared<TransverseViewData>(nullptr, position);
    if (withImplant) record->setParentROIRelativePoints({{0.0, -5.0}, {0.5, 8.0}});
    return record;
}

TEST(ImplantSelectionPanel, OnlyTheFiltersOwnPanelFollowsTheSelection) {
    mx::MaxillonPluginFilter filter;
    auto& records = filter.implantRecords().transverseViewDataDic;
    records.insert(kImplantKey, logicRecord(0.25f, true));
    records.insert(QStringLiteral("0.700000"), logicRecord(0.70f, true));
    mx::MXImplantInfoWindowController standalone(&filter);
    RecordEditor editor(records, filter.implantRecords().currentImplant, nullptr, {});

    // Without a panel of the filter nothing follows: the filter keeps its key.
    filter.implantRecords().selectedFtspKey = QStringLiteral("0.700000");
    editor.select(kImplantKey);
    platform::Announcements::deliverPending();
    EXPECT_TRUE(standalone.selectedFtspKey().isEmpty());
    EXPECT_EQ(filter.implantRecords().selectedFtspKey, QStringLiteral("0.700000"));

    filter.implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter.implantPanel().implantInfoWindowController();
    ASSERT_NE(panel, nullptr);
    editor.select(kImplantKey);
    // Announced once the work ends.
    EXPECT_TRUE(platform::Announcements::isPending(RecordEditor::announcementName(), &records));
    platform::Announcements::deliverPending();
    EXPECT_EQ(panel->selectedFtspKey(), kImplantKey);
    EXPECT_EQ(filter.implantRecords().selectedFtspKey, kImplantKey);
    EXPECT_EQ(filter.implantRecords().indexOfSelectedImplant, 0);
    EXPECT_TRUE(standalone.selectedFtspKey().isEmpty());

    // The records changed: the panel lists them again.
    records.remove(QStringLiteral("0.700000"));
    editor.recordsChanged();
    platform::Announcements::deliverPending();
    EXPECT_EQ(panel->sortedKeys(), QStringList{kImplantKey});
    EXPECT_TRUE(standalone.sortedKeys().isEmpty());
    panel->close();
}

}  // namespace implant_selection_panel_test
