#pragma once
// hub::ImplantPanel: the principal class's entries of the implant information panel of a run, which
// the implant feature owns (implant::InfoWindow: made on first use, kept until the run ends): shown
// with the current section's key selected, hidden, toggled from the toolbar and the menus; and the
// host's region window for the implant outline of the current transverse view.
namespace mx {
class MaxillonPluginFilter;
class MXImplantInfoWindowController;
}  // namespace mx

namespace mx::hub {

class ImplantPanel {
public:
    explicit ImplantPanel(MaxillonPluginFilter& filter);
    ~ImplantPanel();
    ImplantPanel(const ImplantPanel&) = delete;
    ImplantPanel& operator=(const ImplantPanel&) = delete;

    // The implant information panel of the run (null until it was first shown).
    MXImplantInfoWindowController* implantInfoWindowController() const;
    // Creates the implant information panel on first use, shows it when hidden and selects the
    // current section's key in it.
    void showImplantInformationPanel();
    // Hides the implant information panel when it is shown.
    void hideImplantInformationPanel();
    // Shows the panel when it is hidden, else hides it; the toolbar follows.
    void toogleImplantInformationPanel();
    // Opens the host's region window for the implant outline of the current transverse view.
    void implantROIInfo();
    // The end of a run: the panel goes.
    void releasePanel();

private:
    MaxillonPluginFilter& filter_;
};

}  // namespace mx::hub
