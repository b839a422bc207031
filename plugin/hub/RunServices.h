#pragma once
// hub::RunServices: what the other folders call of the planning run as a whole (MXRunServices):
// each call goes to the role of the run that does the work (the plan archive, the arch positions,
// the menu and its undo history, the toolbar, the 3D window, the implant information panel); the
// put-back of an implant snapshot's section records is done here. Owned by the principal class,
// which hands it out as the run's MXRunServices.
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXRunState.h"

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class RunServices : public MXRunServices {
public:
    RunServices(MaxillonPluginFilter& filter, MXRunState& state) : filter_(filter), state_(state) {}
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;

    bool isClosing() const override { return state_.flags.isClosing; }

    // ---- Plan archive and arch positions (hub::PlanArchive, hub::ArchPositions) ----
    bool archivePluginObjects() override;
    void archivePluginObjectsAfterDelay() override;
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() override;
    void srViewWillClose() override;
    void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) override;
    bool containsObjects() override;
    void resetData() override;
    void setCurrentCurvedPathPosition(qint64 position) override;
    bool isCurvedPathAPlaneCurve() override;
    void moveTransverseSection(float position) override;

    // ---- Undo history and menu (hub::Menu) ----
    void configureMenuItems() override;
    void undo() override;
    void redo() override;
    void configureUndoMenuItems() override;
    void resetUndoManager() override;
    void disableUndoManager() override;
    void enableUndoManager() override;
    void configureMaximizeViewMenuItems() override;

    // ---- Toolbar (hub::Toolbar) ----
    void toolBarUpdate() override;
    void toolBarUpdateShouldDisable(bool disable) override;
    void didSetOsiriXTool() override;

    // ---- Windows of the run (hub::View3DWindow, hub::ImplantPanel) ----
    void shouldOpenSRView() override;
    void toogleImplantInformationPanel() override;
    void implantROIInfo() override;

private:
    MaxillonPluginFilter& filter_;
    MXRunState& state_;
};

}  // namespace mx::hub
