#pragma once
// implant::InfoWindow — the implant feature's own information window of a planning run
// (MXImplantInfoWindowController), kept in the run's registry (MXPluginHub::featureRecords) beside the
// feature's records: made on its first show, kept until the run ends (release) or its run goes.
// Shown with the current section's key selected, hidden, toggled; the toolbar follows each change.
//
// The implant folder reaches the window here; the principal class (plugin/hub) forwards its menu
// and toolbar entries here and says when the run ends. Main thread only.
#include <memory>

#include "plugin/services/MXPluginHub.h"

namespace mx {

class MXImplantInfoWindowController;

namespace implant {

class InfoWindow : public MXRunFeatureRecords {
public:
    // The window of `hub`'s run (none made yet at the first request).
    static InfoWindow& of(MXPluginHub& hub) { return hub.featureRecords<InfoWindow>(); }
    // The window of the plug-in's principal class (MXPluginHub::plugin), null without one or when its
    // window was never shown.
    static MXImplantInfoWindowController* ofPlugin();

    InfoWindow();
    ~InfoWindow() override;
    InfoWindow(const InfoWindow&) = delete;
    InfoWindow& operator=(const InfoWindow&) = delete;

    // The window (null until it was first shown).
    MXImplantInfoWindowController* controller() const { return controller_.get(); }
    bool isVisible() const;
    // Makes the window for `hub` on first use, shows it when hidden and selects the current
    // section's key in it; the toolbar follows.
    void show(MXPluginHub& hub);
    // Hides the window when it is shown.
    void hide();
    // Shows the window when it is hidden, else hides it; the toolbar follows.
    void toggle(MXPluginHub& hub);
    // The end of a run: the window goes.
    void release();

private:
    std::unique_ptr<MXImplantInfoWindowController> controller_;
};

}  // namespace implant
}  // namespace mx
