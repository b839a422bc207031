#pragma once
// cpr::Commands: the commands on the views and the arch curve of the curved-reformation workspace
// (they were part of CPRControllerMXAdd): centring, resetting the MPR views and their scales, the
// refresh after a curve change, deleting, reversing and tilting the curve (the curve's height is
// cpr::CurveHeightEditor's).
// Held by the window's extensions: CPRControllerMXAdd::commands().
//
// Main thread only. Full detail after centring comes through the platform's main-queue dispatch.
#include <QPointer>

#include "host/cpr/CPRController.h"

namespace mx {

class CPRControllerMXAdd;

namespace cpr {

class Commands {
public:
    explicit Commands(CPRControllerMXAdd& extensions);

    void centerViews();
    void mx_resetViews();
    void resetMprViewsScales();
    // Gives the curve to the middle transverse view and announces a curve edit, so that the
    // panoramic and transverse images are recomputed.
    void refresh();
    // Rebuilds the curve (mx_changeNodes) and refreshes.
    void mx_refresh();
    // Deletes the curve through the host and posts the host's curve-deleted notification.
    void mx_deleteCurvedPath();
    // Reverses the curve unless the plan has section records or the panoramic view has regions
    // (then an alert says so).
    void invertCurvedPath();
    void nodesReverse();
    void tiltDownCurvedPath();
    void tiltUpCurvedPath();
    // Tilts the curve by `angle` radians about the line through its first and last nodes (the
    // curve stays where it is); with plan objects only the curve-editing question is asked.
    void tiltCurvedPath(float angle);

private:
    CPRControllerMXAdd& extensions_;
    QPointer<CPRController> controller_;
};

}  // namespace cpr
}  // namespace mx
