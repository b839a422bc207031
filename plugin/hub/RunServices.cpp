// hub::RunServices: the run's services, handed on to the roles that do the work.
#include "plugin/hub/RunServices.h"

#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/PlanQueries.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/services/MXImplantServices.h"

namespace mx::hub {

// ---- Plan archive and arch positions ---------------------------------------------------------------

bool RunServices::archivePluginObjects() { return filter_.planArchive().archivePluginObjects(); }
void RunServices::archivePluginObjectsAfterDelay() { filter_.planArchive().archivePluginObjectsAfterDelay(); }
void RunServices::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {
    filter_.planArchive().unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
}
void RunServices::srViewWillClose() { filter_.planArchive().srViewWillClose(); }

void RunServices::restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) {
    implant::RunRecords& implants = filter_.implantRecords();
    implants.isRestoringTVD = true;
    // The section records and marks only: nerves and radii are not part of an implant snapshot.
    filter_.archPositions().deleteAllTransverseAndCPRViewData();
    implants.transverseViewDataDic = records;
    // The volumes were put back with the records they belonged to; the snapshot's copies of their
    // regions burn nothing.
    for (const TransverseViewDataPtr& record : std::as_const(implants.transverseViewDataDic))
        if (record) record->setROIVolume(nullptr);
    implants.transverseViewData = implants.transverseViewDataDic.value(implants.ftspKey);
    MXImplantServices::shared()->cprViewRoiRefresh(filter_);
    MXImplantServices::shared()->loadROIfromDIC(filter_);
    // The panel, when there is one, selects the key and gives the filter the key it shows.
    implants.selectedFtspKey = key;
    implant::runEditor(&filter_).select(key);
    implants.isRestoringTVD = false;
}

bool RunServices::containsObjects() { return PlanQueries(filter_).containsObjects(); }
void RunServices::resetData() { filter_.archPositions().resetData(); }
void RunServices::setCurrentCurvedPathPosition(qint64 position) { filter_.archPositions().setCurrentCurvedPathPosition(position); }
bool RunServices::isCurvedPathAPlaneCurve() { return filter_.archPositions().isCurvedPathAPlaneCurve(); }
void RunServices::moveTransverseSection(float position) { filter_.view3DWindow().moveTransverseSection(position); }

// ---- Undo history and menu ---------------------------------------------------------------------------

void RunServices::configureMenuItems() { filter_.menu().configureMenuItems(); }
void RunServices::undo() { filter_.menu().undo(); }
void RunServices::redo() { filter_.menu().redo(); }
void RunServices::configureUndoMenuItems() { filter_.menu().configureUndoMenuItems(); }
void RunServices::resetUndoManager() { filter_.menu().resetUndoManager(); }
void RunServices::disableUndoManager() { filter_.menu().disableUndoManager(); }
void RunServices::enableUndoManager() { filter_.menu().enableUndoManager(); }
void RunServices::configureMaximizeViewMenuItems() { filter_.menu().configureMaximizeViewMenuItems(); }

// ---- Toolbar -------------------------------------------------------------------------------------------

void RunServices::toolBarUpdate() { filter_.toolbar().toolBarUpdate(); }
void RunServices::toolBarUpdateShouldDisable(bool disable) { filter_.toolbar().toolBarUpdateShouldDisable(disable); }
void RunServices::didSetOsiriXTool() { filter_.toolbar().didSetOsiriXTool(); }

// ---- Windows of the run ----------------------------------------------------------------------------------

void RunServices::shouldOpenSRView() { filter_.view3DWindow().shouldOpenSRView(); }
void RunServices::toogleImplantInformationPanel() { filter_.implantPanel().toogleImplantInformationPanel(); }
void RunServices::implantROIInfo() { filter_.implantPanel().implantROIInfo(); }

}  // namespace mx::hub
