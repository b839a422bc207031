#pragma once
// The 3D view's surface volume of the guide: the machine kept in the view's guide state, what it
// computes from (the working model, or the bone surface and the first node), and the refresh of the
// preview arch that hides the arch for a moment. A volume ready is announced through the guide
// record's editor (guide::RecordEditor::surfaceVolumeReady).
//
// Main thread only.
#include <functional>
#include <memory>

#include "plugin/guide/logic/SurfaceVolume.h"

class SRView;

namespace mx::guide {

class SurfaceVolumeHost {
public:
    // The view's machine, made at first use on the platform's queues.
    static std::shared_ptr<SurfaceVolume> of(SRView* view);
    // A new machine for the view on `executor` (tests step it by hand), replacing the view's; `tune`
    // changes every computation's context as it is taken (tests: a small budget, a failing memory
    // reading).
    static std::shared_ptr<SurfaceVolume> make(SRView* view, SurfaceVolume::Executor executor,
                                               std::function<void(MXVolumeContext&)> tune = nullptr);
    // Computes the view's volume (the machine made at first use).
    static void compute(SRView* view);
    // Releases the view's volume, or marks its running computation discarded (nothing without a
    // machine).
    static void discard(SRView* view);
    // The guide type the view's volume was computed for (0: none exists).
    static long readyType(SRView* view);
    // The surface the view's guide rests on, taken now.
    static SurfaceSource sourceFor(SRView* view);
    // Discards the volume and asks for a preview; with `hide`, the arch is hidden for 0.3 s.
    static void refreshArchWithDelay(SRView* view, bool hide);
    static void endRefreshWithOpacity(SRView* view, double opacity);
};

}  // namespace mx::guide
