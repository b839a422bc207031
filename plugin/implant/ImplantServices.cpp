// The implant planning's services for the other subsystems (MXImplantServices), registered when the
// plug-in loads: the implant information panel's visibility, the current implant's values, the
// section records and the current section of a run (implant::RunRecords), and the implant marks and
// axes of a run (MXImplantMarks, MXImplantDisplay, MXImplantEditing, implant::Entries).
#include <QWidget>

#include <utility>

#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/ImplantInfoWindow.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx {

namespace {

// Thin adapter without state of its own: each call finds the run's records or builds a helper from
// the hub it is given. The panel methods and the undo method take no hub and work on the principal
// class's window and on MXRun instead.
class ImplantServices final : public MXImplantServices {
public:
    void registerUndoImplantFromSender(const void* sender) const override {
        // Without a run in progress the request is dropped, since there is no undo manager to
        // register with.
        if (MXRun::isOn()) implant::Undo::registerFromSender(MXRun::undoManager(), sender);
    }
    // These values come from the run's current implant, not from the section record stored under a
    // key.
    float currentImplantWidth(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).currentImplant.width; }
    float currentImplantLength(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).currentImplant.length; }
    float currentMDAngle(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).currentImplant.MDAngle; }
    ROIPtr currentROIVolume(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).currentImplant.ROIVolume; }
    void setCurrentROIVolume(MXPluginHub& hub, ROIPtr region) const override {
        implant::RunRecords::of(hub).currentImplant.ROIVolume = std::move(region);
    }
    void drillVolumeChanged(MXPluginHub& hub) const override { implant::runEditor(&hub).drillVolumeChanged(); }
    bool isImplantInfoPanelVisible() const override {
        MXImplantInfoWindowController* panel = implant::InfoWindow::ofPlugin();
        // The panel may not have been made yet, and its controller may have no window, so both are
        // tested before the visibility.
        return panel && panel->window() && panel->window()->isVisible();
    }
    void closeImplantInfoPanel() const override {
        if (MXImplantInfoWindowController* panel = implant::InfoWindow::ofPlugin())
            panel->close();
    }

    // Returns the live map by reference: later edits show through it, and an insertion or removal
    // can invalidate iterators into it. Take a copy before looping over it while editing.
    const TransverseViewDataDic& sectionRecords(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).transverseViewDataDic; }
    void shiftSectionsDown(MXPluginHub& hub, double dy) const override {
        // The editor knows no views, so it gets a callback that works out an axis region's
        // position relative to the section centre. The callback holds the hub by reference and
        // must not be kept beyond this call.
        implant::runEditor(&hub).shiftDown(dy, [&hub](const ROIPtr& axis) { return implant::Entries(hub).relativePoints(axis); });
    }
    float currentSection(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).ftsp; }
    QString currentSectionKey(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).ftspKey; }
    // Kept apart from the current section's key: runSelection writes this one when a window's
    // choice changes, so the two can differ.
    QString selectedSectionKey(MXPluginHub& hub) const override { return implant::RunRecords::of(hub).selectedFtspKey; }

    void cprViewRoiRefresh(MXPluginHub& hub) const override { MXImplantMarks(hub).cprViewRoiRefresh(); }
    void loadROIfromDIC(MXPluginHub& hub) const override { MXImplantDisplay(hub).loadROIfromDIC(); }
    float yCprViewFromYTransverseView(MXPluginHub& hub, float y, const ROIPtr& roi) const override {
        return MXImplantMarks(hub).yCprViewFromYTransverseView(y, roi);
    }
    std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePointsForRoi(MXPluginHub& hub, const ROIPtr& roi) const override {
        return implant::Entries(hub).relativePoints(roi);
    }
    bool computeP0(MXPluginHub& hub, double p0[3], double p1[3], const QString& key) const override {
        // Callers must test the result before they read the points, since a false return leaves
        // both arrays as they were.
        return implant::Entries(hub).axisEndPoints(p0, p1, key);
    }
    // Goes through the run's editor, as the other edits do, rather than calling MXImplantEditing
    // directly.
    void flip(MXPluginHub& hub) const override { implant::runEditor(&hub).flipCurrent(); }
    void showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) const override {
        implant::Entries::showNumberSheet(window, numbersInUse);
    }
};

// Must stay defined above the registration: statics of one source file are initialised in order,
// and the registered pointer refers to this object for as long as the plug-in is loaded.
ImplantServices implantServices;
// The comma expression runs setShared for its effect and then yields true, so initialising this
// constant registers the services at load without any explicit call.
const bool implantServicesRegistered = (MXImplantServices::setShared(&implantServices), true);

}  // namespace

}  // namespace mx
