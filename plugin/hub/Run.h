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
    // Closes the CPR window, which stops the run (unless the user keeps it open, see
    // workspaceShouldClose).
    void close();
    // Asked before the CPR window closes (the user's close, the menu's quit item, the application's
    // quit): the window's extensions answer first, then the plan is saved. When the save fails, the
    // user chooses: cancel (the workspace stays open with the plan), try again, save the plan file
    // elsewhere and close, or close without saving. True when the window may close.
    bool workspaceShouldClose();

    // ---- Slice interval check (before the CPR window opens) ----
    // Offers to rebuild an unevenly spaced series of the run's 2D viewer.
    void checkPixInterval();
    // Rebuilds the viewer's series with even spacing; true when the rebuilt series passes the check.
    // A refusal leaves the series as it was and says why in `failure`.
    bool changePixData(QString* failure = nullptr);

    // The curved-reformation window's extensions of the run (null outside a run).
    CPRControllerMXAdd* cprExtensions() const { return cprExtensions_.get(); }

private:
    // What the close did with the plan before the stop.
    enum class ClosingSave {
        Saved,               // written where it belongs (or nothing to write): the stop saves it as usual
        SavedElsewhere,      // the plan's own files could not be written: a copy went where the user chose
        ClosedWithoutSaving  // the plan's own files could not be written and the user closed without saving
    };
    // Saves the plan of the current arch position when the panoramic curve has a node, as the stop
    // does; answers the arch position the stop stores (0 without a node).
    qint64 savePlanOfTheWorkspace();
    // The closing save: the model files and the plan saved, and after a failure the user's choice
    // (the question names every file that could not be written and why), asked again until all is
    // saved, saved elsewhere or closed without saving (true), or the user cancels (false).
    bool saveBeforeClosing();
    // "Save Elsewhere...": a save panel chooses the file the plan file (the whole plan, its curve
    // included) is written to; when the write fails, `failurePath` and `failure` say where and why.
    // `chosenPath` is the file chosen (Try Again writes there once more after a failure).
    enum class ElsewhereSave { Saved, Cancelled, Failed };
    ElsewhereSave savePlanElsewhere(QString* failurePath, QString* failure, QString* chosenPath);
    // Writes the plan file to `path`, and the models whose files could not be written beside it;
    // false with the file that could not be written and why.
    bool writePlanElsewhere(const QString& path, QString* failurePath, QString* failure);
    void createRunContainers();
    void releaseRunState();

    MaxillonPluginFilter& filter_;
    MXRunState& state_;
    std::unique_ptr<CPRControllerMXAdd> cprExtensions_;
    ClosingSave closingSave_ = ClosingSave::Saved;
    // The close settled the model files (saved them, or the user chose not to): the stop tells the
    // models that nothing more is written.
    bool modelFilesSettled_ = false;
};

}  // namespace mx::hub
