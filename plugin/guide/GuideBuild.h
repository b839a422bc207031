#pragma once
// The guide's final build in the 3D view: the checks a Build press goes through, the snapshot of
// the plan the worker builds from, and what the view does with the result (the built guide shown
// in place of the preview, or the preview back with the reason in the log).
//
// One BuildControl per view, kept in the view's BuildViewState (made at the first use, on the
// platform's queues). Every call of the guide driver during a build cancels it (Preview::generate
// asks interceptDuringBuild first); an implant or guide edit moves the plan revision on, so a
// result that comes back after it is dropped.
//
// Before a build starts, the fine grid's spacing is worked out for the guide's bounds: when the
// memory budget needs a coarser one than the resolution set, the dentist is asked first, so that a
// built guide is always built at the resolution the window shows. The build's progress window
// (BuildProgress) is shown at the request and closed when the result reaches the main thread.
//
// Main thread only.
#include <functional>
#include <memory>

#include "plugin/guide/GuideBuildProgress.h"
#include "plugin/guide/logic/BuildControl.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/volume/MXVolumeContext.h"

class SRView;

namespace mx::guide {

// The build's state of one view.
struct BuildViewState : MXSRViewFeatureState {
    explicit BuildViewState(SRView*) {}
    // A new workspace: a running build is cancelled and its result dropped.
    void workspaceWillStart() override {
        if (control) control->reset();
        progress.reset();
        pending.reset();
    }

    std::shared_ptr<BuildControl> control;  // made at the first use
    // Tunes every build's snapshot and context as it is taken (tests: a coarse grid, a small
    // budget). Null: the plan's own values.
    std::function<void(BuildSnapshot&, MXVolumeContext&)> tune;
    // Called on the worker after each progress step the build reports (1 at its start, then 2 to 5),
    // once the step is on its way to the window (tests: hold the build at a stage). Null: nothing.
    std::function<void(int step)> workerStep;

    // The build's progress window while a build runs (or is cancelling); null otherwise.
    std::unique_ptr<BuildProgress> progress;
    // The snapshot checked by the Build press, handed to the build it starts.
    struct Pending {
        std::shared_ptr<BuildSnapshot> snapshot;
        std::shared_ptr<MXVolumeContext> context;
    };
    std::unique_ptr<Pending> pending;
};

class Build {
public:
    explicit Build(SRView* view);

    // The view's control (made with the platform's queues at the first call).
    BuildControl& control();

    // The Build press (the driver called for the final guide): the resolution and node checks,
    // then the build starts on the worker; while one runs, it is cancelled instead.
    void generate();
    // A call of the guide driver: while a build runs it is cancelled (the plan changed) and the
    // call answers true (the caller returns); otherwise false.
    bool interceptDuringBuild();
    // The plan changed (an implant or the guide edited): the revision moves on; a running build is
    // cancelled.
    void planChanged();
    // A build runs (or its result is on its way to the main thread).
    bool isRunning() const;
    // Asks the running build to stop; false when none runs.
    bool cancel();
    // Drops the build: a running one is cancelled, its result never shown.
    void reset();
    // The built guide is no longer shown (a preview or a deletion).
    void builtGuideRemoved();

    // The spacing the fine grid needs for this snapshot's bounds on the main thread (the working
    // model or the preview arch, widened to the sleeves), in mm; 0 when no grid fits at all, and the
    // snapshot's resolution when the bounds cannot be known before the build.
    double neededSpacing(const BuildSnapshot& snapshot, MXVolumeContext& context);
    // The progress window of the build under way (null when none is shown).
    BuildProgress* progressWindow() const;

    // The snapshot of the plan for one build, taken now; null when the plan has nothing to build
    // (no guide, or neither nodes nor a working model). Exposed for the tests.
    std::shared_ptr<BuildSnapshot> snapshot(MXVolumeContext& context);

private:
    BuildControl::Hooks hooks();
    SRView* view_;
};

}  // namespace mx::guide
