#pragma once
// cpr::CurveEditGuard — the question before the arch curve is edited while the plan holds objects,
// and the restore of the previous curve when the user declines (was part of
// MaxillonPluginFilterCurveMove.cpp).
//
// Main thread only.
namespace mx {
class CPRControllerMXAdd;
class MXPluginHub;
}  // namespace mx

namespace mx::cpr {

class CurveEditGuard {
public:
    CurveEditGuard(MXPluginHub& hub, CPRControllerMXAdd* extensions) : hub_(hub), extensions_(extensions) {}

    // Asks ("Curved Path Editing"): No marks the previous curve for restoring, Yes lets the edit
    // go on and clears the plan of the arch position.
    void ask();
    // Puts back the curve kept before the edit (logged when there is none).
    void restorePreviousCurve();

private:
    MXPluginHub& hub_;
    CPRControllerMXAdd* extensions_;
};

}  // namespace mx::cpr
