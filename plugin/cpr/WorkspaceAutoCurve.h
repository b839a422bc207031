#pragma once
// cpr::AutoCurve: the automatic arch curve of the curved-reformation workspace (it was part of
// CPRControllerMXAdd; the toolbar's button): the search on mprView2's axial image run behind the
// host's wait window, with its confirmation, re-centring retries, time limit and alerts. Held by the
// window's extensions: CPRControllerMXAdd::autoCurve().
//
// One run at a time (one CPR window at a time). Main thread only; the start and the retries come
// through the platform's main-queue dispatch.
#include <QPointer>

#include <memory>

#include "host/cpr/CPRController.h"

namespace mx {

class CPRControllerMXAdd;

namespace cpr {

class AutoCurve {
public:
    explicit AutoCurve(CPRControllerMXAdd& extensions);

    // Asks first when a curve exists; the current curve and plan are replaced only when a new
    // curve is found.
    void computeCurvedPath();
    void startComputeCurvedPath();
    void stopComputeCurvedPath();
    void showCurvedPathWaitRendering();
    // Ends a pending or running automatic curve without a change (the run closes).
    static void cancelComputeCurvedPath();

private:
    void _computeCurvedPath();
    // Starts the computation again after `delay` seconds, unless the workspace is gone by then.
    void startComputeCurvedPathLater(double delay);

    CPRControllerMXAdd& extensions_;
    QPointer<CPRController> controller_;

    // The state of the pending delayed calls dies with the object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cpr
}  // namespace mx
