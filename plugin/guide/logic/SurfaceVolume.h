#pragma once
// The surface volume of the guide: a voxel grid of the surface the guide rests on (the working
// model for a tooth-supported guide, the bone surface for a bone-supported one), computed on a
// worker and kept for the previews. A small state machine: computing, ready, a discard asked for
// while computing (with an optional relaunch), and a preview asked for while no volume is ready,
// served when one is.
//
// Threads: compute, discard, reset and the completion run on the main thread (the completion holds
// the machine weakly, so a closed view drops it); the worker runs computeVolume on its own copies.
// The volume is stored and released on the main thread only; the flags are atomics (a build worker
// may ask for a preview).
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"

namespace mx::guide {

// What the worker needs, taken on the main thread.
struct SurfaceSource {
    long type = 1;                      // the guide's type (an undefined guide's volume is the first type's)
    vtkSmartPointer<vtkPolyData> mesh;  // shallow copy of the surface's mesh; null: no surface
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // the actor's matrix (row-major)
    std::vector<std::array<double, 3>> nodes;  // bone-supported: the guide nodes, in their order
    float topThickness = 0, angleX = 0;
    bool maxillary = true;
    double spacing[3] = {0.5, 0.5, 0.5};
};

class SurfaceVolume : public std::enable_shared_from_this<SurfaceVolume> {
public:
    using Task = std::function<void()>;
    struct Executor {
        std::function<void(Task)> worker, main;
    };
    // The platform's queues: a high-priority worker and the main queue.
    static Executor dispatchExecutor();
    struct Hooks {
        std::function<SurfaceSource()> source;     // main
        std::function<void()> previewReady;        // main: the preview asked for while computing
        std::function<MXVolumeContext()> context;  // budget, memory, alert
        // main: the computation stopped on an error it threw (the reason says which, "not enough
        // memory"); no volume is made and a preview waiting for it is dropped, as for a surface too big.
        std::function<void(const std::string& reason)> failed;
    };
    static std::shared_ptr<SurfaceVolume> create(Executor executor, Hooks hooks);

    void compute();  // starts unless running (then a pending discard turns into a relaunch)
    void discard();  // releases the volume, or marks the running computation discarded
    // The view is configured: flags, pending request and volume cleared; a run still on its way
    // is ignored when it ends.
    void reset();
    std::shared_ptr<const MXVolumeData> volume() const;
    long readyType() const;      // 0 none
    long computingType() const;  // 0 none
    bool isComputing() const;
    void requestPreviewAfter();  // any thread
    bool previewAfterRequested() const;

    enum class Outcome { Made, NoSurface, TooBig, Failed };
    // The surface the volume is made of, in world coordinates: the bone's region the guide nodes
    // rest on (BoneRegion::under, without the loose pieces), or the guide model grown by the top thickness and turned by the X angle (its
    // largest region). Null when there is none.
    static vtkSmartPointer<vtkPolyData> guideSurface(const SurfaceSource& source);
    // The worker's body.
    static std::shared_ptr<MXVolumeData> computeVolume(const SurfaceSource& source, MXVolumeContext& context,
                                                       Outcome* outcome);

private:
    SurfaceVolume(Executor executor, Hooks hooks);
    // The end of a run, on the main thread: stores the volume, serves or drops the pending preview,
    // then honours a discard request (and its relaunch).
    void finish(int generation, bool skipped, Outcome outcome, std::shared_ptr<MXVolumeData> made, const std::string& error);

    Executor executor_;
    Hooks hooks_;
    std::shared_ptr<const MXVolumeData> volume_;
    long readyType_ = 0;
    std::atomic<long> computingType_{0};
    std::atomic<bool> computing_{false};
    std::atomic<bool> discardRequested_{false};
    std::atomic<bool> relaunchRequested_{false};
    std::atomic<bool> previewAfter_{false};
    int generation_ = 0;  // main thread; counts the resets
};

}  // namespace mx::guide
