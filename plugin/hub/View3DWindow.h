#pragma once
// hub::View3DWindow (MaxillonPluginFilter's 3D window before): the host's 3D window of a run opened
// for planning (set up, shown, kept in the run's srController), or loaded without being shown; the
// delayed opening after a curve edit; the section move of its slider; a picture of the 3D planning
// view, and the pictures the application's screenshots ask for. Owned by the principal class, which
// forwards to it where the host or other subsystems call.
#include <QString>

#include "plugin/services/MXRunState.h"

namespace platform {
struct Notification;
}

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class View3DWindow {
public:
    View3DWindow(MaxillonPluginFilter& filter, MXRunHostObjects& host, MXRunFlags& flags) : filter_(filter), host_(host), flags_(flags) {}
    View3DWindow(const View3DWindow&) = delete;
    View3DWindow& operator=(const View3DWindow&) = delete;

    // Opens the host's 3D window for planning (set up, shown, kept in srController); shows it
    // again when it exists.
    void openSRViewer();
    // The same without showing the window; nothing when it exists.
    void loadSRViewer();
    // 3 s later, opens or loads the 3D window when the run started without a curve (once).
    void shouldOpenSRView();
    // The 3D window's section slider moves the section.
    void moveTransverseSection(float position);
    // Writes a PNG picture of the 3D planning view to `path`: the 3D window is opened (shown), the
    // plan's implants rendered, the arch curve shown and the bone made see-through when they are
    // not, the front view; the render window's image is saved. False (logged) outside a run or when
    // the picture cannot be taken. The demo and the application's screenshots call it.
    bool save3DViewPicture(const QString& path);
    // The application saves its screenshots: the 3D planning view's picture "maxillon-3d.png" goes
    // into the same folder (with the menu's picture "maxillon-menu.png").
    void hostWillSaveScreenshotsNotificationObserver(const platform::Notification& notification);

private:
    MaxillonPluginFilter& filter_;
    MXRunHostObjects& host_;
    MXRunFlags& flags_;
};

}  // namespace mx::hub
