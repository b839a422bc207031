#pragma once
// The plug-in's extension of the host 3D view (SRView): the entries the host and the features call
// on the 3D view: the workspace's start and end, the view modes, the open view, the model slots'
// opacity, the display panel's reload and the modal message. The rest of the 3D view's own work is
// done by role classes with one job each: view3d::PlanActors (the planning actors), view3d::Input
// (keys, mouse, actor interaction, the host's tool and 3D points), view3d::Picking (picked points),
// view3d::SectionCuts (the transverse-plane outlines), view3d::Camera (camera placements, yaw,
// bounds), view3d::Queries (what the view shows), view3d::SurfaceOpacity, view3d::PlanOpacity and
// view3d::ModelOpacity (the groups' opacities), view3d::OpacityPresets (the view's groups, their
// preset rows, the presets and the saved copy), view3d::DisplayPanel (the display panel) and
// view3d::Alerts (questions, messages, notices); the view's modes and workspace steps run through
// view3d::Modes and view3d::WorkspaceSteps. It is made on the spot on the view,
// SRViewMXAdd(view).mx_setMode(1), holds no state of its own and works on the view's
// MXSRViewPlanState (and the process-wide MXSRViewProcessState). The 3D features extend the view in
// their own classes and folders; this class reaches them only through what they register
// (view3d::Tools, Modes, WorkspaceSteps, ActorHandlers, Opacity, SharedAlerts, ModelSlots), the model
// services and the feature states' virtuals.
//
// Units: points and lengths in millimetres in the view's patient space, angles in degrees.
//
// Main thread only, except alertWithLocalizedTitle (any thread).
#include <QString>

class SRView;

namespace mx {

struct MXSRViewPlanState;

// Posted with the configured view as object at the end of mx_configure.
inline constexpr char MXSRViewDidOpenNotification[] = "SRViewDidOpenNotification";
// Posted with the view as object when its window closes (mx_windowWillClose).
inline constexpr char MXSRViewDidCloseNotification[] = "SRViewDidCloseNotification";

// View modes: 0 plain viewing, 3 model matching; the guide defines its design modes 1 and 2
// (guide::Modes), each feature registers the mode buttons that open its modes
// (SRControllerMXAdd::addModeAction).
inline constexpr long MXSRModeNone = 0;
inline constexpr long MXSRModeICP = 3;

// The colour of implant bodies (0..1).
inline constexpr float MXImplantActorRed = 100.0f / 255.0f;
inline constexpr float MXImplantActorGreen = 100.0f / 255.0f;
inline constexpr float MXImplantActorBlue = 216.0f / 255.0f;
// The offset at which imported models are placed beside the patient (mm).
inline constexpr double MXImportedObjectStartPoint[3] = {70.0, 0.0, 0.0};

class SRViewMXAdd {
public:
    explicit SRViewMXAdd(SRView* view);

    SRView* view() const { return view_; }
    MXSRViewPlanState& state() const;
    // The view of the open workspace (null outside one).
    static SRView* selfForBlock();

    // ==== Workspace: start, end, modes ============================================================

    // Starts the workspace of a newly set-up 3D window: runs the Start steps registered with
    // view3d::WorkspaceSteps (the view's own and the features'). In this order it clears the guide's
    // surface-volume flags (every feature state resets what a new workspace starts without), marks
    // the window open, makes this view the open one, a new actor registry, mode 0, no previous guide
    // mode, model opacities 1, the camera style flag off, matching pair 0; switches the mode toolbar
    // item off; the default opacity preset; restores the imported models; sets up the rulers, the
    // 3D teeth, the radiographic markers, the smile line, the teeth-path tool and the articulator;
    // lets the principal class restore the 3D side of the plan; loads the extraction previews;
    // opacity preset 0 and the default preset again; the arch curve actors at the stored curve
    // opacity; the plug-in menu; posts MXSRViewDidOpenNotification with the view; starts the guide's
    // surface volume when a working model or a wax-up exists and the jaw is known (log "Maxillon :
    // Pre Compute Surface VolumeData"); offers to delete host 3D points left in the view
    // (view3d::Input::checkOld3DPoints); and 3 s later loads the transverse outlines of models 0 to 3.
    void mx_configure();
    // Ends the workspace: runs the End steps registered with view3d::WorkspaceSteps. In this order
    // it saves the imported models; marks the window closing and
    // asks running guide builds to stop; closes the guide window, the 3D teeth, the display panel and
    // the clipping window; saves the models again; deletes every planning actor; deletes models 0 to
    // 3 (not asked by the user); forgets the open view and leaves the actor style; releases the
    // guide, the clipping actors, the rulers, the teeth-path tool, the smile line, the markers, the
    // matching landmarks and window, the matching target, the built guide mesh and the guide's
    // surface volume; releases the actor registry, the selected implant and the tooth export; the
    // plug-in menu; posts MXSRViewDidCloseNotification with the view. The closing mark stays set
    // until the next mx_configure (queries answer false, the autosave stops).
    void mx_windowWillClose();
    // Switches the view mode (0 plain viewing, 1 tooth-supported guide design, 2 bone-supported
    // guide design, 3 model matching): the switch steps and the mode's entry registered with
    // view3d::Modes, with the checks, questions and alerts of each mode; a failed
    // check inside modes 1 to 3 ends in mode 0, a missing model (mode 1) or a "No" to the guide
    // deletion keeps the current mode. A request for the current mode is ignored (log "Maxillon :
    // Set same MXSRMode") only while the matching pair was not changed since the last switch.
    void mx_setMode(long mode);
    long mx_getMode() const;

    // ==== What the features call on the view (the roles do the work) ================================

    // Model slots 0..6 (view3d::ModelOpacity): the stored value (0 outside the range); the setter
    // stores and applies it only when the slot holds a model.
    double getOpacityForImportedActorAtIndex(int slot) const;
    void setOpacity(double opacity, int slot);
    // Reloads the display panel's table when a panel exists and the window is not closing
    // (view3d::DisplayPanel::reload).
    void shouldUpdateDisplayWindowController();
    // A modal message with the localised title and message and the button "OK"; from another
    // thread it is shown later on the main queue and the caller does not wait
    // (view3d::Alerts::alertWithLocalizedTitle).
    static void alertWithLocalizedTitle(const QString& title, const QString& message);

private:
    SRView* view_;
};

}  // namespace mx
