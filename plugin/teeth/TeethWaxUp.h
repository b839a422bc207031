#pragma once
// teeth::WaxUpBuild: the wax-up and the temporary crown built from the 3D teeth: the snapshot of the
// view on the main thread, the union on a worker (teeth::WaxUp), the result handed back to the main
// thread, which alone puts it into model slot 1 (wax-up) or shows it as the temporary crown
// (teeth::Crown), replacing the one shown before only then. One build (wax-up or crown) at a time,
// behind a wait window whose Cancel stops it (cancelWaxUpBuild).
//
// Main thread only. Made on the spot on the view: teeth::WaxUpBuild(view).
#include <functional>

class SRView;

namespace mx {

struct MXVolumeContext;

namespace view3d {
class CancelWindow;
}

namespace teeth {

struct WaxUpSnapshot;

class WaxUpBuild {
public:
    explicit WaxUpBuild(SRView* view);

    // The menu's wax-up: the teeth of the working model's jaw united with the working model on a
    // worker, over a snapshot of the view taken here; the result goes to model slot 1. Without a
    // tooth the "No 3D Tooth" alert; a wax-up in slot 1 is replaced only when the user agrees, and
    // only once the new one exists; a build without result says why and keeps the old wax-up; one
    // build (wax-up or crown) at a time. A wait window shows while the worker runs; "Wax-up Build
    // Succeeded" is posted when the new wax-up is in place.
    void buildWaxUpFrom3DTooth();
    // The crown window's generation: the teeth united and cut as the options say, on a worker over
    // a snapshot; the result is shown as the temporary crown (teeth::Crown's
    // addTemporaryCrownActorFromPolydata, which reports an empty one). Without a tooth the "No 3D
    // Tooth" alert. Once the worker is done the crown window is configured again (its controls come
    // back); with a crown the teeth of both jaws are hidden and "Temporary CB Build Succeeded" is
    // posted.
    void buildTemporaryCrownFrom3DTooth();
    // A wax-up or temporary crown build is running (started and its result not yet handed over).
    static bool isWaxUpBuildRunning();
    // The wait window's Cancel: the running build stops at its next poll (every stage of the
    // union polls, teeth::WaxUp), the window reads "Cancelling..." until the worker has ended, and
    // nothing changes: the old wax-up, or the crown shown before the build, stays. False when no
    // build runs.
    static bool cancelWaxUpBuild();
    // The running build's wait window (its text and its Cancel button); null when none runs.
    static view3d::CancelWindow* waxUpWindow();
    // The snapshot of the build: the tooth meshes in world pose with their numbers and extraction
    // marks, the models of slots 0 and 1, the gum bar, the connectors, the implants and screw
    // holes, the working model's jaw (asked while undefined) and the options. Main thread.
    WaxUpSnapshot waxUpSnapshot(bool forWaxUp);
    // Tests: called on the main thread with every new snapshot and the build's volume context
    // before the worker starts (a small voxel budget, a gate in the context). Empty by default.
    static std::function<void(WaxUpSnapshot&, MXVolumeContext&)>& waxUpTune();

private:
    SRView* view_;
};

}  // namespace teeth
}  // namespace mx
