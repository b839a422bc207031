// The workspace, the implant panel and the preferences with one implant placed.
#include "apps/demo/steps/Steps.h"

#include <QDir>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

namespace mxdemo {

// Takes up to three window pictures in turn: the workspace on every call, the implant panel and
// the preferences only when their paths are set. A failed picture does not stop the later ones; it
// only makes the result false.
bool implantPictures(Demo& demo) {
    demo.zoomTransverseViews();
    QDir().mkpath(QFileInfo(demo.options.implantScreenshot).absolutePath());
    bool ok = grab(demo.filter->window(), demo.options.implantScreenshot);
    if (!demo.options.panelScreenshot.isEmpty()) {
        // The implant information panel on the implant just placed.
        demo.filter->implantPanel().showImplantInformationPanel();
        settle();
        mx::MXImplantInfoWindowController* panel = demo.filter->implantPanel().implantInfoWindowController();
        // The grab stands before ok in the chain, so this picture is still taken after an earlier
        // failure. A null controller counts as a failure.
        ok = panel && grab(panel->window(), demo.options.panelScreenshot) && ok;
    }
    if (!demo.options.preferencesScreenshot.isEmpty()) {
        demo.filter->appWindows().openPreferencesWindow();
        settle();
        mx::MXPreferences* preferences = demo.filter->appWindows().preferencesWindowController();
        ok = preferences && grab(preferences->window(), demo.options.preferencesScreenshot) && ok;
    }
    return ok;
}

}  // namespace mxdemo
