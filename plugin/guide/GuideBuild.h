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
// The guide information (the resolution the window shows, its range, the memory use and the build
// duration) and the Build press size the fine grid on the same bounds: those the build plans, the
// arch it starts from widened to every sleeve's tube and a margin (plannedBounds). Before a build
// starts, the fine grid's spacing is worked out for them: under the automatic resolution it is
// taken as it is; when the memory budget needs a coarser one than a resolution set by hand, the
// dentist is asked first, so that a built guide is always built at the resolution the window
// shows. The build's progress window (BuildProgress) is shown at the request and closed when the
// result reaches the main thread; its Cancel ends the build at the worker's next poll (every stage
// polls, BuildPipeline), and the guide is left as it was before the Build press: its resolution,
// and the built guide when one was shown (else the preview). A guide too large to be built at any
// resolution its type allows is refused at the press, naming the node that carries it there. A
// build that ends without a guide in one piece on screen tells the dentist why, and what to
// change, in one alert.
//
// The build writes the guide (its render mode, the resolution it is made at, the type a guide of no
// type takes) through the guide record's editor (guide::RecordEditor). The render mode is written
// as the Build press is taken, before its questions (too low a resolution, a guide without nodes, a
// grid too big, a coarser grid), and announced once they are answered: the alerts' modal loops
// serve the main queue, and an announcement made before them would refresh the window behind them.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plugin/guide/GuideBuildProgress.h"
#include "plugin/guide/logic/BuildControl.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/volume/MXVolumeContext.h"


class SRView;

namespace mx {
class MXDrillGuide;
}

namespace mx::guide {

// The build's state of one view.
struct BuildViewState : MXSRViewFeatureState {
    explicit BuildViewState(SRView*) {}
    // A new workspace: a running build is cancelled and its result dropped.
    void workspaceWillStart() override {
        if (control) control->reset();
        progress.reset();
        pending.reset();
        resolutionBefore.reset();
    }

    std::shared_ptr<BuildControl> control;  // made at the first use
    // Tunes every build's snapshot and context as it is taken (tests: a coarse grid, a small
    // budget). Null: the plan's own values.
    std::function<void(BuildSnapshot&, MXVolumeContext&)> tune;
    // Tunes every context the guide's grids are sized in, those of the guide information and of the
    // builds (tests: a small budget), before tune. Null: the machine's budget.
    std::function<void(MXVolumeContext&)> tuneSizing;
    // Called on the worker after each progress step the build reports (1 at its start, then 2 to 5),
    // once the step is on its way to the window (tests: hold the build at a stage). Null: nothing.
    std::function<void(int step)> workerStep;

    // The build's progress window while a build runs (or is cancelling); null otherwise.
    std::unique_ptr<BuildProgress> progress;
    // The guide's resolution when the build under way was pressed (the build may set the one it is
    // made at): a cancelled or dropped build puts it back.
    std::optional<double> resolutionBefore;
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
    // The settings window's Build button (which reads Cancel while a build runs): a running build
    // is cancelled as any request of the guide driver cancels it; otherwise the driver is asked for
    // the final guide (its checks, then generate()). Announced (guide::RecordEditor::buildChanged)
    // whatever came of it: a build started, cancelled or refused, a preview in its place.
    void buildOrCancel();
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
    // Shows `mesh` as the built guide in place of the preview (the build's result, or a built guide
    // an undo gives back); false without the view's actors or a guide.
    bool showBuilt(vtkSmartPointer<vtkPolyData> mesh);
    // The mesh of the built guide shown, null when none is.
    vtkSmartPointer<vtkPolyData> builtMesh() const;

    // The spacing the fine grid needs for this snapshot's bounds on the main thread (the working
    // model or the preview arch, widened to the sleeves), in mm; 0 when no grid fits at all, and the
    // snapshot's resolution when the bounds cannot be known before the build.
    double neededSpacing(const BuildSnapshot& snapshot, MXVolumeContext& context);
    // What the build's fine grid is sized on, from the view as it is now (BuildPipeline::guideBounds
    // widens the arch to the sleeves' tubes and the build's margin): the arch the build starts from
    // (the working model when the guide has no node, else the preview arch; null when there is
    // none), and every implant's sleeve, those left out of the guide too.
    vtkSmartPointer<vtkPolyData> plannedArch() const;
    std::vector<BuildSleeve> plannedSleeves() const;
    // The guide information for those (the resolution under the automatic resolution, its range,
    // the memory use and the build duration); with neither arch nor sleeve, only the resolution
    // (the type's default under the automatic resolution).
    void updateInfo();
    // The context the guide's grids are sized in on the main thread (its alert shows the too-big
    // alert of the sizing).
    MXVolumeContext sizingContext() const;
    // Whether the guide as planned now is too large to be built at any resolution its type allows
    // (BuildPipeline::sizeRefusal on the planned arch and sleeves, its nodes numbered as the guide
    // window lists them); none without a planned arch. The Build press asks it first and tells the
    // refusal ("Drill Guide Too Large") instead of building.
    std::optional<SizeRefusal> sizeRefusal() const;
    // The progress window of the build under way (null when none is shown).
    BuildProgress* progressWindow() const;

    // The snapshot of the plan for one build, taken now; null when the plan has nothing to build
    // (no guide, or neither nodes nor a working model). Exposed for the tests.
    std::shared_ptr<BuildSnapshot> snapshot(MXVolumeContext& context);

    // The checks of the guide driver that the preview and the final build both run: fewer than two
    // nodes (the preview arch, or the built guide, goes; the display panel is refreshed, as with
    // exactly two), an undefined type (set from the view's guide mode), a tooth-supported guide
    // without a model to rest on. False when the request stops there.
    bool commonChecks(MXDrillGuide& guide);

private:
    BuildControl::Hooks hooks();
    SRView* view_;
};

}  // namespace mx::guide
