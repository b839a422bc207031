#pragma once
// The plug-in's extension of the host 3D view (SRView): the workspace of the 3D window (modes,
// queries, planning actors, camera and tool). It is made on the spot on the view,
// SRViewMXAdd(view).mx_setMode(1), holds no state of its own and works on the view's
// MXSRViewPlanState. The 3D features extend the view in their own classes (SRViewMXModels,
// SRViewMXDrillGuide, SRViewMXTooth, SRViewMXRuler, ...), each with its state in the same registry.
//
// Operations that need the planning actors, which do not exist yet, only log
// "Maxillon : <name> not available yet" and change nothing; each says so below. Every other
// operation does what its comment says.
//
// Main thread only.
#include <QString>

class SRView;

namespace mx {

class MX3DPointTool;
struct MXSRViewPlanState;

// Posted with the configured view as object at the end of mx_configure.
inline constexpr char MXSRViewDidOpenNotification[] = "SRViewDidOpenNotification";
// Posted with the view as object when its window closes (mx_windowWillClose).
inline constexpr char MXSRViewDidCloseNotification[] = "SRViewDidCloseNotification";
// Asks the guide window to configure itself.
inline constexpr char MXDrillGuideControllerShouldConfigureNotification[] = "drillGuideControllerShouldConfigureNotification";

// View modes.
inline constexpr long MXSRModeNone = 0;
inline constexpr long MXSRModeToothSupportedDrillGuide = 1;
inline constexpr long MXSRModeBoneSupportedDrillGuide = 2;
inline constexpr long MXSRModeICP = 3;

class SRViewMXAdd {
public:
    explicit SRViewMXAdd(SRView* view);

    SRView* view() const { return view_; }
    MXSRViewPlanState& state() const;

    // Starts the workspace of a newly set-up 3D window: view mode 0, not closing; every feature
    // state resets what a new workspace starts without (matching pair 0, no autosave date,
    // antagonist unlocked); then posts MXSRViewDidOpenNotification with the view. (The principal
    // class restores the 3D side of the plan itself when it opens the window.)
    void mx_configure();
    // Ends the workspace: marks the window closing (queries answer false and the autosave stops
    // from then until the next mx_configure), then posts MXSRViewDidCloseNotification with the view.
    void mx_windowWillClose();
    // Records the view mode (0 to 3; other values are logged and ignored). Modes 1 to 3 open their
    // design or matching windows, which do not exist yet: logged as not available.
    void mx_setMode(long mode);
    long mx_getMode() const;
    // Whether a clipped first / second iso-surface exists (never yet: there is no clipping).
    bool mx_isClippedIso0() const;
    bool mx_isClippedIso1() const;
    // Whether implant actors are shown (never yet: there is no implant actor registry).
    bool mx_isImplants() const;
    // Whether the view has a surgical guide of more than one node (its stored node positions), and
    // the window is not closing.
    bool mx_isDrillGuide() const;
    // Opens the display panel: not available yet.
    void showOpacityPanel();
    // Deletes the host's 3D points of the view (and the matching landmarks, none yet) without asking.
    void removeAll3DPoints();
    // Logs "Maxillon : Delete all actors" and lets every feature remove the actors it shows (the
    // spheres of the smile-line and teeth-path point tools; their point lists stay); then marks the
    // view for display.
    void mx_deleteAllActors();
    // Removes the actors of every implant: there is no implant actor yet, so nothing.
    void deleteAllImplantActors();
    // The body of one implant from p0 (platform) to p1 (apex), patient mm, `radius` mm, colour
    // components 0..1, under the section key: not available yet (no actor registry); logged.
    void renderImplantActorsFrom3DPoint(const double p0[3], const double p1[3], double radius, float r, float v, float b,
                                        const QString& key);
    // Removes the actors of the implant of a key: there is none yet (logged).
    void deleteImplantActorsForKey(const QString& key);
    // Shows which implant is selected: not available yet (no implant outlines); logged.
    void mx_selectImplantForKey(const QString& key);
    // Nerve canal tubes through the n points (x, y, z in patient mm): not available yet (no actor
    // registry); logged.
    void renderLeftNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    void renderRightNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    // Remove a nerve tube when there is one: there is none yet, so nothing.
    void deleteLeftNerveActor();
    void deleteRightNerveActor();
    // The view's opacity preset number.
    void setTransparencyPreset(int preset);
    int transparencyPreset() const;
    // Camera looking along -z (from above) with +y up, reset onto the visible objects at the
    // camera's former distance; redraws.
    void mx_axViewOpposite();
    // Makes host tool `tool` current on the view, with its cursor.
    void mx_setCurrentTool(int tool);
    // Called by a point tool of the view after it restored its points (the smile line and the
    // teeth path would rebuild from it; they draw nothing yet).
    void point3DToolDidRestoreWithObject(MX3DPointTool* tool);

private:
    SRView* view_;
};

}  // namespace mx
