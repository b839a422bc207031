#pragma once
// hub::HostHooks (MaxillonPluginFilter's hooks and observers before): the method hooks the run puts
// on the host's classes and views, the key-value observations of the CPR window, and the observers
// of the host's notifications with their handlers (the regions, the implants, the views' frames and
// draws, the curve's creation and deletion, the region window). Owned by the principal class; the
// notifications are observed on its behalf, so that they end with its observers.
#include <QString>

#include <vector>

#include "platform/Hooks.h"
#include "platform/Observable.h"

#include "plugin/services/MXRunState.h"

class CPRController;

namespace platform {
struct Notification;
}

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class HostHooks {
public:
    HostHooks(MaxillonPluginFilter& filter, MXRunState& state) : filter_(filter), state_(state) {}
    HostHooks(const HostHooks&) = delete;
    HostHooks& operator=(const HostHooks&) = delete;

    // ---- Method hooks ----
    // The hooks of a run on the CPR window's views and the host's classes.
    void aspectsHook();
    // The panoramic view's press moves the 3D section plane.
    void aspectHookCPRStraigthenedView();
    // Removable hook tokens of this run (empty outside a run).
    const std::vector<platform::HookToken>& aspectArray() const { return aspectArray_; }
    // Takes the run's hooks out.
    void removeHooks();
    // A new run starts without hooks (the tokens of an earlier run are dropped as they are).
    void forgetHooks() { aspectArray_.clear(); }
    // A host tool chosen in the CPR window ends the plug-in tool.
    void didSetToolIndex(int index);
    // Grows the panoramic reformation view back by the step a restore shrank it.
    void restoreCPRViewFrame();
    // The panoramic and transverse views are not flipped.
    void configureFlip();

    // ---- Observers ----
    // The key-value observations of the CPR window's controller.
    void addKeyValueObservers(CPRController* controller);
    void addNotificationsObservers();
    // The notification observers and key-value observations of the run go.
    void removeObservers();
    void observeValueForKeyPath(const QString& keyPath);

    // Handlers of the host's notifications.
    void NSWindowDidBecomeKeyNotificationObserver(const platform::Notification& notification);
    void roiSelected(const platform::Notification& notification);
    void roiRemovedFromArray(const platform::Notification& notification);
    void implantDidChangeNotificationObserver(const platform::Notification& notification);
    void osirixDrawObjectNotificationObserver(const platform::Notification& notification);
    void NSViewFrameDidChangeNotificationObserver(const platform::Notification& notification);
    void osirixROIChangeNotificationObserver(const platform::Notification& notification);
    void OsirixDeletedCurvedPathNotificationOberver(const platform::Notification& notification);
    // The curve creation mode changed with a curve of two nodes or more: the curve is finished.
    void curvedPathCreationModeDidChange();

private:
    MaxillonPluginFilter& filter_;
    MXRunState& state_;
    std::vector<platform::HookToken> aspectArray_;
    std::vector<platform::ObservationToken> kvoTokens_;
    platform::ObservationToken cprViewFrameToken_;
};

}  // namespace mx::hub
