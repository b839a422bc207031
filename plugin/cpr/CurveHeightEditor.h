#pragma once
// cpr::CurveHeightEditor — the one that changes the arch curve's height in the planning workspace
// and the one that announces it (cpr::Announcements, WorkspaceChange::CurveHeight, for the
// workspace's extensions): the curve moved up or down with the whole plan (cpr::CurveMove, by the
// panoramic container's slider or the end of a vertical pan of the transverse view), and a curve
// laid out anew elsewhere (computed, restored, taken over at the window's start, deleted), which it
// only tells of. The panoramic container (MXCPRViewContainerController) observes the announcements
// and puts its slider on the curve's height again; nothing else moves the curve's height or
// announces it.
//
// Every edit announces, moved or not (a move below 0.01 mm moves nothing: the slider then shows the
// curve where it stayed); batched on the main queue with the other edits of the same user action.
//
// Made on the spot; keeps no state of its own. Main thread only.
namespace mx {
class CPRControllerMXAdd;
class MXPluginHub;
}  // namespace mx

namespace mx::cpr {

class CurveHeightEditor {
public:
    // `hub` may be null (the moves then move nothing), `extensions` too (nothing is announced).
    CurveHeightEditor(MXPluginHub* hub, CPRControllerMXAdd* extensions) : hub_(hub), extensions_(extensions) {}

    // Moves the curve and the plan by `dz` mm (cpr::CurveMove::moveBy).
    void moveBy(float dz);
    // A move by a relative height of the MPR images (cpr::CurveMove::moveRelative).
    void moveRelative(float relativeHeight);
    // The curve was laid out anew (or went): its height is shown again.
    void curveLaidOut();

private:
    void announce() const;

    MXPluginHub* hub_;
    CPRControllerMXAdd* extensions_;
};

}  // namespace mx::cpr
