#pragma once
// hub::Run (MaxillonPluginFilter's run before): one planning run of the plug-in from the workspace's
// build to its stop: the slice interval offer before the CPR window opens, the workspace's set-up
// (the CPR window, the features' records of the run, observers, the restored plan, hooks, menu), the stop when
// the CPR window closes (the plan saved, the burned volumes put back, the state released), and the
// CT voxels under burned drill and hole volumes put back. Owned by the principal class, whose start
// (filterImage) builds the workspace here.
#include <QString>

#include <memory>

#include "plugin/services/MXRunState.h"

namespace platform {
struct Notification;
}

namespace mx {
class CPRControllerMXAdd;
class MaxillonPluginFilter;
}  // namespace mx

namespace mx::hub {

class Run {
public:
    Run(MaxillonPluginFilter& filter, MXRunState& state);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Builds the workspace (called by the start only); without a CPR window there is no run.
    void configurePlugin();
    // Observer of every window-will-close notification; acts only for the 3D window (it goes) and
    // the CPR window (the stop).
    void windowWillCloseNotificationObserver(const platform::Notification& notification);
    // Puts back the CT voxels changed by drill and hole volumes.
    void restoreROIVolumesPixels();
    // Closes the CPR window, which stops the run.
    void close();

    // ---- Slice interval check (before the CPR window opens) ----
    // Offers to rebuild an unevenly spaced series of the run's 2D viewer.
    void checkPixInterval();
    // Rebuilds the viewer's series with even spacing; true when the rebuilt series passes the check.
    // A refusal leaves the series as it was and says why in `failure`.
    bool changePixData(QString* failure = nullptr);

    // The curved-reformation window's extensions of the run (null outside a run).
    CPRControllerMXAdd* cprExtensions() const { return cprExtensions_.get(); }

private:
    void createRunContainers();
    void releaseRunState();

    MaxillonPluginFilter& filter_;
    MXRunState& state_;
    std::unique_ptr<CPRControllerMXAdd> cprExtensions_;
};

}  // namespace mx::hub
